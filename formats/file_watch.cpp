#include "formats/file_watch.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <thread>

namespace kravelo {

namespace {

constexpr uint32_t kFileEvents =
    IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE | IN_DELETE_SELF | IN_MOVE_SELF;
constexpr uint32_t kFolderEvents = IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE | IN_CREATE | IN_DELETE |
                                   IN_MOVED_FROM | IN_MOVED_TO | IN_ONLYDIR;

}  // namespace

// The notification queue and the thread that reads it. A watch on a file
// tells of every event; a watch on a folder only of the names watched in it,
// so that the result files written beside the tables raise nothing.
struct FileWatcher::Kernel {
    int queue = -1;
    int stop = -1;
    std::thread reader;
    std::mutex mutex;
    std::map<int, std::set<std::string>> folders;  // watch -> the names watched in it
    std::set<int> files;

    ~Kernel() {
        if (reader.joinable()) {
            const uint64_t one = 1;
            [[maybe_unused]] const ssize_t n = write(stop, &one, sizeof one);
            reader.join();
        }
        if (queue >= 0) close(queue);
        if (stop >= 0) close(stop);
    }

    // Whether an event of the watch `wd` on the name `name` tells of a
    // watched file.
    bool Concerns(int wd, const char* name, uint32_t mask) {
        if (mask & IN_Q_OVERFLOW) return true;  // events were lost: anything may have changed
        std::lock_guard lock(mutex);
        if (mask & IN_IGNORED) {
            // The watch is gone (its file or folder removed): a file watch's
            // end tells that the file went.
            const bool wasFile = files.erase(wd) > 0;
            folders.erase(wd);
            return wasFile;
        }
        if (files.count(wd)) return true;
        const auto f = folders.find(wd);
        return f != folders.end() && name && f->second.count(name);
    }

    void Read(std::atomic<std::uint64_t>& changes) {
        alignas(inotify_event) char buffer[8192];
        for (;;) {
            pollfd fds[2] = {{queue, POLLIN, 0}, {stop, POLLIN, 0}};
            if (poll(fds, 2, -1) < 0) {
                if (errno == EINTR) continue;
                changes.fetch_add(1, std::memory_order_release);
                return;
            }
            if (fds[1].revents) return;
            const ssize_t n = read(queue, buffer, sizeof buffer);
            if (n <= 0) continue;
            bool any = false;
            for (ssize_t at = 0; at + static_cast<ssize_t>(sizeof(inotify_event)) <= n;) {
                inotify_event e;
                std::memcpy(&e, buffer + at, sizeof e);
                const char* name = e.len ? buffer + at + sizeof(inotify_event) : nullptr;
                if (Concerns(e.wd, name, e.mask)) any = true;
                at += static_cast<ssize_t>(sizeof(inotify_event) + e.len);
            }
            if (any) changes.fetch_add(1, std::memory_order_release);
        }
    }
};

FileWatcher::FileWatcher() = default;

FileWatcher::~FileWatcher() = default;

bool FileWatcher::Watch(const std::string& nativePath) {
    if (!kernel_) {
        auto k = std::make_unique<Kernel>();
        k->queue = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        k->stop = eventfd(0, EFD_CLOEXEC);
        if (k->queue < 0 || k->stop < 0) return false;
        try {
            k->reader = std::thread([k = k.get(), this] { k->Read(changes_); });
        } catch (const std::system_error&) {
            return false;
        }
        kernel_ = std::move(k);
    }
    const std::size_t slash = nativePath.find_last_of('/');
    const std::string folder = slash == std::string::npos ? std::string(".")
                               : slash == 0               ? std::string("/")
                                                          : nativePath.substr(0, slash);
    const std::string name = slash == std::string::npos ? nativePath : nativePath.substr(slash + 1);
    std::lock_guard lock(kernel_->mutex);
    const int folderWatch = inotify_add_watch(kernel_->queue, folder.c_str(), kFolderEvents);
    if (folderWatch >= 0) kernel_->folders[folderWatch].insert(name);
    const int fileWatch = inotify_add_watch(kernel_->queue, nativePath.c_str(), kFileEvents);
    if (fileWatch >= 0) kernel_->files.insert(fileWatch);
    return folderWatch >= 0 && fileWatch >= 0;
}

}  // namespace kravelo
