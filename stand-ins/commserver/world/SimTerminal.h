#pragma once
// The command line a device offers a terminal: typed characters come back as the device echoes
// them, Enter ends a line with CR LF and a new prompt, backspace takes back the last character
// typed, and a known command answers with a block of lines. Knows nothing of messages.
#include <QByteArray>
#include <QString>

namespace commserver {

class TSimTerminal
{
public:
    // A line holds at most this many characters; further ones are not echoed.
    static constexpr qsizetype MaxLine = 250;

    explicit TSimTerminal(const QString &device);

    // What the device shows at the start of a terminal session.
    QByteArray greeting() const;
    // What the device sends back for the characters typed.
    QByteArray type(const QByteArray &characters);

private:
    QByteArray prompt() const;
    QByteArray run(const QByteArray &command) const;

    QString m_device;
    QByteArray m_line;
};

} // namespace commserver
