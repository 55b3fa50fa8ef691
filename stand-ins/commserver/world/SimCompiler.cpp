/*
 * Finds the errors a simulated logger reports for a program it is sent. compile() splits the bytes
 * into lines once and hands that list to the first checker that recognises the text: Tarbasic,
 * then a Pelmic family, then a plain search for one word. The checkers share no state, so a
 * program is judged by its own text alone.
 */
#include "stand-ins/commserver/world/SimCompiler.h"

#include "platform/Windows1252.h"
#include "stand-ins/commserver/world/SimModels.h"
#include "stand-ins/commserver/world/SimPelmicInstructions.h"
#include "stand-ins/commserver/world/SimTarbasicForms.h"
#include "stand-ins/precompiler/TarbasicChecker.h"
#include "stand-ins/precompiler/TarbasicStatement.h"

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>

namespace commserver::SimCompiler {

namespace {

bool isTarbasic(const QByteArray &program, const QStringList &lines)
{
    if (program.startsWith('\'') && !SimModels::programModel(program).isEmpty())
        return true;
    for (const QString &line : lines) {
        // The remark is cut off before the leading word is taken, so a BeginProg that is merely
        // mentioned in a remark does not turn the text into Tarbasic.
        const QString statement = precompiler::WithoutRemark(line).trimmed();
        if (precompiler::LeadingWord(statement).compare(
                QLatin1String("BeginProg"), Qt::CaseInsensitive)
            == 0)
            return true;
    }
    return false;
}

QList<TError> checkTarbasic(const QStringList &lines)
{
    // The lines go in one by one in program order, and the errors are collected from Finish() only
    // after the last line.
    precompiler::TTarbasicChecker checker;
    for (const QString &line : lines)
        checker.CheckLine(line);
    QList<TError> errors;
    for (const precompiler::TError &error : checker.Finish())
        errors.append({error.line, error.text});
    // What the station cannot run of a program the precompiler passes.
    if (errors.isEmpty())
        for (const SimTarbasicForms::TRefusal &refusal : SimTarbasicForms::refusals(lines))
            errors.append({refusal.line, refusal.text});
    return errors;
}

QList<TError> checkPelmic(SimPelmicInstructions::TFamily family, const QStringList &lines)
{
    SimPelmicInstructions::TFault fault;
    const QList<SimPelmicInstructions::TLine> instructions
        = SimPelmicInstructions::read(family, lines, fault);
    QList<TError> errors;
    for (const SimPelmicInstructions::TLine &instruction : instructions) {
        if (const QString refused = SimPelmicInstructions::check(family, instruction);
            !refused.isEmpty())
            errors.append({instruction.line, refused});
    }
    // read() reports its own fault through this object; a line of 0 means there was none.
    if (fault.line > 0)
        errors.append({fault.line, fault.text});
    for (const SimPelmicInstructions::TFault &block :
        SimPelmicInstructions::checkBlocks(instructions))
        errors.append({block.line, block.text});
    // The errors were gathered from three passes, so they are out of line order here. The sort is
    // stable: with an instruction error on 7, a fault on 3 and a block error on 7, the result is
    // 3, then 7 from the instruction, then 7 from the block.
    std::stable_sort(errors.begin(), errors.end(),
        [](const TError &a, const TError &b) { return a.line < b.line; });
    return errors;
}

// The first line that holds the word ERROR on its own.
QList<TError> checkOther(const QStringList &lines)
{
    // Case matters and the word must stand alone: "ERROR:" matches, "Error" and "ERROR1" do not.
    static const QRegularExpression word(QStringLiteral(R"(\bERROR\b)"));
    for (qsizetype at = 0; at < lines.size(); ++at) {
        if (word.match(lines[at]).hasMatch())
            return {{int(at + 1), QStringLiteral("unknown instruction \"ERROR\"")}};
    }
    return {};
}

} // namespace

QStringList programLines(const QByteArray &program)
{
    // "A\r\nB\r\n" splits into "A\r", "B\r" and an empty string, and ends as "A" and "B". Blank
    // lines in between stay, because error line numbers count them. An empty program gives no
    // lines.
    QStringList lines = Windows1252::toUnicode(program).split(QLatin1Char('\n'));
    for (QString &line : lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
    }
    // A last line ends with its line break; nothing follows it.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

QList<TError> compile(const QByteArray &program)
{
    const QStringList lines = programLines(program);
    if (isTarbasic(program, lines))
        return checkTarbasic(lines);
    if (const auto family = SimPelmicInstructions::familyOf(lines))
        return checkPelmic(*family, lines);
    return checkOther(lines);
}

} // namespace commserver::SimCompiler
