#pragma once
// The command line a device offers a terminal: typed characters come back as the device echoes
// them, Enter ends a line with CR LF and a new prompt, backspace takes back the last character
// typed, and a known command answers with a block of lines. Knows nothing of messages.
#include <QByteArray>
#include <QString>

#include <functional>

namespace commserver {

class TSimTerminal
{
public:
    // A line holds at most this many characters; further ones are not echoed.
    static constexpr qsizetype MaxLine = 250;

    explicit TSimTerminal(const QString &device);

    // What the device shows at the start of a terminal session.
    QByteArray greeting() const;
    // What a logger tells of itself when asked (see TSimLogger::statusReport); empty for a
    // device that has nothing to tell.
    using TStatus = std::function<QByteArray()>;
    // What the device sends back for the characters typed; status answers the STATUS command.
    QByteArray type(const QByteArray &characters, const TStatus &status = {});

private:
    QByteArray prompt() const;
    QByteArray run(const QByteArray &command, const TStatus &status) const;

    QString m_device;
    QByteArray m_line;
};

} // namespace commserver
