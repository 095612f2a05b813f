#pragma once

#include <string>
#include <utility>
#include <vector>

#include "formats/file_stamp.h"
#include "sim/state.h"

namespace kravelo {

// Loads a BMP file (path in the settings' form; '\' is turned into '/'; a
// relative path is taken in `folder`). A transparent picture leaves out the
// colour of its bottom-left pixel: that is prepared here, once per load.
// Throws IoError naming the file.
Picture LoadPicture(const std::string& path, bool transparent, const Folder& folder = {});

// The picture as the model's services give it (Services::Pictures), or else
// LoadPicture in the model's start folder.
Picture LoadPictureFor(const Model& m, const std::string& path, bool transparent);

// Pictures decoded once and handed out again while their file stays the
// same (size, modification and change time, file number); a changed or missing file is
// read again, with LoadPicture's errors. One store serves the runs of one
// thread after each other, all in the start folder `folder`.
class PictureStore {
  public:
    explicit PictureStore(Folder folder = {}) : folder_(std::move(folder)) {}
    Picture Load(const std::string& path, bool transparent);

  private:
    struct Entry {
        std::string path;
        bool transparent = false;
        FileStamp identity;
        Picture picture;
    };
    Folder folder_;
    std::vector<Entry> entries_;
};

}  // namespace kravelo
