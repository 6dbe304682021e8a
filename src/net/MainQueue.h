// Hand-over of work from the I/O threads to the owner's thread: a Poster hook or a drained queue.
#pragma once

#include <chrono>
#include <deque>
#include <functional>
#include <mutex>
#include <condition_variable>

namespace net {

// A Poster takes a job produced on an I/O thread and arranges for it to run on the owner's thread
// (the main thread of the game). It is called from I/O threads and must be thread-safe.
// The engine wires its own "run at the start of the next frame" queue here.
using Poster = std::function<void(std::function<void()> job)>;

// Runs the job at once on the calling (I/O) thread. Only for owners that want their handlers on
// the I/O thread (a server whose handlers are quick); a game never uses it.
void RunInline(std::function<void()> job);

// A thread-safe FIFO of jobs that its owner drains on its own thread. Jobs posted while Drain()
// runs wait for the next Drain(), so a handler that posts cannot starve the frame.
class MainQueue {
 public:
  void Post(std::function<void()> job);
  // Runs every job queued so far, in order; returns how many ran.
  int Drain();
  // Waits until a job is queued or the time-out passes, then drains; returns how many ran.
  int WaitAndDrain(std::chrono::milliseconds timeout);
  // A Poster that posts into this queue (the queue must outlive every user of the Poster).
  Poster AsPoster();

 private:
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<std::function<void()>> jobs_;
};

}  // namespace net
