#include "controls/VmrEncryption.h"

#include "messaging/core/Trace.h"
#include "platform/Windows1252.h"

#include <nettle/blowfish.h>

#include <algorithm>

namespace {

constexpr int kBlockSize = BLOWFISH_BLOCK_SIZE;

const blowfish_ctx &cipher()
{
    static const blowfish_ctx context = [] {
        CustomTrace(QStringLiteral("Trace"), QStringLiteral("VmrEncryption_Initialization_begin"));
        static const char key[] = "4KPW362R";
        blowfish_ctx c;
        blowfish_set_key(&c, sizeof(key) - 1, reinterpret_cast<const uint8_t *>(key));
        CustomTrace(QStringLiteral("Trace"), QStringLiteral("VmrEncryption_Initialization_end"));
        return c;
    }();
    return context;
}

// nettle reads the halves big-endian; the stored form has them little-endian.
void swapHalves(char *block)
{
    std::reverse(block, block + 4);
    std::reverse(block + 4, block + 8);
}

template<typename Step> void eachBlock(QByteArray &data, Step step)
{
    for (qsizetype offset = 0; offset < data.size(); offset += kBlockSize) {
        auto *block = data.data() + offset;
        swapHalves(block);
        step(&cipher(), kBlockSize, reinterpret_cast<uint8_t *>(block),
            reinterpret_cast<const uint8_t *>(block));
        swapHalves(block);
    }
}

} // namespace

QByteArray EncryptPassword(const QString &password)
{
    QByteArray data = Windows1252::fromUnicode(password);
    const qsizetype blocks = std::max<qsizetype>(1, (data.size() + kBlockSize - 1) / kBlockSize);
    data.append(blocks * kBlockSize - data.size(), '\0');
    eachBlock(data, blowfish_encrypt);
    return data;
}

std::optional<QString> DecryptPassword(const QByteArray &cipherText)
{
    if (cipherText.size() % kBlockSize != 0)
        return std::nullopt;
    QByteArray data = cipherText;
    eachBlock(data, blowfish_decrypt);
    while (!data.isEmpty() && static_cast<unsigned char>(data.back()) <= ' ')
        data.chop(1);
    return Windows1252::toUnicode(data);
}

QString StringToHex(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toHex().toUpper());
}

std::optional<QByteArray> HexToString(const QString &hex)
{
    if (hex.size() % 2 != 0)
        return std::nullopt;
    const auto isHexDigit = [](QChar c) {
        return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
    };
    if (!std::all_of(hex.begin(), hex.end(), isHexDigit))
        return std::nullopt;
    return QByteArray::fromHex(hex.toLatin1());
}
