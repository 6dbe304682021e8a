// The dice check end to end: two real clients play a match through the real server and both
// result panels say the dice are verified, and the replay of the match's record ends where their
// boards ended; through a relay that deals one die the seed does not give, both clients name it.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "E2eHarness.h"
#include "round/MatchReplay.h"
#include "rules/OnlineIndex.h"

namespace e2e {
namespace {

#ifndef LUDO_PEERS_DIR
// The empty default keeps the file compiling when the build passes no path; NodePeersInstalled
// then returns false and the relay test is skipped instead of failing.
#define LUDO_PEERS_DIR ""
#endif

// node on the PATH ("" when there is none).
std::string NodeProgram() {
  // getenv gives null when PATH is unset, and a string stream cannot be built from null, so an
  // empty string stands in; the loop then finds no directory and the result is "".
  const char* path = std::getenv("PATH");
  std::istringstream dirs(path ? path : "");
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    const std::filesystem::path candidate = std::filesystem::path(dir) / "node";
    // An empty PATH entry would turn into the relative path "node", which depends on the working
    // directory, so it is passed over.
    if (!dir.empty() && ::access(candidate.c_str(), X_OK) == 0) return candidate.string();
  }
  return "";
}

bool NodePeersInstalled() {
  const std::filesystem::path peers(LUDO_PEERS_DIR);
  return !peers.empty() && std::filesystem::exists(peers / "node_modules/socket.io/package.json") &&
         std::filesystem::exists(peers / "node_modules/socket.io-client/package.json") && !NodeProgram().empty();
}

std::string ReadText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Parses a file of one JSON value per line. Lines that do not parse are dropped, so the file can
// be read while another process is still writing it: a half-written last line is missing from this
// call and turns up in a later one. A file that cannot be opened gives an empty list.
std::vector<net::Json> JsonLines(const std::filesystem::path& path) {
  std::vector<net::Json> out;
  std::istringstream in(ReadText(path));
  std::string line;
  while (std::getline(in, line)) {
    net::Json j;
    if (net::TryParse(line, j)) out.push_back(j);
  }
  return out;
}

// The fallback text makes a comparison fail with a readable message when the client reported no
// dice line.
std::string DiceText(const Client& c) {
  auto dice = c.Last("dice");
  return dice ? dice->value("text", "") : "(no dice line)";
}

TEST(E2eFairDice, BothResultPanelsSayDiceVerifiedAndTheReplayEndsWhereTheMatchEnded) {
  const auto dir = FreshDir("fair-dice");
  ServerSetup setup;
  setup.classicPlaySeconds = 60;
  Server server(dir, setup);
  auto players = Players(2);
  SignUp(server, players, "100");
  Client a(dir, {players[0], {}}, server.Url(), 1, "");
  Client b(dir, {players[1], {}}, server.Url(), 1, "");
  // The first wait has to span the whole match, which the setup gives 60 seconds of play; the
  // second client finishes the same match, so a short wait is enough for it.
  ASSERT_EQ(a.Wait(100), 0) << a.LogText().substr(0, 3000);
  ASSERT_EQ(b.Wait(20), 0);
  for (Client* c : {&a, &b}) {
    EXPECT_EQ(DiceText(*c), "\u2705 Dice verified") << c->player().name;
    EXPECT_TRUE(c->Last("dice").value().value("replay", false)) << c->player().name;
  }
  const std::int64_t match = a.Last("dice").value().value("match", std::int64_t{0});
  ASSERT_GT(match, 0);
  EXPECT_EQ(b.Last("dice").value().value("match", std::int64_t{0}), match);

  // The server's record, replayed move by move, ends where both boards ended.
  net::Json record;
  ASSERT_TRUE(net::TryParse(server.Admin({"replay", std::to_string(match), "--json"}), record));
  MatchReplayModel model;
  std::string error;
  ASSERT_TRUE(model.Load(record, error)) << error;
  // Next() returning false does not tell the end of the record from a move that could not be
  // replayed, so failure() and AtEnd() are both checked afterwards.
  while (model.Next()) {
  }
  ASSERT_TRUE(model.failure().empty()) << model.failure();
  ASSERT_TRUE(model.AtEnd());
  for (Client* c : {&a, &b}) {
    const net::Json board = c->Last("result").value()["board"];
    for (std::size_t s = 0; s < record["seats"].size(); ++s) {
      const std::string userid = record["seats"][s]["userid"];
      // The same index is used for the record's seats and the model's seats, while the client's
      // board is looked up by userid.
      const rules::SeatState& seat = model.state().seats[s];
      SCOPED_TRACE(c->player().name + " shows seat " + userid);
      EXPECT_EQ(board[userid]["moved"], rules::JoinPositions(rules::MovedPositions(seat)));
      EXPECT_EQ(board[userid]["home"], rules::HomePositions(seat, model.state().Home()).size());
    }
  }
}

TEST(E2eFairDice, ADieDealtAgainstTheCommitmentIsNamedByBothClients) {
  if (!NodePeersInstalled()) GTEST_SKIP() << "node and the npm peers (tests/peers) are needed for the relay";
  const auto dir = FreshDir("cheating-dice");
  ServerSetup setup;
  setup.classicPlaySeconds = 50;
  Server server(dir, setup);
  const std::filesystem::path relayOut = dir / "relay.out";
  Process relay({NodeProgram(), std::string(LUDO_PEERS_DIR) + "/dice_relay.js", "--upstream", server.Url(), "--from-turn", "3"},
                relayOut, dir / "relay.err");
  int port = 0;
  // Polls the relay's output until it reports its port: 500 rounds of 20 ms, so about 10 seconds
  // before the assertion below fails with the relay's error output.
  for (int i = 0; i < 500 && port == 0; ++i) {
    for (const net::Json& line : JsonLines(relayOut))
      if (line.value("ev", "") == "listening") port = line.value("port", 0);
    if (port == 0) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ASSERT_GT(port, 0) << ReadText(dir / "relay.err");
  const std::string url = "ws://127.0.0.1:" + std::to_string(port);
  auto players = Players(2);
  SignUp(server, players, "100");
  // The player's own url points at the relay, which was started with the real server as its
  // upstream, so the match's traffic passes through it.
  Client a(dir, {players[0], {}, url}, server.Url(), 1, "");
  Client b(dir, {players[1], {}, url}, server.Url(), 1, "");
  ASSERT_EQ(a.Wait(100), 0) << a.LogText().substr(0, 3000);
  ASSERT_EQ(b.Wait(20), 0);

  // The -1 marks that no "record" line was seen, since 0 is a valid index.
  int index = -1, real = 0, shown = 0;
  for (const net::Json& line : JsonLines(relayOut)) {
    if (line.value("ev", "") != "record") continue;
    index = line.value("index", -1);
    real = line.value("real", 0);
    shown = line.value("shown", 0);
  }
  ASSERT_GE(index, 0) << "the relay changed no record:\n" << ReadText(relayOut);
  // The relay counts dice from 0 and the panel from 1: index 4 is reported as "Die 5". The record
  // lookup at the end uses the index unshifted.
  const std::string expected = "\u274C Die " + std::to_string(index + 1) + " does not match: shown " +
                               std::to_string(shown) + ", the seeds give " + std::to_string(real);
  for (Client* c : {&a, &b}) EXPECT_EQ(DiceText(*c), expected) << c->player().name;
  // The server itself dealt by the seed: its own record checks.
  const std::int64_t match = a.Last("dice").value().value("match", std::int64_t{0});
  net::Json record;
  ASSERT_TRUE(net::TryParse(server.Admin({"replay", std::to_string(match), "--json"}), record));
  EXPECT_EQ(record["dice"][index]["die"], real);
}

}  // namespace
}  // namespace e2e
