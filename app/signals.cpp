/*
 * Takes SIGINT and SIGTERM on a thread of its own with sigtimedwait, waking every 50 ms to check
 * done_, and sets the shared stop flag.
 */
#include "app/signals.h"

#include <pthread.h>

#include <ctime>

namespace kravelo {

SignalWatch::SignalWatch(std::atomic<bool>& stop) : stop_(stop) {
    sigemptyset(&set_);
    sigaddset(&set_, SIGINT);
    sigaddset(&set_, SIGTERM);
    // Blocked before the thread starts, so the watcher inherits the mask.
    pthread_sigmask(SIG_BLOCK, &set_, nullptr);
    thread_ = std::thread([this] { Watch(); });
}

SignalWatch::~SignalWatch() {
    done_ = true;
    // The signal waits blocked for the watcher, so sigtimedwait returns at once and sees done_.
    pthread_kill(thread_.native_handle(), SIGTERM);
    thread_.join();
}

void SignalWatch::Watch() {
    while (!done_) {
        const timespec wait{0, 50'000'000};
        const int sig = sigtimedwait(&set_, nullptr, &wait);
        if (done_) break;  // the sweep is over; a signal now changes nothing
        if (sig == SIGINT || sig == SIGTERM) stop_ = true;
    }
}

}  // namespace kravelo
