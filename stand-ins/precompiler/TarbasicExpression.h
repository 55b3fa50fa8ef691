#pragma once
// A Tarbasic expression read into its parts: operands (numbers, quoted texts, names, calls and
// indexed names, parenthesised expressions) joined by operators, each optionally after - + or
// NOT. Operators bind as Tarbasic binds them, from the loosest: XOR, OR, AND, NOT, comparisons
// (= <> < > <= >=), + -, * / MOD, the signs, and ^ (left to right: 2 ^ 3 ^ 2 is 64).
// The precompiler checks what the parts name; the stand-in station computes them.
#include <QString>

#include <optional>
#include <vector>

namespace precompiler {

struct TExpression
{
    enum class TKind { Number, Text, Name, Unary, Binary };
    TKind kind = TKind::Number;
    double number = 0;
    // A name as written, or an operator in capitals ("-", "NOT", "MOD", "<=").
    QString text;
    // A name followed by parentheses: a function called, or an array's element.
    bool called = false;
    // A called name's arguments, a unary operator's operand, a binary operator's two.
    std::vector<TExpression> operands;
};

// The expression's parts; none, with what is wrong in error, when the text is no well-formed
// expression.
std::optional<TExpression> ReadExpression(const QString &text, QString *error = nullptr);

} // namespace precompiler
