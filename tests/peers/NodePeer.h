// A node script of tests/peers run as a child process and driven over its stdio: JSON command
// lines in, JSON event lines out (see server.js and client.js).
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "net/Json.h"

namespace peers {

#ifndef LUDO_PEERS_DIR
// Both macros must be string literals, since paths are built by placing literals side by side. The
// build may define LUDO_PEERS_DIR itself to point elsewhere.
#define LUDO_PEERS_DIR LUDO_SOURCE_DIR "/tests/peers"
#endif

// True when `npm ci` has installed the pinned peers.
inline bool PeersInstalled() {
  return ::access(LUDO_PEERS_DIR "/node_modules/socket.io/package.json", R_OK) == 0 &&
         ::access(LUDO_PEERS_DIR "/node_modules/socket.io-client/package.json", R_OK) == 0;
}

// A reader thread turns the child's output into lines_, which the test's thread searches. mutex_
// guards lines_, cursor_ and ended_. pid_ and stdin_ have no lock, so Send, Signal and Kill belong
// on one thread.
class NodePeer {
 public:
  using Predicate = std::function<bool(const net::Json&)>;

  NodePeer(const std::string& script, const std::vector<std::string>& args) {
    ::signal(SIGPIPE, SIG_IGN);  // a peer that died must fail the test, not kill it
    int in[2], out[2];
    // O_CLOEXEC keeps the pipe ends out of other child programs, where a stray copy would hold
    // back end-of-file. The dup2 copies at 0 and 1 lack the flag and survive exec. If a pipe
    // fails, pid_ stays -1 and Started() is false.
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(in[0], 0);
      ::dup2(out[1], 1);
      // Relative script names resolve from this directory. _exit leaves without running the test
      // process's exit handlers in the child.
      if (::chdir(LUDO_PEERS_DIR) != 0) ::_exit(126);
      std::vector<std::string> argv{"node", script};
      argv.insert(argv.end(), args.begin(), args.end());
      // These pointers lead into argv's strings, so argv must not change once they are taken;
      // execvp needs the closing null.
      std::vector<char*> raw;
      for (auto& a : argv) raw.push_back(a.data());
      raw.push_back(nullptr);
      ::execvp("node", raw.data());
      ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    stdin_ = in[1];
    stdout_ = out[0];
    reader_ = std::thread([this] { ReadLines(); });
  }

  ~NodePeer() {
    // Killing comes first: the child's death closes its end of the pipe, which ends the reader's
    // blocking read so that join() can return. stdout_ is closed last because the reader uses it
    // until then.
    Kill();
    if (reader_.joinable()) reader_.join();
    if (stdout_ >= 0) ::close(stdout_);
  }

  NodePeer(const NodePeer&) = delete;
  NodePeer& operator=(const NodePeer&) = delete;

  // Waits for the next line (after the last one matched) that satisfies `match`.
  std::optional<net::Json> WaitFor(const Predicate& match, std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
    // `match` runs with the lock held, so it must not call WaitFor or All on this peer, which
    // would deadlock.
    std::unique_lock lock(mutex_);
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (true) {
      for (std::size_t i = cursor_; i < lines_.size(); ++i) {
        if (match(lines_[i])) {
          // Lines passed over are gone for later waits: with a, b, c, matching b sets the cursor
          // to 2, and a later wait for a finds nothing. All still sees them.
          cursor_ = i + 1;
          return lines_[i];
        }
      }
      if (ended_ || changed_.wait_until(lock, deadline) == std::cv_status::timeout) {
        // Looks once more, because a line may have arrived just as the time ran out or the child
        // ended.
        for (std::size_t i = cursor_; i < lines_.size(); ++i) {
          if (match(lines_[i])) {
            cursor_ = i + 1;
            return lines_[i];
          }
        }
        return std::nullopt;
      }
    }
  }

  // Like WaitFor, but runs `poll` (our side's Poll calls) while it waits.
  std::optional<net::Json> PumpFor(const Predicate& match, const std::function<void()>& poll,
                                   std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
      poll();
      // Short waits let `poll` run often, and it runs without the lock held.
      if (auto found = WaitFor(match, std::chrono::milliseconds(2))) return found;
    }
    return std::nullopt;
  }

  // Every line seen so far that satisfies `match`.
  std::vector<net::Json> All(const Predicate& match) const {
    std::lock_guard lock(mutex_);
    std::vector<net::Json> found;
    for (const auto& line : lines_) {
      if (match(line)) found.push_back(line);
    }
    return found;
  }

  void Send(const net::Json& command) {
    // JSON escapes line breaks inside strings, so the added one is the only one and marks the end
    // of the command.
    const std::string line = command.dump() + "\n";
    std::size_t written = 0;
    while (written < line.size()) {
      const ssize_t n = ::write(stdin_, line.data() + written, line.size() - written);
      // A pipe may take only part of the line, hence the loop. With SIGPIPE ignored, a dead child
      // shows up as -1, and the command is dropped silently.
      if (n <= 0) return;
      written += static_cast<std::size_t>(n);
    }
  }

  void Signal(int signal) {
    // The guard matters: kill with pid -1 would signal every process this user may signal.
    if (pid_ > 0) ::kill(pid_, signal);
  }

  void Kill() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGCONT);
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    // Makes a second Kill harmless and keeps Signal from reaching a process that has since been
    // given the same id.
    pid_ = -1;
    if (stdin_ >= 0) ::close(stdin_);
    stdin_ = -1;
  }

  bool Started() const { return pid_ > 0; }

 private:
  void ReadLines() {
    std::string pending;
    char buffer[65536];
    while (true) {
      const ssize_t n = ::read(stdout_, buffer, sizeof buffer);
      if (n <= 0) break;
      // A read can end in the middle of a line: after {"ev":"a"}, a line break and {"e, the first
      // line is stored and {"e waits here for the next chunk.
      pending.append(buffer, static_cast<std::size_t>(n));
      std::size_t start = 0;
      for (std::size_t end; (end = pending.find('\n', start)) != std::string::npos; start = end + 1) {
        net::Json line;
        if (!net::TryParse(std::string_view(pending).substr(start, end - start), line)) {
          // Text that is not JSON is kept as an "unparsed" event, so stray output keeps its place
          // and can be matched.
          line = net::Json{{"ev", "unparsed"}, {"text", pending.substr(start, end - start)}};
        }
        std::lock_guard lock(mutex_);
        lines_.push_back(std::move(line));
        changed_.notify_all();
      }
      pending.erase(0, start);
    }
    std::lock_guard lock(mutex_);
    // Set under the lock, so a waiter cannot miss it between testing ended_ and going to sleep.
    ended_ = true;
    changed_.notify_all();
  }

  pid_t pid_ = -1;
  int stdin_ = -1;
  int stdout_ = -1;
  std::thread reader_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<net::Json> lines_;
  std::size_t cursor_ = 0;
  bool ended_ = false;
};

// Matches lines with "ev" == `ev` (and, when given, "name" == `name`).
inline NodePeer::Predicate Ev(std::string ev, std::string name = "") {
  // The lambda owns both strings, so the predicate can outlive the caller's arguments.
  return [ev = std::move(ev), name = std::move(name)](const net::Json& line) {
    return line.value("ev", "") == ev && (name.empty() || line.value("name", "") == name);
  };
}

}  // namespace peers
