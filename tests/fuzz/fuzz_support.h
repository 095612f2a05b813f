// What the fuzz targets share: a temporary folder of the fuzzing process,
// files written and read byte for byte, and a check that stops the fuzzer
// with a message when an expectation about a reader fails.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

namespace kravelo::fuzz {

// A folder of this process, made at the first call and removed when the
// process ends normally (libFuzzer keeps a crashing input elsewhere).
class ProcessFolder {
  public:
    explicit ProcessFolder(const std::string& target)
        : path_(std::filesystem::temp_directory_path() /
                ("kravelo-fuzz-" + target + "-" + std::to_string(getpid()))) {
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~ProcessFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    ProcessFolder(const ProcessFolder&) = delete;
    ProcessFolder& operator=(const ProcessFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::string file(const std::string& name) const { return (path_ / name).string(); }

  private:
    std::filesystem::path path_;
};

// The folder of the target `target`, one for the whole process.
inline const ProcessFolder& WorkFolder(const char* target) {
    static const ProcessFolder folder(target);
    return folder;
}

inline void WriteFile(const std::string& path, std::string_view bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        std::fprintf(stderr, "cannot create %s\n", path.c_str());
        std::abort();
    }
    if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size())
        std::abort();
    if (std::fclose(f) != 0) std::abort();
}

inline std::string ReadFile(const std::string& path) {
    std::string s;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        std::fprintf(stderr, "cannot open %s\n", path.c_str());
        std::abort();
    }
    char buf[65536];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
    std::fclose(f);
    return s;
}

// Stops the fuzzer: the input is kept as a crash and the message says why.
[[noreturn]] inline void Fail(const std::string& what) {
    std::fprintf(stderr, "\n*** fuzz check failed: %s\n", what.c_str());
    std::fflush(stderr);
    std::abort();
}

inline void Check(bool ok, const std::string& what) {
    if (!ok) Fail(what);
}

// Two doubles alike bit for bit (NaN and the sign of zero included).
inline bool SameBits(double a, double b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// A double as text that tells every value apart, for messages.
inline std::string Show(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.17g", v);
    return buf;
}

// Where two texts of CR LF lines part: the first line that differs, as
// "line N: "..." / "..."", for messages.
inline std::string FirstDifference(std::string_view a, std::string_view b) {
    std::size_t line = 1, start = 0, i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i]) {
        if (a[i] == '\n') ++line, start = i + 1;
        ++i;
    }
    auto rest = [start](std::string_view t) {
        const std::size_t end = t.find('\n', start);
        return std::string(t.substr(start, end == std::string_view::npos ? end : end - start));
    };
    return "line " + std::to_string(line) + ": \"" + rest(a) + "\" / \"" + rest(b) + "\"";
}

// The bytes of `data` up to the n-th occurrence of `separator` and so on: the
// parts of an input that carries several files. Missing parts are empty and
// `present` says how many there were.
inline std::string_view Part(std::string_view data, std::string_view separator, int index,
                             bool* present = nullptr) {
    std::size_t start = 0;
    for (int i = 0; i < index; ++i) {
        const std::size_t p = data.find(separator, start);
        if (p == std::string_view::npos) {
            if (present) *present = false;
            return {};
        }
        start = p + separator.size();
    }
    if (present) *present = true;
    const std::size_t end = data.find(separator, start);
    return data.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
}

// True when `s` is well-formed UTF-8.
inline bool IsUtf8(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size()) {
        const auto c = static_cast<unsigned char>(s[i]);
        std::size_t n;
        uint32_t cp;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            n = 1, cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            n = 2, cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            n = 3, cp = c & 0x07;
        } else {
            return false;
        }
        if (i + n >= s.size()) return false;
        for (std::size_t k = 1; k <= n; ++k) {
            const auto d = static_cast<unsigned char>(s[i + k]);
            if ((d & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (d & 0x3F);
        }
        const uint32_t least[] = {0, 0x80, 0x800, 0x10000};
        if (cp < least[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        i += n + 1;
    }
    return true;
}

}  // namespace kravelo::fuzz
