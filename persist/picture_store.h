#pragma once

#include <string>
#include <vector>

#include "formats/file_stamp.h"
#include "sim/state.h"

namespace kravelo {

// Loads a BMP file (path in the settings' form; '\' is turned into '/').
// A transparent picture leaves out the colour of its bottom-left pixel: that
// is prepared here, once per load. Throws IoError naming the file.
Picture LoadPicture(const std::string& path, bool transparent);

// The picture as the model's services give it (Services::Pictures), or else
// LoadPicture.
Picture LoadPictureFor(const Model& m, const std::string& path, bool transparent);

// Pictures decoded once and handed out again while their file stays the
// same (size, modification time, file number); a changed or missing file is
// read again, with LoadPicture's errors. One store serves the runs of one
// thread after each other.
class PictureStore {
  public:
    Picture Load(const std::string& path, bool transparent);

  private:
    struct Entry {
        std::string path;
        bool transparent = false;
        FileStamp identity;
        Picture picture;
    };
    std::vector<Entry> entries_;
};

}  // namespace kravelo
