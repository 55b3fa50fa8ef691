#pragma once
// What every proxy does with message bodies: append a command's fields in their wire encodings,
// and read an answer's leading fields into the arguments of the operation that handles it.
//
// Commands: command(type, fields...) builds a message, appending each field by its C++ type:
//   quint32 -> 4 bytes; bool -> Bool; quint8 -> Byte; qint64 -> Int8; QString -> UnicodeString;
//   Ascii{text} -> AsciiString; Bytes{bytes} -> ByteArray; Raw{stream} -> the stream's whole
//   content, whatever its position, without a count; Uint31Array{values} -> count and elements,
//   nothing at all when empty; AsciiLines{lines} -> a 4-byte count, then each line as AsciiString.
// Answers: decode<&Proxy::Operation> reads one field per parameter of the operation, in order:
//   quint32 -> UInt4; qint16 -> Int2; bool -> Bool; TVmrMsg * -> the message itself, positioned
//   after the fields read before it. Short bodies read as the stream allows (zeros, and the
//   message's overrun() flag set), so the component that reads the rest still sees the shortfall.
#include "messaging/wire/VmrMsg.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <tuple>
#include <type_traits>

namespace ProxyFields {

struct Ascii
{
    const QString &text;
};
struct Bytes
{
    const QByteArray &bytes;
};
struct Raw
{
    const TVmrStream &stream;
};
struct Uint31Array
{
    const QList<qint32> &values;
};
struct AsciiLines
{
    const QStringList &lines;
};

inline void append(TVmrMsg &msg, quint32 value)
{
    msg.appendUInt4(value);
}
inline void append(TVmrMsg &msg, bool value)
{
    msg.appendBool(value);
}
inline void append(TVmrMsg &msg, quint8 value)
{
    msg.appendByte(value);
}
inline void append(TVmrMsg &msg, qint64 value)
{
    msg.appendInt8(value);
}
inline void append(TVmrMsg &msg, const QString &text)
{
    msg.appendUnicodeString(text);
}
inline void append(TVmrMsg &msg, Ascii field)
{
    msg.appendAsciiString(field.text);
}
inline void append(TVmrMsg &msg, Bytes field)
{
    msg.appendByteArray(field.bytes);
}
inline void append(TVmrMsg &msg, Raw field)
{
    msg.appendRaw(field.stream.data());
}
inline void append(TVmrMsg &msg, Uint31Array field)
{
    msg.appendUint31Array(field.values);
}
inline void append(TVmrMsg &msg, AsciiLines field)
{
    msg.appendUInt4(quint32(field.lines.size()));
    for (const QString &line : field.lines)
        msg.appendAsciiString(line);
}

// A new message of the type with the fields appended; more may be appended before it is sent.
template<typename... Fields> TVmrMsg *command(quint32 type, const Fields &...fields)
{
    TVmrMsg *msg = TVmrMsg::createMsg(type);
    (append(*msg, fields), ...);
    return msg;
}

// Builds the command and hands it to the proxy's sendMsg, which takes it over.
template<class Proxy, typename... Fields>
void sendFields(Proxy &proxy, quint32 type, const Fields &...fields)
{
    proxy.sendMsg(command(type, fields...));
}

template<typename> inline constexpr bool unsupportedField = false;

template<typename T> T readField(TVmrMsg *msg)
{
    if constexpr (std::is_same_v<T, TVmrMsg *>)
        return msg;
    else if constexpr (std::is_same_v<T, quint32>)
        return msg->readUInt4();
    else if constexpr (std::is_same_v<T, qint16>)
        return msg->readInt2();
    else if constexpr (std::is_same_v<T, bool>)
        return msg->readBool();
    else
        static_assert(unsupportedField<T>, "no reader for this parameter type");
}

template<class Proxy, typename... Args>
void invoke(Proxy &proxy, void (Proxy::*operation)(Args...), TVmrMsg *msg)
{
    // A braced list evaluates its elements left to right: the fields are read in order.
    std::tuple<Args...> args {readField<Args>(msg)...};
    std::apply([&](Args... values) { (proxy.*operation)(values...); }, args);
}

template<typename> struct OperationClass;
template<class Proxy, typename... Args> struct OperationClass<void (Proxy::*)(Args...)>
{
    using type = Proxy;
};
template<auto operation> using ProxyOf = typename OperationClass<decltype(operation)>::type;

template<auto operation> void decode(ProxyOf<operation> &proxy, TVmrMsg *msg)
{
    invoke(proxy, operation, msg);
}

// The operation takes the leading fields only; the rest of the body is skipped.
template<auto operation> void decodeAndSkipRest(ProxyOf<operation> &proxy, TVmrMsg *msg)
{
    invoke(proxy, operation, msg);
    msg->setPosition(msg->size());
}

// Consumes the whole body without calling anything.
template<class Proxy> void skipBody(Proxy &, TVmrMsg *msg)
{
    msg->setPosition(msg->size());
}

template<class Proxy> using Decoder = void (*)(Proxy &, TVmrMsg *);

// A proxy's decoders by message type; each proxy defines its own beside its operations.
template<class Proxy> const QHash<quint32, Decoder<Proxy>> &decoders();

// The proxy's HandleVmrMsg: the decoder of the message's type, if its table has one.
template<class Proxy> bool dispatch(Proxy &proxy, TVmrMsg *msg)
{
    const QHash<quint32, Decoder<Proxy>> &table = decoders<Proxy>();
    const auto decoder = table.constFind(msg->msgType);
    if (decoder == table.constEnd())
        return false;
    (*decoder)(proxy, msg);
    return true;
}

} // namespace ProxyFields
