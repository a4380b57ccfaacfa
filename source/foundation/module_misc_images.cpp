#include "foundation/module_images.h"
#include "foundation/module_misc.h"

#include <QDataStream>
#include <QIODevice>
#include <QPainter>

namespace qorda::misc {

QImage resizeCenterImage(const QImage& image, int width, int height, Qt::TransformationMode mode)
{
    const QImage fitted = images::scaled(image, images::fittingFactor(image, {width, height}), mode);
    if (fitted.isNull())
        return {};

    QImage box(width, height, QImage::Format_ARGB32_Premultiplied);
    box.fill(Qt::transparent);
    QPainter(&box).drawImage((width - fitted.width()) / 2, (height - fitted.height()) / 2, fitted);
    return box;
}

QByteArray encodeTGA(const QImage& image)
{
    constexpr quint8 trueColour = 2;
    constexpr quint8 topRowFirst = 0x20;
    const quint8 alphaBits = image.hasAlphaChannel() ? 8 : 0;

    QByteArray file(12, '\0');
    file[2] = trueColour;
    QDataStream stream(&file, QIODevice::Append);
    stream.setByteOrder(QDataStream::LittleEndian);
    stream << quint16(image.width()) << quint16(image.height()) << quint8(24 + alphaBits)
           << quint8(topRowFirst | alphaBits);

    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            stream << quint8(pixel.blue()) << quint8(pixel.green()) << quint8(pixel.red());
            if (alphaBits != 0)
                stream << quint8(pixel.alpha());
        }
    }
    return file;
}

} // namespace qorda::misc
