// Messages between server processes over Redis pub/sub (hiredis): one connection publishes, from
// the handler thread; a thread of its own subscribes to a fixed set of channels and hands each
// message to a callback, connecting again after a fault. Messages are fire-and-forget: one sent
// while no process listens, or while the link is down, is gone.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "server/Result.h"

struct redisContext;

namespace server {

class RedisLink {
 public:
  // Called on the subscriber thread: channel, message.
  using Receiver = std::function<void(const std::string&, const std::string&)>;

  // `uri` is "redis://HOST:PORT" or "unix:PATH". Connects both connections and subscribes to
  // `channels` before it returns; refused when Redis cannot be reached.
  static Result<std::unique_ptr<RedisLink>> Connect(const std::string& uri, std::vector<std::string> channels,
                                                    Receiver receive);
  ~RedisLink();

  // False when the message could not be handed to Redis (logged).
  bool Publish(const std::string& channel, const std::string& message);

 private:
  RedisLink() = default;
  redisContext* Open() const;
  bool SubscribeOn(redisContext* ctx) const;
  void Listen();

  std::string host_, path_;
  int port_ = 6379;
  std::vector<std::string> channels_;
  Receiver receive_;
  redisContext* publisher_ = nullptr;
  std::mutex subscriberMutex_;  // guards subscriber_ against the stop
  redisContext* subscriber_ = nullptr;
  std::atomic<bool> stopping_{false};
  std::thread thread_;
};

// True when `uri` names Redis ("redis://..." or "unix:...").
bool IsRedisUri(const std::string& uri);

}  // namespace server
