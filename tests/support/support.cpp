/*
 * Test helpers for files. TempDir tries up to 100 random names under the system temporary folder
 * and keeps the first one that create_directory makes new, then deletes the whole tree when it is
 * destroyed. write resolves a name with file, creates any parent folders and hands the bytes to
 * WriteFileBytes. Both byte helpers open their stream in binary mode and throw runtime_error when
 * it fails to open.
 */
#include "tests/support/support.h"

#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

namespace kravelo::test {

TempDir::TempDir() {
    std::random_device rd;
    auto base = std::filesystem::temp_directory_path();
    for (int i = 0; i < 100; ++i) {
        auto p = base / ("kravelo-test-" + std::to_string(rd()));
        // create_directory returns false when the name already exists, so a clash moves on to
        // another random number instead of sharing a folder.
        if (std::filesystem::create_directory(p)) {
            path_ = p;
            return;
        }
    }
    throw std::runtime_error("cannot create a temporary folder");
}

TempDir::~TempDir() {
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

std::string TempDir::write(const std::string& name, const std::string& bytes) const {
    std::string p = file(name);
    std::filesystem::create_directories(std::filesystem::path(p).parent_path());
    WriteFileBytes(p, bytes);
    return p;
}

std::string ReadFileBytes(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    if (!f) throw std::runtime_error("cannot read " + path);
    std::ostringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

void WriteFileBytes(const std::string& path, const std::string& bytes) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    if (!f) throw std::runtime_error("cannot write " + path);
    f << bytes;
}

}  // namespace kravelo::test
