#pragma once

#include <QBuffer>
#include <QImage>

#include <gtest/gtest.h>

namespace qorda::test {

/// With an alpha channel only when the colour needs one.
inline QImage filled(int width, int height, QColor colour = Qt::red)
{
    QImage image(width, height, colour.alpha() == 255 ? QImage::Format_RGB32 : QImage::Format_ARGB32);
    image.fill(colour);
    return image;
}

inline QByteArray encoded(const QImage& image, const char* format)
{
    QBuffer buffer;
    EXPECT_TRUE(image.save(&buffer, format));
    return buffer.data();
}

} // namespace qorda::test
