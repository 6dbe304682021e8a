// The loopback listener on Beast: one I/O thread, sessions that read one request's headers, hand it
// to the owner and write the owner's page.
#include "net/LoopbackListener.h"

#include <atomic>
#include <chrono>
#include <future>
#include <optional>
#include <thread>
#include <vector>

#include "net/Log.h"
#include "net/server/HttpText.h"
#include "net/transport/Beast.h"

namespace net {

namespace {

namespace asio = transport::asio;
namespace beast = transport::beast;
namespace http = transport::http;
using transport::error_code;
using transport::tcp;

// Accepts connections on one I/O thread, reads one request from each and passes it to the handler
// on the owner's thread. Session::OnRead hands the request over through settings.post; the reply
// posts the page back to the I/O context, where Write sends it and closes. Jobs and replies may
// outlive the listener, so they check the shared live flag before touching Impl. The I/O thread
// uses a raw Impl pointer, which holds because the destructor joins that thread first.
constexpr std::uint32_t kHeaderLimit = 8 * 1024;

}  // namespace

struct LoopbackListener::Impl {
  explicit Impl(LoopbackListenerSettings s) : settings(std::move(s)) {}

  class Session;

  LoopbackListenerSettings settings;
  asio::io_context ioc;
  // Keeps ioc.run() from returning while nothing is pending; the destructor drops it so the thread
  // can end.
  asio::executor_work_guard<asio::io_context::executor_type> work{ioc.get_executor()};
  transport::Acceptor acceptor{ioc.get_executor()};
  std::atomic<std::uint16_t> port{0};
  // Owner's thread only: false once the listener is being destroyed; jobs and replies check it.
  std::shared_ptr<bool> live = std::make_shared<bool>(true);
  // Written by Listen before the I/O thread starts, then read on the owner's thread.
  LoopbackHandler handler;
  std::promise<void> threadDone;
  // std::thread has no timed join, so the destructor waits on this future before deciding whether
  // to stop the context.
  std::future<void> exited = threadDone.get_future();
  std::thread thread;

  // I/O thread only.
  std::vector<std::weak_ptr<Session>> sessions;
  bool closing = false;

  void Accept();
  void OnAccept(error_code ec, transport::StrandSocket socket);
  void CloseAll();
  std::size_t OpenSessions();
};

// Owned by its pending operations: each callback captures a shared_ptr, while Impl::sessions and
// the reply hold weak ones. The session is freed once the last callback has run.
class LoopbackListener::Impl::Session : public std::enable_shared_from_this<Session> {
 public:
  Session(Impl& impl, transport::StrandSocket socket)
      : impl_(impl), stream_(std::move(socket)), replyTimer_(impl.ioc.get_executor()) {}

  void Run() {
    parser_.emplace();
    parser_->header_limit(kHeaderLimit);
    // Only headers are wanted, so a request that declares a non-empty body fails the read and ends
    // in OnRead's error branch.
    parser_->body_limit(0);
    stream_.expires_after(std::chrono::milliseconds(impl_.settings.readTimeoutMs));
    http::async_read(stream_, buffer_, *parser_,
                     [self = shared_from_this()](error_code ec, std::size_t) { self->OnRead(ec); });
  }

  // I/O thread.
  void Write(LoopbackPage page) {
    // A page can arrive after the reply timer has closed the socket; it is then dropped.
    if (answered_ || !stream_.socket().is_open()) return;
    answered_ = true;
    writing_ = true;
    replyTimer_.cancel();
    // async_write only refers to the response, so the completion handler shares ownership to keep
    // it alive until the write ends.
    auto response = std::make_shared<http::response<http::string_body>>(
        static_cast<http::status>(page.status), version_);
    response->set(http::field::content_type, page.contentType);
    response->set(http::field::cache_control, "no-store");
    response->body() = std::move(page.body);
    response->keep_alive(false);
    // Derives Content-Length from the body, so it must come after the body is set.
    response->prepare_payload();
    stream_.expires_after(std::chrono::milliseconds(impl_.settings.readTimeoutMs));
    http::async_write(stream_, *response, [self = shared_from_this(), response](error_code, std::size_t) {
      self->writing_ = false;
      self->Close();
    });
  }

  // I/O thread: ends the connection unless an answer is being written (it closes after).
  void CloseUnlessWriting() {
    if (!writing_) Close();
  }

 private:
  void OnRead(error_code ec) {
    if (ec) {
      if (ec != http::error::end_of_stream && !transport::IsOrdinaryClose(ec))
        Log("[NET] loopback request refused: " + ec.message());
      return Close();
    }
    const auto& message = parser_->get();
    version_ = message.version();
    LoopbackRequest request;
    request.method = std::string(message.method_string());
    std::string path, query;
    server::SplitTarget(std::string_view(message.target().data(), message.target().size()), path, query);
    request.path = server::PercentDecode(path, false);
    request.query = server::ParseQuery(query);
    // Lifts the read deadline; from here replyTimer_ bounds the wait for the owner.
    stream_.expires_never();
    AwaitReply();
    HandToOwner(std::move(request));
  }

  // The owner has readTimeoutMs to answer; the timer keeps the session alive until then.
  void AwaitReply() {
    replyTimer_.expires_after(std::chrono::milliseconds(impl_.settings.readTimeoutMs));
    replyTimer_.async_wait([self = shared_from_this()](error_code ec) {
      if (!ec && !self->answered_) self->Close();
    });
  }

  void HandToOwner(LoopbackRequest request) {
    Impl* impl = &impl_;
    std::weak_ptr<Session> weak = weak_from_this();
    // Shared by every copy of the reply function, so a second call through any copy is ignored.
    auto once = std::make_shared<bool>(false);
    LoopbackReply reply = [impl, live = impl_.live, weak, once](LoopbackPage page) {
      if (!*live || *once) return;
      *once = true;
      asio::post(impl->ioc, [weak, page = std::move(page)]() mutable {
        if (auto self = weak.lock()) self->Write(std::move(page));
      });
    };
    impl_.settings.post([impl, live = impl_.live, request = std::move(request), reply = std::move(reply)] {
      if (!*live) return;
      LoopbackHandler handler = impl->handler;  // the handler may destroy the listener
      if (handler) handler(request, reply);
    });
  }

  void Close() {
    replyTimer_.cancel();
    error_code ignored;
    stream_.socket().shutdown(tcp::socket::shutdown_both, ignored);
    stream_.close();
  }

  Impl& impl_;
  transport::TcpStream stream_;
  transport::Timer replyTimer_;
  beast::flat_buffer buffer_;
  std::optional<http::request_parser<http::empty_body>> parser_;
  // HTTP/1.1 in Beast's notation (major times ten plus minor), replaced by the request's own
  // version in OnRead.
  unsigned version_ = 11;
  bool answered_ = false;
  bool writing_ = false;
};

void LoopbackListener::Impl::Accept() {
  acceptor.async_accept(asio::make_strand(ioc),
                        [this](error_code ec, transport::StrandSocket socket) { OnAccept(ec, std::move(socket)); });
}

void LoopbackListener::Impl::OnAccept(error_code ec, transport::StrandSocket socket) {
  // Returning without a new Accept leaves the context no accept to wait for, so run() can finish.
  if (closing || ec == asio::error::operation_aborted) return;
  if (!ec) {
    transport::SetCloseOnExec(socket.native_handle());
    if (OpenSessions() >= settings.maxConnections) {
      error_code ignored;
      socket.close(ignored);
    } else {
      auto session = std::make_shared<Session>(*this, std::move(socket));
      sessions.push_back(session);
      session->Run();
    }
  }
  Accept();
}

// Drops expired entries before counting, so finished sessions do not use up maxConnections.
std::size_t LoopbackListener::Impl::OpenSessions() {
  std::erase_if(sessions, [](const std::weak_ptr<Session>& s) { return s.expired(); });
  return sessions.size();
}

void LoopbackListener::Impl::CloseAll() {
  closing = true;
  error_code ignored;
  acceptor.close(ignored);
  for (auto& weak : sessions)
    if (auto session = weak.lock()) session->CloseUnlessWriting();
  sessions.clear();
}

LoopbackListener::LoopbackListener(LoopbackListenerSettings settings)
    : impl_(std::make_shared<Impl>(std::move(settings))) {}

// Runs on the owner's thread. A reply given earlier has already posted its Write ahead of
// CloseAll, so that session is marked as writing and is spared. The work guard is released only
// after CloseAll is queued, otherwise run() could return before it ran.
LoopbackListener::~LoopbackListener() {
  *impl_->live = false;
  if (!impl_->thread.joinable()) return;
  asio::post(impl_->ioc, [impl = impl_.get()] { impl->CloseAll(); });
  impl_->work.reset();
  // Closed connections end at once; only an answer still being written to a browser holds the thread.
  if (impl_->exited.wait_for(std::chrono::seconds(1)) != std::future_status::ready) impl_->ioc.stop();
  impl_->thread.join();
}

// Each socket step runs only if the previous one succeeded, and the first error is returned as
// text. The port, the handler and the first accept are all in place before the thread starts, so
// the I/O thread never sees them half set.
std::string LoopbackListener::Listen(LoopbackHandler handler) {
  if (impl_->thread.joinable()) return "already listening";
  if (!impl_->settings.post) return "no owner queue to deliver requests to";
  error_code ec;
  // Port 0 lets the system pick a free port, which is read back from the bound acceptor below.
  const tcp::endpoint local(asio::ip::make_address_v4("127.0.0.1"), 0);
  impl_->acceptor.open(local.protocol(), ec);
  if (!ec) transport::SetCloseOnExec(impl_->acceptor.native_handle());
  if (!ec) impl_->acceptor.bind(local, ec);
  if (!ec) impl_->acceptor.listen(asio::socket_base::max_listen_connections, ec);
  if (ec) return "cannot listen on 127.0.0.1: " + ec.message();
  impl_->port = impl_->acceptor.local_endpoint(ec).port();
  impl_->handler = std::move(handler);
  impl_->Accept();
  impl_->thread = std::thread([impl = impl_.get()] {
    impl->ioc.run();
    impl->threadDone.set_value();
  });
  return "";
}

std::uint16_t LoopbackListener::Port() const { return impl_->port; }

}  // namespace net
