// ql1comp1 / ql1comp2 <program file> <result file>: checks a Tarbasic program and writes what it
// found to the result file, one "line N: text" per error; exit code 0 for a clean program, 1 when
// errors were found, 2 for a wrong command line, 3 when the result file cannot be written.
//
// ORVANE_PRECOMPILER_FAULT makes it misbehave for tests: "sleep:<ms>" waits that long first,
// "hang" never ends, "crash" dies of a signal, each before writing anything.
#include "stand-ins/precompiler/TarbasicChecker.h"

#include "platform/Windows1252.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <sys/resource.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <unistd.h>

namespace precompiler {

namespace {

// Far beyond any program the generator writes.
constexpr qint64 maxProgramBytes = 16 * 1024 * 1024;
constexpr qint64 maxLineLength = TTarbasicChecker::MaxLineLength;

void misbehave()
{
    const QString fault = qEnvironmentVariable("ORVANE_PRECOMPILER_FAULT");
    if (fault.startsWith(QLatin1String("sleep:"))) {
        std::this_thread::sleep_for(std::chrono::milliseconds(fault.mid(6).toInt()));
    } else if (fault == QLatin1String("hang")) {
        for (;;)
            pause();
    } else if (fault == QLatin1String("crash")) {
        // A crash, without leaving a core file behind.
        const rlimit noCore {0, 0};
        setrlimit(RLIMIT_CORE, &noCore);
        std::abort();
    }
}

void check(const QString &programFile, TTarbasicChecker &checker)
{
    QFile file(programFile);
    if (!file.open(QIODevice::ReadOnly)) {
        checker.ReportFileError(
            QStringLiteral("cannot open the program file: %1").arg(file.errorString()));
        return;
    }
    if (file.size() > maxProgramBytes) {
        checker.ReportFileError(
            QStringLiteral("the program file is larger than %1 bytes").arg(maxProgramBytes));
        return;
    }
    while (!file.atEnd()) {
        QByteArray line = file.readLine(maxLineLength + 2);
        const bool whole = line.endsWith('\n') || file.atEnd();
        while (line.endsWith('\n') || line.endsWith('\r'))
            line.chop(1);
        if (whole) {
            checker.CheckLine(Windows1252::toUnicode(line));
            continue;
        }
        checker.SkipLongLine();
        while (!file.atEnd() && !file.readLine(maxLineLength + 2).endsWith('\n')) { }
    }
}

} // namespace

} // namespace precompiler

int main(int argc, char **argv)
{
    using namespace precompiler;
    if (argc != 3) {
        std::fprintf(stderr, "Usage: %s <program file> <result file>\n", argv[0]);
        return 2;
    }
    misbehave();
    const QString programFile = QString::fromLocal8Bit(argv[1]);
    const QString resultFile = QString::fromLocal8Bit(argv[2]);
    TTarbasicChecker checker;
    check(programFile, checker);
    const QList<TError> errors = checker.Finish();

    QByteArray result = Windows1252::fromUnicode(
        QStringLiteral("%1: %2\r\n")
            .arg(QFileInfo(QString::fromLocal8Bit(argv[0])).fileName(), programFile));
    for (const TError &error : errors)
        result += Windows1252::fromUnicode(
            QStringLiteral("line %1: %2\r\n").arg(error.line).arg(error.text));
    result += errors.isEmpty()
        ? QByteArray("No errors.\r\n")
        : QByteArray::number(errors.size()) + (errors.size() == 1 ? " error.\r\n" : " errors.\r\n");

    QSaveFile out(resultFile);
    if (!out.open(QIODevice::WriteOnly) || out.write(result) != result.size() || !out.commit()) {
        std::fprintf(
            stderr, "%s: cannot write %s: %s\n", argv[0], argv[2], qPrintable(out.errorString()));
        return 3;
    }
    return errors.isEmpty() ? 0 : 1;
}
