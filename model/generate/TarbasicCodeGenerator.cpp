/*
 * Runs one generation from the session's current program to a precompiled file: the program's
 * Tarbasic part is cleared, filled by the table, main program and declaration steps, written and
 * then precompiled. BuildTableSections goes first because it fills the table calls that
 * BuildMainProgram copies. The return value covers the generating steps and the summary, while the
 * precompiler's outcome is kept apart in CompileResult and ExitCode.
 */
#include "model/generate/TarbasicCodeGenerator.h"

#include "model/Kzmsg.h"
#include "model/devices/Datalogger.h"
#include "model/generate/Summary.h"
#include "model/program/Program.h"
#include "model/scriptapi/KzSession.h"
#include "model/scriptapi/KzWindow.h"

#include <QFileInfo>

namespace {

void showStatus(const QString &text)
{
    if (TKzWindow *window = TKzSession::Instance().Window())
        window->ShowStatus(text);
}

} // namespace

TTarbasicCodeGenerator::TTarbasicCodeGenerator(const QString &fileName, int mode)
    : TArrayBasedCodeGenerator(fileName)
    , Mode(mode)
{
}

int TTarbasicCodeGenerator::Generate()
{
    TKzSession &session = TKzSession::Instance();
    TProgram &program = *session.CurrentProgram;
    TTarbasicProgram &part = program.TarbasicProgram;
    CompileResult = 0;
    ExitCode = 0;
    PrecompilerPath.clear();
    const bool checking = Mode == ExpressionCheck;
    if (!checking && !session.CurrentDatalogger->HasSensors())
        return 54;
    program.Instructions.clear();
    session.Interpreter().CurrentDevice = session.CurrentDatalogger;
    part.CheckOnly = checking;
    part.Clear();
    part.SetFileName(FileName);

    int result = 0;
    if (checking) {
        const QFileInfo info(FileName);
        // Only the last suffix is replaced, so "jobs/site.v2.dat" is checked as "jobs/site.v2.TMP"
        // and the check does not write over the generated program file.
        part.SetFileName(
            info.path() + QLatin1Char('/') + info.completeBaseName() + QStringLiteral(".TMP"));
        // An expression check writes what it can; the precompiler reports the problems.
        part.BuildTableSections(*this);
        part.BuildMainProgram(*this);
        part.BuildDeclarations();
        part.WriteFile();
    } else {
        result = part.BuildTableSections(*this);
        if (result == 0)
            result = part.BuildMainProgram(*this);
        if (result == 0) {
            part.BuildDeclarations();
            result = part.WriteFile();
        }
    }
    // CompileResult and ExitCode are still 0 here although no precompiler ran, so a caller has to
    // look at the return value first.
    if (result != 0)
        return result;
    showStatus(kzmsg::LoadMessage(154));
    CompileResult = part.RunPrecompiler(PrecompilerPath, 255, ExitCode);
    // An expression check keeps the summary of the last generated program.
    if (!checking) {
        showStatus(kzmsg::LoadMessage(155));
        result = TSummary().WriteFile(FileName);
    }
    showStatus(QString());
    return result;
}
