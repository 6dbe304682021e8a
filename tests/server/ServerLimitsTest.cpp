// The server's bounds against clients that misbehave on purpose: a peer that never reads what it
// is sent, sign-up bursts, and the limits on requests before sign-in. Each runs the real server on
// loopback with its real store.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

#include "ServerTestKit.h"

using namespace servertest;
using namespace std::chrono_literals;

namespace {

// A websocket client written on a bare socket with a tiny receive buffer: it sends what it is
// told and never reads anything after the upgrade.
class DeafPeer {
 public:
  explicit DeafPeer(std::uint16_t port) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    int small = 4096;
    ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) return;
    const std::string upgrade = "GET /socket.io/?EIO=4&transport=websocket HTTP/1.1\r\nHost: 127.0.0.1:" +
                                std::to_string(port) +
                                "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                                "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n";
    if (!Write(upgrade)) return;
    // Only the upgrade answer is read (up to its blank line), one byte at a time.
    std::string head;
    char c = 0;
    while (head.size() < 4096 && ::recv(fd_, &c, 1, 0) == 1) {
      head += c;
      if (head.size() >= 4 && head.compare(head.size() - 4, 4, "\r\n\r\n") == 0) break;
    }
    upgraded_ = head.rfind("HTTP/1.1 101", 0) == 0;
  }
  ~DeafPeer() {
    if (fd_ >= 0) ::close(fd_);
  }
  bool Upgraded() const { return upgraded_; }
  // One masked text frame; false once the server has dropped the connection.
  bool SendText(const std::string& text) {
    std::string frame;
    frame += static_cast<char>(0x81);
    if (text.size() < 126) {
      frame += static_cast<char>(0x80 | text.size());
    } else {
      frame += static_cast<char>(0x80 | 126);
      frame += static_cast<char>((text.size() >> 8) & 0xFF);
      frame += static_cast<char>(text.size() & 0xFF);
    }
    const unsigned char mask[4] = {0x12, 0x34, 0x56, 0x78};
    frame.append(reinterpret_cast<const char*>(mask), 4);
    for (std::size_t i = 0; i < text.size(); ++i) frame += static_cast<char>(text[i] ^ mask[i % 4]);
    return Write(frame);
  }

 private:
  bool Write(const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n = ::send(fd_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
      if (n <= 0) return false;
      done += static_cast<std::size_t>(n);
    }
    return true;
  }

  int fd_ = -1;
  bool upgraded_ = false;
};

std::string Event(const std::string& name, const Json& payload) {
  return "42" + Json::array({name, payload}).dump();
}

TEST(ServerLimitsTest, AClientThatStopsReadingIsDroppedAsASlowConsumerAndOthersPlayOn) {
  LogLines log;
  TempDir dir;
  server::ServerConfig config = FastConfig();
  config.sendQueueMaxBytes = 256 * 1024;
  config.sendQueueMaxMessages = 512;
  InProcessServer server(dir.path(), config, server::SystemClock());
  Player other = NewPlayer(server.Port(), "Other", "03005550001");

  DeafPeer deaf(server.Port());
  ASSERT_TRUE(deaf.Upgraded());
  ASSERT_TRUE(deaf.SendText("40"));
  ASSERT_TRUE(deaf.SendText(Event("REQ_REGISTER", RegisterPayload("Deaf", "03005550002", "secret123"))));
  // Asks without end, answering the server's pings blindly, and reads nothing. The server's
  // queue would hold about 30 MB of answers if it kept them all.
  bool dropped = false;
  for (int i = 0; i < 20000 && !dropped; ++i) {
    if (!deaf.SendText(Event("REQ_GAME_SETTINGS", Json::object()))) break;
    if (i % 50 == 0 && !deaf.SendText("3")) break;
    if (i % 500 == 0) {
      dropped = log.Contains("slow consumer");
      // Meanwhile another player is answered as ever.
      ASSERT_EQ(Text(other.client->Ask("REQ_GAME_SETTINGS", Json::object(), "REQ_GAMESETTINGS_RESULT"), "result"),
                "success");
    }
  }
  auto deadline = std::chrono::steady_clock::now() + 10s;
  while (!log.Contains("closed: slow consumer") && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(5ms);
  }
  EXPECT_TRUE(log.Contains("dropped as a slow consumer"));
  EXPECT_TRUE(log.Contains("closed: slow consumer"));
  EXPECT_EQ(Text(other.client->Ask("REQ_GAME_SETTINGS", Json::object(), "REQ_GAMESETTINGS_RESULT"), "result"),
            "success");
}

// Sign-ups whose password hashing takes real time: the handler thread goes on serving others.
TEST(ServerLimitsTest, ASignUpBurstDoesNotHoldUpAnotherPlayersRequest) {
  TempDir dir;
  server::ServerConfig config = FastConfig();
  config.passwordOpslimit = 3;
  config.passwordMemlimit = 32 * 1024 * 1024;  // tens of milliseconds a hash
  config.passwordWorkers = 1;
  config.registrationsPerConnection = 100;
  config.unsignedBurst = 100;
  InProcessServer server(dir.path(), config, server::SystemClock());
  Player other = NewPlayer(server.Port(), "Other", "03005550001");

  TestClient burst(server.Port());
  ASSERT_TRUE(burst.Connect());
  burst.Listen("GET_REGISTER_RESULT");
  burst.Listen("REQ_COIN_RESULT");
  constexpr int kSignUps = 12;
  for (int i = 0; i < kSignUps; ++i)
    burst.Emit("REQ_REGISTER", RegisterPayload("B" + std::to_string(i), "0300600000" + std::to_string(i % 10) +
                                                                           std::to_string(i / 10), "secret123"));
  // Asked before the answer: runs after the last registration, on the account it signed in as.
  burst.Emit("REQ_GET_COINS", Fields({{"userid", "0"}}));
  ASSERT_FALSE(burst.Wait("GET_REGISTER_RESULT").is_null());
  // The other player asks while the burst's hashes are still being made.
  Json settings = other.client->Ask("REQ_GAME_SETTINGS", Json::object(), "REQ_GAMESETTINGS_RESULT");
  ASSERT_EQ(Text(settings, "result"), "success");
  int answered = 1;
  while (!burst.Wait("GET_REGISTER_RESULT", std::chrono::milliseconds(0)).is_null()) ++answered;
  EXPECT_LT(answered, kSignUps) << "the other player's answer waited for every sign-up";
  // Every sign-up is answered, in order, and the request sent after them comes last.
  std::string lastUserid;
  for (; answered < kSignUps; ++answered) {
    Json a = burst.Wait("GET_REGISTER_RESULT");
    ASSERT_EQ(Text(a, "result"), "success") << a.dump();
    lastUserid = Text(a, "userid");
  }
  Json coins = burst.Wait("REQ_COIN_RESULT");
  EXPECT_EQ(Text(coins, "result"), "failed") << "named account 0, not the one signed in";
  EXPECT_EQ(Text(coins, "message"), "This request names another account");
  EXPECT_EQ(Text(burst.Ask("REQ_GET_COINS", Fields({{"userid", lastUserid}}), "REQ_COIN_RESULT"), "result"), "success");
}

TEST(ServerLimitsTest, RegistrationsAreLimitedPerConnectionAndPerAddress) {
  TempDir dir;
  server::ServerConfig config = FastConfig();
  config.registrationsPerConnection = 2;
  config.registrationsPerAddress = 3;
  InProcessServer server(dir.path(), config, server::SystemClock());
  auto signUp = [](TestClient& c, const std::string& phone) {
    return c.Ask("REQ_REGISTER", RegisterPayload("R" + phone.substr(8), phone, "secret123"), "GET_REGISTER_RESULT");
  };
  TestClient first(server.Port()), second(server.Port());
  ASSERT_TRUE(first.Connect());
  ASSERT_TRUE(second.Connect());
  EXPECT_EQ(Text(signUp(first, "03007000001"), "result"), "success");
  EXPECT_EQ(Text(signUp(first, "03007000002"), "result"), "success");
  Json third = signUp(first, "03007000003");
  EXPECT_EQ(Text(third, "result"), "failed");
  EXPECT_EQ(Text(third, "message"), "Too many registrations from here. Please try again later.");
  EXPECT_EQ(Text(signUp(second, "03007000004"), "result"), "success");
  EXPECT_EQ(Text(signUp(second, "03007000005"), "message"), "Too many registrations from here. Please try again later.");
  // Nothing was written for the refused ones.
  TestClient check(server.Port());
  ASSERT_TRUE(check.Connect());
  EXPECT_EQ(Text(check.Ask("REQ_VALID_PHONE", Fields({{"phone", "03007000003"}}), "REQ_VALID_PHONE_RESULT"), "result"),
            "success");
}

TEST(ServerLimitsTest, RequestsBeforeSignInAreLimitedPerConnection) {
  TempDir dir;
  server::ServerConfig config = FastConfig();
  config.unsignedPerSecond = 1;
  config.unsignedBurst = 5;
  InProcessServer server(dir.path(), config, server::SystemClock());
  TestClient flood(server.Port());
  ASSERT_TRUE(flood.Connect());
  for (int i = 0; i < 30; ++i) flood.Emit("REQ_GAME_SETTINGS", Json::object());
  int served = 0, limited = 0;
  for (int i = 0; i < 30; ++i) {
    Json a = flood.Wait("REQ_GAMESETTINGS_RESULT");
    ASSERT_FALSE(a.is_null());
    served += Text(a, "result") == "success";
    limited += Text(a, "message") == "Too many requests. Please wait a moment and try again.";
  }
  EXPECT_LE(served, 7);
  EXPECT_EQ(served + limited, 30);
  // Another connection has its own allowance; a signed-in one has none of these limits.
  Player p = NewPlayer(server.Port(), "Signed", "03007100001");
  for (int i = 0; i < 10; ++i)
    EXPECT_EQ(Text(p.client->Ask("REQ_GAME_SETTINGS", Json::object(), "REQ_GAMESETTINGS_RESULT"), "result"), "success");
}

TEST(ServerLimitsTest, ASignUpBonusIsPaidOncePerDevice) {
  TempDir dir;
  InProcessServer server(dir.path(), FastConfig(), server::SystemClock());
  auto bonusOf = [&](const std::string& phone, const std::string& device) {
    TestClient c(server.Port());
    EXPECT_TRUE(c.Connect());
    Json form = RegisterPayload("D" + phone.substr(8), phone, "secret123");
    form["device_token"] = device;
    Json reg = c.Ask("REQ_REGISTER", form, "GET_REGISTER_RESULT");
    EXPECT_EQ(Text(reg, "result"), "success") << reg.dump();
    return Text(c.Ask("REQ_GET_COINS", Fields({{"userid", Text(reg, "userid")}}), "REQ_COIN_RESULT"), "bonus");
  };
  EXPECT_EQ(bonusOf("03007200001", "phone-a"), "20");
  EXPECT_EQ(bonusOf("03007200002", "phone-a"), "0") << "a second account on the same device";
  EXPECT_EQ(bonusOf("03007200003", "phone-b"), "20");
  EXPECT_EQ(bonusOf("03007200004", ""), "0") << "a registration naming no device";
}

}  // namespace
