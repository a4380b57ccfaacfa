#include "foundation/module_images.h"

#include "foundation/files.h"
#include "foundation/module_debugger.h"

#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>
#include <QtEndian>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>

// Qt's own TGA plug-in refuses run-length files and files without a footer, which is what mods ship.
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_TGA
#define STBI_NO_STDIO
// The rows that a cut-off file lacks are left as they were allocated, and must not show old memory.
#define STBI_MALLOC(size) std::calloc(size, 1)
#define STBI_REALLOC std::realloc
#define STBI_FREE std::free
#include <stb_image.h>

namespace qorda::images {
namespace {

constexpr double longestSide = 16'384;
constexpr double mostPixels = 40'000'000;
constexpr qint64 largestFile = qint64{256} * 1024 * 1024;

constexpr QSize iconSize(16, 16);

struct BuiltInImage {
    const char* key;
    const char* file;
    QSize size = {}; ///< Not valid for a picture that keeps its own.
    Qt::TransformationMode scaling = Qt::SmoothTransformation;
};

constexpr BuiltInImage builtInImages[] = {
    {"headermain", "header"},
    {"headerinfo", "header", {360, 8}, Qt::FastTransformation},
    {"yes", "yes", iconSize, Qt::FastTransformation},
    {"no", "no", iconSize, Qt::FastTransformation},
    {"backup", "backup"},
    {"logo", "logo"},
    {"steam", "steam"},
    {"doduze", "doduze"},
    {"mod", "mod"},
    {"icon_mod_official", "icon_mod_official", iconSize},
    {"avatar", "avatar"},
    {"share", "share", iconSize, Qt::FastTransformation},
    {"icon_backup", "backup", iconSize},
    {"icon_workshop", "steam", iconSize},
    {"icon_mod", "mod", iconSize},
    {"icon_doduze", "doduze", iconSize},
};

bool isReasonable(double width, double height)
{
    return width >= 1 && height >= 1 && std::max(width, height) <= longestSide &&
           width * height <= mostPixels;
}

quint32 bigEndian32(const QByteArray& bytes, qsizetype at)
{
    return qFromBigEndian<quint32>(bytes.constData() + at);
}

quint32 littleEndian16(const QByteArray& bytes, qsizetype at)
{
    return qFromLittleEndian<quint16>(bytes.constData() + at);
}

qint64 littleEndian32(const QByteArray& bytes, qsizetype at)
{
    return qFromLittleEndian<qint32>(bytes.constData() + at);
}

// A decoder sets aside what a file's header claims before it reads the rest, and some clear it too. So a file
// is decoded only when it is long enough to hold what it claims, as far as that shows without decoding it.

constexpr qsizetype pngSignature = 8;

struct PngChunk {
    QByteArrayView type;
    qsizetype at = 0; ///< Of its length.
    qsizetype length = 0;
};

/// Calls `visit` with each chunk up to the end. False when one of them claims more than the file holds. A
/// file may have millions of chunks, so they are not collected.
bool visitPngChunks(const QByteArray& bytes, const std::function<void(const PngChunk&)>& visit)
{
    for (qsizetype at = pngSignature; at < bytes.size();) {
        if (bytes.size() - at < 12 || bigEndian32(bytes, at) > bytes.size() - at - 12)
            return false;
        const PngChunk chunk{QByteArrayView(bytes.constData() + at + 4, 4), at, bigEndian32(bytes, at)};
        visit(chunk);
        if (chunk.type == "IEND")
            break;
        at += 12 + chunk.length;
    }
    return true;
}

/// Every chunk lies within the file, and the image data, however well compressed, can fill the picture.
bool pngCanHold(const QByteArray& bytes)
{
    // Deflate writes at most 258 bytes in two bits, and each row begins with a filter byte.
    constexpr double deflateRatio = 1032;
    constexpr qsizetype header = 13;
    bool first = true;
    bool headed = false;
    double compressed = 0;
    const bool within = visitPngChunks(bytes, [&](const PngChunk& chunk) {
        headed = headed || (first && chunk.type == "IHDR" && chunk.length == header);
        first = false;
        compressed += chunk.type == "IDAT" ? static_cast<double>(chunk.length) : 0;
    });
    if (!within || !headed)
        return false;

    const double width = bigEndian32(bytes, pngSignature + 8);
    const double height = bigEndian32(bytes, pngSignature + 12);
    const int depth = static_cast<quint8>(bytes[pngSignature + 16]);
    const int colourType = static_cast<quint8>(bytes[pngSignature + 17]);
    const int channels = colourType == 2 ? 3 : colourType == 4 ? 2 : colourType == 6 ? 4 : 1;
    const double rawBytes = height * (1 + std::ceil(width * channels * depth / 8));
    return rawBytes <= (compressed + 16) * deflateRatio;
}

bool isPng(const QByteArray& bytes)
{
    return bytes.startsWith("\x89PNG\r\n\x1a\n");
}

/// The PNG file without what nothing here uses and a decoder would inflate or copy: its texts, which each may
/// inflate to megabytes, and its colour profile. When its chunks do not lie within it, it is left as it is.
QByteArray withoutTextsAndProfile(const QByteArray& bytes)
{
    const auto isUnused = [](const PngChunk& chunk) {
        return chunk.type == "tEXt" || chunk.type == "zTXt" || chunk.type == "iTXt" || chunk.type == "iCCP";
    };
    bool anyUnused = false;
    if (!isPng(bytes) ||
        !visitPngChunks(bytes, [&](const PngChunk& chunk) { anyUnused = anyUnused || isUnused(chunk); }) ||
        !anyUnused)
        return bytes;

    QByteArray used = bytes.first(pngSignature);
    visitPngChunks(bytes, [&](const PngChunk& chunk) {
        if (!isUnused(chunk))
            used += QByteArrayView(bytes).sliced(chunk.at, 12 + chunk.length);
    });
    return used;
}

/// The colour that a PNG of grey or true colour at 16 bits a channel calls transparent, and the file without
/// the chunk that says so. Qt fills only three quarters of each row of such a picture.
std::optional<std::pair<QRgba64, QByteArray>> sixteenBitKey(const QByteArray& bytes)
{
    constexpr int grey = 0;
    constexpr int trueColour = 2;
    if (!isPng(bytes) || bytes.size() < pngSignature + 8 + 13)
        return std::nullopt;
    const int depth = static_cast<quint8>(bytes[pngSignature + 16]);
    const int colourType = static_cast<quint8>(bytes[pngSignature + 17]);
    if (depth != 16 || (colourType != grey && colourType != trueColour))
        return std::nullopt;

    const qsizetype keyBytes = colourType == grey ? 2 : 6;
    std::optional<PngChunk> key;
    if (!visitPngChunks(bytes,
                        [&](const PngChunk& chunk) {
                            if (!key && chunk.type == "tRNS" && chunk.length == keyBytes)
                                key = chunk;
                        }) ||
        !key)
        return std::nullopt;

    const auto sample = [&](int index) {
        return qFromBigEndian<quint16>(bytes.constData() + key->at + 8 +
                                       (colourType == grey ? 0 : 2 * index));
    };
    QByteArray plain = bytes;
    plain.remove(key->at, 12 + key->length);
    return std::pair(QRgba64::fromRgba64(sample(0), sample(1), sample(2), 0xFFFF), plain);
}

QImage withTransparent(const QImage& image, QRgba64 key)
{
    QImage keyed = image.convertToFormat(QImage::Format_RGBA64);
    for (int y = 0; y < keyed.height(); ++y) {
        auto* pixels = reinterpret_cast<QRgba64*>(keyed.scanLine(y));
        for (int x = 0; x < keyed.width(); ++x) {
            if (pixels[x] == key)
                pixels[x] = QRgba64::fromRgba64(0);
        }
    }
    return keyed;
}

/// The pixel rows, or their run-length codes, lie within the file.
bool bmpCanHold(const QByteArray& bytes)
{
    constexpr qsizetype fileHeader = 14;
    if (bytes.size() < fileHeader + 16)
        return false;
    const qint64 infoSize = littleEndian32(bytes, fileHeader);
    const bool os2 = infoSize == 12;
    if (!os2 && bytes.size() < fileHeader + 40)
        return false;
    const double width = os2 ? littleEndian16(bytes, fileHeader + 4) : littleEndian32(bytes, fileHeader + 4);
    const double height = std::abs(static_cast<double>(os2 ? littleEndian16(bytes, fileHeader + 6)
                                                           : littleEndian32(bytes, fileHeader + 8)));
    const int depth = static_cast<int>(littleEndian16(bytes, fileHeader + (os2 ? 10 : 14)));
    const qint64 compression = os2 ? 0 : littleEndian32(bytes, fileHeader + 16);
    const bool topRowFirst = !os2 && littleEndian32(bytes, fileHeader + 8) < 0;
    const qint64 pixelsAt = littleEndian32(bytes, 10) & 0xFFFFFFFF;
    // The file's size and, unless the pixels are stored plainly, their size in bytes (0 for unknown).
    const qint64 claimedFile = littleEndian32(bytes, 2) & 0xFFFFFFFF;
    const qint64 claimedPixels = os2 ? 0 : littleEndian32(bytes, fileHeader + 20) & 0xFFFFFFFF;
    if (claimedFile > bytes.size() || pixelsAt + claimedPixels > bytes.size())
        return false;
    const double available =
        static_cast<double>(bytes.size() - std::clamp<qint64>(pixelsAt, 0, bytes.size()));

    constexpr qint64 runLength8 = 1;
    constexpr qint64 runLength4 = 2;
    if (compression == runLength8 || compression == runLength4) {
        // Each 4 bytes may skip 255 rows and columns; the codes only ever go up the picture.
        constexpr double mostPixelsPerByte = 255.0 * 255 / 4;
        return !topRowFirst && width * height <= (available + 2) * mostPixelsPerByte;
    }
    const double rowBytes = std::ceil(width * depth / 32) * 4;
    return rowBytes * height <= available;
}

/// Baseline and progressive scans both take at least a bit for each block of 8 x 8 samples of a component,
/// and a component is sampled at least once in 4 x 4 pixels, so once in every 4 rows or columns.
bool jpegCanHold(const QByteArray& bytes, QSize size)
{
    constexpr double mostPixelsPerByte = 8 * 64 * 4;
    return static_cast<double>(size.width()) * size.height() <= bytes.size() * mostPixelsPerByte;
}

/// Also when its chunks do not lie within it.
bool hasCompressedTexts(const QByteArray& png)
{
    bool compressed = false;
    return !visitPngChunks(png, [&](const PngChunk& chunk) {
        compressed = compressed || chunk.type == "zTXt" || chunk.type == "iTXt";
    }) || compressed;
}

/// The directory and its pictures lie within the file, and the first picture, the one that Qt's reader of
/// icons decodes, can hold what it claims and, when it is a PNG file, is none that that reader, which decodes
/// it with its texts, would have inflate texts or fill only in part.
bool icoCanHold(const QByteArray& bytes)
{
    constexpr qsizetype header = 6;
    constexpr qsizetype entry = 16;
    if (bytes.size() < header)
        return false;
    const qsizetype count = littleEndian16(bytes, 4);
    if (count == 0 || header + count * entry > bytes.size())
        return false;
    const auto picture = [&](qsizetype index) {
        const qsizetype at = header + index * entry;
        return std::pair(littleEndian32(bytes, at + 12) & 0xFFFFFFFF,
                         littleEndian32(bytes, at + 8) & 0xFFFFFFFF);
    };
    for (qsizetype index = 0; index < count; ++index) {
        if (const auto [start, length] = picture(index); start + length > bytes.size())
            return false;
    }
    const auto [start, length] = picture(0);
    const QByteArray first = bytes.sliced(start, length);
    return !isPng(first) || (pngCanHold(first) && !sixteenBitKey(first) && !hasCompressedTexts(first));
}

/// What a file needs to hold before even its size is read: libpng reads every chunk before the image data.
bool canHold(const QByteArray& bytes, const QByteArray& format)
{
    if (format == "png")
        return pngCanHold(bytes);
    if (format == "bmp")
        return bmpCanHold(bytes);
    if (format == "ico")
        return icoCanHold(bytes);
    return true;
}

/// A few bytes make a JPEG scan, which goes over every pixel again.
bool isAffordable(const QByteArray& bytes, const QByteArray& format)
{
    constexpr qsizetype mostScans = 100;
    return format != "jpeg" || bytes.count("\xFF\xDA") <= mostScans;
}

QImage decodeWithQt(const QByteArray& file)
{
    static const QByteArrayList formats = {"png", "jpeg", "bmp", "ico"};
    // Qt's own bound, in MiB, lets through every picture that the pixel bound does, also at 64 bits a pixel.
    static const bool allowed = [] {
        QImageReader::setAllocationLimit(static_cast<int>(std::ceil(mostPixels * 8 / (1024 * 1024))) + 1);
        return true;
    }();
    Q_UNUSED(allowed);

    const QByteArray bytes = withoutTextsAndProfile(file);
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);

    QImageReader reader(&buffer);
    const QByteArray format = reader.format();
    if (!formats.contains(format) || !canHold(bytes, format) || !isAffordable(bytes, format))
        return {};
    // A picture stored top row first has a negative height.
    const QSize size(reader.size().width(), std::abs(reader.size().height()));
    if (!isReasonable(size.width(), size.height()) || (format == "jpeg" && !jpegCanHold(bytes, size)))
        return {};

    // Some decoders leave pixels as they were allocated, such as those of a transparent colour in a PNG of 16
    // bits a channel; they must not show old memory. A decoder takes the image when its size and format fit.
    QImage image;
    if (const QImage::Format decoded = reader.imageFormat(); decoded != QImage::Format_Invalid) {
        image = QImage(size, decoded);
        image.fill(0);
    }
    if (!reader.read(&image))
        return {};
    // The texts of other formats would stay with every scaled copy that is kept.
    for (const QString& key : image.textKeys())
        image.setText(key, {});
    return image;
}

struct TgaHeader {
    static constexpr qsizetype size = 18;
    int idLength = 0;
    int mapType = 0;
    int imageType = 0;
    int mapFirst = 0;
    int mapLength = 0;
    int mapEntryBytes = 0;
    int width = 0;
    int height = 0;
    int depth = 0;
    bool rightToLeft = false;

    explicit TgaHeader(const QByteArray& bytes)
    {
        const auto byte = [&](qsizetype at) { return static_cast<quint8>(bytes[at]); };
        idLength = byte(0);
        mapType = byte(1);
        imageType = byte(2);
        mapFirst = static_cast<int>(littleEndian16(bytes, 3));
        mapLength = static_cast<int>(littleEndian16(bytes, 5));
        mapEntryBytes = (byte(7) + 7) / 8;
        width = static_cast<int>(littleEndian16(bytes, 12));
        height = static_cast<int>(littleEndian16(bytes, 14));
        depth = byte(16);
        rightToLeft = (byte(17) & 0x10) != 0;
    }

    bool isMapped() const { return imageType == 1 || imageType == 9; }
    bool isGrey() const { return imageType == 3 || imageType == 11; }
    bool hasFiveBitChannels() const
    {
        const int bits = isMapped() ? mapEntryBytes * 8 : depth;
        return !isGrey() && (bits == 15 || bits == 16);
    }
    bool isRunLength() const { return imageType >= 9; }
    qsizetype mapAt() const { return size + idLength; }
    qsizetype mapBytes() const { return mapType == 1 ? qsizetype{mapLength} * mapEntryBytes : 0; }
};

/// Each run-length packet of one byte and one pixel gives at most 128 pixels.
bool tgaCanHold(const QByteArray& bytes, const TgaHeader& header)
{
    const double pixels = static_cast<double>(header.width) * header.height;
    const double available = static_cast<double>(bytes.size() - header.mapAt() - header.mapBytes());
    const double pixelBytes = std::max(1, (header.depth + 7) / 8);
    if (header.isRunLength())
        return pixels <= available / (1 + pixelBytes) * 128;
    return pixels * pixelBytes <= available;
}

/// The file as the decoder understands it: a true-colour picture without the colour map that it may carry
/// unused, and a colour map that starts at entry 0, as the picture's indexes count from there.
QByteArray plainTga(const QByteArray& bytes, const TgaHeader& header)
{
    QByteArray plain = bytes;
    if (header.mapType == 1 && !header.isMapped()) {
        plain.remove(header.mapAt(), header.mapBytes());
        plain[1] = 0;
        plain.replace(3, 5, QByteArray(5, '\0'));
    } else if (header.isMapped() && header.mapFirst > 0) {
        plain.insert(header.mapAt(), QByteArray(qsizetype{header.mapFirst} * header.mapEntryBytes, '\0'));
        qToLittleEndian<quint16>(0, plain.data() + 3);
        qToLittleEndian<quint16>(header.mapFirst + header.mapLength, plain.data() + 5);
    }
    return plain;
}

/// The decoder widens a channel of 5 bits by rounding down, so that 3 becomes 24 where 24.7 is meant.
void roundFiveBitChannels(stbi_uc* pixels, qsizetype count)
{
    static const auto rounded = [] {
        std::array<stbi_uc, 256> table{};
        for (int value = 0; value < 32; ++value)
            table[value * 255 / 31] = static_cast<stbi_uc>((value * 255 + 15) / 31);
        return table;
    }();
    for (stbi_uc* channel = pixels; channel < pixels + count * 4; ++channel) {
        if ((channel - pixels) % 4 != 3)
            *channel = rounded[*channel];
    }
}

/// Qt scales a picture of one bit a pixel smoothly into a pattern of its two colours; every picture passes
/// here before anything scales it.
QImage smoothlyScalable(const QImage& image)
{
    if (image.depth() != 1)
        return image;
    return image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                         : QImage::Format_RGB32);
}

QImage decodeTga(const QByteArray& bytes)
{
    if (bytes.size() < TgaHeader::size)
        return {};
    const TgaHeader header(bytes);
    if (header.mapType > 1 || header.mapAt() + header.mapBytes() > bytes.size() ||
        header.mapFirst + header.mapLength > 0xFFFF || !isReasonable(header.width, header.height) ||
        !tgaCanHold(bytes, header))
        return {};

    const QByteArray plain = plainTga(bytes, header);
    const auto* data = reinterpret_cast<const stbi_uc*>(plain.constData());
    const int length = static_cast<int>(plain.size());
    int width = 0;
    int height = 0;
    int channels = 0;
    if (!stbi_info_from_memory(data, length, &width, &height, &channels))
        return {};

    const std::unique_ptr<stbi_uc, decltype(&stbi_image_free)> pixels(
        stbi_load_from_memory(data, length, &width, &height, &channels, STBI_rgb_alpha), stbi_image_free);
    if (!pixels)
        return {};
    if (header.hasFiveBitChannels())
        roundFiveBitChannels(pixels.get(), qsizetype{width} * height);
    const QImage image(pixels.get(), width, height, QImage::Format_RGBA8888);
    return header.rightToLeft ? image.mirrored(true, false) : image.copy();
}

} // namespace

bool codecsAvailable()
{
    const QByteArrayList readable = QImageReader::supportedImageFormats();
    return readable.contains("png") && QImageWriter::supportedImageFormats().contains("png") &&
           readable.contains("jpeg");
}

void loadImages()
{
    debugger::add("images::loadImages()");
    for (const auto& [key, file, size, scaling] : builtInImages) {
        const QImage image = decode(files::builtIn("images/" + QString(file) + ".png"));
        images.insert(key, size.isValid() ? image.scaled(size, Qt::IgnoreAspectRatio, scaling) : image);
    }
}

QImage decode(const QByteArray& bytes)
{
    if (bytes.isEmpty() || bytes.size() > largestFile)
        return {};
    if (const auto keyed = sixteenBitKey(bytes))
        return withTransparent(decodeWithQt(keyed->second), keyed->first);
    // TGA has no signature, so it is what is left when nothing else fits.
    const QImage image = decodeWithQt(bytes);
    return image.isNull() ? decodeTga(bytes) : smoothlyScalable(image);
}

QImage load(const QString& file)
{
    return decode(files::read(file, largestFile).value_or(QByteArray()));
}

QImage scaled(const QImage& image, double factor, Qt::TransformationMode mode)
{
    const double width = std::max(1.0, std::round(image.width() * factor));
    const double height = std::max(1.0, std::round(image.height() * factor));
    if (image.isNull() || !isReasonable(width, height))
        return {};
    return image.scaled(static_cast<int>(width), static_cast<int>(height), Qt::IgnoreAspectRatio, mode);
}

double fittingFactor(const QImage& image, QSize box)
{
    if (image.isNull())
        return 1;
    return std::min(static_cast<double>(box.width()) / image.width(),
                    static_cast<double>(box.height()) / image.height());
}

QImage shrunk(const QImage& image, QSize box)
{
    return scaled(image, std::min(1.0, fittingFactor(image, box)));
}

} // namespace qorda::images
