// Loading the Qt module (app/qt_module.h) from the program's own folder.
#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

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

// Whether `count` entries of `entrySize` bytes from `offset` lie within a
// file of `size` bytes.
bool Within(uint64_t offset, uint64_t count, uint64_t entrySize, uint64_t size) {
    if (offset > size) return false;
    // Either both come from 16-bit fields or count is 1: no overflow.
    return count * entrySize <= size - offset;
}

// Reads exactly `n` bytes at `offset`.
bool ReadAt(int fd, void* into, std::size_t n, uint64_t offset) {
    auto* p = static_cast<char*>(into);
    while (n > 0) {
        const ssize_t got = ::pread(fd, p, n, static_cast<off_t>(offset));
        if (got <= 0) return false;
        p += got;
        n -= static_cast<std::size_t>(got);
        offset += static_cast<uint64_t>(got);
    }
    return true;
}

// What is wrong with the headers of an ELF file, or empty when they hold
// together. The system loader maps the file's segments as the program
// headers give them and touches them: a segment beyond the end of a cut file
// kills the program (SIGBUS) instead of failing the load, so the headers are
// measured against the file's size first. A file that cannot be opened at
// all is left to dlopen, which says why.
std::string ElfDamage(const std::string& file) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return {};
    struct FdCloser {
        int fd;
        ~FdCloser() { ::close(fd); }
    } closer{fd};
    struct stat st;
    if (::fstat(fd, &st) != 0) return {};
    if (!S_ISREG(st.st_mode)) return "filen är ingen vanlig fil";
    const auto size = static_cast<uint64_t>(st.st_size);

    Elf64_Ehdr eh;
    if (size < sizeof eh) return "filen är kortare än ett ELF-huvud";
    if (!ReadAt(fd, &eh, sizeof eh, 0)) return "filen kan inte läsas";
    if (std::memcmp(eh.e_ident, ELFMAG, SELFMAG) != 0) return "filen är ingen ELF-fil";
    if (eh.e_ident[EI_CLASS] != ELFCLASS64) return "filen är ingen 64-bitars ELF-fil";
    const unsigned char nativeOrder =
        __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ ? ELFDATA2LSB : ELFDATA2MSB;
    if (eh.e_ident[EI_DATA] != nativeOrder) return "filen har fel byteordning";

    if (eh.e_phnum > 0 && eh.e_phentsize < sizeof(Elf64_Phdr))
        return "programhuvudenas storlek är fel";
    if (!Within(eh.e_phoff, eh.e_phnum, eh.e_phentsize, size))
        return "programhuvudena slutar efter filens slut";
    // With more sections than the header can count, e_shnum is 0 and the
    // first section header holds the number.
    const uint64_t sections = eh.e_shnum == 0 && eh.e_shoff != 0 ? 1 : eh.e_shnum;
    if (!Within(eh.e_shoff, sections, eh.e_shentsize, size))
        return "sektionshuvudena slutar efter filens slut";

    std::vector<char> headers(static_cast<std::size_t>(eh.e_phnum) * eh.e_phentsize);
    if (!headers.empty() && !ReadAt(fd, headers.data(), headers.size(), eh.e_phoff))
        return "filen kan inte läsas";
    for (std::size_t i = 0; i < eh.e_phnum; ++i) {
        Elf64_Phdr ph;
        std::memcpy(&ph, headers.data() + i * eh.e_phentsize, sizeof ph);
        if (ph.p_type == PT_LOAD && !Within(ph.p_offset, 1, ph.p_filesz, size))
            return "ett segment slutar efter filens slut";
    }
    return {};
}

}  // namespace

const QtModule& LoadQtModule() {
    return LoadQtModuleFrom(ProgramFolder());
}

std::string QtModuleBeside(const void* address) {
    Dl_info info{};
    if (::dladdr(address, &info) == 0 || !info.dli_fname) return ProgramFolder();
    const std::string path = info.dli_fname;
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : path.substr(0, slash);
}

const QtModule& LoadQtModuleFrom(const std::string& folder) {
    const std::string file = folder + "/" + kModuleFile;
    const std::string damage = ElfDamage(file);
    if (!damage.empty())
        throw ModuleError("Fel i filen \"" + file + "\": Qt-delen är skadad (" + damage + ")");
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
