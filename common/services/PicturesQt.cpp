#include "PicturesQt.h"

#include <QByteArray>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QResource>
#include <QString>

#include <cstdint>
#include <cstring>

namespace {

// Pictures larger than this are not ours; Qt's reader takes them.
constexpr int largestSide = 1024;

struct Bytes {
    const uchar* data;
    qsizetype size;

    bool Has(qsizetype offset, qsizetype count) const
    {
        return offset >= 0 && count >= 0 && offset <= size && count <= size - offset;
    }
    uint32_t U16(qsizetype offset) const { return data[offset] | data[offset + 1] << 8; }
    uint32_t U32(qsizetype offset) const { return U16(offset) | U16(offset + 2) << 16; }
    int32_t I32(qsizetype offset) const { return static_cast<int32_t>(U32(offset)); }
};

// The BITMAPINFOHEADER at `at`, as BMP files and ICO images both carry it.
struct InfoHeader {
    int width = 0;
    int height = 0;  // negative: rows stored top down
    int bitsPerPixel = 0;
    uint32_t colours = 0;
    qsizetype pixels = 0;  // where the colour table ends
};

bool ReadInfoHeader(const Bytes& bytes, qsizetype at, InfoHeader& header)
{
    if (!bytes.Has(at, 40))
        return false;
    const uint32_t headerSize = bytes.U32(at);
    header.width = bytes.I32(at + 4);
    header.height = bytes.I32(at + 8);
    header.bitsPerPixel = static_cast<int>(bytes.U16(at + 14));
    header.colours = bytes.U32(at + 32);
    header.pixels = at + headerSize;
    const bool plain = bytes.U16(at + 12) == 1 && bytes.U32(at + 16) == 0;  // one plane, no compression
    return plain && headerSize >= 40 && bytes.Has(at, headerSize) && header.width > 0 &&
           header.width <= largestSide && header.height != 0 && header.height >= -largestSide &&
           header.height <= largestSide;
}

// Rows are stored bottom up unless the height is negative.
int StoredRow(int row, int height, bool bottomUp)
{
    return bottomUp ? height - 1 - row : row;
}

QImage DecodeBmp(const Bytes& bytes)
{
    InfoHeader header;
    if (!bytes.Has(0, 14) || bytes.data[0] != 'B' || bytes.data[1] != 'M' || !ReadInfoHeader(bytes, 14, header) ||
        header.bitsPerPixel != 24)
        return {};
    const qsizetype offset = bytes.U32(10);
    const int height = header.height < 0 ? -header.height : header.height;
    const qsizetype stride = (qsizetype{header.width} * 3 + 3) & ~qsizetype{3};
    if (!bytes.Has(offset, stride * height))
        return {};
    QImage image(header.width, height, QImage::Format_BGR888);
    if (image.isNull())
        return {};
    for (int y = 0; y < height; ++y)
        std::memcpy(image.scanLine(y), bytes.data + offset + StoredRow(y, height, header.height > 0) * stride,
                    static_cast<size_t>(header.width) * 3);
    return image;
}

// How many images an ICO holds; 0 for anything else.
int IcoImages(const Bytes& bytes)
{
    if (!bytes.Has(0, 6) || bytes.U16(0) != 0 || bytes.U16(2) != 1)
        return 0;
    const int count = static_cast<int>(bytes.U16(4));
    return bytes.Has(6, qsizetype{count} * 16) ? count : 0;
}

QImage DecodeIco(const Bytes& bytes, int index)
{
    // The directory, then the image: a 4-bit bitmap of twice the icon's height, the colour rows
    // and then the 1-bit mask rows, each bottom up.
    if (index < 0 || index >= IcoImages(bytes))
        return {};
    InfoHeader header;
    if (!ReadInfoHeader(bytes, bytes.U32(6 + 16 * qsizetype{index} + 12), header) || header.bitsPerPixel != 4 ||
        header.height <= 0 ||
        header.height % 2 != 0)
        return {};
    const int width = header.width;
    const int height = header.height / 2;
    const uint32_t colours = header.colours == 0 ? 16 : header.colours;
    const qsizetype colourStride = ((qsizetype{width} * 4 + 31) / 32) * 4;
    const qsizetype maskStride = ((qsizetype{width} + 31) / 32) * 4;
    const qsizetype colourRows = header.pixels + qsizetype{colours} * 4;
    const qsizetype maskRows = colourRows + colourStride * height;
    if (colours > 16 || !bytes.Has(header.pixels, qsizetype{colours} * 4) || !bytes.Has(maskRows, maskStride * height))
        return {};

    QImage image(width, height, QImage::Format_ARGB32);
    if (image.isNull())
        return {};
    for (int y = 0; y < height; ++y) {
        const uchar* colourRow = bytes.data + colourRows + StoredRow(y, height, true) * colourStride;
        const uchar* maskRow = bytes.data + maskRows + StoredRow(y, height, true) * maskStride;
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const uint32_t index = (colourRow[x / 2] >> (x % 2 == 0 ? 4 : 0)) & 0x0f;
            const bool transparent = (maskRow[x / 8] >> (7 - x % 8)) & 1;
            if (transparent || index >= colours) {
                out[x] = 0;
                continue;
            }
            const uchar* entry = bytes.data + header.pixels + index * 4;  // blue, green, red, unused
            out[x] = qRgb(entry[2], entry[1], entry[0]);
        }
    }
    return image;
}

QByteArray ResourceData(const QString& path)
{
    return QResource(path).uncompressedData();
}

Bytes BytesOf(const QByteArray& data)
{
    return {reinterpret_cast<const uchar*>(data.constData()), data.size()};
}

} // namespace

QPixmap BitmapResource(const QString& path, qreal devicePixelRatio)
{
    // On a screen at a scale of 2 or more the picture drawn at twice the size, "NAME@2x.bmp",
    // shown at the same logical size.
    if (devicePixelRatio >= 2.0 && path.endsWith(QLatin1String(".bmp"))) {
        QString twice = path;
        twice.insert(twice.size() - 4, QLatin1String("@2x"));
        const QImage image = DecodeBmp(BytesOf(ResourceData(twice)));
        if (!image.isNull()) {
            QPixmap pixmap = QPixmap::fromImage(image);
            pixmap.setDevicePixelRatio(2.0);
            return pixmap;
        }
    }
    const QImage image = DecodeBmp(BytesOf(ResourceData(path)));
    return image.isNull() ? QPixmap(path) : QPixmap::fromImage(image);
}

QIcon IconResource(const QString& path)
{
    // Every size the file holds (32 pixels, and 64 for a scale of 2): Qt takes the one it needs.
    const QByteArray data = ResourceData(path);
    const Bytes bytes = BytesOf(data);
    QIcon icon;
    for (int index = 0; index < IcoImages(bytes); ++index) {
        const QImage image = DecodeIco(bytes, index);
        if (image.isNull())
            return QIcon(path);
        icon.addPixmap(QPixmap::fromImage(image));
    }
    return icon.isNull() ? QIcon(path) : icon;
}
