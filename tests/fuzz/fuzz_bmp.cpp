// libFuzzer target for the BMP decoder and the picture loader. Whatever the
// bytes, decoding never touches memory out of range; a refusal leaves the
// picture empty, and an accepted picture has width * height opaque pixels
// within the size limit. The same bytes as a file load as a picture exactly
// when they decode, with the same pixels (in a transparent picture the
// colour of the bottom-left pixel, wherever it occurs, without its alpha),
// and a file that does not load is an IoError naming it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "formats/bmp.h"
#include "formats/errors.h"
#include "fuzz_support.h"
#include "persist/picture_store.h"

using namespace kravelo;
using namespace kravelo::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    BmpImage img;
    std::string why;
    const bool decoded = DecodeBmp(bytes, img, &why);
    if (!decoded) {
        Check(!why.empty() && img.width == 0 && img.height == 0 && img.pixels.empty(),
              "a refusal without a reason or with pixels");
    } else {
        Check(img.width > 0 && img.height > 0, "a picture without pixels");
        const auto count = static_cast<uint64_t>(img.width) * static_cast<uint64_t>(img.height);
        Check(img.pixels.size() == count && count * 4 <= kBmpMaxImageBytes,
              "a picture of the wrong size");
        for (uint32_t p : img.pixels) Check(p >> 24 == 0xFF, "a pixel that is not opaque");
    }

    const std::string file = WorkFolder("bmp").file("P.BMP");
    WriteFile(file, bytes);
    const bool transparent = size > 0 && (data[size - 1] & 1);
    Picture p;
    try {
        p = LoadPicture(file, transparent);
    } catch (const IoError& e) {
        Check(!decoded, std::string("a picture that decodes does not load: ") + e.what());
        Check(e.file() == file && IsUtf8(e.what()), std::string("an unclear message: ") + e.what());
        return 0;
    }
    Check(decoded, "a picture that does not decode loads");
    Check(p.Width == img.width && p.Height == img.height && p.Pixels.size() == img.pixels.size(),
          "the picture loaded has another size");
    Check(p.Transparent == transparent, "the picture loaded is not as transparent as asked");
    const uint32_t key =
        img.pixels[static_cast<std::size_t>(img.height - 1) * img.width] & 0xFFFFFFu;
    for (std::size_t i = 0; i < img.pixels.size(); ++i) {
        const uint32_t v = img.pixels[i];
        const uint32_t expected = transparent && (v & 0xFFFFFFu) == key ? key : v;
        Check(p.Pixels[i] == expected, "pixel " + std::to_string(i) + " loads otherwise");
    }
    if (transparent) Check(p.TransparentColor == key, "another transparent colour");
    return 0;
}
