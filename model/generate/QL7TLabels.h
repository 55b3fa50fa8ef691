#pragma once
// The final-storage labels of a table-based program: while the instructions are written, each
// data table's start and the outputs stored in it are noted; the label comment lines are then
// placed after the program's ";Final Storage Labels" line.
#include <QByteArray>
#include <QString>
#include <QStringList>

class TQL7T_Labels
{
public:
    void Init();
    // An empty name becomes "Table_" with the table's position.
    void StartTable(const QString &name);
    // The labels of the output that made the instruction line; nothing before the first table or
    // for a line no output made.
    void AddInstruction(const QString &line);
    void FinishTables();
    // Places the label lines and an empty line after the marker line of the program text.
    void InsertIntoProgram(QByteArray &program) const;
    void FreeLists() { m_lines.clear(); }

    const QStringList &LabelLines() const { return m_lines; }

private:
    QString m_currentLine;
    QString m_tableName;
    QChar m_tableCounter = QLatin1Char('0');
    bool m_tableOpen = false;
    QStringList m_lines;
};

namespace kzlabels {

// The final-storage labels of every output with that OutputID, on the datalogger and then on
// each attached device; the list is cleared first. The count of labels.
int CollectOutputLabels(int outputNumber, QStringList &list);

} // namespace kzlabels
