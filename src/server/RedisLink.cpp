// The Redis link.
#include "server/RedisLink.h"

#include <hiredis/hiredis.h>
#include <sys/socket.h>

#include <chrono>

#include "net/Log.h"

namespace server {

namespace {

// Turns a Redis address into two connections, one that publishes and one that a thread of its own
// reads. They are separate because a connection in subscriber mode takes hardly any other
// commands. Connect finishes all that can fail before it starts the thread; after that, Publish
// and Listen each replace their own connection when it breaks. Stopping sets a flag, wakes the
// blocked read, joins the thread and only then frees the connections.
bool ParseUri(const std::string& uri, std::string& host, int& port, std::string& path) {
  if (uri.rfind("unix:", 0) == 0) {
    path = uri.substr(5);
    while (path.rfind("//", 0) == 0) path = path.substr(1);
    return !path.empty();
  }
  if (uri.rfind("redis://", 0) != 0) return false;
  std::string rest = uri.substr(8);
  if (auto slash = rest.find('/'); slash != std::string::npos) rest = rest.substr(0, slash);
  if (rest.find('@') != std::string::npos) return false;  // no passwords in the address
  auto colon = rest.rfind(':');
  host = rest.substr(0, colon);
  // Without a colon the port keeps the value the caller put in, 6379.
  if (colon != std::string::npos) {
    try {
      port = std::stoi(rest.substr(colon + 1));
    } catch (const std::exception&) {
      return false;
    }
  }
  return !host.empty() && port > 0 && port < 65536;
}

}  // namespace

bool IsRedisUri(const std::string& uri) {
  std::string host, path;
  int port = 6379;
  return ParseUri(uri, host, port, path);
}

Result<std::unique_ptr<RedisLink>> RedisLink::Connect(const std::string& uri, std::vector<std::string> channels,
                                                      Receiver receive) {
  std::unique_ptr<RedisLink> link(new RedisLink());
  if (!ParseUri(uri, link->host_, link->port_, link->path_))
    return Status::Refuse("redis must be redis://HOST:PORT or unix:PATH");
  link->channels_ = std::move(channels);
  link->receive_ = std::move(receive);
  link->publisher_ = link->Open();
  if (!link->publisher_) return Status::Refuse("cannot connect to Redis at " + uri);
  redisContext* sub = link->Open();
  // `sub` does not belong to the link yet, so it is freed here; the link's destructor cleans up
  // the rest.
  if (!sub || !link->SubscribeOn(sub)) {
    if (sub) redisFree(sub);
    return Status::Refuse("cannot subscribe on Redis at " + uri);
  }
  link->subscriber_ = sub;
  // Started last, because Listen uses the channels, the receiver and the subscriber at once. The
  // raw pointer stays good when the unique_ptr moves, and the destructor joins the thread.
  link->thread_ = std::thread([l = link.get()] { l->Listen(); });
  return link;
}

RedisLink::~RedisLink() {
  stopping_ = true;
  {
    std::lock_guard<std::mutex> lock(subscriberMutex_);
    if (subscriber_) shutdown(subscriber_->fd, SHUT_RDWR);  // wakes the blocked read
  }
  if (thread_.joinable()) thread_.join();
  if (subscriber_) redisFree(subscriber_);
  if (publisher_) redisFree(publisher_);
}

redisContext* RedisLink::Open() const {
  timeval timeout{2, 0};
  redisContext* ctx = path_.empty() ? redisConnectWithTimeout(host_.c_str(), port_, timeout)
                                    : redisConnectUnixWithTimeout(path_.c_str(), timeout);
  if (!ctx) return nullptr;
  // hiredis reports a failed connect through a context with `err` set, which still has to be
  // freed.
  if (ctx->err) {
    net::LogWarning(std::string("[CLUSTER] Redis: ") + ctx->errstr);
    redisFree(ctx);
    return nullptr;
  }
  return ctx;
}

bool RedisLink::SubscribeOn(redisContext* ctx) const {
  for (const std::string& channel : channels_) {
    auto* reply = static_cast<redisReply*>(redisCommand(ctx, "SUBSCRIBE %b", channel.data(), channel.size()));
    if (!reply) return false;
    freeReplyObject(reply);
  }
  // Reads block from here on: the subscriber waits for messages without a time limit.
  timeval none{0, 0};
  redisSetTimeout(ctx, none);
  return true;
}

// The first try may find that the kept connection has died; the second uses a new one. If no
// connection can be opened, the loop ends at once. publisher_ has no lock, so calls must not
// overlap.
bool RedisLink::Publish(const std::string& channel, const std::string& message) {
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (!publisher_) publisher_ = Open();
    if (!publisher_) break;
    auto* reply = static_cast<redisReply*>(
        redisCommand(publisher_, "PUBLISH %b %b", channel.data(), channel.size(), message.data(), message.size()));
    if (reply) {
      freeReplyObject(reply);
      return true;
    }
    redisFree(publisher_);  // the connection broke: once more on a new one
    publisher_ = nullptr;
  }
  net::LogWarning("[CLUSTER] a message to " + channel + " could not be sent: Redis is not reachable");
  return false;
}

void RedisLink::Listen() {
  while (!stopping_) {
    void* raw = nullptr;
    if (redisGetReply(subscriber_, &raw) != REDIS_OK || !raw) {
      if (stopping_) return;
      net::LogWarning("[CLUSTER] the Redis subscription broke; connecting again");
      std::this_thread::sleep_for(std::chrono::milliseconds(500));
      redisContext* again = Open();
      if (again && !SubscribeOn(again)) {
        redisFree(again);
        again = nullptr;
      }
      if (!again) continue;  // the old context keeps failing at once; tried again after the pause
      // The lock covers only the swap. Held during the blocking read, it would keep the destructor
      // from waking that read.
      std::lock_guard<std::mutex> lock(subscriberMutex_);
      redisFree(subscriber_);
      subscriber_ = again;
      continue;
    }
    auto* reply = static_cast<redisReply*>(raw);
    // A published message arrives as three elements: "message", the channel and the content. Other
    // replies are skipped.
    if (reply->type == REDIS_REPLY_ARRAY && reply->elements == 3 && reply->element[0]->type == REDIS_REPLY_STRING &&
        std::string(reply->element[0]->str, reply->element[0]->len) == "message") {
      receive_(std::string(reply->element[1]->str, reply->element[1]->len),
               std::string(reply->element[2]->str, reply->element[2]->len));
    }
    freeReplyObject(reply);
  }
}

}  // namespace server
