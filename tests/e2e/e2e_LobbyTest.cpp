// The lobby by taps: real client programs (e2e_menu_client --lobby-table: the app's own start-up,
// driven by taps through the front end's input code) against the real ludo-server: both sign in, open
// the lobby from home, join the same paid table, the countdown starts the match in both, they
// play it out, and home shows the balances of the server's ledger. A table nobody else joins
// becomes a free match against the computer when the server allows computer players.
#include <fstream>
#include <sstream>

#include "E2eHarness.h"
#include "lobby/RoomManager.h"

namespace e2e {
namespace {

net::Json LobbyConfig(int botStatus) {
  net::Json c = net::Json::object();
  c["password_hash"] = {{"opslimit", 1}, {"memlimit", 8192}};
  c["game"] = {{"bot_status", botStatus}};
  return c;
}

// One e2e_menu_client process at a table of the lobby, and its report.
class LobbyClient {
 public:
  LobbyClient(const std::filesystem::path& dir, const Player& player, const std::string& url, std::int64_t table,
              const std::string& play, bool shots = false)
      : player_(player), report_(dir / (player.name + ".lobby")), log_(dir / (player.name + ".log")) {
    std::vector<std::string> argv = {(BinaryDir() / "e2e_menu_client").string(),
                                     "--server", url, "--phone", player.phone, "--password", player.password,
                                     "--lobby-table", std::to_string(table), "--report", report_.string(),
                                     "--log", log_.string(), "--speed", std::to_string(kSpeed),
                                     "--max-real", "140", "--play", play,
                                     "--seed", std::to_string(std::hash<std::string>{}(player.phone) % 100000)};
    if (shots) argv.insert(argv.end(), {"--shots", dir.string()});
    process_ = std::make_unique<Process>(argv, dir / (player.name + ".out"), dir / (player.name + ".err"));
  }
  std::optional<int> Wait(double seconds) { return process_->Wait(seconds); }
  static std::vector<net::Json> Lines(const std::filesystem::path& path) {
    std::vector<net::Json> lines;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line))
      if (!line.empty()) lines.push_back(net::Json::parse(line));
    return lines;
  }
  std::optional<net::Json> Last(const std::string& ev, bool match = false) const {
    std::optional<net::Json> last;
    for (const net::Json& l : Lines(match ? std::filesystem::path(report_.string() + ".match") : report_))
      if (l.value("ev", "") == ev) last = l;
    return last;
  }
  // Waits (real time) until the report holds an event of that kind.
  bool WaitFor(const std::string& ev, double seconds) const {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
      if (Last(ev)) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }
  std::string Describe() const {
    std::ifstream in(report_);
    std::stringstream s;
    s << player_.name << " report:\n" << in.rdbuf();
    std::ifstream log(log_);
    std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
    return s.str() + "\nlog tail:\n" + (text.size() > 4000 ? text.substr(text.size() - 4000) : text);
  }
  const Player& player() const { return player_; }

 private:
  Player player_;
  std::filesystem::path report_, log_;
  std::unique_ptr<Process> process_;
};

// "points=…" and "winnings=…" of `ludo-server admin ledger ACCOUNT`.
double LedgerValue(const std::string& ledger, const std::string& key) {
  const size_t at = ledger.rfind(key + "=");
  return at == std::string::npos ? -1 : std::stod(ledger.substr(at + key.size() + 1));
}

TEST(E2eLobby, TwoPlayersMeetAtAPaidTableByTapsAndHomeShowsTheLedgersBalances) {
  const auto dir = FreshDir("lobby-table");
  ServerSetup setup;
  setup.config = LobbyConfig(0);
  Server server(dir, setup);
  auto players = Players(2);
  SignUp(server, players, "50");
  // Table 3: two seats, quick, entry 10, prize 18. Both race a pawn home.
  LobbyClient a(dir, players[0], server.Url(), 3, "race", true);
  LobbyClient b(dir, players[1], server.Url(), 3, "race");
  ASSERT_EQ(a.Wait(150), 0) << a.Describe();
  ASSERT_EQ(b.Wait(30), 0) << b.Describe();

  for (LobbyClient* c : {&a, &b}) {
    SCOPED_TRACE(c->player().name);
    const LobbyClient& other = c == &a ? b : a;
    ASSERT_TRUE(c->Last("signed_in"));
    auto lobby = c->Last("lobby");
    ASSERT_TRUE(lobby);
    EXPECT_EQ((*lobby)["tables"], net::Json::array({1, 2, 3}));
    // The waiting screen showed the other player by the server's list.
    auto waiting = c->Last("waiting");
    ASSERT_TRUE(waiting);
    EXPECT_EQ((*waiting)["players"], net::Json::array({other.player().name}));
    // The countdown opened the same match on both boards, and it was played out.
    auto started = c->Last("started", true);
    ASSERT_TRUE(started);
    EXPECT_EQ((*started)["seats"].size(), 2u);
    ASSERT_TRUE(c->Last("result", true));
    // Home shows what the ledger holds.
    auto home = c->Last("home");
    ASSERT_TRUE(home);
    const std::string ledger = server.Admin({"ledger", c->player().userid});
    EXPECT_DOUBLE_EQ((*home)["points"].get<double>(), LedgerValue(ledger, "points")) << ledger;
    EXPECT_DOUBLE_EQ((*home)["winnings"].get<double>(), LedgerValue(ledger, "winnings")) << ledger;
    EXPECT_EQ((*home)["pointsLabel"], net::FloatText(static_cast<float>(LedgerValue(ledger, "points"))));
  }
  const auto ranking = a.Last("result", true).value()["ranking"].get<std::vector<std::string>>();
  ASSERT_EQ(ranking.size(), 2u);
  EXPECT_EQ(b.Last("result", true).value()["ranking"].get<std::vector<std::string>>(), ranking);
  EXPECT_DOUBLE_EQ(server.Money(ranking[0]), 58);
  EXPECT_DOUBLE_EQ(server.Money(ranking[1]), 40);
  EXPECT_TRUE(std::filesystem::exists(dir / "lobby.png"));
  EXPECT_TRUE(std::filesystem::exists(dir / "search.png"));
}

TEST(E2eLobby, ALonelyTableBecomesAFreeComputerMatchAndMovesNoMoney) {
  const auto dir = FreshDir("lobby-lonely");
  ServerSetup setup;
  setup.config = LobbyConfig(1);
  Server server(dir, setup);
  auto players = Players(1);
  SignUp(server, players, "50");
  LobbyClient a(dir, players[0], server.Url(), 1, "race");
  ASSERT_TRUE(a.WaitFor("computer", 100)) << a.Describe();
  // The player was told in one line, before the board opened, that the match is free.
  std::vector<std::string> order;
  for (const net::Json& l : LobbyClient::Lines(dir / (players[0].name + ".lobby"))) {
    const std::string ev = l.value("ev", "");
    if (ev == "computer" || (ev == "message" && l.value("text", "") == RoomManager::kComputerMatch)) order.push_back(ev);
  }
  EXPECT_EQ(order, (std::vector<std::string>{"message", "computer"}));
  auto board = a.Last("computer").value();
  EXPECT_EQ(board["wifi"], "vsComputer");
  EXPECT_TRUE(board["bot"].get<bool>());
  EXPECT_EQ(board["stake"], 0);
  EXPECT_EQ(board["names"], net::Json::array({players[0].name, "Computer 1"}));
  EXPECT_EQ(board["computer"], net::Json::array({false, true})) << "the computer's seat is marked";
  EXPECT_FALSE(a.Last("failed")) << a.Describe();
  // No match was seated on the server and no fee moved.
  EXPECT_EQ(Count(server.Log(), "seated"), 0);
  EXPECT_DOUBLE_EQ(server.Money(players[0].userid), 50);
  std::ifstream log(dir / (players[0].name + ".log"));
  std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("[ROOM] a free match against the computer"), std::string::npos);
}

}  // namespace
}  // namespace e2e
