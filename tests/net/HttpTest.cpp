// The HTTP client against our server's HTTP hook on loopback (plain and TLS).
#include <gtest/gtest.h>

#include <memory>
#include <thread>

#include "NetTestUtil.h"
#include "TestCerts.h"
#include "net/HttpClient.h"
#include "net/SocketIOServer.h"

using namespace net;
using namespace nettest;
using namespace std::chrono_literals;

namespace {

// Runs the HTTP client and the server's HTTP hook in one process, with the test thread driving
// both. Start must come first: it installs a hook that records the request and picks an answer by
// its path, then builds base from the port the server got. A test then queues requests with
// callbacks that fill local variables, and Until polls both ends until those are set. Failures are
// judged partly through the log, because the text calls report an error only as empty text.
class Http : public ::testing::Test {
 protected:
  void Start(SocketIOServerSettings settings = {}) {
    // Set here whatever the caller passed in. 65536 bytes lies between the 20000-byte body that
    // must be echoed and the 102400-byte one that must be refused.
    settings.maxHttpBody = 64 * 1024;
    server = std::make_unique<SocketIOServer>(settings);
    server->OnHttp([this](const HttpRequest& req, HttpResponder respond) {
      seen.push_back(req);
      // at() throws when the query has no name, so a request for /hello has to carry one.
      if (req.path == "/hello") return respond({200, "text/plain", "hello " + req.query.at("name"), {}});
      // Sends the request's own type and body back, so a test can see what the client put on the
      // wire. A missing content type becomes empty text, where at() alone would throw.
      if (req.path == "/echo") return respond({200, req.headers.count("content-type") ? req.headers.at("content-type") : "", req.body, {}});
      // The length is given because the bytes contain a zero: built from the bare literal, the
      // string would stop after 8 of its 10 bytes.
      if (req.path == "/image") return respond({200, "image/png", std::string("\x89PNG\r\n\x1a\n\x00\x01", 10), {}});
      if (req.path == "/fail") return respond({500, "text/plain", "boom", {}});
      if (req.path == "/throw") throw std::runtime_error("handler bug");
      // The responder is captured by value, since the hook's own parameter may be gone by the time
      // the thread runs.
      if (req.path == "/later") {
        // Answered from another thread, after the hook returned.
        std::thread([respond] { respond({200, "text/plain", "later", {}}); }).detach();
        // Without this return the request would fall through to the 404 below and be answered a
        // second time.
        return;
      }
      respond({404, "text/plain", "Not Found", {}});
    });
    // A failed ASSERT leaves only this function, and gtest allows it only where the function
    // returns void.
    ASSERT_TRUE(server->Start());
    // Built after the start, when the port is known. With TLS the host is a name instead of an
    // address, as the client checks the certificate against the host in the URL.
    base = std::string(server->Tls() ? "https" : "http") + "://" + (server->Tls() ? "localhost" : "127.0.0.1") + ":" +
           std::to_string(server->Port());
  }

  // Reads the client member afresh in each round, so a test may replace the client between two
  // waits. The result is false when the condition was not met in time, hence the ASSERT_TRUE
  // around the calls.
  bool Until(const std::function<bool()>& done) {
    return PumpUntil([this] {
      if (server) server->Poll();
      client->Poll();
    }, done);
  }

  // Declared before the server and the client, so it is destroyed after them and can still take
  // what they log while shutting down.
  LogCollector log;
  std::unique_ptr<SocketIOServer> server;
  std::unique_ptr<HttpClient> client = std::make_unique<HttpClient>();
  // Filled before the path is looked at, so requests answered with an error are in it too.
  std::vector<HttpRequest> seen;
  std::string base;
};

TEST_F(Http, GetPostFormAndPostJsonReachTheHook) {
  Start();
  std::optional<std::string> text, form;
  std::optional<HttpResult> json;
  // Completions have to run on the thread that polls; that is what lets the callbacks write to
  // these locals without a lock.
  const auto mainThread = std::this_thread::get_id();
  std::thread::id completionThread;
  client->GetText(base + "/hello?name=a%20b", [&](const std::string& body) {
    text = body;
    completionThread = std::this_thread::get_id();
  });
  client->PostFormText(base + "/echo", {{"a", "1 2"}, {"b", "x&y=z"}, {"c", "\xC3\xA9"}}, [&](const std::string& body) { form = body; });
  client->PostJson(base + "/echo", {{"X-Key", "k1"}}, R"({"userid":"12"})", [&](const HttpResult& r) { json = r; });
  ASSERT_TRUE(Until([&] { return text && form && json; }));
  EXPECT_EQ(*text, "hello a b");
  EXPECT_EQ(completionThread, mainThread);
  // /echo returns the body as it arrived, so this is the encoded form itself: the blank became +,
  // & and = inside a value became %26 and %3D, and the two UTF-8 bytes became %C3%A9.
  EXPECT_EQ(*form, "a=1+2&b=x%26y%3Dz&c=%C3%A9");
  EXPECT_TRUE(json->ok);
  EXPECT_EQ(json->body, R"({"userid":"12"})");
  // The call passed only X-Key, so this type was added by the client and came back through /echo.
  EXPECT_EQ(json->contentType, "application/json");
  // The response's header fields, names in lower case and values without their blanks.
  const std::pair<std::string, std::string> type("content-type", "application/json");
  EXPECT_NE(std::find(json->headers.begin(), json->headers.end(), type), json->headers.end());
  ASSERT_EQ(seen.size(), 3u);  // in whatever order the three connections were served
  // Requests are told apart by content, not position: the GET by method, the form by its type, the
  // JSON post by its key. Header names are looked up in lower case, so X-Key is found as x-key.
  int forms = 0, keyed = 0, gets = 0;
  for (const HttpRequest& req : seen) {
    gets += req.method == "GET";
    forms += req.method == "POST" && req.headers.count("content-type") &&
             req.headers.at("content-type") == "application/x-www-form-urlencoded";
    keyed += req.method == "POST" && req.headers.count("x-key") && req.headers.at("x-key") == "k1";
  }
  EXPECT_EQ(gets, 1);
  EXPECT_EQ(forms, 1);
  EXPECT_EQ(keyed, 1);
  EXPECT_EQ(client->Pending(), 0);
}

TEST_F(Http, ImageBytesArriveUntouched) {
  Start();
  std::optional<std::string> bytes;
  client->GetImageBytes(base + "/image", [&](const std::string& b) { bytes = b; });
  ASSERT_TRUE(Until([&] { return bytes.has_value(); }));
  EXPECT_EQ(*bytes, std::string("\x89PNG\r\n\x1a\n\x00\x01", 10));
}

TEST_F(Http, FailuresAreLoggedAndReportedAsNoText) {
  Start();
  std::vector<std::string> texts, panel;
  bool imageCalled = false;
  client->GetText(base + "/missing", [&](const std::string& t) { texts.push_back(t); });
  client->PostFormText(base + "/fail", {{"a", "1"}}, [&](const std::string& t) { texts.push_back(t); },
                       [&](const std::string& message) { panel.push_back(message); });
  client->GetText(base + "/throw", [&](const std::string& t) { texts.push_back(t); });
  client->GetImageBytes(base + "/missing", [&](const std::string&) { imageCalled = true; });
  // Three text calls end in a callback even though they fail, but the failed image call has none
  // to wait for. Pending() reaching zero is what shows that it has finished too.
  ASSERT_TRUE(Until([&] { return texts.size() == 3 && client->Pending() == 0; }));
  EXPECT_EQ(texts, (std::vector<std::string>{"", "", ""}));
  EXPECT_FALSE(imageCalled);
  EXPECT_TRUE(log.Contains("Error calling API: HTTP/1.1 404 Not Found")) << log.All();
  EXPECT_TRUE(log.Contains("Error calling API: HTTP/1.1 500 Internal Server Error")) << log.All();
  EXPECT_TRUE(log.Contains("Error downloading image: HTTP/1.1 404 Not Found")) << log.All();
  EXPECT_TRUE(log.Contains("[NET] HTTP handler for /throw failed: handler bug")) << log.All();
  // One entry only, since /fail was the only call given an error callback. Its message starts
  // differently from the logged one.
  EXPECT_EQ(panel, std::vector<std::string>{"Error HTTP/1.1 500 Internal Server Error"});
}

TEST_F(Http, AnswersExpectContinueWithoutStalling) {
  Start();
  // curl itself no longer sends "Expect: 100-continue"; a client that does must not wait for it.
  std::optional<HttpResult> result;
  const std::string body(20000, 'b');
  const auto start = std::chrono::steady_clock::now();
  client->PostJson(base + "/echo", {{"Expect", "100-continue"}, {"Content-Type", "text/plain"}}, body,
                   [&](const HttpResult& r) { result = r; });
  ASSERT_TRUE(Until([&] { return result.has_value(); }));
  EXPECT_EQ(result->body, body);
  // The bound sits below curl's wait of one second, so a server that left the Expect header
  // unanswered would fail here even though the body still arrived in the end.
  EXPECT_LT(std::chrono::steady_clock::now() - start, 800ms);  // curl waits 1 s for an unanswered Expect
}

TEST_F(Http, RefusedConnectionAndOversizedBody) {
  Start();
  std::optional<std::string> refused;
  std::optional<HttpResult> big, later;
  // Relies on nothing listening on port 9 of this machine. The text callback still runs, with
  // empty text.
  client->GetText("http://127.0.0.1:9/", [&](const std::string& t) { refused = t; });
  client->PostJson(base + "/echo", {}, std::string(100 * 1024, 'z'), [&](const HttpResult& r) { big = r; });
  client->Get(base + "/later", [&](const HttpResult& r) { later = r; });
  ASSERT_TRUE(Until([&] { return refused && big && later; }));
  EXPECT_EQ(*refused, "");
  EXPECT_TRUE(log.Contains("Error calling API: ")) << log.All();
  EXPECT_FALSE(big->ok);
  // 102400 bytes exceed the 65536 set in Start, so the client gets a status it can read and not
  // just a broken connection.
  EXPECT_EQ(big->status, 413);
  EXPECT_EQ(later->body, "later");
}

TEST_F(Http, SocketIoPathWithoutUpgradeIsRefused) {
  Start();
  std::optional<HttpResult> result;
  client->Get(base + "/socket.io/?EIO=4&transport=polling", [&](const HttpResult& r) { result = r; });
  ASSERT_TRUE(Until([&] { return result.has_value(); }));
  EXPECT_EQ(result->status, 400);
  EXPECT_EQ(result->body, R"({"code":0,"message":"Transport unknown"})");
  // The server answers this path itself, so the hook must not have seen the request.
  EXPECT_TRUE(seen.empty());
}

TEST_F(Http, HttpsVerifiesAgainstTheGivenCa) {
  TestCerts certs;
  ASSERT_TRUE(certs.ok) << "openssl could not make the test certificates";
  SocketIOServerSettings settings;
  settings.certFile = certs.certFile;
  settings.keyFile = certs.keyFile;
  // The certificate settings have to be in place before the start, because base takes its https
  // scheme from the running server.
  Start(settings);
  HttpClientSettings trusting;
  trusting.tls.caFile = certs.caFile;
  client = std::make_unique<HttpClient>(trusting);
  std::optional<std::string> good;
  client->GetText(base + "/hello?name=tls", [&](const std::string& t) { good = t; });
  ASSERT_TRUE(Until([&] { return good.has_value(); }));
  EXPECT_EQ(*good, "hello tls");

  // Same server and certificate, but this client was not given the test CA, so verification must
  // fail and end as empty text.
  client = std::make_unique<HttpClient>();  // system trust store only
  std::optional<std::string> untrusted;
  client->GetText(base + "/hello?name=x", [&](const std::string& t) { untrusted = t; });
  ASSERT_TRUE(Until([&] { return untrusted.has_value(); }));
  EXPECT_EQ(*untrusted, "");
  EXPECT_TRUE(log.Contains("Error calling API: SSL certificate problem")) << log.All();
}

TEST_F(Http, DestroyingTheClientDropsItsCallbacks) {
  Start();
  MainQueue queue;
  HttpClientSettings settings;
  settings.post = queue.AsPoster();
  bool called = false;
  {
    HttpClient shortLived(settings);
    shortLived.GetText(base + "/later", [&](const std::string&) { called = true; });
    // Gives the request time to leave. Nothing polls the server meanwhile, and the client is
    // destroyed at the end of this block.
    std::this_thread::sleep_for(50ms);
  }
  // The server and the queue are pumped only now, with the client gone, so a completion that was
  // still delivered would set the flag here.
  PumpFor([&] {
    server->Poll();
    queue.Drain();
  }, 100ms);
  EXPECT_FALSE(called);
}

}  // namespace
