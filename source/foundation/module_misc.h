#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>

#include <optional>

/// Utilities without state. Those for files may run on any thread.
namespace qorda::misc {

/// A folder path with one kind of separator, none doubled and one at the end. The empty delimiter is the
/// system's. With a backslash, a network path keeps both of its leading ones.
QString path(const QString& path, const QString& delimiter = {});

/// The last component of a folder path.
QString getFolderName(const QString& path);

/// Creates every missing level. True when the whole path is a folder afterwards.
bool CreateDirectory(const QString& path, const QString& delimiter = {});

/// The bytes of all files below a folder. Links to folders are not followed.
qint64 getDirectorySize(const QString& folder);

/// The relative paths of the same files, with "/".
QStringList listFilesRecursive(const QString& folder);

enum class GameFolderCheck { usable = 0, notWritable = 1, notAGameFolder = 2 };
GameFolderCheck checkGameDirectory(const QString& path);

enum class Overwrite { no, yes };
/// Writes a built-in file. False when `data` is empty, the file exists and must stay, or the write fails.
bool extractBinary(const QString& file, const QByteArray& data, Overwrite overwrite);

/// Such as "1.50 kiB".
QString printSize(qint64 bytes);

/// None for an empty text or an odd number of digits.
std::optional<QByteArray> HexStrToMem(const QString& text);
QString MemToHexStr(const QByteArray& memory);

/// The image scaled to fit the box and centred on transparent pixels; a null image for a null image.
QImage resizeCenterImage(const QImage& image, int width, int height,
                         Qt::TransformationMode mode = Qt::SmoothTransformation);

/// An uncompressed TGA file, of 32 bits when the image has an alpha channel and else of 24.
QByteArray encodeTGA(const QImage& image);

/// The font that controls have by default. Window thread only.
QString getDefaultFontName();
int getDefaultFontSize();

QString getOSVersion();
QString getProcessorName();

/// Makes `handler` the program that opens the current user's links of a protocol; an empty one removes it.
bool registerProtocolHandler(const QString& protocol, const QString& handler, const QString& description);

} // namespace qorda::misc
