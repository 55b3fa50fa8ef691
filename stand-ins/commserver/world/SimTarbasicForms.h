#pragma once
// The forms of a Tarbasic program the station runs in its own way, and what of them it refuses
// at the send though the precompiler passes it. A "For ... Next" loop runs as its passes written
// out one after the other, its variable written as each pass's value (so that "T(I)" names one
// element) and then holding the value a logger leaves in it: its start, end and step must be
// fixed by the program (numbers or constants), its passes must end and, written out, stay within
// the statements the station works out each scan. A scan runs at its interval, in any units the
// precompiler knows, where the program fixes it and it is no shorter than the station steps. A
// program that, its loops written out, runs more statements a scan than the station works out is
// refused at the first statement past them.
#include "stand-ins/commserver/world/SimClock.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace precompiler {
class TTarbasicNames;
}

namespace commserver::SimTarbasicForms {

// No scan of the station's is shorter.
constexpr qint64 ShortestScan = TSimClock::Second / 10;
// No program runs more statements the station works out each scan.
constexpr qsizetype MostStatements = 1024;

// A statement without its remark, and the line it stands on (from 1).
struct TStatement
{
    QString text;
    int line = 0;
};

struct TRefusal
{
    int line;
    QString text;
};

// A program's statements, each line's without its remark, empty ones left out.
QList<TStatement> statements(const QStringList &lines);

// A Tarbasic interval, nanoseconds: its count, a number or an expression of constants, in its
// units ("mSec", "Sec", "Min" ...); none where the program does not fix it.
std::optional<qint64> interval(
    const QString &count, const QString &units, const precompiler::TTarbasicNames &names);

// The statements with each loop written out pass by pass; a loop refused, with why, is left
// out with its body.
QList<TStatement> unrolled(const QList<TStatement> &statements,
    const precompiler::TTarbasicNames &names, QList<TRefusal> *refusals = nullptr);

// What the station refuses of a program the precompiler passes, by line.
QList<TRefusal> refusals(const QStringList &lines);

} // namespace commserver::SimTarbasicForms
