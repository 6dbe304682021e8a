// HTTP client on libcurl: one thread drives a curl multi handle; completions go to the owner.
#include "net/HttpClient.h"

#include <curl/curl.h>

#include <atomic>
#include <cctype>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <unordered_map>

#include "net/Log.h"

namespace net {
namespace {

// Runs HTTP requests on one background thread through a curl multi handle. Public calls fill a
// Transfer and queue it under a mutex; the thread takes it into `running`, drives it and turns
// curl's outcome into an HttpResult. The result leaves as a job, handed to the caller's poster or
// to a queue that Poll drains, and the job calls back only while the client is alive. A Transfer
// has one owner at each stage, so its fields need no lock.
struct CurlGlobal {
  CurlGlobal() { curl_global_init(CURL_GLOBAL_DEFAULT); }
};

void EnsureCurlGlobal() {
  // A function-local static is initialised once even when several threads construct clients at the
  // same time.
  static CurlGlobal once;
}

// One request and the memory curl points into while it runs: the body, the error buffer, the
// header list and the Transfer itself as callback data. It must therefore stay at one address
// until Release; moving the unique_ptr does not move the object.
struct Transfer {
  std::string url;
  std::string method;  // "GET" or "POST"
  std::string body;
  HttpFields headers;
  HttpCallback done;
  // filled while running
  CURL* easy = nullptr;
  curl_slist* headerList = nullptr;
  HttpResult result;
  std::string statusLine;
  char errorBuffer[CURL_ERROR_SIZE] = {};
  bool tooLarge = false;
  long maxBytes = 0;
};

// Gathers the body piece by piece. The limit is tested before appending, so the stored body never
// exceeds maxBytes, and one of exactly that size still passes. The tooLarge flag lets Finish name
// the real reason instead of curl's general write error.
size_t OnBody(char* data, size_t size, size_t count, void* user) {
  auto* transfer = static_cast<Transfer*>(user);
  const size_t bytes = size * count;
  if (static_cast<long>(transfer->result.body.size() + bytes) > transfer->maxBytes) {
    transfer->tooLarge = true;
    return 0;  // aborts the transfer
  }
  transfer->result.body.append(data, bytes);
  return bytes;
}

// curl hands over one complete header line per call, not null-terminated, hence the view with an
// explicit length. "Content-Type: text/html" is stored as "content-type" and "text/html".
size_t OnHeader(char* data, size_t size, size_t count, void* user) {
  auto* transfer = static_cast<Transfer*>(user);
  std::string_view line(data, size * count);
  while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
  // A status line opens a new response, so fields gathered from a redirect are dropped and only
  // the final response's remain.
  if (line.rfind("HTTP/", 0) == 0) {
    transfer->statusLine = std::string(line);  // the last one wins (after redirects)
    transfer->result.headers.clear();
    return size * count;
  }
  auto colon = line.find(':');
  // Skips the blank line that ends the headers, and a line with no name before its colon.
  if (colon != std::string_view::npos && colon > 0) {
    std::string name(line.substr(0, colon));
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    std::string_view value = line.substr(colon + 1);
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
    while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.remove_suffix(1);
    transfer->result.headers.emplace_back(std::move(name), std::string(value));
  }
  // Must be the full length, trimmed line end included: a smaller count makes curl abort the
  // transfer.
  return size * count;
}

}  // namespace

// Works on bytes, so UTF-8 text becomes one escape per byte: the pair q and "a b&c" gives
// "q=a+b%26c", and the byte 0xC3 gives "%C3". An empty list gives an empty text.
std::string FormEncode(const HttpFields& fields) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const auto& [key, value] : fields) {
    // Even an empty key and value leave "=" behind, so a non-empty `out` reliably means that a
    // pair came before.
    if (!out.empty()) out += '&';
    for (const std::string* part : {&key, &value}) {
      for (unsigned char c : *part) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '*') {
          out += static_cast<char>(c);
        } else if (c == ' ') {
          out += '+';
        } else {
          out += '%';
          out += kHex[c >> 4];
          out += kHex[c & 15];
        }
      }
      if (part == &key) out += '=';
    }
  }
  return out;
}

// Owns the thread and the curl handles. It is held by shared_ptr so that completion jobs can keep
// a weak reference and notice when it is gone.
struct HttpClient::Impl : std::enable_shared_from_this<Impl> {
  explicit Impl(HttpClientSettings s) : settings(std::move(s)) {
    EnsureCurlGlobal();
    multi = curl_multi_init();
    // Started last, once `multi` exists. The thread may run before make_shared returns, but
    // nothing can be submitted until then, so Complete never asks for weak_from_this too early.
    thread = std::thread([this] { Run(); });
  }

  // The order matters: set the flag, wake the poll so that join need not wait out its timeout, and
  // touch `running` only after the thread has ended. Transfers left there or in `incoming` are
  // dropped without a callback.
  ~Impl() {
    stop = true;
    curl_multi_wakeup(multi);
    thread.join();
    for (auto& [easy, transfer] : running) Release(*transfer);
    curl_multi_cleanup(multi);
  }

  HttpClientSettings settings;
  MainQueue ownQueue;
  // Raised in Submit and lowered in the completion job just before the callback, so a callback
  // that reads Pending() no longer counts its own request.
  std::atomic<int> pending{0};
  std::atomic<bool> stop{false};
  std::atomic<bool> alive{true};

  // Guards `incoming` only, which the submitting threads and the curl thread share.
  std::mutex mutex;
  std::deque<std::unique_ptr<Transfer>> incoming;
  CURLM* multi = nullptr;
  std::unordered_map<CURL*, std::unique_ptr<Transfer>> running;  // curl thread only
  std::thread thread;

  void Submit(std::unique_ptr<Transfer> transfer) {
    // Counted before queueing, so a fast completion cannot lower the count first.
    ++pending;
    {
      std::lock_guard lock(mutex);
      incoming.push_back(std::move(transfer));
    }
    // Without this a new request could wait for the poll's timeout of up to a second. libcurl
    // allows this call from other threads.
    curl_multi_wakeup(multi);
  }

  void Run() {
    while (!stop) {
      TakeIncoming();
      int stillRunning = 0;
      curl_multi_perform(multi, &stillRunning);
      CollectFinished();
      // Sleeps until there is socket activity, a wakeup or 1000 ms have passed. A wakeup sent
      // before the poll starts still ends it at once, so a Submit made earlier in this pass is not
      // delayed.
      curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
    }
  }

  void TakeIncoming() {
    std::deque<std::unique_ptr<Transfer>> batch;
    {
      std::lock_guard lock(mutex);
      // Swapping takes the whole queue in one short lock; Begin then runs unlocked and callers can
      // go on submitting.
      batch.swap(incoming);
    }
    for (auto& transfer : batch) Begin(std::move(transfer));
  }

  void Begin(std::unique_ptr<Transfer> transfer) {
    CURL* easy = curl_easy_init();
    transfer->easy = easy;
    transfer->maxBytes = settings.maxResponseBytes;
    curl_easy_setopt(easy, CURLOPT_URL, transfer->url.c_str());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    // Redirect targets get the same limit as the first URL, so a redirect cannot lead to another
    // scheme such as file.
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 5L);
    // Keeps curl from using signals for timeouts, which do not suit a process with several
    // threads.
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(settings.timeoutMs));
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(settings.connectTimeoutMs));
    curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(easy, CURLOPT_TCP_NODELAY, 1L);
    curl_easy_setopt(easy, CURLOPT_USERAGENT, "ludo-net");
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, transfer->errorBuffer);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, OnBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, transfer.get());
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, OnHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, transfer.get());
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, settings.tls.verifyPeer ? 1L : 0L);
    // The name check is switched on by 2, not 1. Both checks follow verifyPeer together.
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, settings.tls.verifyPeer ? 2L : 0L);
    if (!settings.tls.caFile.empty()) {
      // Keeps the system store (the CA path) and adds the file.
      curl_easy_setopt(easy, CURLOPT_CAINFO, settings.tls.caFile.c_str());
      curl_easy_setopt(easy, CURLOPT_CAPATH, "/etc/ssl/certs");
    }
    // No "Expect: 100-continue" round trip before a body: servers that ignore it cost a second.
    transfer->headerList = curl_slist_append(transfer->headerList, "Expect:");
    for (const auto& [name, value] : transfer->headers) {
      // curl copies the text, so the temporary may go, but the list itself must live until the
      // transfer ends.
      transfer->headerList = curl_slist_append(transfer->headerList, (name + ": " + value).c_str());
    }
    if (transfer->headerList != nullptr) curl_easy_setopt(easy, CURLOPT_HTTPHEADER, transfer->headerList);
    if (transfer->method == "POST") {
      curl_easy_setopt(easy, CURLOPT_POST, 1L);
      // The explicit size lets the body hold null bytes. POSTFIELDS does not copy, so the body
      // must stay unchanged while the transfer runs.
      curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(transfer->body.size()));
      curl_easy_setopt(easy, CURLOPT_POSTFIELDS, transfer->body.data());
    }
    // A request that cannot start still goes through Complete, so its callback gets the error and
    // the pending count comes down.
    if (curl_multi_add_handle(multi, easy) != CURLM_OK) {
      transfer->result.error = "could not start the request";
      return Complete(std::move(transfer));
    }
    running[easy] = std::move(transfer);
  }

  void CollectFinished() {
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
      if (message->msg != CURLMSG_DONE) continue;
      auto found = running.find(message->easy_handle);
      if (found == running.end()) continue;
      std::unique_ptr<Transfer> transfer = std::move(found->second);
      running.erase(found);
      // Must come before Complete, which frees the easy handle that the status and content type
      // are read from and invalidates `message`.
      Finish(*transfer, message->data.result);
      Complete(std::move(transfer));
    }
  }

  // Sorts the outcome into transport failure, HTTP error or success. The status is read in all
  // three cases and is 0 when no response arrived.
  static void Finish(Transfer& transfer, CURLcode code) {
    HttpResult& result = transfer.result;
    curl_easy_getinfo(transfer.easy, CURLINFO_RESPONSE_CODE, &result.status);
    char* type = nullptr;
    if (curl_easy_getinfo(transfer.easy, CURLINFO_CONTENT_TYPE, &type) == CURLE_OK && type != nullptr) {
      // The text belongs to the easy handle, so it is copied before Release.
      result.contentType = type;
    }
    if (code != CURLE_OK) {
      result.ok = false;
      result.error = transfer.tooLarge ? "response too large"
                     : transfer.errorBuffer[0] != '\0' ? std::string(transfer.errorBuffer)
                                                       : std::string(curl_easy_strerror(code));
    } else if (result.status < 200 || result.status >= 300) {
      // An unfollowed 3xx such as 304 lands here too. The error is the server's own status line,
      // such as "HTTP/1.1 404 Not Found".
      result.ok = false;
      result.error = transfer.statusLine.empty() ? "HTTP/1.1 " + std::to_string(result.status) : transfer.statusLine;
    } else {
      result.ok = true;
    }
  }

  // Nulls the pointers, so a second call does nothing. The handle goes before the header list it
  // uses.
  static void Release(Transfer& transfer) {
    if (transfer.easy != nullptr) curl_easy_cleanup(transfer.easy);
    if (transfer.headerList != nullptr) curl_slist_free_all(transfer.headerList);
    transfer.easy = nullptr;
    transfer.headerList = nullptr;
  }

  void Complete(std::unique_ptr<Transfer> transfer) {
    if (transfer->easy != nullptr) curl_multi_remove_handle(multi, transfer->easy);
    Release(*transfer);
    // std::function needs a copyable callable, which a captured unique_ptr would prevent.
    auto shared = std::shared_ptr<Transfer>(std::move(transfer));
    // The reference is weak so that a job still waiting in a queue does not keep the client's
    // thread running.
    std::function<void()> job = [weak = weak_from_this(), shared] {
      auto self = weak.lock();
      // `alive` is tested as well, because another holder may keep Impl in existence after the
      // client's destructor. `self` keeps it until `done` returns.
      if (!self || !self->alive) return;
      --self->pending;
      if (shared->done) shared->done(shared->result);
    };
    if (settings.post) {
      settings.post(std::move(job));
    } else {
      ownQueue.Post(std::move(job));
    }
  }
};

HttpClient::HttpClient(HttpClientSettings settings) : impl_(std::make_shared<Impl>(std::move(settings))) {}

HttpClient::~HttpClient() { impl_->alive = false; }

void HttpClient::Get(std::string url, HttpCallback done) {
  auto transfer = std::make_unique<Transfer>();
  transfer->url = std::move(url);
  transfer->method = "GET";
  transfer->done = std::move(done);
  impl_->Submit(std::move(transfer));
}

void HttpClient::PostForm(std::string url, HttpFields fields, HttpCallback done) {
  auto transfer = std::make_unique<Transfer>();
  transfer->url = std::move(url);
  transfer->method = "POST";
  transfer->body = FormEncode(fields);
  transfer->headers = {{"Content-Type", "application/x-www-form-urlencoded"}};
  transfer->done = std::move(done);
  impl_->Submit(std::move(transfer));
}

void HttpClient::PostJson(std::string url, HttpFields headers, std::string jsonBody, HttpCallback done) {
  auto transfer = std::make_unique<Transfer>();
  bool hasType = false;
  // Header names are compared in lower case, so a caller's "content-type" in any casing prevents a
  // second one.
  for (const auto& [name, value] : headers) {
    std::string lower = name;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    hasType = hasType || lower == "content-type";
  }
  if (!hasType) headers.emplace_back("Content-Type", "application/json");
  transfer->url = std::move(url);
  transfer->method = "POST";
  transfer->body = std::move(jsonBody);
  transfer->headers = std::move(headers);
  transfer->done = std::move(done);
  impl_->Submit(std::move(transfer));
}

void HttpClient::GetText(std::string url, std::function<void(const std::string&)> done) {
  Get(std::move(url), [done = std::move(done)](const HttpResult& result) {
    if (!result.ok) {
      LogWarning("Error calling API: " + result.error);
      // The callback cannot tell a failure from an empty body; callers who need to should use Get.
      if (done) done("");
      return;
    }
    if (done) done(result.body);
  });
}

void HttpClient::PostFormText(std::string url, HttpFields fields, std::function<void(const std::string&)> done,
                              std::function<void(const std::string&)> onError) {
  PostForm(std::move(url), std::move(fields),
           [done = std::move(done), onError = std::move(onError)](const HttpResult& result) {
             if (!result.ok) {
               LogWarning("Error calling API: " + result.error);
               if (onError) onError("Error " + result.error);
               if (done) done("");
               return;
             }
             if (done) done(result.body);
           });
}

void HttpClient::GetImageBytes(std::string url, std::function<void(const std::string&)> done) {
  Get(std::move(url), [done = std::move(done)](const HttpResult& result) {
    if (!result.ok) {
      LogWarning("Error downloading image: " + result.error);
      // HTTP error statuses end here too, so an error page is never passed on as image bytes.
      return;
    }
    if (done) done(result.body);
  });
}

int HttpClient::Poll() { return impl_->ownQueue.Drain(); }
int HttpClient::Pending() const { return impl_->pending; }

}  // namespace net
