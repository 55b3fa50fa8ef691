/*
 * Checks a program in one pass, one line at a time. CheckLine counts the line, strips its remark
 * and passes the statement on to be dispatched by its leading word to a handler. Handlers share a
 * stack of open blocks, which decides where a statement may stand, and the table of names declared
 * so far, which decides what variables, tables and expressions may refer to. Lines must therefore
 * come in order, with Finish after the last one to add what only the end can show and to sort the
 * errors by line.
 */
#include "stand-ins/precompiler/TarbasicChecker.h"

#include "stand-ins/precompiler/Instructions.h"
#include "stand-ins/precompiler/TarbasicStatement.h"

#include <QRegularExpression>

#include <algorithm>
#include <utility>

namespace precompiler {

namespace {

QRegularExpression pattern(const char *text)
{
    // Keywords inside a pattern match in either case, like the statement words compared elsewhere.
    return QRegularExpression(QLatin1String(text), QRegularExpression::CaseInsensitiveOption);
}

} // namespace

void TTarbasicChecker::CheckLine(const QString &line)
{
    // A line of exactly 4096 characters is still read. SkipLongLine counts the line itself, so
    // returning here before the increment below keeps it from being counted twice.
    if (line.size() > MaxLineLength) {
        SkipLongLine();
        return;
    }
    ++m_lineNumber;
    m_lineReported = false;
    const QString statement = WithoutRemark(line).trimmed();
    // Blank lines and lines holding only a remark are counted, though not checked, so that later
    // errors carry the right line number.
    if (!statement.isEmpty())
        CheckStatement(statement);
}

void TTarbasicChecker::SkipLongLine()
{
    ++m_lineNumber;
    m_lineReported = false;
    Report(QStringLiteral("longer than %1 characters").arg(MaxLineLength));
}

void TTarbasicChecker::ReportFileError(const QString &text)
{
    m_errors.append({0, text});
}

QList<TError> TTarbasicChecker::Finish()
{
    // Blocks still on the stack were never closed. Each is reported at the line that opened it,
    // which may lie far before the last line read.
    for (const TOpen &open : std::as_const(m_blocks)) {
        m_errors.append({open.line,
            QStringLiteral("%1 without %2").arg(Opener(open.block), Closer(open.block))});
    }
    m_blocks.clear();
    if (!m_programSeen)
        m_errors.append({std::max(1, m_lineNumber), QStringLiteral("BeginProg missing")});
    // Errors of unclosed blocks are appended late but carry earlier lines, hence the sort. It is
    // stable, so errors on the same line stay in the order they were found.
    std::stable_sort(m_errors.begin(), m_errors.end(),
        [](const TError &a, const TError &b) { return a.line < b.line; });
    return m_errors;
}

void TTarbasicChecker::Report(const QString &text)
{
    // Handlers may go on checking after an error; whatever they report later on the same line is
    // dropped here. CheckLine and SkipLongLine clear the flag for each new line.
    if (m_lineReported)
        return;
    m_lineReported = true;
    m_errors.append({m_lineNumber, text});
}

void TTarbasicChecker::CheckStatement(const QString &statement)
{
    const QString word = LeadingWord(statement);
    const QString rest = statement.mid(word.size()).trimmed();
    // The lower-case key is for comparing only; messages use the word as the program spells it.
    const QString key = word.toLower();
    if (key == QLatin1String("public") || key == QLatin1String("dim")
        || key == QLatin1String("const") || key == QLatin1String("alias")
        || key == QLatin1String("units"))
        Declare(word, statement);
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
    else if (key == QLatin1String("else") && rest.isEmpty())
        Else();
    else if (key == QLatin1String("else")
        && LeadingWord(rest).compare(QLatin1String("If"), Qt::CaseInsensitive) == 0) {
        // Read as an Else with an If inside, its branch would run under the If's own test.
        Report(QStringLiteral("ElseIf is written as one word"));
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
    // Indexed by the value of TBlock, so the entries must keep the order of the enumeration, here
    // and in Closer: 0 is DataTable, 4 is For.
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
    // This test also guards the loop below: with a matching block on the stack, it ends there and
    // never calls last() on an empty list.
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

void TTarbasicChecker::Else()
{
    // The If must be the innermost block: an Else inside a For that was opened within the If does
    // not reach it.
    if (!Directly(TBlock::If))
        Report(QStringLiteral("Else without If"));
    else if (std::exchange(m_blocks.last().otherwise, true))
        Report(QStringLiteral("second Else in one If"));
}

bool TTarbasicChecker::Inside(TBlock block) const
{
    return std::any_of(m_blocks.begin(), m_blocks.end(),
        [block](const TOpen &open) { return open.block == block; });
}

bool TTarbasicChecker::Where(bool allowed, const QString &word, const QString &place)
{
    // Hands the condition back so that callers can chain it with && and skip further checks once
    // the place is wrong.
    if (!allowed)
        Report(QStringLiteral("%1 belongs %2").arg(word, place));
    return allowed;
}

// Statements.

void TTarbasicChecker::Declare(const QString &word, const QString &statement)
{
    // Declarations other than Units belong before the program, outside data tables.
    if (word.compare(QLatin1String("Units"), Qt::CaseInsensitive) != 0
        && !Where(
            m_blocks.isEmpty(), word, QStringLiteral("before BeginProg, outside data tables")))
        return;
    QString error;
    m_names.Declare(statement, error);
    if (!error.isEmpty())
        Report(error);
}

void TTarbasicChecker::DataTable(const QString &rest)
{
    QStringList arguments;
    if (!Where(m_blocks.isEmpty(), QStringLiteral("DataTable"),
            QStringLiteral("outside BeginProg and other data tables"))
        || !Arguments(QStringLiteral("DataTable"), rest, 3, 3, arguments))
        return;
    // From here on the block is opened whatever the arguments hold, so that a bad name or size
    // does not also make the EndTable an error.
    if (!IsName(arguments[0]))
        Report(QStringLiteral("DataTable needs a table name"));
    else if (Expression(arguments[1])
        && IsIntegerArgument(QStringLiteral("DataTable"), arguments[2])) {
        if (const QString error = m_names.DeclareTable(arguments[0]); !error.isEmpty())
            Report(error);
    }
    Open(TBlock::DataTable);
}

void TTarbasicChecker::DataInterval(const QString &rest)
{
    QStringList arguments;
    // Each check runs only if those before it passed. DataInterval(0, 10, Min, 10) has whole
    // numbers in places 1, 2 and 4 and a time unit in place 3.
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
        // Arguments can only test a range, so three, which lies within 2 to 4, is refused
        // separately. Scan(5, Sec) and Scan(5, Sec, 0, 0) both pass.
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
    // Names are entered as their lines are read, so a table must stand before the call. The test
    // of the kind refuses a variable or other name that is no table.
    const TTarbasicNames::TName *table = m_names.Find(arguments[0]);
    if (!table || table->kind != TTarbasicNames::TKind::Table)
        Report(QStringLiteral("unknown data table %1").arg(arguments[0]));
}

void TTarbasicChecker::If(const QString &word, const QString &rest)
{
    const bool elseIf = word.compare(QLatin1String("ElseIf"), Qt::CaseInsensitive) == 0;
    if (!Where(Inside(TBlock::Program), word, QStringLiteral("in the program")))
        return;
    if (elseIf && !Directly(TBlock::If)) {
        Report(QStringLiteral("ElseIf without If"));
        return;
    }
    // Reading the last block is valid because the check above returned unless an If is on top of
    // the stack.
    if (elseIf && m_blocks.last().otherwise) {
        Report(QStringLiteral("ElseIf after Else"));
        return;
    }
    TIfParts parts;
    if (!SplitIf(rest, parts)) {
        Report(QStringLiteral("%1 needs Then").arg(word));
        return;
    }
    if (!Expression(parts.test))
        return;
    if (elseIf && !parts.multiLine)
        Report(QStringLiteral("ElseIf takes its statements on the lines after Then"));
    // An ElseIf continues the block its If opened. Opening another would call for a second EndIf.
    if (elseIf)
        return;
    if (parts.multiLine) {
        Open(TBlock::If);
        return;
    }
    // "If T > 30 Then Else Cool = 1" runs nothing where the test holds.
    if (!parts.then.isEmpty())
        CheckStatement(parts.then);
    if (!parts.otherwise.isEmpty())
        CheckStatement(parts.otherwise);
}

void TTarbasicChecker::For(const QString &rest)
{
    // "I = 1 To 10 Step 2" is captured as I, 1, 10 and 2. The end is matched lazily; a greedy
    // match would take in "10 Step 2" and leave the step empty. The pattern is static, so it is
    // built once.
    static const QRegularExpression form
        = pattern(R"(^([A-Za-z]\w*)\s*=\s*(.+?)\s+To\s+(.+?)(?:\s+Step\s+(.+))?$)");
    if (!Where(Inside(TBlock::Program), QStringLiteral("For"), QStringLiteral("in the program")))
        return;
    const QRegularExpressionMatch match = form.match(rest);
    if (!match.hasMatch()) {
        Report(QStringLiteral("For needs a variable, \"=\", a start, To and an end"));
        return;
    }
    // The fourth capture is empty when there is no Step, and an empty text would fail as an
    // expression, so it is checked only when present.
    if (IsVariable(match.captured(1)) && Expression(match.captured(2))
        && Expression(match.captured(3)) && !match.captured(4).isEmpty())
        Expression(match.captured(4));
    Open(TBlock::For);
}

// Returns whether the word is a known instruction, not whether its use is right. A misused one
// still gives true, which keeps CheckStatement from trying it as an assignment.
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
        // Bit 0 stands for the first argument, matching the zero-based index. WindVector marks
        // arguments 2 and 3, a mask of 2 + 4 = 6, so indexes 1 and 2 are checked. Optional
        // arguments left out are never reached.
        if ((instruction->variableArguments & (1u << at)) && !IsVariable(arguments[at]))
            break;
    }
    return true;
}

bool TTarbasicChecker::Assignment(const QString &statement)
{
    QString target;
    QString expression;
    // False only where the statement does not have the form of an assignment; a misplaced or
    // faulty one gives true, having been reported here.
    if (!SplitAssignment(statement, target, expression))
        return false;
    if (!Where(Inside(TBlock::Program), QStringLiteral("An assignment"),
            QStringLiteral("in the program")))
        return true;
    if (IsVariable(target))
        Expression(expression);
    return true;
}

// Names and values.

bool TTarbasicChecker::Arguments(
    const QString &word, const QString &rest, int minimum, int maximum, QStringList &arguments)
{
    if (!SplitArguments(rest, arguments)) {
        Report(QStringLiteral("%1 needs its arguments in parentheses").arg(word));
        return false;
    }
    // QString() compares equal to every empty string, so an argument left blank between commas is
    // refused even when the count is right.
    if (arguments.size() >= minimum && arguments.size() <= maximum
        && !arguments.contains(QString()))
        return true;
    Report(minimum == maximum
            ? QStringLiteral("%1 takes %2 arguments").arg(word).arg(minimum)
            : QStringLiteral("%1 takes %2 to %3 arguments").arg(word).arg(minimum).arg(maximum));
    return false;
}

bool TTarbasicChecker::IsVariable(const QString &text)
{
    const QString error = m_names.ResolveVariable(text).error;
    if (!error.isEmpty())
        Report(error);
    return error.isEmpty();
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
    // Only the success flag matters. Digits with an optional sign pass if they fit an int; "2.5"
    // or the name of a constant does not.
    text.toInt(&number);
    if (!number)
        Report(QStringLiteral("%1 needs a whole number instead of \"%2\"").arg(word, text));
    return number;
}

bool TTarbasicChecker::Expression(const QString &text)
{
    QString problem;
    // Form comes first, then names: a text that cannot be read leaves its reason in problem, and
    // only one that was read has its names checked.
    if (const std::optional<TExpression> expression = ReadExpression(text, &problem))
        problem = m_names.Check(*expression);
    if (!problem.isEmpty())
        Report(problem);
    return problem.isEmpty();
}

} // namespace precompiler
