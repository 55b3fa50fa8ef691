/*
 * Gathers comment lines that name each data table with the labels of the outputs stored in it, and
 * puts them into the finished program text. Init comes first, then StartTable and AddInstruction
 * in program order, then FinishTables, and InsertIntoProgram last. The line being built stays in
 * m_currentLine and reaches m_lines only when it is full or its table ends.
 */
#include "model/generate/QL7TLabels.h"

#include "model/devices/Device.h"
#include "model/measurements/Output.h"
#include "model/measurements/Sensor.h"
#include "model/program/Program.h"
#include "platform/Windows1252.h"

#include <optional>

namespace {

// A label line is ended before it would reach this length.
constexpr int maxLabelLine = 80;

// The leading CR LF ties the match to the start of a line, so some text has to precede the marker
// line.
const QByteArray labelMarker = QByteArrayLiteral("\r\n;Final Storage Labels\r\n");

std::optional<int> integerOf(const QString &text)
{
    bool ok = false;
    const int value = text.toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

} // namespace

void TQL7T_Labels::Init()
{
    m_currentLine.clear();
    m_tableName.clear();
    m_tableCounter = QLatin1Char('0');
    m_tableOpen = false;
    m_lines.clear();
}

void TQL7T_Labels::StartTable(const QString &name)
{
    m_tableOpen = true;
    m_tableCounter = QChar(m_tableCounter.unicode() + 1);
    m_tableName = name.isEmpty() ? QStringLiteral("Table_") + m_tableCounter : name.left(255);
    // The first table has no predecessor to close; each later one ends the line of the table
    // before it.
    if (m_tableCounter != QLatin1Char('1')) {
        m_currentLine += QLatin1Char('}');
        m_lines.append(m_currentLine);
    }
    m_currentLine = QStringLiteral(";{") + m_tableName;
}

void TQL7T_Labels::AddInstruction(const QString &line)
{
    if (!m_tableOpen)
        return;
    const QStringList words = line.split(QLatin1Char('\\'), Qt::SkipEmptyParts);
    if (words.size() < 3 || !integerOf(words[0]))
        return;
    // In "12\3\17~P70,1" the third part is "17~P70,1", and its text before "~" gives output 17.
    const std::optional<int> outputId = integerOf(words[2].section(QLatin1Char('~'), 0, 0));
    if (!outputId)
        return;
    QStringList labels;
    kzlabels::CollectOutputLabels(*outputId, labels);
    for (const QString &label : std::as_const(labels)) {
        // With 70 characters in the line, a label of 10 makes 80 and opens a new comment line.
        if (m_currentLine.size() + label.size() >= maxLabelLine) {
            m_lines.append(m_currentLine);
            m_currentLine = QLatin1Char(';') + label;
        } else {
            m_currentLine += QLatin1Char(',') + label;
        }
    }
}

void TQL7T_Labels::FinishTables()
{
    // Empty when no table was started or the last one is closed already, so no stray brace is
    // added.
    if (m_currentLine.isEmpty())
        return;
    m_currentLine += QLatin1Char('}');
    m_lines.append(m_currentLine);
    m_currentLine.clear();
}

void TQL7T_Labels::InsertIntoProgram(QByteArray &program) const
{
    const qsizetype marker = program.indexOf(labelMarker);
    if (m_lines.isEmpty() || marker < 0)
        return;
    QByteArray lines;
    for (const QString &line : m_lines)
        lines += Windows1252::fromUnicode(line) + "\r\n";
    program.insert(marker + labelMarker.size(), lines + "\r\n");
}

namespace kzlabels {

int CollectOutputLabels(int outputNumber, QStringList &list)
{
    list.clear();
    for (const TDevice *device : Kzmain::DevicesOfOpenProgram()) {
        for (const auto &sensor : device->Sensors) {
            for (const auto &output : sensor->Outputs) {
                if (output->OutputID == outputNumber)
                    list += output->OutputLabels;
            }
        }
    }
    return int(list.size());
}

} // namespace kzlabels
