// Ctrl-C and SIGTERM for a program of many threads.
#pragma once

#include <signal.h>

#include <atomic>
#include <thread>

namespace kravelo {

// Ctrl-C and SIGTERM, taken by a thread of their own: they set `stop`, and
// the runs end at their next frame. The signals stay blocked in every
// thread until the program ends, so that none of them is killed by one.
class SignalWatch {
  public:
    explicit SignalWatch(std::atomic<bool>& stop);
    // The watcher is woken at once rather than at its next timeout, which
    // would hold every sweep's end back by up to 50 ms.
    ~SignalWatch();
    SignalWatch(const SignalWatch&) = delete;
    SignalWatch& operator=(const SignalWatch&) = delete;

  private:
    void Watch();
    std::atomic<bool>& stop_;
    std::atomic<bool> done_{false};
    sigset_t set_{};
    std::thread thread_;
};

}  // namespace kravelo
