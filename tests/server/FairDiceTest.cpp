// The fair dice scheme against the worked example of docs/fair-dice.md, the client seed rules and
// the check's verdicts on altered records.
#include <gtest/gtest.h>

#include "fairdice/FairDice.h"

namespace {

// Checks the dice scheme in two ways: against fixed expected values, and by handing Verify a
// generated match record and altered copies of it. The seed built here, bytes 0 to 31, feeds both,
// so changing it invalidates the commitment and the faces written out below. HonestRecord has to
// draw in the same order as the scheme it imitates, or its record no longer verifies.
fairdice::ServerSeed ExampleSeed() {
  fairdice::ServerSeed seed;
  for (int i = 0; i < 32; ++i) seed[i] = static_cast<std::uint8_t>(i);
  return seed;
}

TEST(FairDice, TheWorkedExampleOfTheDocumentationHolds) {
  const fairdice::ServerSeed seed = ExampleSeed();
  EXPECT_EQ(fairdice::Commitment(seed), "630dcd2966c4336691125448bbb25b4ff412a49c732db2c8abc1b8581bd710dd");
  const std::string prefix = fairdice::MessagePrefix(7, {"00112233445566778899aabbccddeeff", ""});
  EXPECT_EQ(prefix, "7|00112233445566778899aabbccddeeff||");
  const int faces[] = {5, 2, 6, 1, 6, 2, 5, 5, 3, 2, 6, 3};
  for (int n = 0; n < 12; ++n) EXPECT_EQ(fairdice::DrawDie(seed, prefix, n).face, faces[n]) << n;
  // Die 0 shows 5 and die 2 shows 6, so a replacement value exists whatever the face is.
  EXPECT_EQ(fairdice::DrawDie(seed, prefix, 0).replacement, 4);
  EXPECT_EQ(fairdice::DrawDie(seed, prefix, 2).replacement, 2);
  fairdice::DieStream stream(seed, prefix);
  for (int n = 0; n < 1000; ++n) EXPECT_EQ(stream.Draw(n).face, fairdice::DrawDie(seed, prefix, n).face) << n;
}

TEST(FairDice, AClientSeedIsEmptyOr32HexCharacters) {
  struct Case {
    const char* text;
    const char* normal;  // nullptr: refused
  };
  // The refused texts miss by one thing each: 31 characters, 33 characters, a 'g', and a space in
  // a text of the right length.
  const Case cases[] = {{"", ""},
                        {"00112233445566778899AABBCCDDEEFF", "00112233445566778899aabbccddeeff"},
                        {"0123456789abcdef0123456789abcdef", "0123456789abcdef0123456789abcdef"},
                        {"0123456789abcdef0123456789abcde", nullptr},
                        {"0123456789abcdef0123456789abcdef0", nullptr},
                        {"0123456789abcdef0123456789abcdeg", nullptr},
                        {" 123456789abcdef0123456789abcdef", nullptr}};
  for (const Case& c : cases) {
    auto normal = fairdice::NormalizeClientSeed(c.text);
    if (c.normal) {
      ASSERT_TRUE(normal) << c.text;
      EXPECT_EQ(*normal, c.normal);
    } else {
      EXPECT_FALSE(normal) << c.text;
    }
  }
  EXPECT_EQ(fairdice::NewClientSeed().size(), 32u);
  EXPECT_NE(fairdice::NewClientSeed(), fairdice::NewClientSeed());
}

// One seat rolls every die: faces through the pair rule, as the referee announces them.
fairdice::FairRecord HonestRecord(int dice) {
  fairdice::FairRecord r;
  r.matchId = 7;
  const fairdice::ServerSeed seed = ExampleSeed();
  r.serverSeed = fairdice::ToHex(seed);
  r.commitment = fairdice::Commitment(seed);
  r.clientSeeds = {"00112233445566778899aabbccddeeff", ""};
  r.seats = 2;
  fairdice::MatchDice source(seed, 7, r.clientSeeds);
  int first = 0;
  bool open = false;
  for (int n = 0; n < dice; ++n) {
    int die = source.UniformInt(1, 6);
    // A 6 that follows a first 6 is drawn again from 1 to 4 and only the new value is recorded, so
    // 6 and 6 may become 6 and 3, never a double six.
    if (open && first == 6 && die == 6) die = source.UniformInt(1, 4);
    first = open ? 0 : die;
    open = !open;
    r.turns.push_back({0, die, true});
  }
  return r;
}

TEST(FairDice, TheCheckPassesAnHonestRecordAndNamesTheFirstChangedDie) {
  fairdice::FairRecord honest = HonestRecord(400);
  EXPECT_TRUE(fairdice::Verify(honest).ok) << fairdice::Verify(honest).message;

  fairdice::FairRecord changed = honest;
  // Turns 6 into 1 and 3 into 4: still a legal face, but never the true one.
  changed.turns[123].die = changed.turns[123].die % 6 + 1;
  changed.turns[300].die = changed.turns[300].die % 6 + 1;
  fairdice::Verdict v = fairdice::Verify(changed);
  EXPECT_FALSE(v.ok);
  EXPECT_EQ(v.firstBadDie, 123);
  // Indexes count from 0 and the message from 1, so index 123 reads as die 124; the change at 300
  // must not be the one reported.
  EXPECT_NE(v.message.find("die 124 "), std::string::npos) << v.message;

  fairdice::FairRecord otherSeed = honest;
  // The commitment is made from the server seed alone and still matches, so the dice have to give
  // this change away.
  otherSeed.clientSeeds[1] = "ffffffffffffffffffffffffffffffff";
  EXPECT_FALSE(fairdice::Verify(otherSeed).ok);

  fairdice::FairRecord wrongCommitment = honest;
  wrongCommitment.commitment[0] = wrongCommitment.commitment[0] == '0' ? '1' : '0';
  EXPECT_EQ(fairdice::Verify(wrongCommitment).message, "the revealed server seed does not match the commitment");

  fairdice::FairRecord hidden = honest;
  hidden.serverSeed.clear();
  EXPECT_EQ(fairdice::Verify(hidden).message, "the server seed is not revealed");
}

}  // namespace
