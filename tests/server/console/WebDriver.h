// A small W3C WebDriver client for the console's browser tests: Debian's chromedriver started on
// loopback, driving Debian's headless chromium (nothing is downloaded).
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

namespace consoletest {

// The chromedriver process, on a free loopback port.
class ChromeDriver {
 public:
  // The browser and its driver, when both are installed; empty otherwise.
  static std::string MissingProgram();
  ChromeDriver();
  ~ChromeDriver();
  bool Ready() const { return ready_; }
  const std::string& Url() const { return url_; }

 private:
  pid_t pid_ = -1;
  std::string url_;
  bool ready_ = false;
};

// One browser session (one browser with its own cookies).
class Browser {
 public:
  Browser(const ChromeDriver& driver, int width, int height);
  ~Browser();
  bool Open() const { return !session_.empty(); }

  void Go(const std::string& url);
  std::string Source();
  // The element matching a CSS selector, or "" when there is none.
  std::string Find(const std::string& css);
  bool Type(const std::string& css, const std::string& text);
  bool Click(const std::string& css);
  // Runs `script` (a function body) in the page; its return value.
  nlohmann::json Run(const std::string& script);
  // Waits until the page's text contains `text`.
  bool WaitForText(const std::string& text, std::chrono::milliseconds timeout = std::chrono::seconds(10));
  bool SaveScreenshot(const std::filesystem::path& file);
  void Resize(int width, int height);

 private:
  nlohmann::json Call(const char* method, const std::string& path, const nlohmann::json& body = nullptr);
  std::string base_;
  std::string session_;
};

}  // namespace consoletest
