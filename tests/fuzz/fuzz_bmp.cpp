// libFuzzer target for the BMP decoder. Whatever the bytes, decoding never
// touches memory out of range; a refusal leaves the picture empty, and an
// accepted picture has width * height opaque pixels within the size limit.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "formats/bmp.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    kravelo::BmpImage img;
    std::string why;
    if (!kravelo::DecodeBmp(bytes, img, &why)) {
        if (why.empty() || img.width != 0 || img.height != 0 || !img.pixels.empty()) std::abort();
        return 0;
    }
    if (img.width <= 0 || img.height <= 0) std::abort();
    const auto count = static_cast<uint64_t>(img.width) * static_cast<uint64_t>(img.height);
    if (img.pixels.size() != count || count * 4 > kravelo::kBmpMaxImageBytes) std::abort();
    for (uint32_t p : img.pixels)
        if (p >> 24 != 0xFF) std::abort();
    return 0;
}
