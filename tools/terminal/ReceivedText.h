#pragma once
// What a device sent a terminal, as the terminal shows it. A backspace takes back the character
// before it in the same block; the backspaces a block begins with (nothing of the block before
// them to take back) erase characters already shown. Line ends become CR LF.
#include <QByteArray>
#include <QString>

namespace ReceivedText {

constexpr QChar Backspace = QChar(8);

// The block's text: its leading backspaces, then the rest with CR LF line ends.
QString FromBytes(const QByteArray &bytes);
// How many characters the text erases from what is shown before its rest is added.
qsizetype LeadingBackspaces(const QString &text);

} // namespace ReceivedText
