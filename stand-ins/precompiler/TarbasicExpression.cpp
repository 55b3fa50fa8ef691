#include "stand-ins/precompiler/TarbasicExpression.h"

#include <QStringList>

namespace precompiler {

namespace {

using TPart = TExpression::TKind;

// Deeper nesting and more operands than any program writes; a text beyond them is refused
// rather than read into parts whose depth could exhaust the stack of whoever walks them.
constexpr int DeepestNesting = 64;
constexpr int MostOperands = 4096;

bool isLetter(QChar c)
{
    return (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
        || (c >= QLatin1Char('a') && c <= QLatin1Char('z'));
}

bool isDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

bool isNameCharacter(QChar c)
{
    return isLetter(c) || isDigit(c) || c == QLatin1Char('_');
}

// The binary operators of each level, from the loosest; words are matched as whole words.
const QList<QStringList> &binaryLevels()
{
    static const QList<QStringList> levels {
        {"XOR"}, {"OR"}, {"AND"}, {"<>", "<=", ">=", "=", "<", ">"}, {"+", "-"}, {"*", "/", "MOD"}};
    return levels;
}

// NOT leads the level of the comparisons, so that it takes a whole comparison: "Not T > 30" is
// "Not (T > 30)", as a logger reads it.
constexpr qsizetype NotLevel = 3;

const QStringList &wordOperators()
{
    static const QStringList words {"MOD", "AND", "OR", "XOR", "NOT"};
    return words;
}

// The operands are moved in, never copied: a copy of a long sum's left side at each of its
// operators would take time growing with the square of its length.
TExpression combined(TPart kind, const QString &op, TExpression first,
    std::optional<TExpression> second = std::nullopt)
{
    TExpression expression;
    expression.kind = kind;
    expression.text = op;
    expression.operands.reserve(second ? 2 : 1);
    expression.operands.push_back(std::move(first));
    if (second)
        expression.operands.push_back(std::move(*second));
    return expression;
}

class TReader
{
public:
    explicit TReader(const QString &text)
        : m_text(text)
    {
        Skip();
    }

    std::optional<TExpression> Run(QString *error)
    {
        TExpression read;
        if (AtEnd())
            Fail(QStringLiteral("expression expected"));
        else
            read = Expression();
        if (m_error.isEmpty() && !AtEnd())
            Fail(QStringLiteral("unexpected \"%1\"").arg(m_text.mid(m_at)));
        if (error)
            *error = m_error;
        return m_error.isEmpty() ? std::optional<TExpression>(std::move(read)) : std::nullopt;
    }

private:
    bool AtEnd() const { return m_at >= m_text.size(); }
    QChar Look() const { return AtEnd() ? QChar() : m_text[m_at]; }
    void Skip()
    {
        while (!AtEnd() && (Look() == QLatin1Char(' ') || Look() == QLatin1Char('\t')))
            ++m_at;
    }
    void Fail(const QString &text)
    {
        if (m_error.isEmpty())
            m_error = text;
    }
    QString PeekWord() const
    {
        qsizetype end = m_at;
        while (end < m_text.size() && isNameCharacter(m_text[end]))
            ++end;
        return m_text.mid(m_at, end - m_at);
    }
    // The operator at the reading position, taken; empty when none of these stands there.
    QString Take(const QStringList &operators)
    {
        for (const QString &op : operators) {
            const bool word = isLetter(op[0]);
            if (word ? PeekWord().compare(op, Qt::CaseInsensitive) != 0
                     : m_text.mid(m_at, op.size()) != op)
                continue;
            m_at += op.size();
            Skip();
            return op;
        }
        return {};
    }
    bool Take(const char *symbol) { return !Take(QStringList {QLatin1String(symbol)}).isEmpty(); }

    // Every operand is entered here, so that the depth counts how deep the operands nest.
    bool Enter()
    {
        if (++m_depth > DeepestNesting)
            Fail(QStringLiteral("expression nested too deeply"));
        return m_error.isEmpty();
    }

    TExpression Expression() { return Binary(0); }

    TExpression Binary(qsizetype level)
    {
        if (level == binaryLevels().size())
            return Signed();
        if (level == NotLevel && PeekWord().compare(QLatin1String("NOT"), Qt::CaseInsensitive) == 0)
            return Negated();
        TExpression left = Binary(level + 1);
        while (m_error.isEmpty()) {
            const QString op = Take(binaryLevels()[level]);
            if (op.isEmpty())
                break;
            TExpression right = Binary(level + 1);
            left = combined(TPart::Binary, op, std::move(left), std::move(right));
        }
        return left;
    }

    TExpression Negated()
    {
        if (!Enter())
            return {};
        Take("NOT");
        TExpression read = combined(TPart::Unary, QStringLiteral("NOT"), Binary(NotLevel));
        --m_depth;
        return read;
    }

    // A NOT met where an operand stands ("T > Not Limit") takes that operand alone.
    TExpression Signed()
    {
        if (!Enter())
            return {};
        const QString sign = Take(QStringList {"-", "+", "NOT"});
        TExpression read = sign.isEmpty() ? Power() : combined(TPart::Unary, sign, Signed());
        --m_depth;
        return read;
    }

    TExpression Power()
    {
        TExpression base = Operand();
        while (m_error.isEmpty() && Take("^")) {
            // An exponent may carry its own sign: 10 ^ -3.
            const QString sign = Take(QStringList {"-", "+"});
            TExpression exponent = Operand();
            if (!sign.isEmpty())
                exponent = combined(TPart::Unary, sign, std::move(exponent));
            base = combined(
                TPart::Binary, QStringLiteral("^"), std::move(base), std::move(exponent));
        }
        return base;
    }

    TExpression Operand()
    {
        TExpression read;
        if (++m_operands > MostOperands) {
            Fail(QStringLiteral("expression too long"));
            return read;
        }
        if (Take("(")) {
            read = Expression();
            if (!Take(")"))
                Fail(QStringLiteral("\")\" expected"));
        } else if (isDigit(Look()) || Look() == QLatin1Char('.')) {
            read = Number();
        } else if (Look() == QLatin1Char('"')) {
            const qsizetype end = m_text.indexOf(QLatin1Char('"'), m_at + 1);
            if (end < 0)
                Fail(QStringLiteral("text without its closing quote"));
            read.kind = TPart::Text;
            read.text = m_text.mid(m_at + 1, end - m_at - 1);
            m_at = end < 0 ? m_text.size() : end + 1;
            Skip();
        } else if (isLetter(Look()) && !wordOperators().contains(PeekWord(), Qt::CaseInsensitive)) {
            read = Name();
        } else {
            Fail(AtEnd() ? QStringLiteral("operand expected at the end")
                         : QStringLiteral("operand expected before \"%1\"").arg(m_text.mid(m_at)));
        }
        return read;
    }

    TExpression Number()
    {
        const qsizetype start = m_at;
        while (isDigit(Look()))
            ++m_at;
        if (Look() == QLatin1Char('.')) {
            ++m_at;
            while (isDigit(Look()))
                ++m_at;
        }
        if (m_at - start == 1 && m_text[start] == QLatin1Char('.'))
            Fail(QStringLiteral("number expected"));
        if (Look() == QLatin1Char('E') || Look() == QLatin1Char('e')) {
            ++m_at;
            if (Look() == QLatin1Char('-') || Look() == QLatin1Char('+'))
                ++m_at;
            if (!isDigit(Look()))
                Fail(QStringLiteral("exponent expected"));
            while (isDigit(Look()))
                ++m_at;
        }
        if (isLetter(Look()))
            Fail(
                QStringLiteral("malformed number \"%1\"").arg(m_text.mid(start, m_at - start + 1)));
        TExpression read;
        read.number = m_text.mid(start, m_at - start).toDouble();
        Skip();
        return read;
    }

    TExpression Name()
    {
        TExpression read;
        read.kind = TPart::Name;
        read.text = PeekWord();
        m_at += read.text.size();
        Skip();
        read.called = Take("(");
        if (!read.called)
            return read;
        read.operands.push_back(Expression());
        while (m_error.isEmpty() && Take(","))
            read.operands.push_back(Expression());
        if (!Take(")"))
            Fail(QStringLiteral("\")\" expected after the arguments of %1").arg(read.text));
        return read;
    }

    const QString &m_text;
    qsizetype m_at = 0;
    int m_depth = 0;
    int m_operands = 0;
    QString m_error;
};

} // namespace

std::optional<TExpression> ReadExpression(const QString &text, QString *error)
{
    return TReader(text).Run(error);
}

} // namespace precompiler
