// A few threads for work that takes milliseconds (password hashing), so that it never runs on the
// handler thread that also runs every match clock. A job runs on a worker; the completion it
// returns is handed back through the poster to run on the handler thread.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "net/MainQueue.h"

namespace server {

class WorkerPool {
 public:
  // Work done off the handler thread; returns what to run on it afterwards (may be empty).
  using Job = std::function<std::function<void()>()>;

  // `threads` workers; at most `maxQueued` jobs wait for one. `post` must outlive the pool.
  WorkerPool(int threads, std::size_t maxQueued, net::Poster post);
  // Finishes the jobs running now; queued ones are dropped, and no completion is posted after.
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  // False (nothing queued) when maxQueued jobs already wait.
  bool Submit(Job job);

 private:
  void Work();

  std::size_t maxQueued_;
  net::Poster post_;
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<Job> jobs_;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace server
