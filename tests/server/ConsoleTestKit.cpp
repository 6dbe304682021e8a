// Console test helpers.
#include "ConsoleTestKit.h"

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>

#include "server/AdminCommands.h"

namespace consoletest {

using namespace servertest;

// Sets up the console before starting the server, and reads the ports after it, because port 0
// lets the system pick free ones. The thread comes last: if an earlier step throws, the destructor
// does not run, and there must be no running thread left to join.
ConsoleServer::ConsoleServer(const std::filesystem::path& data, server::ServerConfig config, server::Clock clock,
                             server::console::ConsoleSettings console) {
  auto created = server::LudoServer::Create(std::move(config), data, 0, std::move(clock));
  if (!created) throw std::runtime_error("server: " + created.reason());
  server_ = std::move(created.value());
  // The caller's host and port are overwritten, so tests can run side by side; the certificate
  // settings are kept.
  console.host = "127.0.0.1";
  console.port = 0;
  tls_ = !console.certFile.empty();
  auto enabled = server_->EnableConsole(console);
  if (!enabled) throw std::runtime_error("console: " + enabled.reason());
  if (!server_->Start()) throw std::runtime_error("server cannot listen");
  gamePort_ = server_->Port();
  consolePort_ = server_->ConsolePort();
  thread_ = std::thread([this] { server_->Run(); });
}

// Run must have returned before server_ is destroyed, and destroying a thread that has not been
// joined would end the program.
ConsoleServer::~ConsoleServer() {
  server_->RequestStop();
  thread_.join();
}

std::string ConsoleServer::ConsoleUrl() const {
  return std::string(tls_ ? "https" : "http") + "://127.0.0.1:" + std::to_string(consolePort_);
}

// Runs the admin command inside the test process and hands it the password as a line of input, not
// as an argument. The printed output is dropped; the result is the exit code, 0 when the operator
// was added and 1 when refused.
int AddOperator(const std::filesystem::path& data, const std::string& name, const std::string& password) {
  std::istringstream in(password + "\n");
  std::ostringstream out, err;
  return server::RunAdmin({"--data", data.string(), "operator", "add", name}, out, err, in);
}

// Names must be given in lower case, as CollectHeader stores them. A missing header gives an empty
// string.
std::string WebAnswer::Header(const std::string& name) const {
  auto it = headers.find(name);
  return it == headers.end() ? "" : it->second;
}

namespace {

// Curl may deliver one body in several pieces, so they are appended. Returning anything but the
// full size would make curl abort the transfer.
size_t CollectBody(char* data, size_t size, size_t count, void* user) {
  static_cast<WebAnswer*>(user)->body.append(data, size * count);
  return size * count;
}

// Curl calls this once per header line. A status line such as "HTTP/1.1 303 See Other" has no
// colon and is skipped.
size_t CollectHeader(char* data, size_t size, size_t count, void* user) {
  std::string line(data, size * count);
  auto colon = line.find(':');
  if (colon != std::string::npos) {
    std::string name = line.substr(0, colon);
    // Header names are case-insensitive, so one spelling is stored.
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    std::string value = line.substr(colon + 1);
    while (!value.empty() && (value.front() == ' ')) value.erase(0, 1);
    while (!value.empty() && (value.back() == '\r' || value.back() == '\n')) value.pop_back();
    auto* answer = static_cast<WebAnswer*>(user);
    // A repeated header overwrites the earlier one here, which is why Set-Cookie values are also
    // collected in a list, in order of arrival.
    answer->headers[name] = value;
    if (name == "set-cookie") answer->cookies.push_back(value);
  }
  return size * count;
}

// Keeps letters, digits and four marks, and writes other bytes as a percent sign with two hex
// digits: "<" becomes %3C and a space %20. Looping over unsigned char keeps bytes above 127 from
// turning negative.
std::string Escape(const std::string& text) {
  std::string out;
  for (unsigned char c : text) {
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
      out += static_cast<char>(c);
    } else {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", c);
      out += hex;
    }
  }
  return out;
}

}  // namespace

// Joins the pairs in the order given and keeps duplicates: a=1 and b=< become "a=1&b=%3C".
std::string FormEncode(const FormFields& fields) {
  std::string out;
  for (const auto& [k, v] : fields) out += (out.empty() ? "" : "&") + Escape(k) + "=" + Escape(v);
  return out;
}

// Returns the value of the first token field on the page, or an empty string if there is none. It
// relies on the name standing directly before the value, as in the mark.
std::string CsrfOf(const std::string& html) {
  const std::string mark = "name=\"csrf\" value=\"";
  auto at = html.find(mark);
  if (at == std::string::npos) return "";
  at += mark.size();
  return html.substr(at, html.find('"', at) - at);
}

// The cookie jar belongs to the handle, so one agent acts as one browser: cookies from one answer
// go out with its next request.
WebAgent::WebAgent(std::string base, std::string caFile) : base_(std::move(base)), caFile_(std::move(caFile)) {
  CURL* easy = curl_easy_init();
  curl_easy_setopt(easy, CURLOPT_COOKIEFILE, "");  // an in-memory cookie jar
  easy_ = easy;
}

WebAgent::~WebAgent() { curl_easy_cleanup(static_cast<CURL*>(easy_)); }

// Sends a GET when body is null, otherwise a POST. Redirects are not followed, which is curl's
// default, so tests see the 303 itself. The handle is reused, so options set for one request stay
// until they are replaced.
WebAnswer WebAgent::Send(const std::string& path, const std::string* body, const std::vector<std::string>& headers) {
  CURL* easy = static_cast<CURL*>(easy_);
  WebAnswer answer;
  std::string url = base_ + path;
  curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, CollectBody);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, &answer);
  curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, CollectHeader);
  curl_easy_setopt(easy, CURLOPT_HEADERDATA, &answer);
  curl_easy_setopt(easy, CURLOPT_TIMEOUT, 20L);
  if (!caFile_.empty()) curl_easy_setopt(easy, CURLOPT_CAINFO, caFile_.c_str());
  if (body) {
    curl_easy_setopt(easy, CURLOPT_POST, 1L);
    // Curl keeps this pointer without copying the text, so the body must live until the transfer
    // is done.
    curl_easy_setopt(easy, CURLOPT_POSTFIELDS, body->c_str());
    curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE, static_cast<long>(body->size()));
  } else {
    // Switches the handle back after an earlier POST.
    curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
  }
  curl_slist* list = nullptr;
  for (const std::string& h : headers) list = curl_slist_append(list, h.c_str());
  curl_easy_setopt(easy, CURLOPT_HTTPHEADER, list);
  CURLcode code = curl_easy_perform(easy);
  // The handle must let go of the list before it is freed, or the next request could use freed
  // memory.
  curl_easy_setopt(easy, CURLOPT_HTTPHEADER, nullptr);
  curl_slist_free_all(list);
  if (code == CURLE_OK) curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &answer.status);
  std::string token = CsrfOf(answer.body);
  // Pages without a form leave the last token in place, so a test can post again after a redirect
  // or an error page.
  if (!token.empty()) csrf_ = token;
  return answer;
}

WebAnswer WebAgent::Get(const std::string& path) { return Send(path, nullptr, {}); }

WebAnswer WebAgent::Post(const std::string& path, const FormFields& fields, const std::vector<std::string>& headers) {
  std::string body = FormEncode(fields);
  return Send(path, &body, headers);
}

// Opening the form first fetches both its token and the matching cookie; a post without them is
// refused with 403.
WebAnswer WebAgent::SignIn(const std::string& name, const std::string& password) {
  Get("/login");
  return Post("/login", {{"csrf", csrf_}, {"name", name}, {"password", password}});
}

// Uploads a picture over the player's game connection and returns the address that deposit and
// identity requests then refer to.
std::string UploadDocument(Player& p, const std::vector<unsigned char>& picture) {
  Json up = p.client->Ask("UPLOAD_LIC_PHOTO", servertest::Fields({{"userid", p.userid}, {"photo_data", Base64(picture)}}),
                          "UPLOAD_LIC_PHOTO_RESULT");
  EXPECT_EQ(Text(up, "result"), "success") << up.dump();
  return Text(up, "photo_url");
}

// Files a pending deposit with a fresh screenshot and returns its id as text, ready for use in a
// path. The sender's title contains markup, so pages that show it have something to escape.
std::string FileDeposit(Player& p, const std::string& amount, const std::string& txn) {
  std::string shot = UploadDocument(p, MakePng(360, 640));
  Json filed = p.client->Ask(
      "REQ_ADD_DEPOSITE",
      servertest::Fields({{"userid", p.userid}, {"order_id", "DEP-" + txn}, {"txn_id", txn}, {"amount", amount},
                          {"status", "Pending"}, {"deposit_method", "JazzCash"}, {"sender_account_title", "Sender <b>X</b>"},
                          {"sender_account_number", "03101234567"}, {"payment_screenshot", shot}}),
      "REQ_ADD_DEPOSITE_RESULT");
  EXPECT_EQ(Text(filed, "result"), "success") << filed.dump();
  return Text(filed, "deposit_id");
}

// Uploads both sides of the document before filing the request that names them. The last name is
// fixed, so "Kiran" appears on the console as "Kiran Khan".
bool FileKyc(Player& p, const std::string& firstName) {
  std::string front = UploadDocument(p, MakeJpeg(480, 300));
  std::string back = UploadDocument(p, MakeJpeg(480, 300));
  Json kyc = p.client->Ask(
      "REQ_KYC_INFO",
      servertest::Fields({{"userid", p.userid}, {"document_number", "35202-1234567-1"}, {"first_name", firstName},
                          {"last_name", "Khan"}, {"dob", "1990-05-07"}, {"document_type", "CNIC"},
                          {"document_image", front}, {"back_image", back}, {"verification_status", "0"}}),
      "REQ_KYC_RESULT");
  return Text(kyc, "result") == "success";
}

// Returns the whole answer, since callers look at the success result or at the refusal message.
Json FileWithdrawal(Player& p, const std::string& amount) {
  return p.client->Ask("REQ_ADD_WITHDRAW",
                       servertest::Fields({{"userid", p.userid}, {"amount", amount}, {"payment_method", "EasyPaisa"},
                                           {"account_title", "Kiran K"}, {"wallet_number", "03101234567"}}),
                       "REQ_ADD_WITHDRAW_RESULT");
}

// Brings two players into a running private match and returns the room id, or an empty string as
// soon as a step fails. Both first get 100 points, so the stake must not be higher than that.
std::string StartPrivateMatch(const std::filesystem::path& data, Player& a, Player& b, const std::string& stake) {
  for (Player* p : {&a, &b})
    if (Admin(data, {"credit", p->userid, "points", "100", "--reason", "test stake"}).first != 0) return "";
  Json created = a.client->Ask(
      "REQ_CREATE_ROOM",
      servertest::Fields({{"userid", a.userid}, {"username", "creator"}, {"refresh_time", "0"}, {"refresh_interval", "0"},
                          {"room_title", "5550123"}, {"seat_limit", "2"}, {"status", "ready"}, {"game_mode", "classic"},
                          {"wifi_mode", "privateRoom"}, {"stake_money", stake}, {"win_money", "0"}, {"tournament_id", "0"},
                          {"jackpot_id", "-1"}}),
      "REQ_CREATE_ROOM_RESULT");
  if (Text(created, "result") != "success" || !created["roomID"].is_number()) return "";
  const std::string room = std::to_string(created["roomID"].get<std::int64_t>());
  for (Player* p : {&a, &b}) {
    // Listening starts before the join is sent, so an enter message that arrives ahead of the join
    // answer is not missed.
    p->client->Listen("REQ_ENTER_ROOM_RESULT");
    Json joined = p->client->Ask("REQ_JOIN_ROOM",
                                 servertest::Fields({{"username", "x"}, {"userid", p->userid}, {"stake_money", stake},
                                                     {"roomID", room}, {"photo", ""}, {"jackpot_id", "-1"}}),
                                 "REQ_JOIN_ROOM_RESULT");
    if (Text(joined, "result") != "success") return "";
  }
  // Waiting begins after both have joined, because the room has two seats and the first player
  // would otherwise be waited for while the second is still outside.
  for (Player* p : {&a, &b})
    if (p->client->Wait("REQ_ENTER_ROOM_RESULT").is_null()) return "";
  for (Player* p : {&a, &b})
    p->client->Emit("REQ_TURNUSER",
                    servertest::Fields({{"roomid", room}, {"dice", "0"}, {"username", "x"}, {"userid", p->userid}}));
  return room;
}

// Asks the server over the player's own connection, so it gives the balance the player sees. The
// text has no padding zeros, as in "330.5", and covers points without winnings or bonus.
std::string PointsOf(Player& p) {
  return Text(p.client->Ask("REQ_GET_COINS", servertest::Fields({{"userid", p.userid}}), "REQ_COIN_RESULT"), "points");
}

}  // namespace consoletest
