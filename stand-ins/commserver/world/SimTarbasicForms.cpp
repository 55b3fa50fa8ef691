/*
 * Turns program lines into numbered statements, writes their counted loops out as straight code
 * and lists what the station refuses. The lines go through statements() first; unrolled() then
 * hands them to a TUnroller, whose unroll() and loop() call each other to reach nested loops. On
 * top of that, refusals() checks scan intervals and the total work of a scan. The names must hold
 * the program's declarations before its loops are unrolled, or bounds given by constants are
 * refused. Every written-out statement keeps its source line, so a refusal still points into the
 * program as sent.
 */
#include "stand-ins/commserver/world/SimTarbasicForms.h"

#include "stand-ins/precompiler/TarbasicNames.h"
#include "stand-ins/precompiler/TarbasicStatement.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace commserver::SimTarbasicForms {

namespace {

// Compares the whole leading word, not a prefix: "NextScan" must not pass for the "Next" that
// closes a loop.
bool startsWith(const QString &statement, QLatin1String word)
{
    return precompiler::LeadingWord(statement).compare(word, Qt::CaseInsensitive) == 0;
}

// None both for text that does not read as an expression and for one whose value the declared
// names do not fix.
std::optional<double> constantValue(const QString &text, const precompiler::TTarbasicNames &names)
{
    const std::optional<precompiler::TExpression> read = precompiler::ReadExpression(text);
    return read ? names.ConstantValue(*read) : std::nullopt;
}

// How a value stands in for a loop's variable in a statement.
QString written(double value)
{
    // Whole values are written without a point or exponent, so that 3 gives "3"; others get 17
    // digits, enough to read back as the same double.
    const QString text = value == std::trunc(value) && std::fabs(value) < 1e15
        ? QString::number(qint64(value))
        : QString::number(value, 'g', 17);
    return value < 0 ? QLatin1Char('(') + text + QLatin1Char(')') : text;
}

// The statement with each name on its own that is the variable, outside quoted texts, written
// as the value.
QString withValue(const QString &statement, const QString &variable, const QString &value)
{
    QString result;
    bool quoted = false;
    for (qsizetype at = 0; at < statement.size();) {
        const QChar c = statement[at];
        if (c == QLatin1Char('"'))
            quoted = !quoted;
        const qsizetype word = precompiler::LeadingWord(statement.mid(at)).size();
        // Quoted text, punctuation and words not begun by a letter are copied as they are. Taking
        // at least one character keeps the scan moving where no word starts.
        if (quoted || word == 0 || !c.isLetter()) {
            result += statement.mid(at, qMax<qsizetype>(word, 1));
            at += qMax<qsizetype>(word, 1);
            continue;
        }
        const QString name = statement.mid(at, word);
        result += name.compare(variable, Qt::CaseInsensitive) == 0 ? value : name;
        at += word;
    }
    return result;
}

// Where the loop that starts at from ends: its Next, or -1 where it has none before to.
qsizetype matchingNext(const QList<TStatement> &statements, qsizetype from, qsizetype to)
{
    // The For at from itself raises the depth to 1, so an inner loop's Next only brings it back to
    // 1 and the search goes on.
    int depth = 0;
    for (qsizetype at = from; at < to; ++at) {
        if (startsWith(statements[at].text, QLatin1String("For")))
            ++depth;
        else if (startsWith(statements[at].text, QLatin1String("Next")) && --depth == 0)
            return at;
    }
    return -1;
}

struct TLoop
{
    // Spelled as in the For; comparisons with it ignore case.
    QString variable;
    double start = 0;
    double step = 1;
    // Never negative; 0 where the start already lies past the end.
    qint64 passes = 0;
};

// "For I = 1 To 10 Step 2", as the station runs it; why it does not where it refuses it.
std::optional<TLoop> readLoop(
    const QString &statement, const precompiler::TTarbasicNames &names, QString &why)
{
    static const QRegularExpression form(
        QStringLiteral(R"(^For\s+([A-Za-z]\w*)\s*=\s*(.+?)\s+To\s+(.+?)(?:\s+Step\s+(.+))?$)"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = form.match(statement);
    if (!match.hasMatch())
        return std::nullopt;
    const std::optional<double> start = constantValue(match.captured(2), names);
    const std::optional<double> end = constantValue(match.captured(3), names);
    // Without a Step the fourth group is empty and the loop counts up by 1.
    const std::optional<double> step = match.captured(4).isEmpty()
        ? std::optional<double>(1)
        : constantValue(match.captured(4), names);
    if (!start || !end || !step) {
        why = QStringLiteral("For needs a start, an end and a step the program fixes (numbers or "
                             "constants)");
        return std::nullopt;
    }
    // Has to come before the division by the step below.
    if (*step == 0) {
        why = QStringLiteral("For with Step 0 never ends");
        return std::nullopt;
    }
    // A little slack, so that a fractional step that lands on the end takes that pass.
    const double passes = std::floor((*end - *start) / *step + 1e-9) + 1;
    // "1 To 10 Step 2" gives floor(4.5) + 1 = 5 passes. The test is made on the double, before any
    // cast, since a huge span would not fit a qint64; the message caps its figure at 1e18 for the
    // same reason.
    if (passes > double(MostStatements)) {
        why = QStringLiteral("For runs %1 passes a scan; the station runs at most %2 statements a "
                             "scan")
                  .arg(qint64(std::min(passes, 1e18)))
                  .arg(MostStatements);
        return std::nullopt;
    }
    // "5 To 1" without a Step comes to -3 passes, which count as none.
    return TLoop {match.captured(1), *start, *step, qint64(qMax(0.0, passes))};
}

// Whether a statement of a loop's body sets the loop's variable, which would change its passes.
bool sets(const QString &statement, const QString &variable)
{
    QString target;
    QString expression;
    return precompiler::SplitAssignment(statement, target, expression)
        && precompiler::LeadingWord(target).compare(variable, Qt::CaseInsensitive) == 0;
}

// The statements the station works out of one: an assignment, a port set, an If's test with
// what runs on its line.
qsizetype steps(const QString &statement)
{
    // An If on one line counts its test and, recursively, both branches: "If A > 1 Then B = 2 Else
    // B = 3" is 1 + 1 + 1 = 3. Statements of other kinds, such as a declaration, count 0.
    const QString word = precompiler::LeadingWord(statement);
    precompiler::TIfParts parts;
    if ((word.compare(QLatin1String("If"), Qt::CaseInsensitive) == 0
            || word.compare(QLatin1String("ElseIf"), Qt::CaseInsensitive) == 0)
        && precompiler::SplitIf(statement.mid(word.size()), parts))
        return 1 + (parts.then.isEmpty() ? 0 : steps(parts.then))
            + (parts.otherwise.isEmpty() ? 0 : steps(parts.otherwise));
    QString target;
    QString expression;
    return word.compare(QLatin1String("PortSet"), Qt::CaseInsensitive) == 0
            || precompiler::SplitAssignment(statement, target, expression)
        ? 1
        : 0;
}

// Keeps a reference to the names, so they must outlive it. The refusals may be null, and refused
// loops then drop out silently.
class TUnroller
{
public:
    TUnroller(const precompiler::TTarbasicNames &names, QList<TRefusal> *refusals)
        : m_names(names)
        , m_refusals(refusals)
    {
    }

    // Appends to out rather than replacing it, as loop() calls back here for each pass of a body.
    void unroll(const QList<TStatement> &statements, QList<TStatement> &out)
    {
        for (qsizetype at = 0; at < statements.size(); ++at) {
            const TStatement &statement = statements[at];
            const qsizetype next = startsWith(statement.text, QLatin1String("For"))
                ? matchingNext(statements, at, statements.size())
                : -1;
            // A For without its Next stays in the output as an ordinary statement, and the loops
            // after it are still written out.
            if (next < 0) {
                out.append(statement);
                continue;
            }
            loop(statements, at, next, out);
            // Resumes after the Next; neither it nor the For reaches the output.
            at = next;
        }
    }

private:
    void refuse(int line, const QString &why)
    {
        if (m_refusals)
            m_refusals->append({line, why});
    }

    void loop(
        const QList<TStatement> &statements, qsizetype at, qsizetype next, QList<TStatement> &out)
    {
        const TStatement &head = statements[at];
        QString why;
        const std::optional<TLoop> loop = readLoop(head.text, m_names, why);
        if (!loop) {
            refuse(head.line, why);
            return;
        }
        const QList<TStatement> body = statements.mid(at + 1, next - at - 1);
        // Checked before the variable is replaced, because afterwards "I = 5" would read "3 = 5"
        // and the assignment could no longer be recognised.
        for (const TStatement &statement : body)
            if (sets(statement.text, loop->variable)) {
                refuse(statement.line,
                    QStringLiteral("%1 counts the passes of its For and is not set inside it")
                        .arg(loop->variable));
                return;
            }
        // What out held before this loop belongs to earlier statements; a refusal cuts back to
        // here and no further.
        const qsizetype before = out.size();
        for (qint64 pass = 0; pass < loop->passes; ++pass) {
            // Worked out from the start each time, not added up, so that a fractional step gathers
            // no rounding error over many passes.
            const QString value = written(loop->start + double(pass) * loop->step);
            QList<TStatement> passed = body;
            for (TStatement &statement : passed)
                statement.text = withValue(statement.text, loop->variable, value);
            // The outer variable is already written as its value here, so an inner "For J = 1 To
            // I" has a fixed end by the time its header is read.
            unroll(passed, out);
            // Checked after every pass, so that nested loops, each within the limit alone, cannot
            // multiply into a huge list before they are refused.
            if (out.size() - before > MostStatements) {
                out.resize(before);
                refuse(head.line,
                    QStringLiteral("For runs more than %1 statements a scan, the most the "
                                   "station runs")
                        .arg(MostStatements));
                return;
            }
        }
        // A logger leaves the variable at the value that failed the test.
        out.append({QStringLiteral("%1 = %2").arg(
                        loop->variable, written(loop->start + double(loop->passes) * loop->step)),
            head.line});
    }

    const precompiler::TTarbasicNames &m_names;
    QList<TRefusal> *m_refusals;
};

} // namespace

QList<TStatement> statements(const QStringList &lines)
{
    QList<TStatement> read;
    for (qsizetype at = 0; at < lines.size(); ++at)
        if (const QString text = precompiler::WithoutRemark(lines[at]).trimmed(); !text.isEmpty())
            read.append({text, int(at + 1)});
    return read;
}

std::optional<qint64> interval(
    const QString &count, const QString &units, const precompiler::TTarbasicNames &names)
{
    static const QList<QPair<QString, qint64>> nanoseconds {{QStringLiteral("usec"), 1000},
        {QStringLiteral("msec"), 1000000}, {QStringLiteral("sec"), TSimClock::Second},
        {QStringLiteral("min"), 60 * TSimClock::Second},
        {QStringLiteral("hr"), 3600 * TSimClock::Second}};
    const std::optional<double> value = constantValue(count, names);
    // A count of zero or below, or units not in the table, gives none. "500" with "mSec" gives 500
    // * 1000000 = 500000000.
    for (const auto &[name, unit] : nanoseconds)
        if (value && *value > 0 && *value < 1e9 && units.trimmed().toLower() == name)
            return qint64(std::llround(*value * double(unit)));
    return std::nullopt;
}

QList<TStatement> unrolled(const QList<TStatement> &statements,
    const precompiler::TTarbasicNames &names, QList<TRefusal> *refusals)
{
    // Starts empty and gathers the output of all loops and plain statements in program order.
    QList<TStatement> out;
    TUnroller(names, refusals).unroll(statements, out);
    return out;
}

QList<TRefusal> refusals(const QStringList &lines)
{
    const QList<TStatement> read = statements(lines);
    precompiler::TTarbasicNames names;
    QList<TRefusal> refused;
    for (const TStatement &statement : read) {
        QString ignored;
        // Declared in program order, so a Scan is judged by what stands above it, while the loops
        // further down see every declaration.
        names.Declare(statement.text, ignored);
        QStringList arguments;
        if (!startsWith(statement.text, QLatin1String("Scan"))
            || !precompiler::SplitArguments(statement.text.mid(4).trimmed(), arguments))
            continue;
        // value() yields an empty text for an argument left out, so a Scan without units is
        // refused as not fixed.
        const std::optional<qint64> scan = interval(arguments.value(0), arguments.value(1), names);
        if (!scan)
            refused.append({statement.line,
                QStringLiteral("Scan needs an interval the program fixes (a number or a "
                               "constant)")});
        else if (*scan < ShortestScan)
            refused.append({statement.line,
                QStringLiteral("Scan every %1 %2 is shorter than the station's shortest, %3 mSec")
                    .arg(arguments.value(0), arguments.value(1))
                    .arg(ShortestScan / 1000000)});
    }
    // Past the statements it works out each scan, the station would compute nothing more.
    qsizetype worked = 0;
    // Counting starts at BeginProg.
    bool inProgram = false;
    for (const TStatement &statement : unrolled(read, names, &refused)) {
        inProgram = inProgram || startsWith(statement.text, QLatin1String("BeginProg"));
        // Adds up across loops, which unroll() limits only one by one: two loops of 600
        // one-assignment passes are each accepted, but with the assignment that ends each they
        // make 1202 and are refused here.
        if (inProgram && (worked += steps(statement.text)) > MostStatements) {
            refused.append({statement.line,
                QStringLiteral("the program runs more than %1 statements a scan, the most the "
                               "station runs")
                    .arg(MostStatements)});
            break;
        }
    }
    // Scan refusals were gathered before those of the loops, so they need merging by line; the
    // stable sort keeps the order found within one line.
    std::stable_sort(refused.begin(), refused.end(),
        [](const TRefusal &a, const TRefusal &b) { return a.line < b.line; });
    return refused;
}

} // namespace commserver::SimTarbasicForms
