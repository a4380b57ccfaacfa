#include "foundation/module_aes.h"

#include "foundation/deployment.h"
#include "foundation/module_debugger.h"
#include "foundation/text.h"

#include <QStringDecoder>

#include <openssl/evp.h>

#include <algorithm>
#include <climits>
#include <memory>

namespace qorda::aes {
namespace {

constexpr int blockSize = 16;
constexpr int keySize = 32;

enum class Direction { decipher = 0, encipher = 1 };

bool transform(QByteArray& buffer, Direction direction)
{
    const QByteArray key = QByteArray::fromHex(deployment::values().cipherKey.toLatin1());
    if (key.size() != keySize || buffer.size() < blockSize || buffer.size() > INT_MAX)
        return false;

    const std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> context(EVP_CIPHER_CTX_new(),
                                                                                  EVP_CIPHER_CTX_free);
    if (!context || !EVP_CipherInit_ex(context.get(), EVP_aes_256_ecb(), nullptr,
                                       reinterpret_cast<const unsigned char*>(key.constData()), nullptr,
                                       static_cast<int>(direction)))
        return false;
    EVP_CIPHER_CTX_set_padding(context.get(), 0);

    const auto transformBlocks = [&](unsigned char* blocks, int length) {
        int written = 0;
        return EVP_CipherUpdate(context.get(), blocks, &written, blocks, length) && written == length;
    };

    auto* const bytes = reinterpret_cast<unsigned char*>(buffer.data());
    const int rest = static_cast<int>(buffer.size() % blockSize);
    const int whole = static_cast<int>(buffer.size()) - rest;
    if (!transformBlocks(bytes, whole))
        return false;
    if (rest == 0)
        return true;

    // Stealing is the same in both directions: the last partial block changes places with the start of the
    // transformed block before it, and that block is transformed once more.
    unsigned char* const lastWhole = bytes + whole - blockSize;
    std::swap_ranges(lastWhole, lastWhole + rest, bytes + whole);
    return transformBlocks(lastWhole, blockSize);
}

bool transformOrLog(QByteArray& buffer, Direction direction, const char* failure)
{
    if (buffer.isEmpty())
        return false;
    const bool transformed = transform(buffer, direction);
    if (!transformed)
        debugger::add(failure);
    return transformed;
}

} // namespace

bool encrypt(QByteArray& buffer)
{
    debugger::add("aes::encrypt()");
    return transformOrLog(buffer, Direction::encipher, "          ERROR: failed to encode memory");
}

bool decrypt(QByteArray& buffer)
{
    debugger::add("aes::decrypt()");
    return transformOrLog(buffer, Direction::decipher, "          ERROR: failed to decode memory");
}

QString encryptString(const QString& text)
{
    debugger::add("aes::encryptString()");
    if (text.isEmpty())
        return {};

    QByteArray bytes = text::utf16LittleEndian(text).leftJustified(blockSize, '\0');
    if (!encrypt(bytes)) {
        debugger::add("          ERROR: failed to encrypt string");
        return {};
    }
    return QString::fromLatin1(bytes.toBase64());
}

QString decryptString(const QString& text)
{
    debugger::add("aes::decryptString()");
    if (text.isEmpty())
        return {};

    QByteArray bytes = QByteArray::fromBase64(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decrypt(bytes)) {
        debugger::add("          ERROR: failed to decrypt string");
        return {};
    }
    QStringDecoder utf16(QStringDecoder::Utf16LE, QStringDecoder::Flag::ConvertInitialBom);
    const QString plain = utf16(bytes);
    return plain.left(plain.indexOf(QChar::Null));
}

} // namespace qorda::aes
