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

}  // namespace
