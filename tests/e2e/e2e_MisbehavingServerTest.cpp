// Our real client against a misbehaving server: malformed and out-of-order pushes are logged and
// ignored, and the client still plays its turn and finishes the match.
#include <mutex>

#include "E2eHarness.h"
#include "net/SocketIOServer.h"

namespace e2e {
namespace {

// Starts from an empty object, so an empty list still gives {} and not null. A key given twice
// keeps its last value.
net::Json O(std::initializer_list<std::pair<const char*, net::Json>> fields) {
  net::Json o = net::Json::object();
  for (const auto& [k, v] : fields) o[k] = v;
  return o;
}

// Plays the server's part of sign-in, table join and one turn, with bad pushes in between.
class MisbehavingServer {
 public:
  // The login reply hands this id to the client, and the seat lists, rolls and moves then name it
  // as a string.
  static constexpr const char* kMe = "501";
  static constexpr const char* kOther = "777";

  // The handlers are installed before Start, so the first connection and request cannot slip past
  // them. They hold mutex_ because the test thread reads the record through Received.
  MisbehavingServer() : server_(Settings()) {
    server_.OnConnect([this](const net::ConnectionInfo& info) {
      std::lock_guard lock(mutex_);
      conn_ = info.id;
    });
    server_.OnAny([this](const net::ServerEvent& e) {
      std::lock_guard lock(mutex_);
      received_.push_back({e.name, e.payload});
      React(e.name, e.payload);
    });
    EXPECT_TRUE(server_.Start());
  }
  std::string Url() const { return "ws://127.0.0.1:" + std::to_string(server_.Port()); }
  std::vector<std::pair<std::string, net::Json>> Received() {
    std::lock_guard lock(mutex_);
    return received_;
  }
  // The bad pushes sent before the first good announcement, by event name.
  const std::vector<std::string>& BadEvents() const { return bad_; }

 private:
  static net::SocketIOServerSettings Settings() {
    net::SocketIOServerSettings s;
    s.post = net::RunInline;
    return s;
  }
  void Send(const char* event, const net::Json& payload) { server_.Emit(conn_, event, payload); }
  // Records the name before sending. The test uses the length of this list as the least number of
  // complaints it must find in the client's log, so a push that logs in another way goes through
  // Send instead.
  void Bad(const char* event, const net::Json& payload) {
    bad_.push_back(event);
    Send(event, payload);
  }
  // Only the client's own pawns vary by argument; the other seat's stay at "0,0,0,0".
  static net::Json Seats(const std::string& mine) {
    auto seat = [](const char* id, const std::string& moved) {
      return O({{"userid", id}, {"timechance", "0"}, {"moved", moved}, {"statics", ""}, {"completed", ""}});
    };
    return net::Json::array({seat(kMe, mine), seat(kOther, "0,0,0,0")});
  }

  // A script driven by the client: each request it knows gets its reply, and that reply lets the
  // client go on to the next one. Other names are recorded but get no answer. The caller already
  // holds mutex_, which is not recursive, so nothing called from here may lock it again.
  void React(const std::string& name, const net::Json& p) {
    // One reading serves both table stamps, so they lie exactly 8 s apart whatever the clock says.
    const std::int64_t now =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    if (name == "REQ_LOGIN") {
      Send("GET_LOGIN_RESULT", O({{"result", "success"}, {"username", "Asad"}, {"userid", kMe}, {"photo", ""},
                                  {"points", "100"}, {"ant", "0"}, {"level", 1}}));
    } else if (name == "REQ_GAME_SETTINGS") {
      Send("REQ_GAMESETTINGS_RESULT", O({{"result", "success"}, {"killpoint", 10}, {"homepoint", 20}}));
    } else if (name == "REQ_TOURNAMENT") {
      // Started 8 s ago, every 10 s: the next start is 2 s away.
      net::Json table = O({{"id", "1"}, {"created_at", std::to_string(now - 8)}, {"server_time", std::to_string(now)},
                           {"tournament_interval", 10}, {"bid_amount", "10"}, {"no_of_player", "2"},
                           {"no_of_winner", "0"}, {"two_player_winning", "18"}, {"four_player_winning_1", "0"},
                           {"four_player_winning_2", "0"}, {"four_player_winning_3", "0"}});
      Send("REQ_TOURNAMENT_RESULT", O({{"result", "success"}, {"tournam_length", 1}, {"tournaments", net::Json::array({table})}}));
    } else if (name == "REQ_CHECK_ROOMS") {
      Send("REQ_CHECK_ROOMS_RESULT", O({{"result", "success"}, {"roomID", 5}}));
    } else if (name == "REQ_JOIN_ROOM") {
      Send("REQ_JOIN_ROOM_RESULT", O({{"result", "success"}}));
      Send("REQ_ENTER_ROOM_RESULT", O({{"result", "success"}}));
      Send("REQ_USERLIST_ROOM_RESULT",
           O({{"roomid", "5"}, {"userlist", net::Json::array({O({{"username", "Asad"}, {"userid", kMe}, {"photo", ""}, {"points", "100"}, {"level", "1"}}),
                                                              O({{"username", "Scripted"}, {"userid", kOther}, {"photo", ""}, {"points", "100"}, {"level", "1"}})})}}));
    } else if (name == "REQ_TURNUSER" && ++asks_ == 1) {
      // The dice is a number here, while the good announcement below carries a string.
      net::Json bareDice = O({{"turnuser", kMe}, {"dice", 3}, {"allusers", Seats("0,0,0,0")}});
      Bad("REQ_TURNUSER_RESULT", bareDice);
      // No seat list at all.
      Bad("REQ_TURNUSER_RESULT", O({{"turnuser", kMe}, {"dice", "3"}}));
      // A dice of 0 lies outside a die's 1 to 6.
      Bad("REQ_TURNUSER_RESULT", O({{"turnuser", kMe}, {"dice", "0"}, {"allusers", Seats("0,0,0,0")}}));
      // A roll, and next a move, arrive before any good announcement has opened a turn.
      Bad("REQ_ROLL_DICE_RESULT", O({{"roller", kOther}, {"dice", "2"}}));
      Bad("REQ_MOVE_TOKEN_RESULT", O({{"status", "pathmove"}, {"mover", kMe}, {"path", "0"}}));
      Bad("REQ_NEXT_TURN", O({{"turnuserid", kMe}, {"dicenumber", "4"}}));
      Bad("REQ_MOVE_TOKEN_RESULT", O({{"status", "pathmove"}, {"mover", kMe}, {"path", "9"}}));
      // An array where the handlers' other payloads are objects.
      Bad("REQ_ROLL_DICE_RESULT", net::Json::array({1, 2}));
      Bad("PLAYER_OUT", O({{"userid", 99}}));
      // The seat list is a plain string instead of an array.
      Bad("REQ_RESUME_RESULT", O({{"roomid", "5"}, {"outerID", kOther}, {"allusers", "none"}}));
      Bad("GET_USERINFO_RESULT", O({{"result", "success"}, {"username", "Scripted"}, {"userid", kOther}, {"photo", ""}, {"points", "1.5"}}));
      // Sent outside the count: the text has no number in it, and the test looks for its own log
      // line showing 0 s left.
      Send("TURN_TIMER_UPDATE", O({{"remaining_sec", "abc"}}));
      Send("NO_SUCH_EVENT", O({{"x", 1}}));
      // The good announcement comes last, so the client can take its turn only after getting
      // through everything above.
      Send("REQ_TURNUSER_RESULT", O({{"result", "success"}, {"turnuser", kMe}, {"dice", "6"}, {"allusers", Seats("0,0,0,0")}}));
    } else if (name == "REQ_ROLL_DICE") {
      // The other seat's move comes in while the client still waits for the answer to its own
      // roll.
      Bad("REQ_MOVE_TOKEN_RESULT", O({{"status", "pathmove"}, {"mover", kOther}, {"path", "0"}}));
      Send("REQ_ROLL_DICE_RESULT", O({{"result", "success"}, {"roller", kMe}, {"dice", "6"}}));
    } else if (name == "REQ_MOVE_TOKEN") {
      // Status and path are echoed from the request, so whichever pawn the client chose is
      // confirmed.
      Send("REQ_MOVE_TOKEN_RESULT", O({{"result", "success"}, {"status", p.value("status", "")}, {"mover", kMe}, {"path", p.value("path", "")}}));
    } else if (name == "REQ_TURNUSER" && asks_ == 2) {
      // The second ask means the turn is over, so the match ends here with the client ranked
      // first.
      net::Json ranking = net::Json::array({O({{"userid", kMe}}), O({{"userid", kOther}})});
      Send("GAME_END", O({{"outerid", ""}, {"roomid", "5"}, {"ranking", ranking}}));
    }
  }

  net::SocketIOServer server_;
  std::mutex mutex_;
  net::ConnectionId conn_ = 0;
  // Raised only by REQ_TURNUSER, in the first branch that tests it. The second ask makes it 2,
  // fails that test and falls through to the GAME_END branch; a third would get no answer.
  int asks_ = 0;
  std::vector<std::pair<std::string, net::Json>> received_;
  std::vector<std::string> bad_;
};

TEST(E2eMisbehavingServer, BadAndOutOfOrderPushesAreLoggedAndIgnoredAndTheClientPlaysOn) {
  const auto dir = FreshDir("misbehaving");
  MisbehavingServer server;
  Player me{"Asad", "03000000010"};
  Client client(dir, {me, {}}, server.Url(), 1, "");
  ASSERT_EQ(client.Wait(60), 0) << client.LogText().substr(0, 4000);

  const std::string log = client.LogText();
  // A bad push may be logged in any of four wordings, so their counts are added. Eleven bad pushes
  // precede the good announcement and one follows the roll request, so a full run needs at least
  // 12.
  const int handled = Count(log, "[NET] Handler for ") + Count(log, "] roll of ") + Count(log, "] move of ") +
                      Count(log, "OnPlayerOut error: ");
  EXPECT_GE(handled, static_cast<int>(server.BadEvents().size()));
  EXPECT_GE(Count(log, " has 0s left (informational only"), 1);
  // The client played its turn after all that: roll, move, and the next turn request with the move.
  std::vector<std::string> asked;
  // Overwritten by each turn request, so it ends as the last one, which must report the move.
  net::Json lastAsk;
  for (const auto& [name, payload] : server.Received()) {
    if (name == "REQ_ROLL_DICE" || name == "REQ_MOVE_TOKEN") asked.push_back(name);
    if (name == "REQ_TURNUSER") lastAsk = payload;
  }
  // Exactly one roll and one move, in that order: no bad push made the client ask again or skip a
  // step.
  EXPECT_EQ(asked, (std::vector<std::string>{"REQ_ROLL_DICE", "REQ_MOVE_TOKEN"}));
  // The 6 may stand at any place in the list, since the client picks the pawn. A missing field
  // reads as empty text and fails.
  EXPECT_EQ(lastAsk.value("pawns_moved", "").find('6') != std::string::npos, true) << lastAsk.dump();
  auto result = client.Last("result");
  ASSERT_TRUE(result);
  EXPECT_EQ((*result)["ranking"], net::Json::array({"501", "777"}));
  // The amount is the two_player_winning of the table offered at REQ_TOURNAMENT.
  EXPECT_EQ((*result)["winText"], "PKR 18");
  EXPECT_TRUE(client.Last("menu").has_value());
}

}  // namespace
}  // namespace e2e
