// The worker pool.
#include "server/WorkerPool.h"

#include <exception>

#include "net/Log.h"

namespace server {

// Runs queued jobs on a fixed set of threads and hands each job's completion to the poster; one
// mutex guards the queue and the stopping flag, and a condition variable wakes waiting workers.
WorkerPool::WorkerPool(int threads, std::size_t maxQueued, net::Poster post)
    : maxQueued_(maxQueued), post_(std::move(post)) {
  for (int i = 0; i < threads; ++i) threads_.emplace_back([this] { Work(); });
}

WorkerPool::~WorkerPool() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    jobs_.clear();
  }
  ready_.notify_all();
  for (std::thread& t : threads_) t.join();
}

bool WorkerPool::Submit(Job job) {
  {
    std::lock_guard lock(mutex_);
    if (stopping_ || jobs_.size() >= maxQueued_) return false;
    jobs_.push_back(std::move(job));
  }
  ready_.notify_one();
  return true;
}

void WorkerPool::Work() {
  while (true) {
    Job job;
    {
      std::unique_lock lock(mutex_);
      ready_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
      if (stopping_) return;
      job = std::move(jobs_.front());
      jobs_.pop_front();
    }
    std::function<void()> completion;
    try {
      completion = job();
    } catch (const std::exception& e) {
      net::LogError(std::string("[WORK] job failed: ") + e.what());
    }
    // The lock is held while posting, so the destructor cannot set stopping_ between the check and
    // the post, and nothing is posted after that.
    std::lock_guard lock(mutex_);
    if (!stopping_ && completion) post_(std::move(completion));
  }
}

}  // namespace server
