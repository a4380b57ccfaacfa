#pragma once

#include <QHash>
#include <QImage>
#include <QString>

namespace qorda::images {

/// The built-in pictures by key; filled at start-up by `loadImages`. Read them with `value`.
inline QHash<QString, QImage> images;

/// Whether the codecs that the program relies on are installed.
bool codecsAvailable();

void loadImages();

/// PNG, JPEG, BMP, ICO or TGA. A null image when the bytes are none of these or claim an absurd size or
/// effort. Any image that comes out keeps its colours when it is scaled smoothly.
QImage decode(const QByteArray& bytes);
QImage load(const QString& file);

/// The image scaled by `factor`, each side to the nearest pixel but to at least one; a null image when the
/// result would be absurdly large.
QImage scaled(const QImage& image, double factor, Qt::TransformationMode mode = Qt::SmoothTransformation);

/// The factor that makes an image as large as fits into `box`.
double fittingFactor(const QImage& image, QSize box);

/// The image made to fit into `box`, and never enlarged.
QImage shrunk(const QImage& image, QSize box);

} // namespace qorda::images
