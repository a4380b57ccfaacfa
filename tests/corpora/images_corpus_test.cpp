#include "corpus.h"
#include "foundation/module_images.h"
#include "foundation/module_misc.h"

#include <QElapsedTimer>
#include <QFileInfo>

#include <gmock/gmock.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <fstream>
#include <string>

namespace qorda::test {
namespace {

using namespace std::chrono_literals;

/// What a picture gave in a process of its own.
struct Reading {
    QString file;
    bool ended = false; ///< Neither crashed nor hung.
    QImage image;       ///< Null when it was refused.
    qint64 peakBytes = 0;
    std::chrono::milliseconds time{};
};

/// The largest resident size so far, which writing "5" to clear_refs makes the present one.
qint64 peakResidentBytes()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with("VmHWM:"))
            return std::stoll(line.substr(6)) * 1024;
    }
    return 0;
}

void resetPeak()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

bool writeAll(int pipe, const void* data, qsizetype size)
{
    const auto* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t written = ::write(pipe, bytes, static_cast<size_t>(size));
        if (written <= 0)
            return false;
        bytes += written;
        size -= written;
    }
    return true;
}

/// Reads the picture as the program does, and also makes what the previews and thumbnails keep of it.
[[noreturn]] void readInChild(const QString& file, int pipe)
{
    resetPeak();
    const qint64 before = peakResidentBytes();
    QElapsedTimer timer;
    timer.start();
    const QImage image = images::load(file).convertToFormat(QImage::Format_ARGB32);
    misc::resizeCenterImage(image, 240, 135);
    images::shrunk(image, {640, 640});
    const qint64 header[] = {image.width(), image.height(), peakResidentBytes() - before, timer.elapsed()};
    const bool written =
        writeAll(pipe, header, sizeof(header)) && writeAll(pipe, image.constBits(), image.sizeInBytes());
    ::_exit(written ? EXIT_SUCCESS : EXIT_FAILURE);
}

QByteArray readAll(int pipe, std::chrono::milliseconds limit)
{
    QByteArray read;
    QElapsedTimer timer;
    timer.start();
    char buffer[65536];
    for (;;) {
        pollfd ready{.fd = pipe, .events = POLLIN, .revents = 0};
        const auto left = limit.count() - timer.elapsed();
        if (left <= 0 || ::poll(&ready, 1, static_cast<int>(left)) <= 0)
            return read;
        const ssize_t got = ::read(pipe, buffer, sizeof(buffer));
        if (got <= 0)
            return read;
        read.append(buffer, got);
    }
}

/// A decoder that crashes or hangs takes only its own process down.
Reading readAlone(const QString& file)
{
    int ends[2];
    if (::pipe(ends) != 0)
        return {.file = file};
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(ends[0]);
        readInChild(file, ends[1]);
    }
    ::close(ends[1]);
    const QByteArray answer = readAll(ends[0], 20s);
    ::close(ends[0]);
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);

    Reading reading{.file = file};
    qint64 header[4] = {};
    if (answer.size() < qsizetype(sizeof(header)))
        return reading;
    std::memcpy(header, answer.constData(), sizeof(header));
    const auto [width, height, peak, time] = header;
    reading.peakBytes = peak;
    reading.time = std::chrono::milliseconds(time);
    if (width > 0) {
        reading.image = QImage(int(width), int(height), QImage::Format_ARGB32);
        if (answer.size() - qsizetype(sizeof(header)) != reading.image.sizeInBytes())
            return reading;
        std::memcpy(reading.image.bits(), answer.constData() + sizeof(header), reading.image.sizeInBytes());
    }
    reading.ended = true;
    return reading;
}

QList<Reading> readAll(const QString& folder)
{
    // The plug-ins are loaded here once, before any process of its own is made.
    images::decode(QByteArray("\xFF\xD8\xFF"));
    QList<Reading> readings;
    for (const QString& file : corpusFiles(folder, {"*.png", "*.bmp", "*.tga"}))
        readings.append(readAlone(file));
    return readings;
}

QString nameOf(const Reading& reading)
{
    return QFileInfo(reading.file).fileName();
}

QImage reference(const QString& file)
{
    return QImage(file).convertToFormat(QImage::Format_ARGB32);
}

/// Empty when the two are alike pixel for pixel, each channel within the tolerance; else what tells them
/// apart. Fully transparent pixels are alike whatever their colour.
std::string difference(const QImage& shown, const QImage& expected, int tolerance = 0)
{
    if (shown.size() != expected.size())
        return QString("%1 x %2 where %3 x %4 was expected")
            .arg(shown.width())
            .arg(shown.height())
            .arg(expected.width())
            .arg(expected.height())
            .toStdString();
    qsizetype differing = 0;
    QString first;
    for (int y = 0; y < shown.height(); ++y) {
        for (int x = 0; x < shown.width(); ++x) {
            const QRgb pixel = shown.pixel(x, y);
            const QRgb wanted = expected.pixel(x, y);
            const int apart =
                std::max({std::abs(qRed(pixel) - qRed(wanted)), std::abs(qGreen(pixel) - qGreen(wanted)),
                          std::abs(qBlue(pixel) - qBlue(wanted)), std::abs(qAlpha(pixel) - qAlpha(wanted))});
            if (apart > tolerance && (qAlpha(pixel) != 0 || qAlpha(wanted) != 0) && differing++ == 0)
                first = QString("%1 at %2, %3 where %4 was expected")
                            .arg(pixel, 8, 16, QChar('0'))
                            .arg(x)
                            .arg(y)
                            .arg(wanted, 8, 16, QChar('0'));
        }
    }
    return differing == 0 ? std::string()
                          : QString("%1 pixels differ, the first %2").arg(differing).arg(first).toStdString();
}

/// Expects each file to end, and to be shown or refused as `shown` says, within a bound on its memory.
void expectReadings(const QList<Reading>& readings, const std::function<bool(const QString&)>& shown,
                    qint64 mostBytes)
{
    for (const Reading& reading : readings) {
        SCOPED_TRACE(reading.file.toStdString());
        EXPECT_TRUE(reading.ended);
        EXPECT_EQ(!reading.image.isNull(), shown(reading.file));
        EXPECT_LE(reading.peakBytes, mostBytes);
        EXPECT_LE(reading.time, 2s);
    }
}

/// The figures of a corpus, for whoever keeps an eye on them.
void report(const QString& corpus, const QList<Reading>& readings)
{
    qint64 shown = 0;
    qint64 peak = 0;
    std::chrono::milliseconds slowest{};
    for (const Reading& reading : readings) {
        shown += reading.image.isNull() ? 0 : 1;
        peak = std::max(peak, reading.peakBytes);
        slowest = std::max(slowest, reading.time);
    }
    std::printf("%s: %lld files, %lld shown, %lld refused, at most %lld KiB more and %lld ms for one\n",
                qPrintable(corpus), static_cast<long long>(readings.size()), static_cast<long long>(shown),
                static_cast<long long>(readings.size() - shown), static_cast<long long>(peak / 1024),
                static_cast<long long>(slowest.count()));
}

constexpr qint64 mebibyte = 1024 * 1024;

TEST(PictureCorpora, PngFilesAreShownAndThoseThatClaimMoreThanTheyHoldCostNothing)
{
    QORDA_REQUIRE_CORPORA();
    const QList<Reading> readings = readAll("png");
    ASSERT_GE(readings.size(), 190);
    report("png", readings);

    // The crashers claim chunks of gigabytes, or are broken where a decoder must stop; one only has empty
    // chunks, which a decoder is told to pass over.
    const auto shown = [](const QString& file) {
        return !file.contains("/crashers/") || file.endsWith("/empty_ancillary_chunks.png");
    };
    expectReadings(readings, shown, 32 * mebibyte);

    // Each interlaced picture of the suite is one of the others stored in another order.
    QHash<QString, QImage> suite;
    for (const Reading& reading : readings) {
        if (reading.file.contains("/pngsuite/"))
            suite.insert(nameOf(reading), reading.image);
    }
    qsizetype twins = 0;
    for (const auto& [name, image] : suite.asKeyValueRange()) {
        if (name.startsWith('i') && suite.contains(name.mid(1))) {
            EXPECT_EQ(difference(image, suite.value(name.mid(1))), "") << name.toStdString();
            ++twins;
        }
    }
    EXPECT_GE(twins, 30);
}

TEST(PictureCorpora, BmpFilesThatAreGoodAreShownTheRightWayUpAndBadOnesRefused)
{
    QORDA_REQUIRE_CORPORA();
    const QList<Reading> readings = readAll("bmp");
    ASSERT_GE(readings.size(), 70);
    report("bmp", readings);

    // Of the bad files, these are shown as other readers show them: their densities are used by nothing, and
    // colour indexes beyond the palette or codes that run off the picture change only its own pixels.
    const QStringList harmless = {"baddens1.bmp", "baddens2.bmp", "badrle.bmp", "pal8badindex.bmp"};
    // Of the questionable ones, those that are an earlier or rarer form of the usual are shown, and those
    // that hold another format, or that Qt does not read, are not.
    const QStringList questionablyShown = {
        "pal1p1.bmp",       "pal4rletrns.bmp",  "pal8offs.bmp",       "pal8os2sp.bmp",   "pal8os2v2.bmp",
        "pal8rletrns.bmp",  "rgb16-231.bmp",    "rgb24largepal.bmp",  "rgb24lprof.bmp",  "rgb24prof.bmp",
        "rgb32-111110.bmp", "rgb32bf-xbgr.bmp", "rgb32fakealpha.bmp", "rgba16-4444.bmp", "rgba32.bmp",
    };
    const auto shown = [&](const QString& file) {
        const QString name = QFileInfo(file).fileName();
        if (file.contains("/b/"))
            return harmless.contains(name);
        if (file.contains("/q/"))
            return questionablyShown.contains(name);
        return true;
    };
    expectReadings(readings, shown, 16 * mebibyte);

    // The suite's own renderings, made by another reader, widen channels of 5 bits and round some palette
    // colours otherwise than Qt does.
    constexpr int otherRounding = 8;
    const QString html = corporaFolder() + "/bmp/Tests/images/bmp/html/";
    QHash<QString, QImage> good;
    qsizetype compared = 0;
    for (const Reading& reading : readings) {
        const QString name = nameOf(reading);
        if (!reading.file.contains("/g/"))
            continue;
        good.insert(name, reading.image);
        if (const QString file = html + QString(name).replace(".bmp", ".png"); QFileInfo::exists(file)) {
            EXPECT_EQ(difference(reading.image, reference(file), otherRounding), "") << name.toStdString();
            ++compared;
        }
    }
    // The same picture stored top row first, or in run-length codes.
    for (const char* name : {"pal8topdown.bmp", "pal8rle.bmp", "pal8os2.bmp", "pal8v5.bmp"})
        EXPECT_EQ(difference(good.value(name), good.value("pal8.bmp")), "") << name;
    EXPECT_EQ(compared, 10);
}

TEST(PictureCorpora, TgaFilesOfEveryOrientationAndColourMapAreShownAsTheirReferences)
{
    QORDA_REQUIRE_CORPORA();
    const QList<Reading> readings = readAll("tga/tests/images");
    ASSERT_GE(readings.size(), 17);
    report("tga", readings);
    expectReadings(
        readings, [](const QString&) { return true; }, 16 * mebibyte);

    const QString references = corporaFolder() + "/tga/tests/reference/tga/testsuite/";
    qsizetype compared = 0;
    for (const Reading& reading : readings) {
        if (const QString file = references + nameOf(reading) + ".png"; QFileInfo::exists(file)) {
            EXPECT_EQ(difference(reading.image, reference(file)), "") << reading.file.toStdString();
            ++compared;
        }
    }
    EXPECT_EQ(compared, 14);
}

} // namespace
} // namespace qorda::test
