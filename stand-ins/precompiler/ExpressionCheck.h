#pragma once
// Whether a Tarbasic expression is well formed: operands (numbers, quoted texts, names, calls and
// indexed names, parenthesised expressions) joined by operators (+ - * / ^ MOD, comparisons,
// AND OR XOR), each optionally after - + or NOT.
#include <QString>

#include <functional>

namespace precompiler {

// Empty when it is well formed, else what is wrong. nameError is asked about each name, with
// whether it is called or indexed, and answers empty or what is wrong with it.
QString CheckExpression(
    const QString &text, const std::function<QString(const QString &, bool)> &nameError);

// Letters, digits and "_", starting with a letter.
bool IsName(const QString &text);

} // namespace precompiler
