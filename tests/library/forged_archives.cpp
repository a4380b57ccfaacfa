#include "library/forged_archives.h"

#include <QtEndian>

#include <numeric>

namespace qorda::test {
namespace {

using Kind = ForgedEntry::Kind;

constexpr qsizetype tarBlock = 512;

// The kinds of entry in the mode bits that archives carry, the same whichever system reads them.
constexpr qint64 regularFile = 0100000;
constexpr qint64 folder = 0040000;
constexpr qint64 pipe = 0010000;
constexpr qint64 symbolicLink = 0120000;

QByteArray padded(const QByteArray& bytes, qsizetype size)
{
    return bytes.leftJustified(size, '\0', true);
}

QByteArray octal(qsizetype value, qsizetype size)
{
    return QByteArray::number(value, 8).rightJustified(size - 1, '0') + '\0';
}

QByteArray tarRecord(const QByteArray& name, char type, int mode, const QByteArray& data,
                     const QByteArray& target = {})
{
    constexpr qsizetype checksumOffset = 148;
    QByteArray header = padded(name, 100) + octal(mode, 8) + octal(0, 8) + octal(0, 8) +
                        octal(data.size(), 12) + octal(1'600'000'000, 12) + QByteArray(8, ' ') + type +
                        padded(target, 100) + "ustar  ";
    const auto addByte = [](int sum, char byte) { return sum + static_cast<uchar>(byte); };
    header.replace(checksumOffset, 8, octal(std::accumulate(header.begin(), header.end(), 0, addByte), 8));
    return padded(header, tarBlock) + padded(data, (data.size() + tarBlock - 1) / tarBlock * tarBlock);
}

quint32 crc32(const QByteArray& bytes)
{
    quint32 crc = ~0U;
    for (const char byte : bytes) {
        crc ^= static_cast<uchar>(byte);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ ((crc & 1) != 0 ? 0xEDB88320 : 0);
    }
    return ~crc;
}

QByteArray little(qint64 value, qsizetype size)
{
    QByteArray bytes(sizeof value, '\0');
    qToLittleEndian(value, bytes.data());
    return bytes.first(size);
}

qint64 unixMode(const ForgedEntry& entry)
{
    switch (entry.kind) {
    case Kind::file:
        return regularFile | entry.mode;
    case Kind::folder:
        return folder | entry.mode;
    case Kind::pipe:
        return pipe | entry.mode;
    default:
        return symbolicLink | entry.mode;
    }
}

} // namespace

QByteArray forgeTar(const QList<ForgedEntry>& entries)
{
    const QByteArray longText = "././@LongLink";
    QByteArray tar;
    for (const ForgedEntry& entry : entries) {
        const bool isLink = entry.kind == Kind::hardLink || entry.kind == Kind::symbolicLink;
        const QByteArray target = isLink ? entry.content : QByteArray();
        if (isLink)
            tar += tarRecord(longText, 'K', 0, target + '\0');
        tar += tarRecord(longText, 'L', 0, entry.name + '\0');
        tar += tarRecord(entry.name, static_cast<char>(entry.kind), entry.mode,
                         isLink ? QByteArray() : entry.content, target);
    }
    return tar + padded({}, 2 * tarBlock);
}

QByteArray forgeZip(const QList<ForgedEntry>& entries)
{
    const QByteArray madeOnUnix = little(0x0314, 2);
    const QByteArray storedIn2020 = little(20, 2) + little(0, 4) + little(0x5021'0000, 4);

    QByteArray records;
    QByteArray directory;
    for (const ForgedEntry& entry : entries) {
        const QByteArray size = little(entry.content.size(), 4);
        const QByteArray facts =
            storedIn2020 + little(crc32(entry.content), 4) + size + size + little(entry.name.size(), 4);
        directory += "PK\1\2" + madeOnUnix + facts + little(0, 6) + little(unixMode(entry) << 16, 4) +
                     little(records.size(), 4) + entry.name;
        records += "PK\3\4" + facts + entry.name + entry.content;
    }
    const QByteArray count = little(entries.size(), 2);
    return records + directory + "PK\5\6" + little(0, 4) + count + count + little(directory.size(), 4) +
           little(records.size(), 4) + little(0, 2);
}

} // namespace qorda::test
