// One open websocket as the protocol code sees it: a read loop, a write queue with one write in
// flight, and a close. Plain and TLS streams share this interface. I/O thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace net::transport {

class Pipe {
 public:
  // One complete websocket message. The view is valid only during the call.
  using MessageHandler = std::function<void(std::string_view message, bool binary)>;
  // The read loop ended (peer closed, error, our Close or Abort). Called once, after Start.
  // `why` is a short text for the log; `ordinary` is false for real errors.
  using ClosedHandler = std::function<void(const std::string& why, bool ordinary)>;

  virtual ~Pipe() = default;
  // Starts the read loop; the handlers are kept until the loop ends.
  virtual void Start(MessageHandler onMessage, ClosedHandler onClosed) = 0;
  // Queues a text message; ignored once closing.
  virtual void Send(std::shared_ptr<const std::string> text) = 0;
  // Sends what is queued, then the websocket close (code 1000, or `code` when given).
  virtual void Close(unsigned short code = 1000) = 0;
  // Drops the TCP connection now; pending operations end with operation_aborted.
  virtual void Abort() = 0;
  virtual std::string RemoteAddress() const = 0;
  virtual bool IsOpen() const = 0;
  // Bytes and messages queued but not yet written (the one in flight included), for back-pressure.
  virtual std::size_t QueuedBytes() const = 0;
  virtual std::size_t QueuedMessages() const = 0;
  // Messages fully handed to the socket since Start.
  virtual std::uint64_t MessagesWritten() const = 0;
};

}  // namespace net::transport
