// The dice check of an online match on the real game scene: the room's commitment, the dice this
// board was shown, the reveal in GAME_END and the record the board asks for, from a scripted
// server that may cheat; the result panel's line says what the check found.
#include "online_Fixture.h"

#include "fairdice/FairDice.h"
#include "round/FairDiceWitness.h"
#include "round/MatchReplay.h"
#include "rules/DieHistory.h"
#include "scenes/ReplayScene.h"

namespace {

// The id goes into the message every die is drawn from, so the record and GAME_END must carry the
// same one for the dice to be derivable again.
constexpr std::int64_t kMatch = 7;
const std::string kOtherSeed = "ffeeddccbbaa99887766554433221100";

// The bytes count up from `first`, so TestSeed(1) is 1, 2, 3 and so on. Another start gives
// another seed and with it another commitment, which is how the tests make a mismatch.
fairdice::ServerSeed TestSeed(std::uint8_t first) {
  fairdice::ServerSeed seed;
  for (std::size_t i = 0; i < seed.size(); ++i) seed[i] = static_cast<std::uint8_t>(first + i);
  return seed;
}

// The dice the scheme gives: every die rolled by its holder, seats taking turns.
std::vector<int> FairDice(const fairdice::ServerSeed& seed, const std::vector<std::string>& clientSeeds, int count) {
  const std::string prefix = fairdice::MessagePrefix(kMatch, clientSeeds);
  // Each seat has its own history. With two seats, die 4 is settled on the history that dice 0 and
  // 2 went through, so the dice have to be produced in order from 0.
  std::vector<rules::DieHistory> histories(clientSeeds.size());
  std::vector<int> dice;
  for (int n = 0; n < count; ++n) {
    const fairdice::DieDraw draw = fairdice::DrawDie(seed, prefix, static_cast<std::uint64_t>(n));
    // Whatever Settle asks of its random source, it gets the replacement drawn from the seeds. No
    // real randomness enters, and the same seeds give the same list again.
    struct Fixed final : rules::RandomSource {
      int v;
      explicit Fixed(int value) : v(value) {}
      int UniformInt(int, int) override { return v; }
      double Uniform01() override { return 0; }
    } replacement(draw.replacement);
    dice.push_back(histories[n % clientSeeds.size()].Settle(draw.face, replacement).value);
  }
  return dice;
}

// Builds a record that agrees with itself; a test then spoils one part of it. There must be a
// client seed for every seat, and at least one seat if there are dice, since the seat is found by
// a modulo.
net::Json Record(const fairdice::ServerSeed& seed, const std::vector<std::string>& seats,
                 const std::vector<std::string>& clientSeeds, const std::vector<int>& dice) {
  net::Json record = net::Json::object();
  record["match"] = kMatch;
  record["status"] = "finished";
  record["pair_rule"] = true;
  record["rules"] = {{"mode", "classic"}};
  net::Json seatList = net::Json::array();
  for (std::size_t i = 0; i < seats.size(); ++i)
    seatList.push_back({{"userid", seats[i]}, {"name", "Seat " + seats[i]}, {"client_seed", clientSeeds[i]}});
  record["seats"] = seatList;
  record["commitment"] = fairdice::Commitment(seed);
  record["server_seed"] = fairdice::ToHex(seed);
  net::Json list = net::Json::array(), events = net::Json::array();
  // The seat follows the same turn order as in FairDice, die n going to seat n modulo the number
  // of seats. A different order here would make an honest record fail the check.
  for (std::size_t n = 0; n < dice.size(); ++n) {
    const int seat = static_cast<int>(n % seats.size());
    list.push_back({{"seat", seat}, {"die", dice[n]}, {"rolled", true}, {"turn", n}});
    // Each die becomes two events, the turn and then the roll 50 ms later: die 3 gives a turn at
    // 300 and a roll at 350. The replay test counts its steps on this.
    events.push_back({{"time_ms", 100 * n}, {"kind", "turn"}, {"seat", seat}, {"value", dice[n]}, {"detail", std::to_string(n)}});
    events.push_back({{"time_ms", 100 * n + 50}, {"kind", "roll"}, {"seat", seat}, {"value", dice[n]}, {"detail", ""}});
  }
  record["dice"] = list;
  record["events"] = events;
  return record;
}

// What a scripted server does in one case, and the start and a later part of the line it causes.
struct Script {
  std::string name;
  // Runs after the honest values are built and before the first push. The record holds its own
  // copy of the dice, so changing `shown` alone makes the board and the record disagree. Null
  // leaves everything honest.
  std::function<void(std::vector<int>& shown, net::Json& record, std::string& revealedSeed)> cheat;
  bool refuseRecord = false;
  // The line is matched in two pieces because the die values between them depend on the seeds. An
  // empty `contains` matches every line.
  std::string starts, contains;
  bool replayOffered = true;
};

class OnlineFairDiceTest : public OnlineRoundTest {
 protected:
  static constexpr int kDice = 12;

  // Plays the dice part of a match: the room's commitment, one announcement per die (the first
  // `kDice` of the seeds unless the script changes them), the end with the reveal, and the record
  // the board asks for. Returns the dice line's text once the check is over.
  std::string Play(const Script& script) {
    StartMatch();
    FairDiceWitness::Ensure();
    // This board's seed is one of the inputs to the dice, so it has to be fetched before they can
    // be computed.
    const std::string mine = FairDiceWitness::SeedForJoin(7);
    const fairdice::ServerSeed seed = TestSeed(1);
    const std::vector<std::string> clientSeeds{mine, kOtherSeed};
    std::vector<int> shown = FairDice(seed, clientSeeds, kDice);
    net::Json record = Record(seed, {kIds[0], kIds[1]}, clientSeeds, shown);
    std::string revealed = fairdice::ToHex(seed);
    if (script.cheat) script.cheat(shown, record, revealed);

    // The commitment must reach the board before the first announcement; a match whose commitment
    // is first heard later is reported as not verified.
    PushAndSettle("REQ_USERLIST_ROOM_RESULT", Object({{"roomid", "7"}, {"dice_commitment", fairdice::Commitment(seed)}}));
    for (int n = 0; n < kDice; ++n) {
      // The holder alternates just as in FairDice, so each die is announced for the seat whose
      // history produced it.
      net::Json a = Announcement(kIds[n % 2], shown[n]);
      a["turn"] = std::to_string(n);
      PushAndSettle("REQ_TURNUSER_RESULT", a);
    }
    PushAndSettle("GAME_END", Object({{"outerid", ""}, {"roomid", "7"}, {"matchid", std::to_string(kMatch)},
                                      {"dice_commitment", fairdice::Commitment(seed)}, {"server_seed", revealed}}));
    const MatchDiceCheck& check = FairDiceWitness::Instance()->check();
    // Only a reveal that fits the commitment leads to a request for the record. After a false
    // reveal the verdict already stands, and waiting for a request would run into the time-out.
    if (check.state() == MatchDiceCheck::State::Checking) {
      EXPECT_TRUE(WaitForRequest("REQ_MATCH_RECORD", 0));
      EXPECT_EQ(peer.Last("REQ_MATCH_RECORD")->payload["matchid"], std::to_string(kMatch));
      if (script.refuseRecord)
        PushAndSettle("REQ_MATCH_RECORD_RESULT", Object({{"result", "failed"}, {"matchid", std::to_string(kMatch)},
                                                         {"message", "That match is not one of yours."}}));
      else
        PushAndSettle("REQ_MATCH_RECORD_RESULT",
                      Object({{"result", "success"}, {"matchid", std::to_string(kMatch)}, {"record", record}}));
    }
    // Pushing and waiting pass no game time, so the end of the match gets its seconds here, before
    // the panel is read.
    TickSeconds(3);
    return DiceLine();
  }

  std::string DiceLine() {
    engine::GameObject* text = round()->GameEndPopup->child("PopupAnimation/DiceCheck/Text");
    // EXPECT_NE does not end the function, so the null test below is still needed to keep a
    // missing label from being dereferenced.
    EXPECT_NE(text, nullptr);
    if (!text || !text->activeInHierarchy()) return "(hidden)";
    return text->GetComponent<engine::Label>()->text;
  }
};

TEST_F(OnlineFairDiceTest, TheResultPanelSaysWhatTheCheckOfTheDiceFound) {
  // A replay is offered whenever a record arrived, even one whose dice fail the check. The two
  // cases without it are the false reveal, where no record is requested, and the refused request.
  const std::vector<Script> cases = {
      {"honest server", nullptr, false, "\u2705 Dice verified", ""},
      {"a die dealt against the seeds, recorded as dealt",
       [](std::vector<int>& shown, net::Json& record, std::string&) {
         // The expression always gives another valid face: 3 becomes 4 and 6 becomes 1. The record
         // gets the same value, so only the seeds contradict it. Index 4 is reported as die 5,
         // since the line counts from one.
         shown[4] = shown[4] % 6 + 1;
         record["dice"][4]["die"] = shown[4];
       },
       false, "\u274C Die 5 does not match: shown ", ", the seeds give "},
      {"a die shown that the record does not hold",
       [](std::vector<int>& shown, net::Json&, std::string&) { shown[2] = shown[2] % 6 + 1; }, false,
       "\u274C Die 3 does not match: this board was shown ", ", the record says "},
      {"a revealed seed that is not the committed one",
       [](std::vector<int>&, net::Json&, std::string& seed) { seed = fairdice::ToHex(TestSeed(2)); }, false,
       "\u274C Dice not verified: the revealed seed does not match the commitment", "", false},
      {"a record with another seed at this seat",
       [](std::vector<int>&, net::Json& record, std::string&) { record["seats"][0]["client_seed"] = kOtherSeed; },
       false, "\u274C Dice not verified: the record does not hold this board's seed", ""},
      {"no record", nullptr, true, "Dice not checked: That match is not one of yours.", "", false},
  };
  for (const Script& c : cases) {
    SCOPED_TRACE(c.name);
    // The framework has already run SetUp once, so every case first takes that state down and
    // starts with a fresh engine.
    TearDown();
    SetUp();
    // The peer outlives the cases. Without this, the wait for a first REQ_MATCH_RECORD would be
    // met by the request of the case before.
    peer.Clear();
    const std::string line = Play(c);
    EXPECT_TRUE(line.starts_with(c.starts)) << line;
    EXPECT_NE(line.find(c.contains), std::string::npos) << line;
    EXPECT_EQ(round()->GameEndPopup->child("PopupAnimation/ReplayButton")->activeSelf(), c.replayOffered);
  }
}

TEST_F(OnlineFairDiceTest, ReplayLeavesTheMatchAndPlaysItAgainFromTheCheckedRecord) {
  // The empty `starts` and `contains` play no part, because Play reads only the cheat and the
  // refusal; the line is compared in full here.
  ASSERT_EQ(Play({"honest server", nullptr, false, "", ""}), "\u2705 Dice verified");
  engine::GameObject* replay = round()->GameEndPopup->child("PopupAnimation/ReplayButton");
  ASSERT_TRUE(replay->activeInHierarchy());
  replay->GetComponent<engine::Button>()->Click();
  Tick(3);
  EXPECT_EQ(engine::SceneManager::ActiveSceneName(), "ReplayScene");
  // The match is left as CONTINUE leaves it, and the replay needs nothing more of the server.
  Flush();
  // The flush before this makes the counts final: whatever the client had sent has arrived. A
  // single record request means the replay uses the record the check already fetched.
  EXPECT_EQ(peer.Events("REQ_LEAVE_ROOM").size(), 1u);
  EXPECT_EQ(peer.Events("REQ_MATCH_RECORD").size(), 1u);
  engine::GameObject* replayer = engine::GameObject::Find("UI Root/Camera/Replayer");
  ASSERT_NE(replayer, nullptr);
  EXPECT_TRUE(replayer->GetComponent<scenes::MatchReplayer>()->loaded());
  EXPECT_EQ(engine::GameObject::Find("UI Root/Camera/Header/DiceCheck")->GetComponent<engine::Label>()->text,
            "\u2705 Dice verified");
}

TEST_F(OnlineFairDiceTest, AMatchWithoutDiceToCheckShowsNoLine) {
  FairDiceWitness::Ensure();
  StartMatch();
  // This end names no match and carries neither commitment nor seed, so there is nothing to check
  // even though the witness exists.
  PushAndSettle("GAME_END", Object({{"outerid", ""}, {"roomid", "7"}}));
  TickSeconds(3);
  EXPECT_EQ(DiceLine(), "(hidden)");
  EXPECT_TRUE(peer.Events("REQ_MATCH_RECORD").empty());
}

// The check's own steps, without a board: what one match's notes lead to.
TEST(MatchDiceCheckTest, EachMatchIsCheckedOnWhatThisBoardSawOfIt) {
  const fairdice::ServerSeed seed = TestSeed(1);
  const std::string commitment = fairdice::Commitment(seed);
  const std::string mine = "0123456789abcdef0123456789abcdef";
  const std::vector<int> dice = FairDice(seed, {mine, kOtherSeed}, 6);
  const net::Json record = Record(seed, {"11", "22"}, {mine, kOtherSeed}, dice);
  // Counts from die 0 on each call, so a second call in the same case repeats the dice already
  // noted. Every die is noted twice over, as announced and as rolled.
  auto announce = [&](MatchDiceCheck& c, int upTo) {
    for (int n = 0; n < upTo; ++n) {
      c.NoteAnnounced(n, n % 2 ? "22" : "11", dice[n]);
      c.NoteRolled(n % 2 ? "22" : "11", dice[n]);
    }
  };
  auto finish = [&](MatchDiceCheck& c) {
    // NoteReveal tells whether a record is wanted. If it is not, the text is already the verdict
    // and no record is handed in.
    if (c.NoteReveal(kMatch, commitment, fairdice::ToHex(seed))) c.NoteRecord(record, "11");
    return c.text();
  };
  const struct {
    const char* name;
    std::function<void(MatchDiceCheck&)> notes;
    std::string line;
  } cases[] = {
      {"joined with its seed",
       [&](MatchDiceCheck& c) {
         c.BeginJoin(7, mine);
         c.NoteCommitment(7, commitment);
         announce(c, 6);
       },
       "\u2705 Dice verified"},
      {"joined without telling its seed: that step is left out",
       [&](MatchDiceCheck& c) {
         c.NoteCommitment(7, commitment);
         announce(c, 6);
       },
       "\u2705 Dice verified"},
      {"the next match after a checked one, from its room's commitment",
       [&](MatchDiceCheck& c) {
         // The earlier match ends without a record and under another seed. The commitment for room
         // 7 must start a new check, with neither the old die nor the old verdict carried over.
         c.BeginJoin(5, "ffffffffffffffffffffffffffffffff");
         c.NoteCommitment(5, fairdice::Commitment(TestSeed(9)));
         c.NoteAnnounced(0, "11", 3);
         c.NoteReveal(3, fairdice::Commitment(TestSeed(9)), fairdice::ToHex(TestSeed(9)));
         c.NoteNoRecord("gone");
         c.NoteCommitment(7, commitment);
         announce(c, 6);
       },
       "\u2705 Dice verified"},
      {"a roll that is not the die announced for its turn",
       [&](MatchDiceCheck& c) {
         c.BeginJoin(7, mine);
         c.NoteCommitment(7, commitment);
         announce(c, 3);
         // The announcement agrees with the record and only the roll differs, so the line must
         // quote the rolled value: if the die is 6, it says 1 was shown and the record says 6.
         c.NoteAnnounced(3, "22", dice[3]);
         c.NoteRolled("22", dice[3] % 6 + 1);
       },
       "\u274C Die 4 does not match: this board was shown " + std::to_string(dice[3] % 6 + 1) + ", the record says " +
           std::to_string(dice[3])},
      {"a commitment that changes after the first die",
       [&](MatchDiceCheck& c) {
         c.BeginJoin(7, mine);
         c.NoteCommitment(7, commitment);
         announce(c, 2);
         // The reveal in `finish` fits the first commitment, yet the match still fails: a change
         // after a die was seen counts against it whatever is revealed.
         c.NoteCommitment(7, fairdice::Commitment(TestSeed(3)));
       },
       "\u274C Dice not verified: the commitment changed during the match"},
      {"a commitment first heard after the first die",
       [&](MatchDiceCheck& c) {
         c.BeginJoin(7, mine);
         announce(c, 1);
         c.NoteCommitment(7, commitment);
         announce(c, 6);
       },
       "\u274C Dice not verified: no commitment was shown before the first die"},
      {"a commitment that changes before any die",
       [&](MatchDiceCheck& c) {
         c.BeginJoin(7, mine);
         // Until a die has been shown a commitment may be replaced, and the last one heard is the
         // one the reveal is held against.
         c.NoteCommitment(7, fairdice::Commitment(TestSeed(3)));
         c.NoteCommitment(7, commitment);
         announce(c, 6);
       },
       "\u2705 Dice verified"},
  };
  for (const auto& c : cases) {
    MatchDiceCheck check;
    c.notes(check);
    EXPECT_EQ(finish(check), c.line) << c.name;
  }
}

TEST_F(OnlineFairDiceTest, TheReplayModelPlaysTheRecordToItsEnd) {
  const fairdice::ServerSeed seed = TestSeed(1);
  const std::vector<std::string> seeds{"", kOtherSeed};
  net::Json record = Record(seed, {kIds[0], kIds[1]}, seeds, FairDice(seed, seeds, kDice));
  MatchReplayModel model;
  std::string error;
  ASSERT_TRUE(model.Load(record, error)) << error;
  int steps = 0;
  while (model.Next()) ++steps;
  // Every turn and every roll is a step of its own, so 12 dice take 24 steps.
  EXPECT_EQ(steps, 2 * kDice);
  EXPECT_EQ(model.diceCount(), kDice);
  EXPECT_TRUE(model.failure().empty());
  EXPECT_TRUE(MatchDiceCheck::CheckRecord(record).ok);
  // A move the rules refuse stops the replay and says where.
  record["events"].push_back({{"time_ms", 5000}, {"kind", "move"}, {"seat", 0}, {"value", 9}, {"detail", ""}});
  // Loading still succeeds, because a move is tried against the rules only when its step is
  // played.
  ASSERT_TRUE(model.Load(record, error));
  // Next returns false at a refused step as well as at the end, so the loop stops either way and
  // failure() tells which it was.
  while (model.Next()) {
  }
  // Steps are counted from one: the 24 good events come first, and the added move is step 25.
  EXPECT_NE(model.failure().find("step " + std::to_string(2 * kDice + 1)), std::string::npos) << model.failure();
}

}  // namespace
