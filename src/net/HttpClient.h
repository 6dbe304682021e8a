// HTTP client on libcurl: requests run on one background thread, completions on the owner's thread.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "net/MainQueue.h"
#include "net/TlsSettings.h"

namespace net {

struct HttpClientSettings {
  TlsSettings tls;
  int timeoutMs = 30000;         // whole request
  int connectTimeoutMs = 10000;
  long maxResponseBytes = 32L * 1024 * 1024;
  // Where completions run. Empty: in the client's own queue, run by Poll().
  Poster post;
};

// The outcome of one request. `ok` is true only for a transfer that completed with a 2xx status;
// otherwise `error` holds the text reported to callers: the transport's error ("Couldn't connect
// to server") or "HTTP/1.1 <status> <reason>" for an HTTP error status (`body` still holds it).
struct HttpResult {
  bool ok = false;
  long status = 0;
  std::string body;  // text, or the image/file bytes
  std::string contentType;
  std::string error;
  // The final response's header fields (after redirects), names in lower case.
  std::vector<std::pair<std::string, std::string>> headers;
};

using HttpCallback = std::function<void(const HttpResult& result)>;
using HttpFields = std::vector<std::pair<std::string, std::string>>;

class HttpClient {
 public:
  explicit HttpClient(HttpClientSettings settings = {});
  // Cancels requests in flight (their callbacks never run) and joins the thread.
  ~HttpClient();
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  void Get(std::string url, HttpCallback done);
  // POST of `fields` form-encoded (application/x-www-form-urlencoded).
  void PostForm(std::string url, HttpFields fields, HttpCallback done);
  // POST of a JSON text body with extra headers ("Content-Type: application/json" is added unless
  // the headers give one).
  void PostJson(std::string url, HttpFields headers, std::string jsonBody, HttpCallback done);

  // The messaging conventions' three calls, with their log lines. GetText: on failure logs
  // "Error calling API: <error>" and passes "". PostFormText: the same, and also calls `onError`
  // with "Error <error>" (the text for the message panel) before passing "". GetImageBytes: the
  // raw image bytes on success; on failure logs "Error downloading image: <error>" and does not
  // call back. The caller decodes the bytes (the net layer has no image decoder).
  void GetText(std::string url, std::function<void(const std::string& text)> done);
  void PostFormText(std::string url, HttpFields fields,
                    std::function<void(const std::string& text)> done,
                    std::function<void(const std::string& message)> onError = {});
  void GetImageBytes(std::string url, std::function<void(const std::string& bytes)> done);

  // Runs the completions waiting in the client's own queue (only when `post` was not set).
  int Poll();
  // Requests in flight or with completions not yet run.
  int Pending() const;

 private:
  struct Impl;
  std::shared_ptr<Impl> impl_;
};

// Percent-encodes for application/x-www-form-urlencoded (space as "+").
std::string FormEncode(const HttpFields& fields);

}  // namespace net
