// Hand-over of work from the I/O threads to the owner's thread.
#include "net/MainQueue.h"

#include <utility>

namespace net {

// Carries jobs to the thread that drains them: Post appends under the mutex and wakes a waiter,
// and Drain takes the whole queue and runs it.
void RunInline(std::function<void()> job) { job(); }

void MainQueue::Post(std::function<void()> job) {
  {
    std::lock_guard lock(mutex_);
    jobs_.push_back(std::move(job));
  }
  ready_.notify_one();
}

int MainQueue::Drain() {
  std::deque<std::function<void()>> batch;
  {
    std::lock_guard lock(mutex_);
    // Swapping empties the queue in one step, so jobs run unlocked and may call Post.
    batch.swap(jobs_);
  }
  for (auto& job : batch) job();
  return static_cast<int>(batch.size());
}

int MainQueue::WaitAndDrain(std::chrono::milliseconds timeout) {
  {
    std::unique_lock lock(mutex_);
    ready_.wait_for(lock, timeout, [this] { return !jobs_.empty(); });
  }
  return Drain();
}

Poster MainQueue::AsPoster() {
  return [this](std::function<void()> job) { Post(std::move(job)); };
}

}  // namespace net
