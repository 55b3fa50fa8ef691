/*
 * Checks an expression by recursive descent over its characters, computing no value and building
 * no tree. CheckExpression runs a parser once: an expression alternates operands and operators,
 * and an operand leads back to an expression for parentheses and for the arguments of a call. The
 * position only moves forward, blanks after a token are skipped with it, and the first error
 * recorded is the one returned. Operators have no precedence here, since only the form matters.
 */
#include "stand-ins/precompiler/ExpressionCheck.h"

#include <QStringList>

namespace precompiler {

namespace {

// Plain ASCII ranges rather than QChar::isLetter, so an accented letter can start neither a name
// nor an operand.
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

const QStringList &wordOperators()
{
    // Only the words that join two operands; NOT is a prefix and is taken in Operand.
    static const QStringList words {"MOD", "AND", "OR", "XOR"};
    return words;
}

// Keeps references to the text and the callback, so both must outlive the parser.
class TParser
{
public:
    TParser(const QString &text, const std::function<QString(const QString &, bool)> &nameError)
        : m_text(text)
        , m_nameError(nameError)
    {
        Skip();
    }

    QString Run()
    {
        if (AtEnd())
            return QStringLiteral("expression expected");
        Expression();
        // The expression may end before the text does: "1 2" stops at "2", which is then reported
        // as unexpected.
        if (m_error.isEmpty() && !AtEnd())
            Fail(QStringLiteral("unexpected \"%1\"").arg(m_text.mid(m_at)));
        return m_error;
    }

private:
    bool AtEnd() const { return m_at >= m_text.size(); }
    // The null character given past the end is no digit, letter or sign, so loops over Look stop
    // there.
    QChar Look() const { return AtEnd() ? QChar() : m_text[m_at]; }
    void Skip()
    {
        while (!AtEnd() && (Look() == QLatin1Char(' ') || Look() == QLatin1Char('\t')))
            ++m_at;
    }
    void Fail(const QString &text)
    {
        // The first error wins: after a bad operand in parentheses, the ")" not found is no second
        // error.
        if (m_error.isEmpty())
            m_error = text;
    }
    bool Take(const char *symbol)
    {
        const QLatin1String wanted(symbol);
        if (m_text.mid(m_at, wanted.size()) != wanted)
            return false;
        m_at += wanted.size();
        Skip();
        return true;
    }
    QString PeekWord() const
    {
        qsizetype end = m_at;
        while (end < m_text.size() && isNameCharacter(m_text[end]))
            ++end;
        return m_text.mid(m_at, end - m_at);
    }
    bool TakeWord(const QString &word)
    {
        // The whole word is compared, so "NOTE" stays a name instead of NOT before an "E".
        if (PeekWord().compare(word, Qt::CaseInsensitive) != 0)
            return false;
        m_at += word.size();
        Skip();
        return true;
    }

    bool Operator()
    {
        // Longer symbols come first: were "<" tried before "<=", "A <= 2" would leave "=" where an
        // operand is due.
        for (const char *symbol : {"<>", "<=", ">=", "+", "-", "*", "/", "^", "=", "<", ">"}) {
            if (Take(symbol))
                return true;
        }
        for (const QString &word : wordOperators()) {
            if (TakeWord(word))
                return true;
        }
        return false;
    }

    void Expression()
    {
        Operand();
        while (m_error.isEmpty() && Operator())
            Operand();
    }

    void Operand()
    {
        // Calls itself so that prefixes can be stacked, as in "- NOT A".
        if (Take("-") || Take("+") || TakeWord(QStringLiteral("NOT"))) {
            Operand();
            return;
        }
        if (Take("(")) {
            Expression();
            if (!Take(")"))
                Fail(QStringLiteral("\")\" expected"));
        } else if (isDigit(Look()) || Look() == QLatin1Char('.')) {
            Number();
        } else if (Look() == QLatin1Char('"')) {
            const qsizetype end = m_text.indexOf(QLatin1Char('"'), m_at + 1);
            if (end < 0)
                Fail(QStringLiteral("text without its closing quote"));
            m_at = end < 0 ? m_text.size() : end + 1;
            Skip();
        } else if (isLetter(Look()) && !wordOperators().contains(PeekWord(), Qt::CaseInsensitive)) {
            Name();
        } else {
            Fail(AtEnd() ? QStringLiteral("operand expected at the end")
                         : QStringLiteral("operand expected before \"%1\"").arg(m_text.mid(m_at)));
        }
    }

    void Number()
    {
        const qsizetype start = m_at;
        while (isDigit(Look()))
            ++m_at;
        if (Look() == QLatin1Char('.')) {
            ++m_at;
            while (isDigit(Look()))
                ++m_at;
        }
        // Digits may be missing on one side of the point, as in "5." or ".5", but not on both.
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
        // "3MOD 2" is refused as malformed number "3M"; with a blank after the 3, MOD is read as
        // an operator.
        if (isLetter(Look()))
            Fail(
                QStringLiteral("malformed number \"%1\"").arg(m_text.mid(start, m_at - start + 1)));
        Skip();
    }

    void Name()
    {
        const QString name = PeekWord();
        m_at += name.size();
        Skip();
        const bool call = Take("(");
        // The name is judged before its arguments are read, so its error takes precedence over
        // theirs.
        if (const QString problem = m_nameError(name, call); !problem.isEmpty())
            Fail(problem);
        if (!call)
            return;
        Expression();
        while (m_error.isEmpty() && Take(","))
            Expression();
        if (!Take(")"))
            Fail(QStringLiteral("\")\" expected after the arguments of %1").arg(name));
    }

    const QString &m_text;
    const std::function<QString(const QString &, bool)> &m_nameError;
    qsizetype m_at = 0;
    QString m_error;
};

} // namespace

QString CheckExpression(
    const QString &text, const std::function<QString(const QString &, bool)> &nameError)
{
    return TParser(text, nameError).Run();
}

bool IsName(const QString &text)
{
    if (text.isEmpty() || !isLetter(text[0]))
        return false;
    for (const QChar c : text) {
        if (!isNameCharacter(c))
            return false;
    }
    return true;
}

} // namespace precompiler
