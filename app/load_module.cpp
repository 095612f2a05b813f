// Loading the Qt module (app/qt_module.h) from the program's own folder.
#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <string>

#include "app/qt_module.h"
#include "formats/errors.h"

namespace kravelo {

namespace {

constexpr const char* kModuleFile = "kravelo-qt.so";

// The folder of the running program.
std::string ProgramFolder() {
    char buf[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return ".";
    std::string path(buf, static_cast<std::size_t>(n));
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : path.substr(0, slash);
}

}  // namespace

const QtModule& LoadQtModule() {
    const std::string file = ProgramFolder() + "/" + kModuleFile;
    // Loaded once for the rest of the program's life: Qt does not unload.
    void* handle = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (!handle) {
        const char* why = ::dlerror();
        throw ModuleError("Fel i filen \"" + file + "\": Qt-delen kan inte laddas" +
                          (why ? std::string(" (") + why + ")" : std::string()));
    }
    using Entry = const QtModule* (*)();
    auto entry = reinterpret_cast<Entry>(::dlsym(handle, "kravelo_qt_module"));
    if (!entry) throw ModuleError("Fel i filen \"" + file + "\": Qt-delen saknar sin ingång");
    return *entry();
}

}  // namespace kravelo
