#include "foundation/module_images.h"

#include "foundation/files.h"
#include "foundation/module_debugger.h"

#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>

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

/// A few bytes make a JPEG scan, which goes over every pixel again, or a compressed PNG text of megabytes.
bool isAffordable(const QByteArray& bytes, const QByteArray& format)
{
    constexpr qsizetype mostScans = 100;
    constexpr qsizetype mostCompressedTexts = 16;
    if (format == "jpeg")
        return bytes.count("\xFF\xDA") <= mostScans;
    // An icon may hold a PNG file.
    return bytes.count("zTXt") + bytes.count("iTXt") <= mostCompressedTexts;
}

QImage decodeWithQt(const QByteArray& bytes)
{
    static const QByteArrayList formats = {"png", "jpeg", "bmp", "ico"};
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);

    QImageReader reader(&buffer);
    if (!formats.contains(reader.format()) || !isAffordable(bytes, reader.format()) ||
        !isReasonable(reader.size().width(), reader.size().height()))
        return {};

    QImage image = reader.read();
    // The texts would stay with every scaled copy that is kept.
    for (const QString& key : image.textKeys())
        image.setText(key, {});
    return image;
}

QImage decodeTga(const QByteArray& bytes)
{
    const auto* data = reinterpret_cast<const stbi_uc*>(bytes.constData());
    const int length = static_cast<int>(bytes.size());
    int width = 0;
    int height = 0;
    int channels = 0;
    if (!stbi_info_from_memory(data, length, &width, &height, &channels) || !isReasonable(width, height))
        return {};

    const std::unique_ptr<stbi_uc, decltype(&stbi_image_free)> pixels(
        stbi_load_from_memory(data, length, &width, &height, &channels, STBI_rgb_alpha), stbi_image_free);
    return pixels ? QImage(pixels.get(), width, height, QImage::Format_RGBA8888).copy() : QImage();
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
    // TGA has no signature, so it is what is left when nothing else fits.
    const QImage image = decodeWithQt(bytes);
    return image.isNull() ? decodeTga(bytes) : image;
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
