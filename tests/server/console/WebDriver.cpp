// WebDriver over HTTP with libcurl.
#include "WebDriver.h"

#include <arpa/inet.h>
#include <curl/curl.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <thread>

namespace consoletest {

namespace {

// Turns Browser methods into JSON requests to a chromedriver process and unwraps the "value" of
// each reply. ChromeDriver picks a port, forks the program and polls it until it is ready; a
// Browser then opens a session at that address and keeps its id, which Call puts into later paths.
// A failed request comes back from Call as null, which the callers turn into an empty string,
// false or no effect. Destroy Browsers before their ChromeDriver, because their destructors still
// send it a request.
constexpr const char* kChromium = "/usr/bin/chromium";
constexpr const char* kChromeDriver = "/usr/bin/chromedriver";
// The W3C WebDriver standard fixes this key; an element's id is the value stored under it.
constexpr const char* kElementKey = "element-6066-11e4-a52e-4f735466cecf";

// libcurl may deliver a body in several pieces, so each is appended. Returning anything but the
// full byte count would make it abort the transfer.
size_t Collect(char* data, size_t size, size_t count, void* user) {
  static_cast<std::string*>(user)->append(data, size * count);
  return size * count;
}

// One request; the status and the body.
std::pair<long, std::string> Http(const char* method, const std::string& url, const std::string* body) {
  CURL* easy = curl_easy_init();
  std::string out;
  curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
  curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, method);
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, Collect);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, &out);
  curl_easy_setopt(easy, CURLOPT_TIMEOUT, 30L);
  curl_slist* headers = curl_slist_append(nullptr, "Content-Type: application/json");
  curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
  if (body) {
    // libcurl keeps this pointer without copying the text, so the body must stay alive until the
    // transfer is done.
    curl_easy_setopt(easy, CURLOPT_POSTFIELDS, body->c_str());
    curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE, static_cast<long>(body->size()));
  }
  // Stays 0 when the transfer itself fails, which no real HTTP answer can be mistaken for.
  long status = 0;
  if (curl_easy_perform(easy) == CURLE_OK) curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
  curl_slist_free_all(headers);
  curl_easy_cleanup(easy);
  return {status, out};
}

int FreePort() {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the kernel choose a free port, and getsockname then reads the choice. The socket
  // is closed again so that chromedriver can bind the number; nothing reserves it meanwhile.
  addr.sin_port = 0;
  ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  socklen_t len = sizeof addr;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  ::close(fd);
  return ntohs(addr.sin_port);
}

}  // namespace

std::string ChromeDriver::MissingProgram() {
  for (const char* program : {kChromium, kChromeDriver})
    if (::access(program, X_OK) != 0) return program;
  return "";
}

ChromeDriver::ChromeDriver() {
  const int port = FreePort();
  url_ = "http://127.0.0.1:" + std::to_string(port);
  const std::string portArg = "--port=" + std::to_string(port);
  pid_ = ::fork();
  // In the child, output goes to /dev/null to keep it out of the test log. If execl returns, _exit
  // ends the copy without running the test process's exit handlers.
  if (pid_ == 0) {
    int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, 1);
    ::dup2(null, 2);
    ::execl(kChromeDriver, kChromeDriver, portArg.c_str(), "--allowed-ips=127.0.0.1", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  // On timeout the constructor still returns normally with ready_ false, so callers have to check
  // Ready() themselves.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
  while (std::chrono::steady_clock::now() < deadline) {
    auto [status, body] = Http("GET", url_ + "/status", nullptr);
    if (status == 200 && body.find("\"ready\":true") != std::string::npos) {
      ready_ = true;
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

ChromeDriver::~ChromeDriver() {
  // After a failed fork pid_ is -1, and kill with -1 would signal every process this user may
  // signal.
  if (pid_ <= 0) return;
  ::kill(pid_, SIGTERM);
  int status = 0;
  // Allows about 2 seconds (100 * 20 ms) for a normal exit, and reaps the child as soon as it
  // ends.
  for (int i = 0; i < 100 && ::waitpid(pid_, &status, WNOHANG) == 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  // Zero means still running. If the loop already reaped the child, waitpid returns -1 here and
  // the SIGKILL is skipped.
  if (::waitpid(pid_, &status, WNOHANG) == 0) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, &status, 0);
  }
}

Browser::Browser(const ChromeDriver& driver, int width, int height) : base_(driver.Url()) {
  nlohmann::json args = {"--headless=new", "--no-sandbox", "--disable-gpu", "--disable-dev-shm-usage",
                         "--no-first-run", "--disable-extensions", "--hide-scrollbars",
                         "--window-size=" + std::to_string(width) + "," + std::to_string(height)};
  nlohmann::json caps = {{"capabilities",
                          {{"alwaysMatch",
                            {{"browserName", "chrome"},
                             {"goog:chromeOptions", {{"binary", kChromium}, {"args", args}}}}}}}};
  nlohmann::json answer = Call("POST", "/session", caps);
  if (answer.is_object() && answer.contains("sessionId") && answer["sessionId"].is_string()) session_ = answer["sessionId"];
  else std::fprintf(stderr, "[WEBDRIVER] no session: %s\n", answer.dump().c_str());
}

Browser::~Browser() {
  // The empty path makes Call address the session itself, which ends it and closes its browser.
  if (!session_.empty()) Call("DELETE", "");
}

nlohmann::json Browser::Call(const char* method, const std::string& path, const nlohmann::json& body) {
  // A path that starts with "/session" is used as it stands, since no id exists while a session is
  // being created. Otherwise, with id "abc", "/url" becomes "/session/abc/url".
  std::string url = base_ + (path.rfind("/session", 0) == 0 ? path : "/session/" + session_ + path);
  // WebDriver expects a JSON object with every POST, so a call without parameters sends {}.
  std::string text = body.is_null() ? "{}" : body.dump();
  auto [status, reply] = Http(method, url, std::string(method) == "GET" ? nullptr : &text);
  // With false as the third argument bad JSON gives a discarded value instead of an exception; the
  // empty reply of a failed transfer ends here too.
  nlohmann::json parsed = nlohmann::json::parse(reply, nullptr, false);
  if (parsed.is_discarded() || !parsed.contains("value")) return nullptr;
  // A WebDriver error also arrives under "value", as an object describing it, so callers check the
  // type or key before using the result.
  return parsed["value"];
}

void Browser::Go(const std::string& url) { Call("POST", "/url", {{"url", url}}); }

std::string Browser::Source() {
  nlohmann::json v = Call("GET", "/source");
  return v.is_string() ? v.get<std::string>() : "";
}

std::string Browser::Find(const std::string& css) {
  nlohmann::json v = Call("POST", "/element", {{"using", "css selector"}, {"value", css}});
  if (!v.is_object() || !v.contains(kElementKey)) return "";
  return v[kElementKey];
}

bool Browser::Type(const std::string& css, const std::string& text) {
  std::string id = Find(css);
  if (id.empty()) return false;
  // Clearing first makes the text replace what the field held. True means that the element was
  // found, not that the typing worked.
  Call("POST", "/element/" + id + "/clear");
  Call("POST", "/element/" + id + "/value", {{"text", text}});
  return true;
}

bool Browser::Click(const std::string& css) {
  std::string id = Find(css);
  if (id.empty()) return false;
  Call("POST", "/element/" + id + "/click");
  return true;
}

nlohmann::json Browser::Run(const std::string& script) {
  return Call("POST", "/execute/sync", {{"script", script}, {"args", nlohmann::json::array()}});
}

bool Browser::WaitForText(const std::string& text, std::chrono::milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  // The text is checked before the clock, so a timeout of 0 still makes one check, as the
  // two-browser test needs.
  do {
    nlohmann::json v = Run("return document.body ? document.body.innerText : '';");
    if (v.is_string() && v.get<std::string>().find(text) != std::string::npos) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  } while (std::chrono::steady_clock::now() < deadline);
  return false;
}

bool Browser::SaveScreenshot(const std::filesystem::path& file) {
  // The whole page: the window grows to the document's height first.
  nlohmann::json height = Run("return Math.ceil(document.documentElement.scrollHeight);");
  nlohmann::json width = Run("return window.innerWidth;");
  nlohmann::json rect = Call("GET", "/window/rect");
  // The window only ever grows: at 900 high, a 2000 pixel page asks for 2140, while a 500 pixel
  // page gives 640 and keeps 900.
  if (height.is_number() && width.is_number() && rect.is_object())
    Call("POST", "/window/rect", {{"width", rect["width"]}, {"height", std::max(height.get<int>() + 140, rect["height"].get<int>())}});
  nlohmann::json v = Call("GET", "/screenshot");
  // The old size is put back before the picture is checked, so a failed screenshot does not leave
  // the window enlarged.
  if (rect.is_object()) Call("POST", "/window/rect", {{"width", rect["width"]}, {"height", rect["height"]}});
  if (!v.is_string()) return false;
  static const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string bytes;
  int bits = 0, value = 0;
  // Decodes base64 by collecting 6 bits per character and emitting a byte once 8 are there. "TW"
  // is 19 and 22, making 12 bits; the top 8 give 77, "M", and 4 wait for the next character.
  // Padding is not in the alphabet and is skipped.
  for (char c : v.get<std::string>()) {
    auto at = alphabet.find(c);
    if (at == std::string::npos) continue;
    value = (value << 6) | static_cast<int>(at);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      bytes.push_back(static_cast<char>((value >> bits) & 0xff));
    }
  }
  std::filesystem::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << bytes;
  return !bytes.empty();
}

void Browser::Resize(int width, int height) { Call("POST", "/window/rect", {{"width", width}, {"height", height}}); }

}  // namespace consoletest
