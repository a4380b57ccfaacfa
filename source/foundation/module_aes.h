#pragma once

#include <QByteArray>
#include <QString>

/// AES-256 in ECB mode with ciphertext stealing, under the deployment's key. This is the format that stored
/// passwords and repository servers use; it hides texts from a glance and is no protection beyond that.
namespace qorda::aes {

/// In place. False, with the buffer as it was, for fewer than 16 bytes.
bool encrypt(QByteArray& buffer);
bool decrypt(QByteArray& buffer);

/// To and from Base64. The empty text for the empty text and on any failure.
QString encryptString(const QString& text);
QString decryptString(const QString& text);

} // namespace qorda::aes
