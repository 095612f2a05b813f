// BMP pictures: the efficiency map and the oncoming-car pictures.
#include "ui/picture.h"

#include <QFile>
#include <QImage>
#include <QImageReader>

#include "formats/errors.h"
#include "formats/numbers.h"

namespace kravelo {

Picture LoadPicture(const std::string& path, bool transparent) {
    // The settings' path is put into native form, then decoded with the file-name encoding Qt uses
    // for local files.
    const QString native = QFile::decodeName(QByteArray::fromStdString(NativePath(path)));
    QFile file(native);
    if (!file.open(QIODevice::ReadOnly))
        throw IoError(path, "filen finns inte eller kan inte öppnas");
    QImageReader reader(&file, "bmp");
    QImage img = reader.read();
    if (img.isNull()) throw IoError(path, "filen är ingen läsbar BMP-bild");
    // Converting to RGB32 makes every scan line a row of 32-bit words of the form 0xffRRGGBB, so
    // rows can be read as uint32_t.
    img = img.convertToFormat(QImage::Format_RGB32);

    Picture p;
    p.Width = img.width();
    p.Height = img.height();
    p.Pixels.resize(static_cast<std::size_t>(p.Width) * p.Height);
    for (int y = 0; y < p.Height; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(img.constScanLine(y));
        for (int x = 0; x < p.Width; ++x)
            p.Pixels[static_cast<std::size_t>(y) * p.Width + x] =
                0xFF000000u | (row[x] & 0xFFFFFFu);
    }
    p.Transparent = transparent;
    if (transparent) {
        // The colour of the bottom-left pixel is left out wherever it occurs.
        p.TransparentColor = p.Pixels[static_cast<std::size_t>(p.Height - 1) * p.Width] & 0xFFFFFFu;
        // The bottom-left pixel is index (Height - 1) * Width, 30 for a 10 x 4 picture; pixels
        // matching its colour keep only that colour, with the top byte cleared to zero, unlike
        // every other pixel.
        for (uint32_t& v : p.Pixels)
            if ((v & 0xFFFFFFu) == p.TransparentColor) v = p.TransparentColor;
    }
    return p;
}

}  // namespace kravelo
