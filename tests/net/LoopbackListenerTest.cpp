// The loopback listener against plain sockets: requests handed to the owner's queue, answers that
// close their connection, idle and oversized connections, and an owner that goes away first.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "net/LoopbackListener.h"
#include "net/MainQueue.h"

namespace loopbacktest {

// A blocking TCP connection to 127.0.0.1:port with 5 s read time-outs.
class Peer {
 public:
  explicit Peer(std::uint16_t port) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    timeval tv{5, 0};
    ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  }
  ~Peer() { ::close(fd_); }
  bool connected() const { return connected_; }
  void Send(const std::string& bytes) { ASSERT_EQ(::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(bytes.size())); }
  // Everything until the other end closes (or the time-out).
  std::string ReadToEnd() {
    std::string all;
    char buffer[4096];
    for (;;) {
      ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
      if (n <= 0) return all;
      all.append(buffer, static_cast<std::size_t>(n));
    }
  }
  // True when the other end closed: a read gives end of stream (or a reset) within 5 s.
  bool ClosedByPeer() {
    char c;
    const ssize_t n = ::recv(fd_, &c, 1, 0);
    return n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
  }

 private:
  int fd_ = -1;
  bool connected_ = false;
};

class LoopbackListenerTest : public ::testing::Test {
 protected:
  void SetUp() override { Make(300); }
  void Make(int readTimeoutMs) {
    net::LoopbackListenerSettings s;
    s.post = queue.AsPoster();
    s.readTimeoutMs = readTimeoutMs;
    s.maxConnections = 4;
    listener = std::make_unique<net::LoopbackListener>(std::move(s));
    ASSERT_EQ(listener->Listen([this](const net::LoopbackRequest& r, net::LoopbackReply reply) {
      requests.push_back(r);
      replies.push_back(std::move(reply));
    }), "");
    ASSERT_NE(listener->Port(), 0);
  }
  // Drains the owner's queue until `count` requests arrived; false after a 10 s cap.
  bool WaitRequests(std::size_t count) {
    const auto cap = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (requests.size() < count) {
      if (std::chrono::steady_clock::now() > cap) return false;
      queue.WaitAndDrain(std::chrono::milliseconds(5));
    }
    return true;
  }

  net::MainQueue queue;
  std::unique_ptr<net::LoopbackListener> listener;
  std::vector<net::LoopbackRequest> requests;
  std::vector<net::LoopbackReply> replies;
};

TEST_F(LoopbackListenerTest, ARequestReachesTheOwnerAndItsAnswerClosesTheConnection) {
  Peer browser(listener->Port());
  ASSERT_TRUE(browser.connected());
  browser.Send("GET /back%20home?code=4%2F0Ad&state=a-b_c&scope=email+profile HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
  ASSERT_TRUE(WaitRequests(1));
  EXPECT_EQ(requests[0].method, "GET");
  EXPECT_EQ(requests[0].path, "/back home");
  EXPECT_EQ(requests[0].query.at("code"), "4/0Ad");
  EXPECT_EQ(requests[0].query.at("state"), "a-b_c");
  EXPECT_EQ(requests[0].query.at("scope"), "email profile");
  replies[0]({200, "text/html; charset=utf-8", "<p>You can close this window</p>"});
  replies[0]({500, "text/plain", "a second answer"});  // ignored
  const std::string answer = browser.ReadToEnd();
  EXPECT_EQ(answer.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << answer;
  EXPECT_NE(answer.find("Connection: close\r\n"), std::string::npos) << answer;
  EXPECT_NE(answer.find("Cache-Control: no-store\r\n"), std::string::npos);
  EXPECT_NE(answer.find("<p>You can close this window</p>"), std::string::npos);
  EXPECT_EQ(answer.find("a second answer"), std::string::npos);
}

TEST_F(LoopbackListenerTest, IdleAndBodiedConnectionsAreClosed) {
  // Spare connections a browser opens and never uses are closed after the read time-out (300 ms).
  Peer idle(listener->Port());
  ASSERT_TRUE(idle.connected());
  // A request with a body is not one a browser coming back sends.
  Peer bodied(listener->Port());
  bodied.Send("POST / HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 5\r\n\r\nhello");
  EXPECT_TRUE(bodied.ClosedByPeer());
  EXPECT_TRUE(idle.ClosedByPeer());
  queue.Drain();
  EXPECT_TRUE(requests.empty());
}

TEST_F(LoopbackListenerTest, ConnectionsBeyondTheLimitAreClosedAsTheyArrive) {
  Make(60000);  // no time-out closes anything here
  std::vector<std::unique_ptr<Peer>> peers;
  for (int i = 0; i < 4; ++i) peers.push_back(std::make_unique<Peer>(listener->Port()));
  Peer extra(listener->Port());
  EXPECT_TRUE(extra.ClosedByPeer());
  peers[0]->Send("GET /?state=s HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
  ASSERT_TRUE(WaitRequests(1)) << "the connections within the limit are served";
  replies[0]({200, "text/plain", "ok"});
  EXPECT_NE(peers[0]->ReadToEnd().find("\r\n\r\nok"), std::string::npos);
}

TEST_F(LoopbackListenerTest, GoingAwayClosesOpenConnectionsAndLaterRepliesAreIgnored) {
  Make(60000);  // no time-out closes them first
  Peer waiting(listener->Port());
  Peer idle(listener->Port());
  waiting.Send("GET /?state=x HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
  ASSERT_TRUE(WaitRequests(1));
  listener.reset();
  EXPECT_TRUE(waiting.ClosedByPeer());
  EXPECT_TRUE(idle.ClosedByPeer());
  replies[0]({200, "text/plain", "too late"});  // no listener: nothing happens
  queue.Drain();
}

}  // namespace loopbacktest
