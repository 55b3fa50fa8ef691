#include "model/measurements/CalculationStatement.h"

namespace CalculationStatement {

namespace {

bool isNameCharacter(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

bool is(const QString &word, QLatin1StringView name)
{
    return word.compare(name, Qt::CaseInsensitive) == 0;
}

// The text before its remark, an apostrophe outside double quotes.
QString withoutRemark(const QString &text)
{
    bool quoted = false;
    for (qsizetype at = 0; at < text.size(); ++at) {
        if (text[at] == QLatin1Char('"'))
            quoted = !quoted;
        else if (!quoted && text[at] == QLatin1Char('\''))
            return text.left(at);
    }
    return text;
}

// Where the word stands on its own in the text from the place on, outside double quotes; -1 when
// it does not.
qsizetype findWord(const QString &text, QLatin1StringView word, qsizetype from)
{
    bool quoted = false;
    for (qsizetype at = from; at < text.size(); ++at) {
        if (text[at] == QLatin1Char('"')) {
            quoted = !quoted;
            continue;
        }
        const qsizetype end = at + word.size();
        if (!quoted && (at == 0 || !isNameCharacter(text[at - 1]))
            && QStringView(text).mid(at, word.size()).compare(word, Qt::CaseInsensitive) == 0
            && (end == text.size() || !isNameCharacter(text[end])))
            return at;
    }
    return -1;
}

QString firstWord(const QString &text)
{
    qsizetype end = 0;
    while (end < text.size() && isNameCharacter(text[end]))
        ++end;
    return text.left(end);
}

// A part "name = formula" is an assignment; any other part assigns and reads nothing.
void addAssignment(TStatement &statement, const QString &part)
{
    const QString assignment = part.trimmed();
    const qsizetype equal = assignment.indexOf(QLatin1Char('='));
    if (equal < 0)
        return;
    statement.assignments << assignment;
    statement.reads << assignment.mid(equal + 1);
}

} // namespace

TStatement Of(const QString &line)
{
    TStatement statement;
    if (line.trimmed().startsWith(QLatin1Char(';')))
        return statement;
    const QString text = withoutRemark(line).trimmed();
    const QString word = firstWord(text);
    if (is(word, QLatin1String("If")) || is(word, QLatin1String("ElseIf"))) {
        const qsizetype then = findWord(text, QLatin1String("Then"), word.size());
        statement.reads << text.mid(word.size(), then < 0 ? -1 : then - word.size());
        if (then < 0)
            return statement;
        // What follows "Then", and "Else", on the line runs under the condition; a block's line
        // ends with "Then".
        const qsizetype from = then + 4;
        const qsizetype otherwise = findWord(text, QLatin1String("Else"), from);
        addAssignment(statement, text.mid(from, otherwise < 0 ? -1 : otherwise - from));
        if (otherwise >= 0)
            addAssignment(statement, text.mid(otherwise + 4));
        return statement;
    }
    // A block's "Else" reads as what follows it on the line ("Else If …" as the "If" it is);
    // "EndIf", as every line without "=", assigns nothing.
    if (is(word, QLatin1String("Else")))
        return Of(text.mid(word.size()));
    addAssignment(statement, text);
    return statement;
}

} // namespace CalculationStatement
