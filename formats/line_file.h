// Line-by-line reading of the configuration's text files (the constants file
// and the "Const" sections of the car's tables).
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

#include "formats/paths.h"

namespace kravelo {

// A text file opened for reading. A line ends with CR LF or a lone LF; a CR
// that is not followed by LF belongs to the line. Bytes are taken unchanged.
// Each line is cut to its first 250 characters, however long it is.
class LineFile {
  public:
    // Opens the file named by the setting `name` ('\' separators; a relative
    // name is taken in `folder`). Throws IoError naming the file when it
    // cannot be opened.
    LineFile(const Folder& folder, const std::string& name);
    // The file's bytes as the caller holds them, read by the same rules;
    // `name` only names the file in messages. The bytes must outlive the
    // reader.
    LineFile(const std::string& name, std::string_view bytes);
    ~LineFile();
    LineFile(const LineFile&) = delete;
    LineFile& operator=(const LineFile&) = delete;

    // The next line into `line`. At the end of the file `line` is empty and
    // the result is false. Throws IoError when the file cannot be read.
    bool ReadLine(std::string& line);
    // The next line, empty beyond the end of the file.
    std::string Next();

  private:
    int Get();  // next byte, or EOF

    std::string name_;
    std::FILE* file_ = nullptr;  // null for bytes in memory
    char buf_[16384];
    const char* data_ = buf_;  // buf_, or the bytes in memory
    std::size_t pos_ = 0, len_ = 0;
    bool eof_ = false;
};

}  // namespace kravelo
