// The same server driven by the official socket.io-client (npm, tests/peers): registration,
// sign-in, settings, balances, a deposit approved by the admin command, and a forged user id.
#include <gtest/gtest.h>

#include "ServerTestKit.h"
#include "peers/NodePeer.h"

using namespace servertest;

namespace {

// Drives a Node peer running client.js as one Socket.IO client. Calls are meant to run one after
// another: Ask sends a command and blocks until an event with the answer's name arrives, so
// nothing but that name ties an answer to its request.
class OfficialClient {
 public:
  explicit OfficialClient(std::uint16_t port) : peer_("client.js", {"ws://127.0.0.1:" + std::to_string(port)}) {
    // A connection that never comes is kept as a flag, since a constructor cannot use ASSERT;
    // tests check connected() before the first Ask.
    connected_ = peer_.WaitFor(peers::Ev("connect")).has_value();
  }
  bool connected() const { return connected_; }
  // Emits `event` with `payload` (or none) and returns the first argument of the next `answer`.
  Json Ask(const std::string& event, const Json& payload, const std::string& answer) {
    // A null payload gives an empty args array, so the event goes out with no argument at all; any
    // other payload is wrapped so that it travels as exactly one argument.
    Json command = {{"cmd", "emit"}, {"event", event}, {"args", payload.is_null() ? Json::array() : Json::array({payload})}};
    peer_.Send(command);
    auto line = peer_.WaitFor(peers::Ev("event", answer), std::chrono::seconds(10));
    // A timeout after ten seconds and an answer without arguments both come back as a null Json.
    if (!line || (*line)["args"].empty()) return Json();
    return (*line)["args"][0];
  }

 private:
  peers::NodePeer peer_;
  bool connected_ = false;
};

TEST(ServerWithOfficialClient, AccountsSettingsAndADepositSpeakTheProtocol) {
  if (!peers::PeersInstalled()) GTEST_SKIP() << "npm peers not installed (scripts/bootstrap)";
  TempDir dir;
  InProcessServer server(dir.path(), FastConfig(), server::SystemClock());
  OfficialClient first(server.Port());
  ASSERT_TRUE(first.connected());
  Json reg = first.Ask("REQ_REGISTER", RegisterPayload("Nadia", "03201112223", "secret123"), "GET_REGISTER_RESULT");
  ASSERT_EQ(Text(reg, "result"), "success") << reg.dump();
  std::string userid = Text(reg, "userid");

  OfficialClient second(server.Port());
  ASSERT_TRUE(second.connected());
  Json login = second.Ask("REQ_LOGIN", PhoneLogin("03201112223", "secret123"), "GET_LOGIN_RESULT");
  ASSERT_EQ(Text(login, "result"), "success") << login.dump();
  EXPECT_EQ(login["banned"], 0);
  // The one request here sent without an argument.
  Json settings = second.Ask("REQ_GAME_SETTINGS", Json(), "REQ_GAMESETTINGS_RESULT");
  EXPECT_EQ(Text(settings, "withdrawal_method"), "1");

  // The deposit below quotes the photo_url of this answer, so the upload has to come first.
  Json upload = second.Ask("UPLOAD_LIC_PHOTO", Fields({{"userid", userid}, {"photo_data", Base64(MakeJpeg(64, 48))}}),
                           "UPLOAD_LIC_PHOTO_RESULT");
  ASSERT_EQ(Text(upload, "result"), "success") << upload.dump();
  Json deposit = second.Ask("REQ_ADD_DEPOSITE",
                            Fields({{"userid", userid}, {"order_id", "DEP-1736337600-007"}, {"txn_id", "EP-5511"},
                                    {"amount", "1000"}, {"status", "Pending"}, {"deposit_method", "EasyPaisa"},
                                    {"sender_account_title", "Nadia"}, {"sender_account_number", "03201112223"},
                                    {"payment_screenshot", Text(upload, "photo_url")}}),
                            "REQ_ADD_DEPOSITE_RESULT");
  ASSERT_EQ(Text(deposit, "result"), "success") << deposit.dump();
  // The command works on the data folder while the server keeps running; the balance read next
  // must already show the approval.
  ASSERT_EQ(Admin(dir.path(), {"approve-deposit", Text(deposit, "deposit_id")}).first, 0);
  Json coins = second.Ask("REQ_GET_COINS", Fields({{"userid", userid}}), "REQ_COIN_RESULT");
  EXPECT_EQ(Text(coins, "points"), "1000");
  EXPECT_EQ(Text(coins, "bonus"), "95");  // sign-up 20 + the 1000 offer's 75

  // The connection is signed in as userid but names another id, which must not open that account's
  // balance.
  Json forged = second.Ask("REQ_GET_COINS", Fields({{"userid", "100999"}}), "REQ_COIN_RESULT");
  EXPECT_EQ(Text(forged, "result"), "failed");
  // A client may not set its own balance: the request fails, and the read after it still finds
  // 1000 points rather than 50000.
  Json claim = second.Ask("REQ_UPDATE_USERCOINS", Fields({{"userId", userid}, {"points", "50000"}, {"winningAmount", "0"}}),
                          "REQ_UPDATE_USERCOINS_RESULT");
  EXPECT_EQ(Text(claim, "result"), "failed");
  EXPECT_EQ(Text(second.Ask("REQ_GET_COINS", Fields({{"userid", userid}}), "REQ_COIN_RESULT"), "points"), "1000");
}

}  // namespace
