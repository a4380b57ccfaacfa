#include "foundation/module_images.h"
#include "foundation/module_misc.h"
#include "support/pictures.h"
#include "support/sandbox.h"

namespace qorda::test {
namespace {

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

TEST(Images, AreAllBuiltInAtTheirSizes)
{
    ASSERT_TRUE(images::codecsAvailable());
    images::loadImages();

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
        const QImage image = images::decode(QByteArray::fromHex(digits));
        ASSERT_EQ(image.size(), QSize(2, 2));
        EXPECT_EQ(image.pixelColor(1, 0), Qt::red);
        EXPECT_EQ(image.pixelColor(0, 1), Qt::blue);
    }

    for (const QColor colour : {QColor(10, 20, 30), QColor(10, 20, 30, 40)})
        EXPECT_EQ(images::decode(misc::encodeTGA(filled(3, 2, colour))).pixelColor(2, 1), colour);
    for (const char* format : {"png", "jpeg", "bmp", "ico"})
        EXPECT_EQ(images::decode(encoded(filled(16, 8), format)).size(), QSize(16, 8)) << format;
}

TEST(Images, OfAbsurdSizeOrOfNoFormatAreNoImage)
{
    EXPECT_TRUE(
        images::decode(QByteArray::fromHex("00000a 0000000000 00000000 003f 003f 2008 ff00000000")).isNull());
    EXPECT_TRUE(images::decode(encoded(QImage(8000, 8000, QImage::Format_Mono), "png")).isNull());
    EXPECT_TRUE(images::decode("<html>Not found</html>").isNull());
    EXPECT_TRUE(images::scaled(filled(1, 16'000), 210).isNull());
    EXPECT_TRUE(misc::resizeCenterImage({}, 20, 20).isNull());
}

TEST(Images, ThatWouldTakeAbsurdEffortAreNoImageAndTheOthersKeepNoTexts)
{
    QImage annotated = filled(1, 1);
    // Only a long text is compressed.
    const QString text(100, u'a');
    annotated.setText("first", text);
    const QImage decoded = images::decode(encoded(annotated, "png"));
    EXPECT_FALSE(decoded.isNull());
    EXPECT_EQ(decoded.text("first"), "");
    for (int number = 0; number < 20; ++number)
        annotated.setText(QString::number(number), text);
    EXPECT_TRUE(images::decode(encoded(annotated, "png")).isNull());

    const auto progressive = [](int scans) {
        return QByteArray::fromHex("ffd8 ffdb004300" + QByteArray("01").repeated(64) +
                                   "ffc2000b 08 0008 0008 01 011100 ffc40014 10 01" + QByteArray(32, '0') +
                                   QByteArray("ffda0008 01 0100 013f10 00").repeated(scans) + "ffd9");
    };
    EXPECT_FALSE(images::decode(progressive(10)).isNull());
    EXPECT_TRUE(images::decode(progressive(1000)).isNull());
}

TEST(Images, AreFittedIntoTheMiddleOfABox)
{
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
