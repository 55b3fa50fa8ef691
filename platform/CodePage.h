#pragma once
// The system's code page: what the 8-bit texts are in that the programs exchange and keep (the
// protocol's 8-bit strings, settings files, the server library's arguments, the inter-application
// map, a datalogger's text values). Here it is UTF-8, so that a name in any script keeps its
// letters in every file named after it. Older builds wrote Windows-1252, whose letters beyond
// ASCII seldom form valid UTF-8 throughout: a text holding any byte outside a valid UTF-8 sequence
// reads wholly as Windows-1252, so that what they wrote still reads right. The programs generated
// for a datalogger stay Windows-1252 (platform/Windows1252.h); files sent to or retrieved from one
// go byte for byte.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

namespace CodePage {

// Whether the text is ASCII, which is its own UTF-8 byte for byte: nearly every text is.
bool isAscii(QStringView text);

QString toUnicode(QByteArrayView bytes);
QByteArray fromUnicode(QStringView text);
// At most maxBytes, ending before the first character that would not fit whole.
QByteArray fromUnicode(QStringView text, qsizetype maxBytes);

} // namespace CodePage
