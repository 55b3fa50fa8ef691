#pragma once
// One line of the user calculations read as the datalogger runs it: what it assigns and what it
// reads. Besides assignments ("TF = T * 1.8 + 32") the Tarbasic models take the lines of a
// condition ("If T > 5 And T < 30 Then", "ElseIf …", "Else", "EndIf"), which assign nothing, and a
// condition on one line ("If T > 30 Then Stage = 1 Else Stage = 0"), whose assignments follow
// "Then" and "Else".
#include <QString>
#include <QStringList>

namespace CalculationStatement {

struct TStatement
{
    // Each "name = formula" the line runs, as written.
    QStringList assignments;
    // The texts whose names the line reads: the formulas and the condition.
    QStringList reads;
};

// What the line assigns and reads; nothing for a remark or a line without "=" that is no
// condition. Words are matched without regard to case, never inside a text in double quotes or
// in the remark after an apostrophe.
TStatement Of(const QString &line);

} // namespace CalculationStatement
