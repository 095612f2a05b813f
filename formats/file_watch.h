// A watcher on files that other programs may edit while a run goes on: the
// kernel's file notifications (inotify) read by a thread of its own, which
// only counts them. Whoever holds the watcher compares the count with the
// one it saw last where it suits it (the table cache: once a frame), so that
// taking notice costs no system call and no figure depends on how fast the
// machine is. Several holders may share one watcher (a sweep's runs on one
// thread do), each with the count it saw.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

namespace kravelo {

class FileWatcher {
  public:
    FileWatcher();
    ~FileWatcher();
    FileWatcher(const FileWatcher&) = delete;
    FileWatcher& operator=(const FileWatcher&) = delete;

    // Watches the file at a native path: writes to it (through any of its
    // names), its attributes, and its name being removed, replaced or created
    // anew in its folder. False when the kernel cannot watch it (no such
    // file, no notifications to be had, the system's limit reached): then
    // nothing tells of its edits and the caller has to look itself.
    bool Watch(const std::string& nativePath);

    // How many times something watched changed so far (an edit may count
    // more than once).
    std::uint64_t Changes() const { return changes_.load(std::memory_order_acquire); }

  private:
    struct Kernel;
    std::atomic<std::uint64_t> changes_{0};
    std::unique_ptr<Kernel> kernel_;
};

}  // namespace kravelo
