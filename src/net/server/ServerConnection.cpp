// One websocket peer of the server.
#include "net/server/ServerConnection.h"

#include "net/Log.h"
#include "net/server/HttpText.h"
#include "net/socketio/Packet.h"

namespace net::server {

namespace sio = socketio;
using transport::error_code;

// Drives one websocket peer from the open packet through CONNECT to event exchange and departure.
// Incoming messages pass from OnMessage through OnFrame to OnSio, which hands events to the core;
// outgoing frames pass through Send, which watches the pipe's backlog. A ping and pong cycle and a
// connect timeout end peers that stay silent. Close is where these paths meet: it sets closed_,
// which the callbacks check, and reports to the core. Start must follow construction, because it
// needs shared_from_this.
ServerConnection::ServerConnection(ServerCore& core, ConnectionId id, std::shared_ptr<transport::Pipe> pipe,
                                   std::map<std::string, std::string> query)
    : core_(core),
      id_(id),
      pipe_(std::move(pipe)),
      // Beast enforces the bound first (and closes with 1009); the reader's bound is a second line.
      reader_(core.settings.maxPayload),
      pingTimer_(core.ioc),
      pongTimer_(core.ioc),
      connectTimer_(core.ioc) {
  info_.id = id;
  info_.remoteAddress = pipe_->RemoteAddress();
  info_.query = std::move(query);
}

void ServerConnection::Start() {
  auto self = shared_from_this();
  pipe_->Start([self](std::string_view message, bool binary) { self->OnMessage(message, binary); },
               [self](const std::string& why, bool ordinary) {
                 // After our own Close the pipe may still report its end; that must not be logged
                 // as an error.
                 if (self->closed_) return;
                 if (!ordinary) LogWarning("[NET] Connection " + std::to_string(self->id_) + " error: " + why);
                 self->Close(ordinary ? "transport close" : "transport error", false);
               });
  // This id belongs to the Engine.IO session; OnConnectPacket draws a separate one for the
  // Socket.IO socket.
  sio::OpenInfo open{RandomId(), core_.settings.pingIntervalMs, core_.settings.pingTimeoutMs, core_.settings.maxPayload};
  Send(std::make_shared<const std::string>(sio::EncodeOpen(open)));
  SchedulePing();
  connectTimer_.expires_after(std::chrono::milliseconds(core_.settings.connectTimeoutMs));
  connectTimer_.async_wait([self](error_code ec) {
    // The flags are checked besides the error, because a wait that has already expired can no
    // longer be cancelled.
    if (ec || self->closed_ || self->joined_) return;
    Log("[NET] Connection " + std::to_string(self->id_) + " sent no CONNECT in time");
    self->Close("connect timeout", false);
  });
}

void ServerConnection::Send(std::shared_ptr<const std::string> frame) {
  if (closed_ || overflowed_) return;
  if (OverSendBound(frame->size())) return DropSlowConsumer();
  pipe_->Send(std::move(frame));
}

bool ServerConnection::OverSendBound(std::size_t size) const {
  const std::size_t messages = pipe_->QueuedMessages();
  // With nothing waiting, a frame of any size is accepted, so one larger than the byte bound can
  // still be sent.
  if (messages == 0) return false;
  // With a bound of 1000 bytes and 900 queued, a frame of 100 passes and one of 101 does not.
  return messages >= core_.settings.sendQueueMaxMessages ||
         pipe_->QueuedBytes() + size > core_.settings.sendQueueMaxBytes;
}

void ServerConnection::DropSlowConsumer() {
  // Set at once, so further sends before the posted Close are ignored and the warning appears
  // once.
  overflowed_ = true;
  LogWarning("[NET] Connection " + std::to_string(id_) + " dropped as a slow consumer: " +
             std::to_string(pipe_->QueuedMessages()) + " messages (" + std::to_string(pipe_->QueuedBytes()) +
             " bytes) waiting unread");
  // Close makes the core erase this connection from its map, which would break a loop over that
  // map that is calling Send.
  transport::asio::post(core_.ioc, [self = shared_from_this()] { self->Close("slow consumer", false); });
}

void ServerConnection::Close(const std::string& reason, bool sendDisconnect) {
  if (closed_) return;
  // Must come before closed_ is set, since Send drops frames after that.
  if (sendDisconnect && joined_) Send(std::make_shared<const std::string>(sio::EncodeDisconnect()));
  closed_ = true;
  pingTimer_.cancel();
  pongTimer_.cancel();
  connectTimer_.cancel();
  // The reasons are compared as text, so callers must pass exactly these strings to get an abort
  // instead of a closing handshake.
  if (reason == "ping timeout" || reason == "transport error" || reason == "slow consumer") {
    pipe_->Abort();  // the peer is gone or broken; a closing handshake would only wait
  } else {
    pipe_->Close(1000);
  }
  // Comes last, as the core drops its reference to this connection here; the caller has to hold
  // one of its own.
  core_.Gone(id_, joined_, reason);
}

void ServerConnection::Refuse(const std::string& why) {
  LogWarning("[NET] Closing connection " + std::to_string(id_) + ": " + why);
  // The detail goes only to the log; the disconnect handler gets the general reason.
  Close("parse error", false);
}

void ServerConnection::OnMessage(std::string_view message, bool binary) {
  if (closed_) return;
  auto result = reader_.Feed(message, binary);
  switch (result.kind) {
    case sio::PacketReader::Kind::Skipped:
      // A skipped message is logged and the connection stays open, unlike an invalid one.
      Log("[NET] Connection " + std::to_string(id_) + ": " + result.reason);
      return;
    case sio::PacketReader::Kind::Invalid:
      return Refuse(result.reason);
    case sio::PacketReader::Kind::Frame:
      return OnFrame(result.frame);
  }
}

void ServerConnection::OnFrame(sio::Frame& frame) {
  switch (frame.type) {
    case sio::EioType::Pong:
      return OnPong();
    case sio::EioType::Ping:
      // In this protocol version the server pings and the client answers, so a client's ping is a
      // violation.
      return Refuse("invalid heartbeat direction");
    case sio::EioType::Close:
      return Close("transport close", false);
    case sio::EioType::Message:
      return OnSio(*frame.sio);
    case sio::EioType::Noop:
      return;
    default:
      return Refuse("unexpected Engine.IO packet");
  }
}

void ServerConnection::OnSio(sio::SioPacket& packet) {
  if (packet.nsp != "/") {
    // A CONNECT to another namespace gets an error naming that namespace and the connection stays
    // open, so the client can still join "/".
    if (packet.type == sio::SioType::Connect) {
      sio::SioPacket refusal;
      refusal.type = sio::SioType::ConnectError;
      refusal.nsp = packet.nsp;
      refusal.data = Json{{"message", "Invalid namespace"}};
      Send(std::make_shared<const std::string>(sio::EncodeSio(refusal)));
      return;
    }
    return Refuse("packet for a namespace not joined");
  }
  // Handled before the joined_ check, as CONNECT is the packet that sets it.
  if (packet.type == sio::SioType::Connect) return OnConnectPacket(packet);
  if (!joined_) return Refuse("packet before CONNECT");
  switch (packet.type) {
    case sio::SioType::Disconnect:
      return Close("client namespace disconnect", false);
    case sio::SioType::Event: {
      auto event = sio::ToEvent(std::move(packet));
      // The value may be read only after this check.
      if (!event) return Refuse(event.error);
      ServerEvent routed;
      routed.from = id_;
      routed.name = std::move(event.value->name);
      routed.payload = std::move(event.value->payload);
      routed.extra = std::move(event.value->extra);
      routed.ackId = event.value->ackId;
      return core_.RouteEvent(std::move(routed));
    }
    case sio::SioType::Ack:
      return;  // the server never asks for acknowledgements
    default:
      return Refuse("packet type not sent by clients");
  }
}

void ServerConnection::OnConnectPacket(const sio::SioPacket& packet) {
  if (joined_) return Refuse("second CONNECT");
  joined_ = true;
  connectTimer_.cancel();
  info_.socketId = RandomId();
  info_.auth = packet.data;
  // Queued before the core is told, so the reply goes out ahead of anything the connect handler
  // sends.
  Send(std::make_shared<const std::string>(sio::EncodeConnectReply(info_.socketId)));
  core_.Joined(info_);
}

// Arms a single ping. The next is armed only by OnPong, so at most one is outstanding: with an
// interval of 25 s and a timeout of 20 s, a silent peer is closed 45 s after this call.
void ServerConnection::SchedulePing() {
  auto self = shared_from_this();
  pingTimer_.expires_after(std::chrono::milliseconds(core_.settings.pingIntervalMs));
  pingTimer_.async_wait([self](error_code ec) {
    if (ec || self->closed_) return;
    self->Send(std::make_shared<const std::string>(sio::EncodePing()));
    // Taken after Send, so it counts the ping itself: with 10 messages written and 3 queued, the
    // ping is out once the written count reaches 13.
    self->pingWrittenMark_ = self->pipe_->MessagesWritten() + self->pipe_->QueuedMessages();
    self->awaitingPong_ = true;
    self->earlyPongLogged_ = false;
    self->pongTimer_.expires_after(std::chrono::milliseconds(self->core_.settings.pingTimeoutMs));
    self->pongTimer_.async_wait([self](error_code ec) {
      if (ec || self->closed_ || !self->awaitingPong_) return;
      Log("[NET] Connection " + std::to_string(self->id_) + " missed its pong");
      self->Close("ping timeout", false);
    });
  });
}

void ServerConnection::OnPong() {
  if (!awaitingPong_) return;  // an unasked pong is harmless
  // Returning here leaves the pong timer running, so a peer that sends pongs without reading still
  // times out.
  if (pipe_->MessagesWritten() < pingWrittenMark_) {
    // The ping still waits in our queue: this pong answers nothing (a peer that does not read).
    if (!earlyPongLogged_) Log("[NET] Connection " + std::to_string(id_) + " sent a pong before its ping was written");
    earlyPongLogged_ = true;
    return;
  }
  // Cleared as well as cancelling, because the timer's callback may already be queued and then
  // checks this flag.
  awaitingPong_ = false;
  pongTimer_.cancel();
  SchedulePing();
}

}  // namespace net::server
