// Scripted websocket peers for tests, written straight on Beast: a client that sends whatever it is
// told (malformed frames included) and a server that speaks only what its script says. Beast stays
// inside RawPeer.cpp, so the test files that use these peers compile without it.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>

namespace nettest {

// One open synchronous websocket (reads time out after 3 s).
class RawWs;

// Reads one message; "" with `ok` false on error or time-out.
std::string ReadMessage(RawWs& ws, bool& ok, bool* binary = nullptr);
void WriteText(RawWs& ws, const std::string& text);
void WriteBinary(RawWs& ws, const std::string& bytes);

// Sends a websocket upgrade request by hand and returns the status and body of the answer (Beast's
// own synchronous handshake drops the body of a refusal).
std::pair<int, std::string> ProbeUpgrade(unsigned short port, const std::string& target);

// A blocking websocket client with a read time-out.
class RawClient {
 public:
  explicit RawClient(unsigned short port, const std::string& target = "/socket.io/?EIO=4&transport=websocket");
  ~RawClient();

  bool Upgraded() const { return upgraded_; }

  std::string Read(bool& ok);
  std::string Read() {
    bool ok = false;
    return Read(ok);
  }
  void Send(const std::string& text);
  void SendBinary(const std::string& bytes);

  // Opens the Engine.IO session and joins the default namespace; returns the CONNECT reply.
  std::string Join();

  // True when the server ends the connection within the read time-out (pings are skipped over).
  bool ClosedByServer();

  RawWs& Ws() { return *ws_; }

 private:
  struct Io;
  std::unique_ptr<Io> io_;
  std::unique_ptr<RawWs> ws_;
  bool upgraded_ = false;
};

// Accepts websocket connections one at a time on its own thread and runs `script` on each.
class RawServer {
 public:
  using Script = std::function<void(RawWs& ws)>;

  explicit RawServer(Script script);
  ~RawServer();

  unsigned short Port() const;
  int Accepted() const;
  std::string Url() const { return "ws://127.0.0.1:" + std::to_string(Port()); }

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace nettest
