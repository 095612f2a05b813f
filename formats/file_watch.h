// A watcher on files that other programs may edit while a run goes on: the
// kernel's file notifications (inotify) read by a thread of its own, which
// only raises a flag. Whoever holds the watcher looks at the flag where it
// suits it (the table cache: once a frame), so that taking notice costs no
// system call and no figure depends on how fast the machine is.
#pragma once

#include <atomic>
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

    // Whether something watched changed since the last call; clears the flag.
    bool TakeChanged() {
        return changed_.load(std::memory_order_relaxed) &&
               changed_.exchange(false, std::memory_order_acq_rel);
    }

  private:
    struct Kernel;
    std::atomic<bool> changed_{false};
    std::unique_ptr<Kernel> kernel_;
};

}  // namespace kravelo
