// One websocket peer of the server: Engine.IO heartbeat, the CONNECT handshake and event intake.
#pragma once

#include <memory>
#include <string>

#include "net/server/ServerCore.h"
#include "net/socketio/PacketReader.h"

namespace net::server {

class ServerConnection : public std::enable_shared_from_this<ServerConnection> {
 public:
  ServerConnection(ServerCore& core, ConnectionId id, std::shared_ptr<transport::Pipe> pipe,
                   std::map<std::string, std::string> query);

  // Sends the open packet and starts the heartbeat and the read loop.
  void Start();
  // Queues a frame; a peer whose unwritten frames pass the settings' bounds is dropped as a slow
  // consumer (closed from a job of its own, so sending while walking the connections is safe).
  void Send(std::shared_ptr<const std::string> frame);
  // Ends the connection: optionally sends the Socket.IO disconnect first, then the websocket
  // close. Reports the departure once.
  void Close(const std::string& reason, bool sendDisconnect);
  bool IsJoined() const { return joined_; }
  ConnectionId Id() const { return id_; }

 private:
  void OnMessage(std::string_view message, bool binary);
  void OnFrame(socketio::Frame& frame);
  void OnSio(socketio::SioPacket& packet);
  void OnConnectPacket(const socketio::SioPacket& packet);
  void SchedulePing();
  void OnPong();
  bool OverSendBound(std::size_t size) const;
  void DropSlowConsumer();
  void Refuse(const std::string& why);

  ServerCore& core_;
  ConnectionId id_;
  std::shared_ptr<transport::Pipe> pipe_;
  socketio::PacketReader reader_;
  transport::Timer pingTimer_;
  transport::Timer pongTimer_;
  transport::Timer connectTimer_;
  ConnectionInfo info_;
  bool joined_ = false;
  bool closed_ = false;
  bool awaitingPong_ = false;
  bool earlyPongLogged_ = false;
  bool overflowed_ = false;
  // The pipe's written count once the last ping is written out.
  std::uint64_t pingWrittenMark_ = 0;
};

}  // namespace net::server
