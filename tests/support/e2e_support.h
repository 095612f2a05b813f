// Helpers for the tests that run the program as a user runs it: start
// folders copied from the sample, edited constants files, the program run
// with its arguments, and its trace read back.
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/support.h"

namespace kravelo::test {

struct RunResult {
    int status = -1;
    std::string out, err;
};

// Runs the program with the arguments (each one quoted) and collects its
// exit status, stdout and stderr. `shellPrefix` runs in the same shell first.
inline RunResult RunKravelo(const std::vector<std::string>& args, const TempDir& tmp,
                            const std::string& shellPrefix = "") {
    std::string cmd = shellPrefix + "'" + KRAVELO_BINARY + "'";
    for (const auto& a : args) cmd += " '" + a + "'";
    cmd += " >'" + tmp.file("stdout.txt") + "' 2>'" + tmp.file("stderr.txt") + "'";
    RunResult r;
    int raw = std::system(cmd.c_str());
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    r.out = ReadFileBytes(tmp.file("stdout.txt"));
    r.err = ReadFileBytes(tmp.file("stderr.txt"));
    return r;
}

// A copy of the sample start folder in the temporary folder, under `name`.
inline std::filesystem::path CopySample(const TempDir& tmp, const std::string& name = "start") {
    std::filesystem::path dst = tmp.path() / name;
    std::filesystem::copy(SourceDir() / "sample", dst, std::filesystem::copy_options::recursive);
    // Left there by someone's run of the sample, never part of it.
    for (const char* name : {"RESULTAT.TXT", "RESULTATP.TXT", "ERROR.TAB"})
        std::filesystem::remove(dst / name);
    return dst;
}

// The lines of a text, without their line ends (CR LF or LF).
inline std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string l;
    while (std::getline(in, l)) {
        if (!l.empty() && l.back() == '\r') l.pop_back();
        lines.push_back(l);
    }
    return lines;
}

// Replaces line `number` (from 1) of a CR LF text file.
inline void SetLine(const std::filesystem::path& file, int number, const std::string& value) {
    std::vector<std::string> lines = Lines(ReadFileBytes(file.string()));
    if (number < 1 || static_cast<std::size_t>(number) > lines.size())
        throw std::runtime_error("no such line in " + file.string());
    lines[number - 1] = value;
    std::string out;
    for (const auto& l : lines) out += l + "\r\n";
    WriteFileBytes(file.string(), out);
}

// A trace file read back: the header's column names and the rows' fields.
struct Trace {
    std::vector<std::string> columns;
    std::vector<std::vector<std::string>> rows;

    std::size_t Col(const std::string& name) const {
        for (std::size_t i = 0; i < columns.size(); ++i)
            if (columns[i] == name) return i;
        throw std::runtime_error("no trace column " + name);
    }
    const std::string& At(std::size_t row, const std::string& name) const {
        return rows.at(row).at(Col(name));
    }
    double Real(std::size_t row, const std::string& name) const { return std::stod(At(row, name)); }
};

// Reads a CSV file (RFC 4180: quoted fields may hold commas, quotes doubled,
// records end with CR LF).
inline Trace ReadTrace(const std::string& path) {
    const std::string text = ReadFileBytes(path);
    std::vector<std::vector<std::string>> records;
    std::vector<std::string> record;
    std::string field;
    bool quoted = false, any = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (quoted) {
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
                field += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == '"') {
            quoted = true;
            any = true;
        } else if (c == ',') {
            record.push_back(field);
            field.clear();
            any = true;
        } else if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            record.push_back(field);
            records.push_back(record);
            record.clear();
            field.clear();
            any = false;
            ++i;
        } else {
            field += c;
            any = true;
        }
    }
    if (any) throw std::runtime_error("trace " + path + " does not end with a line end");
    Trace t;
    if (records.empty()) throw std::runtime_error("empty trace " + path);
    t.columns = records.front();
    t.rows.assign(records.begin() + 1, records.end());
    return t;
}

// Runs the start folder `dir` headless with a script and a trace (files
// named after `id` in the temporary folder); expects status 0 and returns
// the trace.
inline Trace RunTrace(const TempDir& tmp, const std::string& id, const std::filesystem::path& dir,
                      const std::string& script, int64_t maxFrames, RunResult* result = nullptr) {
    std::vector<std::string> args = {"--headless", "--dir", dir.string(), "--trace",
                                     tmp.file("trace" + id + ".csv")};
    if (!result) args.push_back("--quiet");  // a caller that takes the result sees the summary
    if (!script.empty()) {
        args.push_back("--script");
        args.push_back(tmp.write("script" + id + ".txt", script));
    }
    if (maxFrames >= 0) {
        args.push_back("--max-frames");
        args.push_back(std::to_string(maxFrames));
    }
    RunResult r = RunKravelo(args, tmp);
    if (result) *result = r;
    if (r.status != 0)
        throw std::runtime_error("run failed with status " + std::to_string(r.status) + ": " +
                                 r.err);
    return ReadTrace(tmp.file("trace" + id + ".csv"));
}

}  // namespace kravelo::test
