#include "stand-ins/precompiler/TarbasicStatement.h"

#include <QRegularExpression>

namespace precompiler {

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
    while (end < statement.size()
        && (statement[end].isLetterOrNumber() || statement[end] == QLatin1Char('_')))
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

bool IsName(const QString &text)
{
    static const QRegularExpression name(QStringLiteral("^[A-Za-z][A-Za-z0-9_]*$"));
    return name.match(text).hasMatch();
}

} // namespace precompiler
