#pragma once
// User calculations ("TempF = (TempC * 1.8) + 32") as Pelmic math instructions on input
// locations, worked through an accumulator and a stack of scratch locations. For Tarbasic
// dataloggers the same parse only registers the variable assigned; the precompiler checks the
// syntax there.
#include "model/generate/PelmicList.h"

#include <QString>
#include <QStringList>

class TKzInLocCollection;

namespace kzexpc {

// The scratch stack's depth; a deeper expression is refused with message 50.
constexpr int maxScratchEntries = 50;

// Appends the tidied instructions of one assignment to the list, each after the prefix
// "<device>\<sensor>\\~", and answers 0 or the message number of the first error (nothing is
// appended then). In check mode nothing is appended, the translator's own locations are removed
// afterwards and the answer is 0: only the error position tells of an error. The position is the
// 1-based place in the expression with its blanks removed, 0 without an error. The assigned
// variable stays among the input locations either way. The current datalogger model decides the
// number rules; a Tarbasic datalogger's aliases name their arrays.
int TranslateExpression(const QString &expression, bool checkMode, int deviceId, int sensorId,
    TKzInLocCollection &inLocs, QStringList &instructions, int &errorPosition);

// The untidied instructions of one assignment, without prefixes; the first error's message
// number, 0 when none.
int Compile(
    const QString &expression, TKzInLocCollection &inLocs, TPelmicList &code, int &errorPosition);

// Folds the copies the translation leaves through the accumulator and scratch locations into the
// instructions around them.
void Optimize(TPelmicList &code);

// SIN, SQRT, LN, EXP, RCP, ABS, FRAC, INT, ARCTAN, ARCSIN, ARCCOS, ARCCOT, COS, TAN, COTAN, in
// any case.
bool IsFunctionName(const QString &name);

} // namespace kzexpc
