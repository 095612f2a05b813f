// Checks shared by the soaks (headless and window): what a message to the
// user must look like, and what a result file or a saved file must hold
// whatever the run met on its way.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "persist/snapshot_lines.h"
#include "tests/support/e2e_support.h"

namespace kravelo::test {

// The decimals of the fifteen columns of the two result files.
inline const std::vector<int> kResultDecimals = {0, 0, 0, 0, 1, 2, 0, 0, 1, 2, 1, 1, 1, 0, 2};
inline const std::vector<int> kResultPDecimals = {1, 0, 1, 0, 1, 1, 1, 0, 1, 1, 0, 0, 0, 1, 1};

inline std::string Lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

inline bool IsUtf8(const std::string& s) {
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        std::size_t n = 0;  // continuation bytes
        if (c >= 0x80) {
            if ((c & 0xE0) == 0xC0)
                n = 1;
            else if ((c & 0xF0) == 0xE0)
                n = 2;
            else if ((c & 0xF8) == 0xF0)
                n = 3;
            else
                return false;
        }
        if (i + n >= s.size() && n > 0) return false;
        for (std::size_t k = 1; k <= n; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
        i += n + 1;
    }
    return true;
}

// Which messages may stand besides those that always may.
struct MessageRules {
    bool stepError = false;  // a step's quantity that is no finite number (the run ends)
    bool lookup = false;     // the two lines of a failed table lookup
};

// Every line of a message text (one or more messages) in UTF-8 and one of:
// a file error naming its file, a folder error, a zero-divisor notice naming
// its setting, a panel's notice naming the line that its value box lacks,
// and where the rules allow it a step error (naming the quantity and the
// files it comes from) or the two lines of a failed lookup.
inline void CheckMessageText(const std::string& text, MessageRules rules) {
    for (const std::string& l : Lines(text)) {
        EXPECT_TRUE(IsUtf8(l)) << "not UTF-8: " << l;
        const bool file = l.rfind("Fel i filen \"", 0) == 0 && l.find("\": ") > 13;
        const bool folder = l.rfind("Fel i mappen \"", 0) == 0;
        const bool divisor = l.rfind("Division med noll: ", 0) == 0 && l.size() > 40;
        const bool saved = l.rfind("Rapporten är sparad i mappen \"", 0) == 0;
        const bool panel = l.rfind("Rutan till höger i panelen \"", 0) == 0 &&
                           l.find("\" saknar sin rad ") != std::string::npos &&
                           l.find("Ingenting har ändrats") != std::string::npos;
        const bool number = rules.stepError && l.rfind("Fel i steg ", 0) == 0 &&
                            l.find("Värdena kommer från ") != std::string::npos;
        const bool lookup = rules.lookup && (l.rfind("Avbrott p g a att TABR", 0) == 0 ||
                                             l.rfind("tabell nr ", 0) == 0);
        EXPECT_TRUE(file || folder || divisor || saved || panel || number || lookup)
            << "unclear message: " << l;
    }
}

// The lines of a saved file that hold numbers (the others hold texts, which
// may be anything the user typed, "NaN" included): of a snapshot, from its
// line layout; of a constants file, the lines after the file names that are
// not letters or flags.
inline std::set<int> SnapshotNumberLines() {
    using snapshot::Kind;
    std::set<int> lines;
    snapshot::ForEachLine([&lines](const snapshot::Field& f, int, int line) {
        if (f.kind == Kind::Real || f.kind == Kind::Int || f.kind == Kind::Byte ||
            f.kind == Kind::Word || f.kind == Kind::StreamByte)
            lines.insert(line);
    });
    return lines;
}
inline std::set<int> ConstantsNumberLines() {
    std::set<int> lines = {38, 40, 57};
    for (int line = 16; line <= 36; ++line) lines.insert(line);
    for (int line = 45; line <= 54; ++line) lines.insert(line);
    return lines;
}

// No number line (counted from 1) of the file is an infinity or a NaN.
inline void CheckNoInfOrNan(const std::string& path, const std::set<int>& numberLines) {
    static const std::set<std::string> kBad = {"inf", "+inf", "-inf", "nan", "-nan", "+nan"};
    const std::vector<std::string> lines = Lines(ReadFileBytes(path));
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (!numberLines.count(static_cast<int>(i + 1))) continue;
        EXPECT_EQ(kBad.count(Lower(lines[i])), 0u) << path << " line " << i + 1 << ": " << lines[i];
    }
}

// A saved snapshot (".snap") or constants file (any other name).
inline void CheckSavedFile(const std::filesystem::path& file) {
    CheckNoInfOrNan(file.string(),
                    file.extension() == ".snap" ? SnapshotNumberLines() : ConstantsNumberLines());
}

// No field of a CSV file (RFC 4180, comma separated) is an infinity or a NaN.
inline void CheckCsvFinite(const std::string& path) {
    static const std::set<std::string> kBad = {"inf",       "+inf", "-inf", "infinity",
                                               "-infinity", "nan",  "-nan", "+nan"};
    for (const std::string& line : Lines(ReadFileBytes(path))) {
        std::size_t start = 0;
        for (;;) {
            const std::size_t end = line.find(',', start);
            std::string field = line.substr(start, end == std::string::npos ? end : end - start);
            if (field.size() >= 2 && field.front() == '"' && field.back() == '"')
                field = field.substr(1, field.size() - 2);
            EXPECT_EQ(kBad.count(Lower(field)), 0u) << path << ": " << line;
            if (end == std::string::npos) break;
            start = end + 1;
        }
    }
}

// Two header lines, then rows of fifteen fields: a blank and the number
// right-aligned in ten characters (wider when it needs more), with the
// column's decimals; every line ends with CR LF. A missing file passes.
inline void CheckResultFile(const std::filesystem::path& file, const std::vector<int>& decimals) {
    if (!std::filesystem::exists(file)) return;
    const std::string bytes = ReadFileBytes(file.string());
    ASSERT_TRUE(bytes.size() >= 2 && bytes.compare(bytes.size() - 2, 2, "\r\n") == 0)
        << file << " does not end with a whole line";
    std::size_t start = 0, lineNo = 0;
    while (start < bytes.size()) {
        const std::size_t end = bytes.find("\r\n", start);
        ASSERT_NE(end, std::string::npos);
        const std::string row = bytes.substr(start, end - start);
        start = end + 2;
        if (++lineNo <= 2) continue;
        std::size_t p = 0;
        for (std::size_t field = 0; field < decimals.size(); ++field) {
            const std::size_t fieldStart = p;
            while (p < row.size() && row[p] == ' ') ++p;
            const std::size_t numberStart = p;
            while (p < row.size() && row[p] != ' ') ++p;
            const std::string number = row.substr(numberStart, p - numberStart);
            const std::size_t width = p - fieldStart;
            const bool aligned = numberStart > fieldStart &&
                                 (number.size() <= 10 ? width == 11 : width == number.size() + 1);
            std::size_t i = !number.empty() && number[0] == '-' ? 1 : 0, digits = 0;
            while (i < number.size() && number[i] >= '0' && number[i] <= '9') ++i, ++digits;
            std::size_t fraction = 0;
            bool point = i < number.size() && number[i] == '.';
            if (point)
                for (++i; i < number.size() && number[i] >= '0' && number[i] <= '9'; ++i)
                    ++fraction;
            const bool ok = !number.empty() && digits > 0 && i == number.size() &&
                            point == (decimals[field] > 0) &&
                            fraction == static_cast<std::size_t>(decimals[field]);
            if (!aligned || !ok) {
                ADD_FAILURE() << file << " line " << lineNo << " field " << field + 1
                              << " is not whole: \"" << row << "\"";
                return;
            }
        }
        if (p != row.size()) {
            ADD_FAILURE() << file << " line " << lineNo << " has more than 15 fields: \"" << row
                          << "\"";
            return;
        }
    }
}

// Both result files of a start folder under their usual names.
inline void CheckResultFiles(const std::filesystem::path& dir) {
    CheckResultFile(dir / "RESULTAT.TXT", kResultDecimals);
    CheckResultFile(dir / "RESULTATP.TXT", kResultPDecimals);
}

using Rng = std::mt19937;

inline int Uniform(Rng& rng, int lo, int hi) {
    return std::uniform_int_distribution<int>(lo, hi)(rng);
}

template <typename T>
const T& Pick(Rng& rng, const std::vector<T>& from) {
    return from[static_cast<std::size_t>(Uniform(rng, 0, static_cast<int>(from.size()) - 1))];
}

// The editing panels as a user of the sample edits them: the menu item that
// opens one, its value box and label box (component names), the lines that a
// plausible edit changes, the lines its apply reads back, and those that
// must be typed anew because the box shows them rounded (Dt, 0.04 s, shows
// as "0").
struct SoakPanel {
    const char* menu;
    const char* values;
    const char* labels;
    bool restarts;  // applying it restarts a run under way (the program panel only closes)
    std::vector<std::size_t> plausible, readBack, retype;
};

inline const std::vector<SoakPanel>& SoakPanels() {
    static const std::vector<SoakPanel> kPanels = {
        // The file names stay; the user's name and the unused lines change.
        {"MKonst1",
         "Memo2",
         "Memo1",
         true,
         {16, 5, 7, 10, 12, 13},
         {2, 3, 6, 8, 9, 11, 14, 15, 16},
         {}},
        {"MKonst2",
         "Memo5",
         "Memo4",
         true,
         {2, 4, 7, 10, 11, 13, 16, 17, 18},
         {2, 4, 7, 10, 11, 13, 16, 17, 18},
         {}},
        {"MKonst3", "Memo7", "Memo6", false, {2, 3, 4, 6, 11, 12}, {}, {}},
        {"MKonst5", "Memo11", "Memo10", true, {2, 3, 4, 5}, {2, 3, 4, 5}, {4}},
        {"MBilmapp", "Edit3", "Memo3", true, {0}, {0}, {}},
    };
    return kPanels;
}

// A number between lo and hi with `decimals` digits, now and then with a
// comma for the point (the panels take both).
inline std::string PlausibleNumber(Rng& rng, double lo, double hi, int decimals) {
    const double v = lo + (hi - lo) * Uniform(rng, 0, 1000) / 1000.0;
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, v);
    std::string s = text;
    if (Uniform(rng, 0, 3) == 0)
        for (char& c : s)
            if (c == '.') c = ',';
    return s;
}

// A value that keeps the sample's drive sound: the settings near the
// sample's own, the same car folder and tables, a fixed time step that lets
// 10 000 frames stay within the drive cycle.
inline std::string PlausibleLine(Rng& rng, const SoakPanel& p, std::size_t k) {
    const std::string panel = p.menu;
    if (panel == "MKonst1") {
        if (k == 16) return "Soak " + std::to_string(Uniform(rng, 0, 99));
        return "fri text";  // a line the panel does not read back
    }
    if (panel == "MKonst2") {
        switch (k) {
            case 2:
                return PlausibleNumber(rng, 60, 100, 1);  // kW
            case 4:
                return Uniform(rng, 0, 3) == 0 ? "-1" : PlausibleNumber(rng, 900, 1600, 0);
            case 7:
                return PlausibleNumber(rng, 30, 60, 1);  // l
            case 10:
                return PlausibleNumber(rng, 8000, 12000, 0);  // N
            case 11:
                return PlausibleNumber(rng, 0, 1000, 0);  // W
            case 13:
                return Uniform(rng, 0, 1) ? "-1" : PlausibleNumber(rng, 0.55, 0.75, 2);
            case 16:
                return PlausibleNumber(rng, 8.5, 9.0, 2);  // kWh/l
            case 17:
                return PlausibleNumber(rng, 0.72, 0.78, 2);  // kg/l
            default:
                return PlausibleNumber(rng, 5500, 6500, 0);  // rpm
        }
    }
    if (panel == "MKonst3") return PlausibleNumber(rng, 0, 2000, 0);  // nothing is read back
    if (panel == "MKonst5") {
        switch (k) {
            case 2:
                return Pick(rng, std::vector<std::string>{" ", "M", "m"});
            case 3:
                return Pick(rng, std::vector<std::string>{"D", "d", " D"});
            case 4:
                return PlausibleNumber(rng, 0.02, 0.05, 2);  // s
            default:
                return Pick(rng, std::vector<std::string>{"A", "M", "a", "m"});
        }
    }
    return "Smabil16";
}

// Texts that a panel cannot read as a sound value: words, numbers out of
// range or too large for a double, empty and blank lines, a long line,
// letters outside ASCII.
inline std::string OddText(Rng& rng) {
    static const std::vector<std::string> kOdd = {"abc",
                                                  "1e999",
                                                  "-1e999",
                                                  "1e300",
                                                  "-1e300",
                                                  "",
                                                  " ",
                                                  "0",
                                                  "-0",
                                                  ",",
                                                  "1,2,3",
                                                  "NaN",
                                                  "inf",
                                                  "0x10",
                                                  "12abc",
                                                  "-",
                                                  "\xe5\xe4\xf6",
                                                  std::string(300, '9'),
                                                  "\xff\x80 \t x"};
    return Pick(rng, kOdd);
}

}  // namespace kravelo::test
