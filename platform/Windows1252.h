#pragma once
// What a datalogger reads or writes itself (the programs generated for it, the texts and values
// it keeps) is in the Windows-1252 code page; the programs' own 8-bit texts are in the system's
// (platform/CodePage.h). Conversion happens at those boundaries; QString is used everywhere inside.
#include <QByteArray>
#include <QString>

namespace Windows1252 {

QString toUnicode(const QByteArray &bytes);
// Characters without a Windows-1252 code become '?', as the Windows conversion does.
QByteArray fromUnicode(const QString &text);

// The same conversions of count units into a caller's buffer, for codecs that write in place.
void toUnicode(const char *bytes, qsizetype count, char16_t *text);
void fromUnicode(const char16_t *text, qsizetype count, char *bytes);

} // namespace Windows1252
