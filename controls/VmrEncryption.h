#pragma once
// Remembered server passwords are kept as Blowfish ciphertext under a fixed program key and
// stored as hexadecimal text. Each 8-byte block holds its two halves as little-endian words,
// so stored values differ from the published Blowfish test vectors.
#include <QByteArray>
#include <QString>

#include <optional>

// Pads the password (Windows-1252) with NULs to whole 8-byte blocks; an empty password still
// gives one block.
QByteArray EncryptPassword(const QString &password);
// Empty input gives an empty password; input that is not a whole number of blocks gives none.
// Trailing NULs and blanks are removed, as the padding cannot be told from them.
std::optional<QString> DecryptPassword(const QByteArray &cipher);

// Two upper-case hexadecimal digits per byte, no separators.
QString StringToHex(const QByteArray &bytes);
// Pairs of hexadecimal digits of either case; none for an odd count or any other character.
std::optional<QByteArray> HexToString(const QString &hex);
