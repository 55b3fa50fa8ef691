#include "stand-ins/precompiler/TarbasicStatement.h"

#include <QRegularExpression>

namespace precompiler {

namespace {

bool isWordCharacter(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

// Where the word first stands on its own in the text, outside quoted texts and parentheses; -1
// where it does not.
qsizetype findWord(const QString &text, QLatin1String word)
{
    int depth = 0;
    bool quoted = false;
    for (qsizetype at = 0; at < text.size(); ++at) {
        const QChar c = text[at];
        if (c == QLatin1Char('"'))
            quoted = !quoted;
        if (quoted)
            continue;
        if (c == QLatin1Char('('))
            ++depth;
        else if (c == QLatin1Char(')'))
            --depth;
        else if (depth == 0 && (at == 0 || !isWordCharacter(text[at - 1]))
            && QStringView(text).mid(at, word.size()).compare(word, Qt::CaseInsensitive) == 0
            && (at + word.size() == text.size() || !isWordCharacter(text[at + word.size()])))
            return at;
    }
    return -1;
}

} // namespace

QString WithoutRemark(const QString &line)
{
    bool quoted = false;
    for (qsizetype at = 0; at < line.size(); ++at) {
        if (line[at] == QLatin1Char('"'))
            quoted = !quoted;
        else if (line[at] == QLatin1Char('\'') && !quoted)
            return line.left(at);
    }
    return line;
}

QString LeadingWord(const QString &statement)
{
    qsizetype end = 0;
    while (end < statement.size() && isWordCharacter(statement[end]))
        ++end;
    return statement.left(end);
}

bool SplitArguments(const QString &text, QStringList &arguments)
{
    arguments.clear();
    if (!text.startsWith(QLatin1Char('(')) || !text.endsWith(QLatin1Char(')')))
        return false;
    int depth = 0;
    bool quoted = false;
    QString current;
    for (qsizetype at = 1; at < text.size() - 1; ++at) {
        const QChar c = text[at];
        if (c == QLatin1Char('"'))
            quoted = !quoted;
        if (!quoted && c == QLatin1Char('('))
            ++depth;
        if (!quoted && c == QLatin1Char(')') && --depth < 0)
            return false;
        if (!quoted && depth == 0 && c == QLatin1Char(',')) {
            arguments << current.trimmed();
            current.clear();
        } else {
            current += c;
        }
    }
    if (depth != 0 || quoted)
        return false;
    if (!current.trimmed().isEmpty() || !arguments.isEmpty())
        arguments << current.trimmed();
    return true;
}

bool SplitAssignment(const QString &statement, QString &target, QString &expression)
{
    static const QRegularExpression form(
        QStringLiteral(R"(^([A-Za-z]\w*\s*(?:\([^()]*\))?)\s*=(?![=<>])\s*(.*)$)"));
    const QRegularExpressionMatch match = form.match(statement);
    if (!match.hasMatch())
        return false;
    target = match.captured(1).trimmed();
    expression = match.captured(2).trimmed();
    return true;
}

bool SplitIf(const QString &rest, TIfParts &parts)
{
    const QLatin1String thenWord("Then");
    const QLatin1String elseWord("Else");
    const qsizetype then = findWord(rest, thenWord);
    if (then < 0)
        return false;
    parts.test = rest.left(then).trimmed();
    const QString statements = rest.mid(then + thenWord.size()).trimmed();
    parts.multiLine = statements.isEmpty();
    const qsizetype otherwise
        = LeadingWord(statements).compare(QLatin1String("If"), Qt::CaseInsensitive) == 0
        ? -1
        : findWord(statements, elseWord);
    parts.then = statements.left(otherwise < 0 ? statements.size() : otherwise).trimmed();
    parts.otherwise
        = otherwise < 0 ? QString() : statements.mid(otherwise + elseWord.size()).trimmed();
    return true;
}

bool IsName(const QString &text)
{
    static const QRegularExpression name(QStringLiteral("^[A-Za-z][A-Za-z0-9_]*$"));
    return name.match(text).hasMatch();
}

} // namespace precompiler
