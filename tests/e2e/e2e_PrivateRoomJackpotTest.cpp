// Private rooms and jackpots by taps: two real client programs (e2e_menu_client) against the real
// ludo-server, each signed in through its menus. One creates a private room, shares its code and
// the other joins by that code; the match starts on both and is played to its end. Then a jackpot
// series of two matches is joined and played through by two players, from the jackpot list.
#include <algorithm>
#include <fstream>
#include <sstream>

#include "E2eHarness.h"

namespace e2e {
namespace {

net::Json Config() {
  net::Json c = net::Json::object();
  c["password_hash"] = {{"opslimit", 1}, {"memlimit", 8192}};
  c["game"] = {{"commission", 10}, {"signup_bonus", 0}, {"classictime", 90}, {"privatetime", 90},
               {"website_name", "Ludo E2E"}};
  return c;
}

std::string ReadFile(const std::filesystem::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::vector<net::Json> Lines(const std::filesystem::path& p) {
  std::vector<net::Json> out;
  std::istringstream in(ReadFile(p));
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) out.push_back(net::Json::parse(line));
  return out;
}

std::optional<net::Json> First(const std::vector<net::Json>& lines, const std::string& ev) {
  for (const net::Json& l : lines)
    if (l.value("ev", "") == ev) return l;
  return std::nullopt;
}

// One e2e_menu_client process.
class MenuClient {
 public:
  MenuClient(const std::filesystem::path& dir, const Player& p, const std::string& url, std::vector<std::string> extra)
      : dir_(dir), name_(p.name) {
    std::vector<std::string> argv = {(BinaryDir() / "e2e_menu_client").string(), "--server", url, "--phone", p.phone,
                                     "--password", p.password, "--report", (dir / (p.name + ".report")).string(),
                                     "--log", (dir / (p.name + ".log")).string(), "--speed", std::to_string(kSpeed),
                                     "--max-real", "150", "--seed", std::to_string(p.phone.back())};
    argv.insert(argv.end(), extra.begin(), extra.end());
    process_ = std::make_unique<Process>(argv, dir / (p.name + ".out"), dir / (p.name + ".err"));
  }
  std::optional<int> Wait(double seconds) { return process_->Wait(seconds); }
  std::vector<net::Json> Report(int match) const { return Lines(dir_ / (name_ + ".report." + std::to_string(match))); }
  std::string Why() const {
    const std::string log = ReadFile(dir_ / (name_ + ".log"));
    return ReadFile(dir_ / (name_ + ".err")) + "\n...\n" + log.substr(log.size() > 3000 ? log.size() - 3000 : 0);
  }

 private:
  std::filesystem::path dir_;
  std::string name_;
  std::unique_ptr<Process> process_;
};

ServerSetup RoomSetup() {
  ServerSetup setup;
  setup.config = Config();
  setup.match = {{"private_play_seconds", Seconds(90)},
                 {"jackpot_play_seconds", Seconds(90)},
                 {"empty_room_seconds", Seconds(600)},
                 {"jackpots", net::Json::array({{{"id", 7}, {"entry", 20}, {"games", 2}, {"members", 2}}})}};
  return setup;
}

// Both boards started the same match, and its end came back to both menus.
void ExpectPlayedTogether(const std::vector<net::Json>& a, const std::vector<net::Json>& b, const std::string& what) {
  auto sa = First(a, "started"), sb = First(b, "started");
  ASSERT_TRUE(sa && sb) << what;
  // Each board puts its own seat first: the same two players.
  auto seats = [](const net::Json& started) {
    std::vector<std::string> s = started["seats"].get<std::vector<std::string>>();
    std::sort(s.begin(), s.end());
    return s;
  };
  EXPECT_EQ(seats(*sa), seats(*sb)) << what;
  EXPECT_EQ(seats(*sa).size(), 2u) << what;
  for (const auto* r : {&a, &b}) {
    EXPECT_TRUE(First(*r, "game_end")) << what;
    EXPECT_TRUE(First(*r, "result")) << what;
    EXPECT_TRUE(First(*r, "menu")) << what;
  }
}

TEST(E2ePrivateRoom, CreatedSharedAndJoinedByTheCodeThenPlayedOut) {
  const auto dir = FreshDir("private-room");
  Server server(dir, RoomSetup());
  auto players = Players(2);
  SignUp(server, players, "200");
  const std::string codeFile = (dir / "room.code").string();
  MenuClient creator(dir, players[0], server.Url(),
                     {"--create-room", "50", "--code-file", codeFile, "--shots", dir.string()});
  MenuClient joiner(dir, players[1], server.Url(), {"--join-room", "--code-file", codeFile, "--shots", dir.string()});
  ASSERT_EQ(creator.Wait(160), 0) << creator.Why();
  ASSERT_EQ(joiner.Wait(30), 0) << joiner.Why();
  const std::string code = ReadFile(codeFile);
  EXPECT_EQ(code.size(), 7u + 9u) << code;
  ExpectPlayedTogether(creator.Report(1), joiner.Report(1), "the private match");
  // The server's ledger: both fees of 50 in, one prize of 90 out (the commission is 10 %).
  const double a = server.Money(players[0].userid), b = server.Money(players[1].userid);
  EXPECT_DOUBLE_EQ(a + b, 400 - 100 + 90);
  EXPECT_TRUE(a == 240 || b == 240) << a << " " << b;
  EXPECT_NE(server.Admin({"ledger", players[1].userid}).find("entry"), std::string::npos);
}

TEST(E2eJackpot, ASeriesOfTwoMatchesIsJoinedAndPlayedThrough) {
  const auto dir = FreshDir("jackpot-series");
  Server server(dir, RoomSetup());
  auto players = Players(2);
  SignUp(server, players, "100");
  const std::string signals = (dir / "signals").string();
  std::filesystem::create_directories(signals);
  MenuClient first(dir, players[0], server.Url(),
                   {"--jackpot", "2", "--signal-dir", signals, "--first", "--contests", "--shots", dir.string()});
  MenuClient second(dir, players[1], server.Url(), {"--jackpot", "2", "--signal-dir", signals});
  ASSERT_EQ(first.Wait(160), 0) << first.Why();
  ASSERT_EQ(second.Wait(30), 0) << second.Why();
  for (int match = 1; match <= 2; ++match)
    ExpectPlayedTogether(first.Report(match), second.Report(match), "series match " + std::to_string(match));
  // Each paid the entry once; the series, complete, paid its prize (reason "prize") to a member.
  const std::string la = server.Admin({"ledger", players[0].userid}), lb = server.Admin({"ledger", players[1].userid});
  EXPECT_EQ(Count(la, "jackpot_entry"), 1) << la;
  EXPECT_EQ(Count(lb, "jackpot_entry"), 1) << lb;
  EXPECT_EQ(Count(la + lb, ":prize"), 1) << la << lb;
}

}  // namespace
}  // namespace e2e
