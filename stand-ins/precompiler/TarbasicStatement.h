#pragma once
// How a line of a Tarbasic program divides into its parts: the statement before its remark, the
// leading word, an argument list and the two sides of an assignment. The precompiler's checker
// and the stand-in station both read a program's lines through these, so that both see the same
// statement in the same text.
#include <QString>
#include <QStringList>

namespace precompiler {

// The text before a "'" that is not inside a quoted text.
QString WithoutRemark(const QString &line);

// The leading name of a statement (letters, digits and "_").
QString LeadingWord(const QString &statement);

// The arguments of "(a, b(1), c)", split at the commas outside parentheses and quotes and
// trimmed; false when the text is no such list.
bool SplitArguments(const QString &text, QStringList &arguments);

// "T(2) = AirT * 2": the variable or element assigned and the expression; false when the
// statement is no assignment.
bool SplitAssignment(const QString &statement, QString &target, QString &expression);

// The parts of "If T < 30 Then Heating = True Else Heating = False" after its leading If or
// ElseIf: the test, the statement run where it holds and the one run where it does not (each
// empty where the line has none); multiLine when nothing follows Then, so that the line opens a
// block. An Else after a second If on the line is that If's. False when there is no Then.
struct TIfParts
{
    QString test;
    QString then;
    QString otherwise;
    bool multiLine = false;
};
bool SplitIf(const QString &rest, TIfParts &parts);

// Letters, digits and "_", starting with a letter.
bool IsName(const QString &text);

} // namespace precompiler
