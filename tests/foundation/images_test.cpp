/*
 * Checks that pictures are decoded with the right size, place and colour, and that costly or false
 * ones give a null image. Most inputs are made in memory: sound files come from an encoder, others
 * are put together byte by byte or get single header fields overwritten. Peak memory and elapsed
 * time are measured as well, because a null result alone would not show that a file was refused
 * early. The last tests cover scaling and fitting into a box.
 */
#include "foundation/module_images.h"
#include "foundation/module_misc.h"
#include "support/pictures.h"
#include "support/sandbox.h"

#include <QElapsedTimer>
#include <QtEndian>

#include <fstream>
#include <string>

namespace qorda::test {
namespace {

// Gives the smallest rectangle around all pixels that are not fully transparent. Uniting with a
// null rectangle yields the other one, so no start value is needed, and a wholly transparent image
// gives a null rectangle.
QRect opaquePart(const QImage& image)
{
    QRect bounds;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(image.pixel(x, y)) != 0)
                bounds |= QRect(x, y, 1, 1);
        }
    }
    return bounds;
}

/// How much more memory the process held at its peak while the work ran.
qint64 peakGrowth(const std::function<void()>& work)
{
    // The VmHWM line of Linux states the highest resident size in kB, hence the factor of 1024.
    // Where there is no such line both readings are 0, so the growth is 0 and the memory checks
    // pass without measuring.
    const auto peak = [] {
        std::ifstream status("/proc/self/status");
        for (std::string line; std::getline(status, line);) {
            if (line.starts_with("VmHWM:"))
                return std::stoll(line.substr(6)) * 1024;
        }
        return 0LL;
    };
    // This makes the present size the peak.
    std::ofstream("/proc/self/clear_refs") << "5";
    // The stream above is a temporary that closes at the end of its statement, so the peak is
    // already reset when it is read here. The work must run between the two readings.
    const qint64 before = peak();
    work();
    return peak() - before;
}

TEST(Images, AreAllBuiltInAtTheirSizes)
{
    ASSERT_TRUE(images::codecsAvailable());
    images::loadImages();

    // Images whose key is not listed here are expected to be 16 x 16.
    const QHash<QString, QSize> large = {
        {"headermain", {80, 8}}, {"headerinfo", {360, 8}}, {"backup", {390, 390}}, {"logo", {210, 118}},
        {"steam", {649, 622}},   {"mod", {256, 256}},      {"avatar", {86, 80}},
    };
    ASSERT_EQ(images::images.size(), 16);
    for (const auto& [key, image] : images::images.asKeyValueRange())
        EXPECT_EQ(image.size(), large.value(key, {16, 16})) << key.toStdString();
}

TEST(Images, DecodeFromPlainAndRunLengthTgaWithoutAFooter)
{
    // Both are 2 x 2 and stored bottom row first: blue below red.
    for (const char* digits : {"000002 0000000000 00000000 0200 0200 1800 ff0000 ff0000 0000ff 0000ff",
                               "00000a 0000000000 00000000 0200 0200 2008 81ff0000ff 810000ffff"}) {
        // Spaces in the digits merely group them, as fromHex passes over characters that are not
        // hexadecimal.
        const QImage image = images::decode(QByteArray::fromHex(digits));
        ASSERT_EQ(image.size(), QSize(2, 2));
        EXPECT_EQ(image.pixelColor(1, 0), Qt::red);
        EXPECT_EQ(image.pixelColor(0, 1), Qt::blue);
    }

    // One colour is opaque and one has an alpha of 40, so the encoder and decoder must carry
    // transparency through as well.
    for (const QColor colour : {QColor(10, 20, 30), QColor(10, 20, 30, 40)})
        EXPECT_EQ(images::decode(misc::encodeTGA(filled(3, 2, colour))).pixelColor(2, 1), colour);
    for (const char* format : {"png", "jpeg", "bmp", "ico"})
        EXPECT_EQ(images::decode(encoded(filled(16, 8), format)).size(), QSize(16, 8)) << format;
}

TEST(Images, OfAbsurdSizeOrOfNoFormatAreNoImage)
{
    EXPECT_TRUE(
        images::decode(QByteArray::fromHex("00000a 0000000000 00000000 003f 003f 2008 ff00000000")).isNull());
    // At one bit a pixel the file is small, but it stands for 64 million pixels, so the pixel
    // count has to be what rules it out.
    EXPECT_TRUE(images::decode(encoded(QImage(8000, 8000, QImage::Format_Mono), "png")).isNull());
    EXPECT_TRUE(images::decode("<html>Not found</html>").isNull());
    // Scaled by 210, a single column of 16,000 pixels would become 210 x 3,360,000, over 700
    // million pixels. The result is bounded as well as the source.
    EXPECT_TRUE(images::scaled(filled(1, 16'000), 210).isNull());
    EXPECT_TRUE(misc::resizeCenterImage({}, 20, 20).isNull());
}

TEST(Images, ThatClaimMoreThanTheyHoldAreRefusedBeforeTheyCostMemory)
{
    // After its header, a text chunk of 2 GiB that the file lacks.
    const QByteArray png =
        encoded(filled(1, 1), "png").first(33) + QByteArray::fromHex("7ffffff0") + "tEXtabc";
    QByteArray icon = QByteArray::fromHex("000001000100 01010000 0100 2000 00000000 16000000") + png;
    // An icon begins with a header of 6 bytes, followed by directory entries of 16. The size of a
    // picture stands 8 bytes into its entry, so at 14 for the first, and the picture itself
    // follows at 22.
    qToLittleEndian<quint32>(png.size(), icon.data() + 14);

    const std::pair<const char*, QByteArray> forged[] = {
        {"png", png},
        {"png in an icon", icon},
        // 16,000 x 2,500 pixels in one run-length code.
        {"tga", QByteArray::fromHex("00000a 0000000000 00000000 803e c409 2008 ff00000000")},
    };
    for (const auto& [kind, bytes] : forged) {
        QImage image;
        // At four bytes a pixel the 40 million pixels of the last file would take 160 MB, ten
        // times what is allowed here. It must therefore be refused before its pixels get memory.
        EXPECT_LE(peakGrowth([&] { image = images::decode(bytes); }), 16 * 1024 * 1024) << kind;
        EXPECT_TRUE(image.isNull()) << kind;
    }
}

TEST(Images, AsLargeAsThePixelBoundAllowsAreDecoded)
{
    // 38.4 million pixels, beyond what Qt allows by itself.
    const QImage large = filled(6400, 6000, Qt::gray).convertToFormat(QImage::Format_Grayscale8);
    for (const char* format : {"png", "jpeg", "bmp"})
        EXPECT_EQ(images::decode(encoded(large, format)).size(), large.size()) << format;
}

TEST(Images, BmpStoredTopRowFirstIsShownTheRightWayUp)
{
    QImage picture = filled(2, 2, Qt::red);
    picture.setPixelColor(0, 1, Qt::blue);
    picture.setPixelColor(1, 1, Qt::blue);
    // Three bytes a pixel make 6 bytes for a row, which BMP pads to a multiple of four: the 8 that
    // the code below counts on.
    QByteArray bmp = encoded(picture.convertToFormat(QImage::Format_RGB888), "bmp");

    // Each row of 2 pixels takes 8 bytes; the file holds the bottom one first.
    const qsizetype pixels = qFromLittleEndian<qint32>(bmp.constData() + 10);
    // The bottom row is copied first, because the next line overwrites it with the top one.
    const QByteArray bottom = bmp.sliced(pixels, 8);
    bmp.replace(pixels, 8, bmp.sliced(pixels + 8, 8));
    bmp.replace(pixels + 8, 8, bottom);
    // A negative height tells a reader that the top row comes first. Together with the swapped
    // rows it describes the same picture as before, so red must still be on top.
    qToLittleEndian<qint32>(-2, bmp.data() + 22);

    const QImage decoded = images::decode(bmp);
    ASSERT_EQ(decoded.size(), QSize(2, 2));
    EXPECT_EQ(decoded.pixelColor(0, 0), Qt::red);
    EXPECT_EQ(decoded.pixelColor(1, 1), Qt::blue);
}

// The files differ in how they store the pixels, yet must all show red on the left and blue on the
// right. The 16-bit one checks how 5 bits are widened to 8: 3 x 255 / 31 is 24.7, which rounds to
// 25.
TEST(Images, TgaIsShownAsItsHeaderDescribesIt)
{
    // Each is 2 x 1 and stored top row first: red, then blue.
    const char* files[] = {
        // Stored from right to left.
        "000002 0000000000 00000000 0200 0100 18 30 ff0000 0000ff",
        // A colour map whose first entry is number 2.
        "000101 0200 0200 18 00000000 0200 0100 08 20 0000ff ff0000 02 03",
        // A colour map that a true-colour picture does not use.
        "000102 0000 0200 18 00000000 0200 0100 18 20 123456 654321 0000ff ff0000",
    };
    for (const char* digits : files) {
        const QImage image = images::decode(QByteArray::fromHex(digits));
        ASSERT_EQ(image.size(), QSize(2, 1)) << digits;
        EXPECT_EQ(image.pixelColor(0, 0), Qt::red) << digits;
        EXPECT_EQ(image.pixelColor(1, 0), Qt::blue) << digits;
    }

    // Red 3 of 31, in 16 bits.
    EXPECT_EQ(images::decode(QByteArray::fromHex("000002 0000000000 00000000 0100 0100 10 20 000c"))
                  .pixelColor(0, 0),
              QColor(25, 0, 0));
}

// Builds a PNG chunk: the length of the data, the type, the data and a checksum, with both numbers
// in big-endian order. The checksum has to be right, or a decoder could turn the file down for
// that reason and the test would prove nothing.
QByteArray pngChunk(const QByteArray& type, const QByteArray& data)
{
    // The CRC-32 starts with all bits set, is taken bit by bit over type and data but not the
    // length, and is inverted when stored.
    quint32 crc = ~0U;
    for (const char byte : type + data) {
        // Without the cast a byte of 128 or more could be sign-extended and disturb the upper bits
        // too.
        crc ^= static_cast<uchar>(byte);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ ((crc & 1) != 0 ? 0xEDB88320 : 0);
    }
    QByteArray chunk(4, '\0');
    qToBigEndian<quint32>(data.size(), chunk.data());
    chunk += type + data + QByteArray(4, '\0');
    qToBigEndian<quint32>(~crc, chunk.data() + chunk.size() - 4);
    return chunk;
}

/// 256 x 256 pixels of 16 bits a channel: the left half of the colour that the file calls transparent.
QByteArray pngWithATransparentColour()
{
    constexpr int side = 256;
    // A row is one filter byte, 0 for none, and 256 pixels of 6 bytes: 1,537 bytes. The left 128
    // pixels have the very value that the tRNS chunk names below.
    const QByteArray row = QByteArray(1, '\0') + QByteArray::fromHex("123456789abc").repeated(side / 2) +
                           QByteArray::fromHex("ffff00000000").repeated(side / 2);
    // qCompress puts 4 bytes of its own, the uncompressed length, before the zlib stream. PNG
    // wants the bare stream, so they are cut off. The tRNS chunk has to come before IDAT.
    return QByteArray::fromHex("89504e470d0a1a0a") +
           pngChunk("IHDR", QByteArray::fromHex("00000100 00000100 10 02 000000")) +
           pngChunk("tRNS", QByteArray::fromHex("123456789abc")) +
           pngChunk("IDAT", qCompress(row.repeated(side)).sliced(4)) + pngChunk("IEND", {});
}

TEST(Images, PngTextsCostNothingAndAnIconWithThemIsRefused)
{
    // After the header, 16 texts that inflate to 8 MB each, in a file of 120 KB.
    const QByteArray inflated = qCompress(QByteArray(7'900'000, 'a'), 9).sliced(4);
    QByteArray texts;
    // The two zero bytes end the keyword and name the compression method. Inflated, the 16 texts
    // would take 126 MB and break the limit below many times over.
    for (int number = 0; number < 16; ++number)
        texts += pngChunk("zTXt", "key" + QByteArray::number(number) + QByteArray(2, '\0') + inflated);
    const QByteArray plain = encoded(filled(1, 1), "png");
    // The signature takes 8 bytes and the IHDR chunk 25, so the texts are inserted at 33, straight
    // after the header.
    const QByteArray png = plain.first(33) + texts + plain.sliced(33);

    QImage image;
    EXPECT_LE(peakGrowth([&] { image = images::decode(png); }), 16 * 1024 * 1024);
    EXPECT_EQ(image.size(), QSize(1, 1));
    EXPECT_TRUE(image.textKeys().isEmpty());

    // Qt's reader of icons would inflate them all.
    const auto icon = [](const QByteArray& picture) {
        QByteArray bytes = QByteArray::fromHex("000001000100 01010000 0100 2000 00000000 16000000") + picture;
        qToLittleEndian<quint32>(picture.size(), bytes.data() + 14);
        return bytes;
    };
    EXPECT_LE(peakGrowth([&] { image = images::decode(icon(png)); }), 16 * 1024 * 1024);
    EXPECT_TRUE(image.isNull());
    // The same icon around the plain picture is decoded, which shows that the texts caused the
    // refusal and not the way the icon is built.
    EXPECT_EQ(images::decode(icon(plain)).size(), QSize(1, 1));
}

TEST(Images, IconIsJudgedByThePictureThatIsDecoded)
{
    // A picture of 1 x 1 with 30,000 chunks that a decoder passes over, and a directory of 65,535 entries
    // that all point to it: were each picture looked into, that would take minutes.
    const QByteArray plain = encoded(filled(1, 1), "png");
    const QByteArray png = plain.first(33) + pngChunk("prVt", "1234").repeated(30'000) + plain.sliced(33);
    constexpr qsizetype count = 65'535;
    QByteArray entry = QByteArray::fromHex("01010000 0100 2000 00000000 00000000");
    qToLittleEndian<quint32>(png.size(), entry.data() + 8);
    // The picture begins behind the whole directory, at 6 + 65,535 x 16 = 1,048,566. The entry is
    // completed before it is repeated, so every copy holds the same size and place.
    qToLittleEndian<quint32>(6 + count * 16, entry.data() + 12);
    const QByteArray icon = QByteArray::fromHex("00000100ffff") + entry.repeated(count) + png;

    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(images::decode(icon).size(), QSize(1, 1));
    // Going through 30,000 chunks for each of 65,535 entries would be about two billion steps, so
    // staying within 5 seconds means that the picture is not walked once per entry.
    EXPECT_LT(timer.elapsed(), 5'000);

    // Only the first picture is decoded, so only its faults count; but every entry must lie within the file.
    QByteArray twoPictures = QByteArray::fromHex("000001000200") + entry + entry + plain + "not a picture";
    qToLittleEndian<quint32>(plain.size(), twoPictures.data() + 6 + 8);
    qToLittleEndian<quint32>(6 + 2 * 16, twoPictures.data() + 6 + 12);
    // The words "not a picture" are 13 bytes long and end the file. With 13 the entry just fits;
    // the 14 set below reaches one byte beyond the end, and the whole icon is refused.
    qToLittleEndian<quint32>(13, twoPictures.data() + 22 + 8);
    qToLittleEndian<quint32>(6 + 2 * 16 + plain.size(), twoPictures.data() + 22 + 12);
    EXPECT_EQ(images::decode(twoPictures).size(), QSize(1, 1));
    qToLittleEndian<quint32>(14, twoPictures.data() + 22 + 8);
    EXPECT_TRUE(images::decode(twoPictures).isNull());
}

TEST(Images, PngOfSixteenBitsAChannelIsShownWholeWithItsTransparentColour)
{
    const QImage image = images::decode(pngWithATransparentColour()).convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(image.size(), QSize(256, 256));
    // Columns 127 and 128 lie on either side of the border between the halves, and 255 is the last
    // one, so a row that was filled only in part would be noticed.
    for (const int x : {0, 127})
        EXPECT_EQ(qAlpha(image.pixel(x, 10)), 0) << x;
    for (const int x : {128, 200, 255})
        EXPECT_EQ(image.pixelColor(x, 10), Qt::red) << x;

    // Qt's own reader of icons would fill only three quarters of each row of it, and leave old memory in the
    // rest.
    const QByteArray png = pngWithATransparentColour();
    QByteArray icon = QByteArray::fromHex("000001000100 00000000 0100 2000 00000000 16000000") + png;
    qToLittleEndian<quint32>(png.size(), icon.data() + 14);
    EXPECT_TRUE(images::decode(icon).isNull());
}

TEST(Images, ThatWouldTakeAbsurdEffortAreNoImageAndTheOthersKeepNoTexts)
{
    QImage annotated = filled(1, 1);
    // Only a long text is compressed.
    const QString text(100, u'a');
    // The text must not come back from the decoder, although the picture itself is sound.
    annotated.setText("first", text);
    const QImage decoded = images::decode(encoded(annotated, "png"));
    EXPECT_FALSE(decoded.isNull());
    EXPECT_EQ(decoded.text("first"), "");

    // Builds a progressive JPEG of 8 x 8 pixels that repeats one scan as often as asked. A scan
    // takes only 11 bytes in the file, but the decoder must work through each, so 1,000 of them
    // are refused while 10 are accepted.
    const auto progressive = [](int scans) {
        return QByteArray::fromHex("ffd8 ffdb004300" + QByteArray("01").repeated(64) +
                                   "ffc2000b 08 0008 0008 01 011100 ffc40014 10 01" + QByteArray(32, '0') +
                                   QByteArray("ffda0008 01 0100 013f10 00").repeated(scans) + "ffd9");
    };
    EXPECT_FALSE(images::decode(progressive(10)).isNull());
    EXPECT_TRUE(images::decode(progressive(1000)).isNull());
}

TEST(Images, OfFewColoursKeepThemWhenScaledSmoothly)
{
    const QColor orange(255, 165, 0);
    const QColor grey(128, 128, 128);
    const std::tuple<const char*, QImage::Format, QColor> cases[] = {
        {"png", QImage::Format_Mono, orange},     {"bmp", QImage::Format_Mono, orange},
        {"png", QImage::Format_Indexed8, orange}, {"bmp", QImage::Format_Indexed8, orange},
        {"png", QImage::Format_Grayscale8, grey}, {"png", QImage::Format_Grayscale16, grey},
        {"png", QImage::Format_MonoLSB, orange},
    };
    for (const auto& [format, pixels, colour] : cases) {
        QImage drawn(64, 64, pixels);
        if (drawn.depth() == 1 || pixels == QImage::Format_Indexed8) {
            // Both entries of the table hold the same colour, so any correct blend of neighbouring
            // pixels gives exactly that colour again. A scaler that blended indices or dropped the
            // table would give others.
            drawn.setColorTable({colour.rgb(), colour.rgb()});
            drawn.fill(0);
        } else {
            drawn.fill(colour);
        }
        const QImage decoded = images::decode(encoded(drawn, format));
        SCOPED_TRACE(testing::Message()
                     << format << " of format " << pixels << ", read as " << decoded.format());
        ASSERT_FALSE(decoded.isNull());
        // The picture is made smaller, made larger and fitted into a box. Being square, it fills
        // the box of 20 x 20 entirely, so no transparent margin is counted as wrong.
        for (const QImage& shown : {images::scaled(decoded, 20.0 / 64), images::scaled(decoded, 1.7),
                                    misc::resizeCenterImage(decoded, 20, 20)}) {
            const QImage plain = shown.convertToFormat(QImage::Format_ARGB32);
            int wrong = 0;
            // Wrong pixels are counted and reported once per image, rather than with a message for
            // each.
            for (int y = 0; y < plain.height(); ++y) {
                for (int x = 0; x < plain.width(); ++x)
                    wrong += plain.pixelColor(x, y) != colour;
            }
            EXPECT_EQ(wrong, 0) << shown.width() << " pixels wide";
        }
    }
}

TEST(Images, AreFittedIntoTheMiddleOfABox)
{
    // Each case gives the source, the box and the part that must be opaque. The first is limited
    // by its height: 135 pixels wide, it leaves 105 of 240, and half of that, 52.5, is cut to 52.
    // The third is enlarged to 20 x 10. In the last a height of 0.005 is held at one pixel, since
    // the picture would vanish otherwise, and 19 / 2 puts it in row 9.
    const std::tuple<QSize, QSize, QRect> cases[] = {
        {{512, 512}, {240, 135}, {52, 0, 135, 135}},
        {{1920, 1080}, {240, 135}, {0, 0, 240, 135}},
        {{16, 8}, {20, 20}, {0, 5, 20, 10}},
        {{4000, 1}, {20, 20}, {0, 9, 20, 1}},
    };
    for (const auto& [source, box, expected] : cases) {
        const QImage fitted =
            misc::resizeCenterImage(filled(source.width(), source.height()), box.width(), box.height());
        EXPECT_EQ(fitted.size(), box);
        EXPECT_EQ(opaquePart(fitted), expected);
    }
}

} // namespace
} // namespace qorda::test
