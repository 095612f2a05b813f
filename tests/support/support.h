// Helpers shared by the tests: temporary folders and files.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace kravelo::test {

// A fresh temporary folder, removed when the object goes away.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    // Full path of a file in the folder, as a string.
    std::string file(const std::string& name) const { return (path_ / name).string(); }
    // Writes bytes to a file in the folder and returns its full path.
    std::string write(const std::string& name, const std::string& bytes) const;

  private:
    std::filesystem::path path_;
};

std::string ReadFileBytes(const std::string& path);
void WriteFileBytes(const std::string& path, const std::string& bytes);

// The message of the `Error` that `f` throws; when it throws none, a test
// failure and an empty message.
template <class Error, class F>
std::string Thrown(F&& f) {
    try {
        f();
    } catch (const Error& e) {
        return e.what();
    }
    ADD_FAILURE() << "nothing thrown";
    return "";
}

// Folder of the source tree (sample/, tests/data/ ...).
inline std::filesystem::path SourceDir() {
    return KRAVELO_SOURCE_DIR;
}

}  // namespace kravelo::test
