#pragma once

#include <QImage>
#include <QString>

#include <functional>

/// The preview pictures of repository mods: from memory, else from the cache folder, else from their server.
namespace qorda::repository {

inline const QString thumbnailFolder = QStringLiteral("repositories/thumbnails/");

/// Has `show` called on the window thread with the picture, scaled to `width` pixels, unless a newer request
/// has been made by then. Nothing is shown when there is no picture. Window thread only.
void requestThumbnail(const QString& address, int width, std::function<void(const QImage&)> show);

/// Empty for the empty address.
QString getThumbFile(const QString& address);

/// Empties the cache folder. The pictures in memory stay.
void clearThumbCache();

} // namespace qorda::repository
