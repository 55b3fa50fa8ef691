#pragma once
// Checks a Tarbasic program line by line: the statements it knows, blocks that open and close in
// order (DataTable/EndTable, BeginProg/EndProg, Scan/NextScan, If/EndIf, For/Next), instructions
// where they belong with the arguments they take, and names declared ("Public", "Dim", "Const",
// "Alias", data tables) before they are used, as TTarbasicNames reads them. At most one error is
// reported per line.
#include "stand-ins/precompiler/TarbasicNames.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace precompiler {

struct TError
{
    int line;
    QString text;
};

class TTarbasicChecker
{
public:
    // No statement is longer; a longer line is refused unread.
    static constexpr qsizetype MaxLineLength = 4096;

    // The lines in order, counted from 1.
    void CheckLine(const QString &line);
    // The next line, longer than any statement, which a reader did not take in whole.
    void SkipLongLine();
    // An error of the file as a whole, on line 0.
    void ReportFileError(const QString &text);
    // The errors by line, blocks left open included.
    QList<TError> Finish();

private:
    enum class TBlock { DataTable, Program, Scan, If, For };
    struct TOpen
    {
        TBlock block;
        int line;
        // An If block past its Else takes no other branch.
        bool otherwise = false;
    };

    void CheckStatement(const QString &statement);
    void Report(const QString &text);

    // Blocks.
    static QString Opener(TBlock block);
    static QString Closer(TBlock block);
    void Open(TBlock block) { m_blocks.append({block, m_lineNumber}); }
    void Else();
    void Close(TBlock block);
    bool Inside(TBlock block) const;
    bool Directly(TBlock block) const
    {
        return !m_blocks.isEmpty() && m_blocks.last().block == block;
    }
    bool Where(bool allowed, const QString &word, const QString &place);

    // Statements.
    void Declare(const QString &word, const QString &statement);
    void DataTable(const QString &rest);
    void DataInterval(const QString &rest);
    void Scan(const QString &rest);
    void CallTable(const QString &rest);
    void If(const QString &word, const QString &rest);
    void For(const QString &rest);
    bool Instruction(const QString &word, const QString &rest);
    bool Assignment(const QString &statement);

    // Names and values.
    bool Arguments(
        const QString &word, const QString &rest, int minimum, int maximum, QStringList &arguments);
    bool IsVariable(const QString &text);
    bool IsTimeUnitArgument(const QString &text);
    bool IsIntegerArgument(const QString &word, const QString &text);
    bool Expression(const QString &text);

    TTarbasicNames m_names;
    QList<TOpen> m_blocks;
    QList<TError> m_errors;
    int m_lineNumber = 0;
    bool m_lineReported = false;
    bool m_programSeen = false;
};

} // namespace precompiler
