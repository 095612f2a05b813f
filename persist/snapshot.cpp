#include "persist/snapshot.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "formats/errors.h"
#include "formats/file_write.h"
#include "formats/numbers.h"
#include "formats/paths.h"
#include "persist/snapshot_lines.h"

namespace kravelo {
namespace {

using snapshot::Field;
using snapshot::Kind;
using snapshot::Ref;

// A line is kept up to this many characters. A numeric line that is longer is
// not a number; a text line takes its first 250 characters anyway.
constexpr std::size_t kMaxKeptLine = 1 << 20;

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

template <class T>
T& At(const Field& f, Model& m, int element) {
    return std::get<Ref<T>>(f.ref)(m, element);
}

bool IsDigit(int c) {
    return c >= '0' && c <= '9';
}

// Lines whose numbers may have been written with a decimal comma.
bool CommaConverted(int line) {
    return line <= 314 || (line >= 443 && line <= 450);
}

// ------------------------------------------------------------------ writing

void AppendValue(std::string& out, Model& m, const Field& f, int e) {
    switch (f.kind) {
        case Kind::Text:
        case Kind::SkippedText:
            out += At<std::string>(f, m, e);
            break;
        case Kind::SaveFlags: {
            int len = std::clamp(m.cfg.SaveFlagsLen, 0, 4);
            out.append(m.cfg.SaveFlags.data(), static_cast<std::size_t>(len));
            break;
        }
        case Kind::Char:
            out += At<char>(f, m, e);
            break;
        case Kind::PausedChar:
            out += static_cast<char>(At<uint8_t>(f, m, e));
            break;
        case Kind::Int:
            out += std::to_string(At<int32_t>(f, m, e));
            break;
        case Kind::Byte:
        case Kind::StreamByte:
            out += std::to_string(unsigned{At<uint8_t>(f, m, e)});
            break;
        case Kind::Word:
            out += std::to_string(static_cast<uint32_t>(At<int32_t>(f, m, e)) & 0xFFFFu);
            break;
        case Kind::Real:
            out += FormatConstNumber(At<double>(f, m, e));
            break;
    }
}

// ------------------------------------------------------------------ reading

// The snapshot file as lines and, for the two stream-read lines, as characters.
class SnapshotInput {
  public:
    SnapshotInput(std::FILE* f, const std::string& name) : f_(f), name_(name) {}

    // The next line without its line end (LF, or CR LF); empty at the end of
    // the file. Of a very long line the first kMaxKeptLine characters are
    // kept and `overlong` is set.
    void ReadLine(std::string& text, bool& overlong) {
        text.clear();
        overlong = false;
        int c;
        // One character more than kept, so that the CR of a CR LF after
        // kMaxKeptLine characters is recognised as part of the line end.
        while ((c = Get()) != EOF && c != '\n') {
            if (text.size() <= kMaxKeptLine)
                text += static_cast<char>(c);
            else
                overlong = true;
        }
        if (c == '\n') ++line_;
        if (!overlong && !text.empty() && text.back() == '\r') text.pop_back();
        if (text.size() > kMaxKeptLine) {
            text.resize(kMaxKeptLine);
            overlong = true;
        }
    }

    // Skips blanks, tabs and line ends, reads an integer number and passes over
    // the rest of its line; gives the number's low 8 bits. The end of the file
    // gives 0; anything else than a number there is an error.
    uint8_t ReadStreamByte() {
        int c = Get();
        while (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            if (c == '\n') ++line_;
            c = Get();
        }
        if (c == EOF) return 0;
        bool negative = false;
        if (c == '+' || c == '-') {
            negative = c == '-';
            c = Get();
        }
        if (!IsDigit(c))
            throw IoError(name_, "rad " + std::to_string(line_ + 1) + ": ogiltigt talformat");
        unsigned low = 0;  // the number modulo 256, so that any length is safe
        while (IsDigit(c)) {
            low = (low * 10 + static_cast<unsigned>(c - '0')) & 0xFFu;
            c = Get();
        }
        while (c != EOF && c != '\n') c = Get();
        if (c == '\n') ++line_;
        return static_cast<uint8_t>(negative ? (0x100u - low) & 0xFFu : low);
    }

  private:
    int Get() {
        int c = std::getc(f_);
        if (c == EOF && std::ferror(f_)) throw IoError(name_, "filen kan inte läsas");
        return c;
    }

    std::FILE* f_;
    const std::string& name_;
    int line_ = 0;  // line ends passed so far
};

// Parses the text of a numeric line for the line's kind; a text that is no
// number of that kind gives 0.
void StoreNumber(Model& m, const Field& f, int e, const std::string& text, bool overlong) {
    int64_t v = 0;
    const bool isInt = !overlong && ParseInteger(text, v);
    switch (f.kind) {
        case Kind::Real:
            At<double>(f, m, e) = overlong ? 0.0 : NumberOrZero(text);
            break;
        case Kind::Int:
            // A number outside the 32-bit range is not a number of the line.
            At<int32_t>(f, m, e) =
                isInt && v >= INT32_MIN && v <= INT32_MAX ? static_cast<int32_t>(v) : 0;
            break;
        case Kind::Byte:
            At<uint8_t>(f, m, e) = isInt && v >= 0 ? static_cast<uint8_t>(v & 0xFF) : 0;
            break;
        case Kind::Word:
            At<int32_t>(f, m, e) = isInt && v >= 0 ? static_cast<int32_t>(v & 0xFFFF) : 0;
            break;
        default:
            break;
    }
}

std::string CommaToPoint(std::string s) {
    std::replace(s.begin(), s.end(), ',', '.');
    return s;
}

}  // namespace

void WriteSnapshot(Model& m) {
    std::string out;
    out.reserve(32 * 1024);
    snapshot::ForEachLine([&](const Field& f, int e, int) {
        AppendValue(out, m, f, e);
        out += "\r\n";
    });

    const std::string name = NativePath(m.cfg.SaveFileName);
    WriteWholeFile(m.svc.Dir.Resolve(name), out, name);
}

void ReadSnapshot(Model& m) {
    const std::string name = NativePath(m.cfg.SaveFileName);
    // Only a plain file is read: a device or pipe could block or never end.
    std::error_code ec;
    const std::string path = m.svc.Dir.Resolve(name);
    auto status = std::filesystem::status(path, ec);
    if (!ec && std::filesystem::exists(status) && !std::filesystem::is_regular_file(status))
        throw IoError(name, "ingen vanlig fil");
    FilePtr file(std::fopen(path.c_str(), "rb"));
    if (!file) throw IoError(name, "filen finns inte eller kan inte öppnas");

    SnapshotInput in(file.get(), name);
    std::string text;
    bool overlong = false;
    // The converted text of the last numeric line, which an empty numeric
    // line in the comma-converted ranges stands for.
    std::string lastNumber;
    bool lastOverlong = false;

    snapshot::ForEachLine([&](const Field& f, int e, int line) {
        if (f.kind == Kind::StreamByte) {
            At<uint8_t>(f, m, e) = in.ReadStreamByte();
            return;
        }
        in.ReadLine(text, overlong);
        switch (f.kind) {
            case Kind::Text:
                At<std::string>(f, m, e) = Cut250(text);
                break;
            case Kind::SaveFlags: {
                // Characters beyond the new length keep what they held.
                std::size_t n = std::min<std::size_t>(text.size(), 4);
                std::copy_n(text.begin(), n, m.cfg.SaveFlags.begin());
                m.cfg.SaveFlagsLen = static_cast<int>(n);
                break;
            }
            case Kind::Char:
                At<char>(f, m, e) = text.empty() ? ' ' : text[0];
                break;
            case Kind::PausedChar:   // the load command sets the flag itself
            case Kind::SkippedText:  // the open cycle file keeps its name
            case Kind::StreamByte:
                break;
            case Kind::Int:
            case Kind::Byte:
            case Kind::Word:
            case Kind::Real:
                if (CommaConverted(line)) {
                    if (text.empty()) {
                        text = CommaToPoint(lastNumber);
                        overlong = lastOverlong;
                    } else {
                        text = CommaToPoint(std::move(text));
                    }
                }
                StoreNumber(m, f, e, text, overlong);
                lastNumber = text;
                lastOverlong = overlong;
                break;
        }
    });
    m.sim.GearTableLoaded = true;
}

}  // namespace kravelo
