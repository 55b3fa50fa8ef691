/*
 * Plays a device's command line: type() echoes characters and gathers them into a line, and on
 * Enter run() answers it, between a line break and a fresh prompt. The unfinished line is the only
 * state that changes, so a command may arrive spread over several calls.
 */
#include "stand-ins/commserver/world/SimTerminal.h"

#include "platform/Windows1252.h"

#include <QList>

namespace commserver {

namespace {

constexpr char Backspace = 8;
constexpr char Return = 13;
constexpr char LineFeed = 10;
const QByteArray NewLine("\r\n");

} // namespace

TSimTerminal::TSimTerminal(const QString &device)
    : m_device(device)
{
}

QByteArray TSimTerminal::prompt() const
{
    return Windows1252::fromUnicode(m_device) + "> ";
}

QByteArray TSimTerminal::greeting() const
{
    return NewLine + prompt();
}

QByteArray TSimTerminal::run(const QByteArray &command, const TStatus &status) const
{
    const QByteArray word = command.trimmed().toUpper();
    // Enter on a blank line brings just a new prompt.
    if (word.isEmpty())
        return {};
    if (word == "HELP") {
        const QList<QByteArray> lines {
            "Commands:",
            "  HELP     this list",
            "  VER      the operating system's version",
            "  ID       the device's name",
            "  STATUS   the program, free bytes, baud rate and site note",
            "Type a command and press Enter.",
        };
        QByteArray block;
        for (const QByteArray &line : lines)
            block += line + NewLine;
        return block;
    }
    if (word == "VER")
        return "OS 3.07 Std.12" + NewLine;
    if (word == "ID")
        return Windows1252::fromUnicode(m_device) + NewLine;
    // The report goes out as given, with the prompt right behind it. Without a callback, or with
    // an empty report, STATUS is answered as an unknown command.
    if (word == "STATUS")
        if (const QByteArray report = status ? status() : QByteArray(); !report.isEmpty())
            return report;
    return "Unknown command: " + command.trimmed() + NewLine;
}

QByteArray TSimTerminal::type(const QByteArray &characters, const TStatus &status)
{
    QByteArray out;
    for (char c : characters) {
        if (c == Return) {
            out += NewLine + run(m_line, status) + prompt();
            m_line.clear();
        } else if (c == Backspace) {
            // With nothing typed no backspace is echoed, so the prompt stays whole.
            if (!m_line.isEmpty()) {
                m_line.chop(1);
                out += Backspace;
            }
        } else if (c != LineFeed && m_line.size() < MaxLine) {
            // Line feeds never get here, so CR LF counts as one Enter.
            m_line += c;
            out += c;
        }
    }
    return out;
}

} // namespace commserver
