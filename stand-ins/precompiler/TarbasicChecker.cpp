#include "stand-ins/precompiler/TarbasicChecker.h"

#include "stand-ins/precompiler/ExpressionCheck.h"
#include "stand-ins/precompiler/Instructions.h"

#include <QRegularExpression>

#include <algorithm>

namespace precompiler {

namespace {

// The text before a "'" that is not inside a quoted text.
QString withoutComment(const QString &line)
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

// The leading name of a statement.
QString leadingWord(const QString &statement)
{
    qsizetype end = 0;
    while (end < statement.size()
        && (statement[end].isLetterOrNumber() || statement[end] == QLatin1Char('_')))
        ++end;
    return statement.left(end);
}

// The arguments of "(a, b(1), c)", split at the commas outside parentheses and quotes; false when
// the text is no such list.
bool splitArguments(const QString &text, QStringList &arguments)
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

QRegularExpression pattern(const char *text)
{
    return QRegularExpression(QLatin1String(text), QRegularExpression::CaseInsensitiveOption);
}

} // namespace

void TTarbasicChecker::CheckLine(const QString &line)
{
    ++m_lineNumber;
    m_lineReported = false;
    const QString statement = withoutComment(line).trimmed();
    if (!statement.isEmpty())
        CheckStatement(statement);
}

void TTarbasicChecker::SkipLine(const QString &why)
{
    ++m_lineNumber;
    m_lineReported = false;
    Report(why);
}

void TTarbasicChecker::ReportFileError(const QString &text)
{
    m_errors.append({0, text});
}

QList<TError> TTarbasicChecker::Finish()
{
    for (const TOpen &open : std::as_const(m_blocks)) {
        m_errors.append({open.line,
            QStringLiteral("%1 without %2").arg(Opener(open.block), Closer(open.block))});
    }
    m_blocks.clear();
    if (!m_programSeen)
        m_errors.append({std::max(1, m_lineNumber), QStringLiteral("BeginProg missing")});
    std::stable_sort(m_errors.begin(), m_errors.end(),
        [](const TError &a, const TError &b) { return a.line < b.line; });
    return m_errors;
}

void TTarbasicChecker::Report(const QString &text)
{
    if (m_lineReported)
        return;
    m_lineReported = true;
    m_errors.append({m_lineNumber, text});
}

void TTarbasicChecker::CheckStatement(const QString &statement)
{
    const QString word = leadingWord(statement);
    const QString rest = statement.mid(word.size()).trimmed();
    const QString key = word.toLower();
    if (key == QLatin1String("public") || key == QLatin1String("dim"))
        Declare(word, rest);
    else if (key == QLatin1String("const"))
        DeclareConstant(rest);
    else if (key == QLatin1String("alias"))
        DeclareAlias(rest);
    else if (key == QLatin1String("units"))
        DeclareUnits(rest);
    else if (key == QLatin1String("datatable"))
        DataTable(rest);
    else if (key == QLatin1String("datainterval"))
        DataInterval(rest);
    else if (key == QLatin1String("endtable") && rest.isEmpty())
        Close(TBlock::DataTable);
    else if (key == QLatin1String("beginprog") && rest.isEmpty()) {
        if (m_programSeen) {
            Report(QStringLiteral("second BeginProg"));
        } else {
            // Opened even where it does not belong, so that its EndProg is no second error.
            Where(m_blocks.isEmpty(), word, QStringLiteral("outside data tables"));
            Open(TBlock::Program);
        }
        m_programSeen = true;
    } else if (key == QLatin1String("endprog") && rest.isEmpty())
        Close(TBlock::Program);
    else if (key == QLatin1String("scan"))
        Scan(rest);
    else if (key == QLatin1String("nextscan") && rest.isEmpty())
        Close(TBlock::Scan);
    else if (key == QLatin1String("calltable"))
        CallTable(rest);
    else if (key == QLatin1String("if") || key == QLatin1String("elseif"))
        If(word, rest);
    else if (key == QLatin1String("else") && rest.isEmpty()) {
        if (!Directly(TBlock::If))
            Report(QStringLiteral("Else without If"));
    } else if ((key == QLatin1String("endif") && rest.isEmpty())
        || (key == QLatin1String("end")
            && rest.compare(QLatin1String("If"), Qt::CaseInsensitive) == 0))
        Close(TBlock::If);
    else if (key == QLatin1String("for"))
        For(rest);
    else if (key == QLatin1String("next") && (rest.isEmpty() || IsName(rest)))
        Close(TBlock::For);
    else if (!Instruction(word, rest) && !Assignment(statement))
        Report(word.isEmpty() ? QStringLiteral("statement expected")
                              : QStringLiteral("unknown instruction %1").arg(word));
}

// Blocks.

QString TTarbasicChecker::Opener(TBlock block)
{
    static const char *const names[] = {"DataTable", "BeginProg", "Scan", "If", "For"};
    return QLatin1String(names[int(block)]);
}

QString TTarbasicChecker::Closer(TBlock block)
{
    static const char *const names[] = {"EndTable", "EndProg", "NextScan", "EndIf", "Next"};
    return QLatin1String(names[int(block)]);
}

// A closer ends its block and, reported as left open, every block opened inside it.
void TTarbasicChecker::Close(TBlock block)
{
    if (!Inside(block)) {
        Report(QStringLiteral("%1 without %2").arg(Closer(block), Opener(block)));
        return;
    }
    while (m_blocks.last().block != block) {
        const TOpen open = m_blocks.takeLast();
        m_errors.append({open.line,
            QStringLiteral("%1 without %2").arg(Opener(open.block), Closer(open.block))});
    }
    m_blocks.removeLast();
}

bool TTarbasicChecker::Inside(TBlock block) const
{
    return std::any_of(m_blocks.begin(), m_blocks.end(),
        [block](const TOpen &open) { return open.block == block; });
}

bool TTarbasicChecker::Where(bool allowed, const QString &word, const QString &place)
{
    if (!allowed)
        Report(QStringLiteral("%1 belongs %2").arg(word, place));
    return allowed;
}

// Statements.

void TTarbasicChecker::Declare(const QString &word, const QString &rest)
{
    if (!Where(m_blocks.isEmpty(), word, QStringLiteral("before BeginProg, outside data tables")))
        return;
    static const QRegularExpression item = pattern(
        R"(^([A-Za-z]\w*)\s*(?:\(\s*(\d+)\s*(?:,\s*\d+\s*)*\))?\s*(?:As\s+(?:Float|Long|Boolean|String(?:\s*\*\s*\d+)?))?$)");
    QStringList items;
    if (!splitArguments(QLatin1Char('(') + rest + QLatin1Char(')'), items) || items.isEmpty()) {
        Report(QStringLiteral("%1 needs the names it declares").arg(word));
        return;
    }
    for (const QString &text : std::as_const(items)) {
        const QRegularExpressionMatch match = item.match(text);
        if (!match.hasMatch()) {
            Report(QStringLiteral("malformed declaration \"%1\"").arg(text));
            return;
        }
        const int size = match.captured(2).isEmpty() ? 1 : match.captured(2).toInt();
        if (size < 1) {
            Report(QStringLiteral("%1 needs at least one element").arg(match.captured(1)));
            return;
        }
        if (!AddName(match.captured(1), TKind::Variable, size))
            return;
    }
}

void TTarbasicChecker::DeclareConstant(const QString &rest)
{
    static const QRegularExpression form = pattern(R"(^([A-Za-z]\w*)\s*=\s*(.+)$)");
    const QRegularExpressionMatch match = form.match(rest);
    if (!Where(m_blocks.isEmpty(), QStringLiteral("Const"),
            QStringLiteral("before BeginProg, outside data tables")))
        return;
    if (!match.hasMatch())
        Report(QStringLiteral("Const needs a name and a value"));
    else if (Expression(match.captured(2)))
        AddName(match.captured(1), TKind::Constant, 1);
}

void TTarbasicChecker::DeclareAlias(const QString &rest)
{
    static const QRegularExpression form
        = pattern(R"(^([A-Za-z]\w*)\s*(?:\(\s*(\d+)\s*\))?\s*=\s*([A-Za-z]\w*)$)");
    if (!Where(m_blocks.isEmpty(), QStringLiteral("Alias"),
            QStringLiteral("before BeginProg, outside data tables")))
        return;
    const QRegularExpressionMatch match = form.match(rest);
    if (!match.hasMatch()) {
        Report(QStringLiteral("Alias needs a variable or element, \"=\" and a name"));
        return;
    }
    const TName *target = Find(match.captured(1));
    const int index = match.captured(2).isEmpty() ? 1 : match.captured(2).toInt();
    if (!target || target->kind != TKind::Variable)
        Report(QStringLiteral("undeclared variable %1").arg(match.captured(1)));
    else if (index < 1 || index > target->size)
        Report(QStringLiteral("%1 has no element %2").arg(match.captured(1)).arg(index));
    else
        AddName(match.captured(3), TKind::Alias, 1);
}

void TTarbasicChecker::DeclareUnits(const QString &rest)
{
    static const QRegularExpression form = pattern(R"(^([A-Za-z]\w*)\s*=(.*)$)");
    const QRegularExpressionMatch match = form.match(rest);
    if (!match.hasMatch()) {
        Report(QStringLiteral("Units needs a name, \"=\" and its units"));
        return;
    }
    const TName *name = Find(match.captured(1));
    if (!name || (name->kind != TKind::Variable && name->kind != TKind::Alias))
        Report(QStringLiteral("undeclared variable %1").arg(match.captured(1)));
}

void TTarbasicChecker::DataTable(const QString &rest)
{
    QStringList arguments;
    if (!Where(m_blocks.isEmpty(), QStringLiteral("DataTable"),
            QStringLiteral("outside BeginProg and other data tables"))
        || !Arguments(QStringLiteral("DataTable"), rest, 3, 3, arguments))
        return;
    if (!IsName(arguments[0]))
        Report(QStringLiteral("DataTable needs a table name"));
    else if (Expression(arguments[1])
        && IsIntegerArgument(QStringLiteral("DataTable"), arguments[2]))
        AddName(arguments[0], TKind::Table, 1);
    Open(TBlock::DataTable);
}

void TTarbasicChecker::DataInterval(const QString &rest)
{
    QStringList arguments;
    if (Where(Directly(TBlock::DataTable), QStringLiteral("DataInterval"),
            QStringLiteral("in a data table"))
        && Arguments(QStringLiteral("DataInterval"), rest, 4, 4, arguments)
        && IsIntegerArgument(QStringLiteral("DataInterval"), arguments[0])
        && IsIntegerArgument(QStringLiteral("DataInterval"), arguments[1])
        && IsTimeUnitArgument(arguments[2]))
        IsIntegerArgument(QStringLiteral("DataInterval"), arguments[3]);
}

void TTarbasicChecker::Scan(const QString &rest)
{
    QStringList arguments;
    if (!Where(Directly(TBlock::Program), QStringLiteral("Scan"),
            QStringLiteral("directly in BeginProg")))
        return;
    if (Arguments(QStringLiteral("Scan"), rest, 2, 4, arguments)) {
        if (arguments.size() == 3)
            Report(QStringLiteral("Scan takes 2 or 4 arguments"));
        else if (Expression(arguments[0]) && IsTimeUnitArgument(arguments[1])
            && arguments.size() == 4 && IsIntegerArgument(QStringLiteral("Scan"), arguments[2]))
            IsIntegerArgument(QStringLiteral("Scan"), arguments[3]);
    }
    Open(TBlock::Scan);
}

void TTarbasicChecker::CallTable(const QString &rest)
{
    QStringList arguments;
    if (!Where(
            Inside(TBlock::Program), QStringLiteral("CallTable"), QStringLiteral("in the program"))
        || !Arguments(QStringLiteral("CallTable"), rest, 1, 1, arguments))
        return;
    const TName *table = Find(arguments[0]);
    if (!table || table->kind != TKind::Table)
        Report(QStringLiteral("unknown data table %1").arg(arguments[0]));
}

void TTarbasicChecker::If(const QString &word, const QString &rest)
{
    static const QRegularExpression form = pattern(R"(^(.*?)\s+Then\b\s*(.*)$)");
    const bool elseIf = word.compare(QLatin1String("ElseIf"), Qt::CaseInsensitive) == 0;
    if (!Where(Inside(TBlock::Program), word, QStringLiteral("in the program")))
        return;
    if (elseIf && !Directly(TBlock::If)) {
        Report(QStringLiteral("ElseIf without If"));
        return;
    }
    const QRegularExpressionMatch match = form.match(QLatin1Char(' ') + rest);
    if (!match.hasMatch()) {
        Report(QStringLiteral("%1 needs Then").arg(word));
        return;
    }
    if (!Expression(match.captured(1)) || elseIf)
        return;
    const QString then = match.captured(2).trimmed();
    if (then.isEmpty())
        Open(TBlock::If);
    else
        CheckStatement(then);
}

void TTarbasicChecker::For(const QString &rest)
{
    static const QRegularExpression form
        = pattern(R"(^([A-Za-z]\w*)\s*=\s*(.+?)\s+To\s+(.+?)(?:\s+Step\s+(.+))?$)");
    if (!Where(Inside(TBlock::Program), QStringLiteral("For"), QStringLiteral("in the program")))
        return;
    const QRegularExpressionMatch match = form.match(rest);
    if (!match.hasMatch()) {
        Report(QStringLiteral("For needs a variable, \"=\", a start, To and an end"));
        return;
    }
    if (IsVariable(match.captured(1)) && Expression(match.captured(2))
        && Expression(match.captured(3)) && !match.captured(4).isEmpty())
        Expression(match.captured(4));
    Open(TBlock::For);
}

bool TTarbasicChecker::Instruction(const QString &word, const QString &rest)
{
    const TInstruction *instruction = FindInstruction(word);
    if (!instruction)
        return false;
    const QString name = QLatin1String(instruction->name);
    const bool inTable = instruction->place == TPlace::DataTable;
    QStringList arguments;
    if (!Where(inTable ? Directly(TBlock::DataTable) : Inside(TBlock::Program), name,
            inTable ? QStringLiteral("in a data table") : QStringLiteral("in the program"))
        || !Arguments(name, rest, instruction->minArguments, instruction->maxArguments, arguments))
        return true;
    for (qsizetype at = 0; at < arguments.size(); ++at) {
        if ((instruction->variableArguments & (1u << at)) && !IsVariable(arguments[at]))
            break;
    }
    return true;
}

bool TTarbasicChecker::Assignment(const QString &statement)
{
    static const QRegularExpression form
        = pattern(R"(^([A-Za-z]\w*)\s*(\([^()]*\))?\s*=(?![=<>])\s*(.*)$)");
    const QRegularExpressionMatch match = form.match(statement);
    if (!match.hasMatch())
        return false;
    if (!Where(Inside(TBlock::Program), QStringLiteral("An assignment"),
            QStringLiteral("in the program")))
        return true;
    if (IsVariable(match.captured(1) + match.captured(2)))
        Expression(match.captured(3));
    return true;
}

// Names and values.

const TTarbasicChecker::TName *TTarbasicChecker::Find(const QString &name) const
{
    const auto found = m_names.constFind(name.toLower());
    return found == m_names.constEnd() ? nullptr : &found.value();
}

bool TTarbasicChecker::AddName(const QString &name, TKind kind, int size)
{
    if (FindInstruction(name) || IsFunction(name)) {
        Report(QStringLiteral("%1 is a reserved word").arg(name));
        return false;
    }
    if (Find(name)) {
        Report(QStringLiteral("%1 is already declared").arg(name));
        return false;
    }
    m_names.insert(name.toLower(), {kind, size});
    return true;
}

bool TTarbasicChecker::Arguments(
    const QString &word, const QString &rest, int minimum, int maximum, QStringList &arguments)
{
    if (!splitArguments(rest, arguments)) {
        Report(QStringLiteral("%1 needs its arguments in parentheses").arg(word));
        return false;
    }
    if (arguments.size() >= minimum && arguments.size() <= maximum
        && !arguments.contains(QString()))
        return true;
    Report(minimum == maximum
            ? QStringLiteral("%1 takes %2 arguments").arg(word).arg(minimum)
            : QStringLiteral("%1 takes %2 to %3 arguments").arg(word).arg(minimum).arg(maximum));
    return false;
}

// A declared variable or alias, an array with an index in its range.
bool TTarbasicChecker::IsVariable(const QString &text)
{
    static const QRegularExpression form = pattern(R"(^([A-Za-z]\w*)\s*(?:\((.*)\))?$)");
    const QRegularExpressionMatch match = form.match(text);
    if (!match.hasMatch()) {
        Report(QStringLiteral("variable expected instead of \"%1\"").arg(text));
        return false;
    }
    const TName *name = Find(match.captured(1));
    if (!name || (name->kind != TKind::Variable && name->kind != TKind::Alias)) {
        Report(QStringLiteral("undeclared variable %1").arg(match.captured(1)));
        return false;
    }
    const QString index = match.captured(2).trimmed();
    if (index.isEmpty())
        return true;
    bool number = false;
    const int element = index.toInt(&number);
    if (number && (element < 1 || element > name->size)) {
        Report(QStringLiteral("%1 has no element %2").arg(match.captured(1), index));
        return false;
    }
    return number || Expression(index);
}

bool TTarbasicChecker::IsTimeUnitArgument(const QString &text)
{
    if (!IsTimeUnit(text))
        Report(QStringLiteral("unknown interval units %1").arg(text));
    return IsTimeUnit(text);
}

bool TTarbasicChecker::IsIntegerArgument(const QString &word, const QString &text)
{
    bool number = false;
    text.toInt(&number);
    if (!number)
        Report(QStringLiteral("%1 needs a whole number instead of \"%2\"").arg(word, text));
    return number;
}

bool TTarbasicChecker::Expression(const QString &text)
{
    const QString problem = CheckExpression(text, [this](const QString &name, bool call) {
        if (call && IsFunction(name))
            return QString();
        const TName *found = Find(name);
        if (call)
            return found && found->kind == TKind::Variable && found->size > 1
                ? QString()
                : QStringLiteral("unknown function %1").arg(name);
        if (found && found->kind != TKind::Table)
            return QString();
        if (name.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0
            || name.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
            return QString();
        return QStringLiteral("undeclared variable %1").arg(name);
    });
    if (!problem.isEmpty())
        Report(problem);
    return problem.isEmpty();
}

} // namespace precompiler
