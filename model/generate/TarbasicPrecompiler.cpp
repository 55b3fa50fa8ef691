// The Tarbasic program's precompiler run and the reading of its result file.
#include "model/generate/TarbasicProgram.h"

#include "model/InputBlocker.h"
#include "model/Kzmisc.h"
#include "model/Kzmsg.h"
#include "model/devices/Datalogger.h"
#include "model/generate/Kzbasic.h"
#include "model/scriptapi/KzSession.h"
#include "model/scriptapi/KzWindow.h"
#include "platform/FileWrites.h"
#include "platform/MessageBox.h"
#include "platform/Windows1252.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTimer>

#include <atomic>
#include <functional>
#include <thread>

#include <signal.h>

namespace {

const QString resultFileName = QStringLiteral("tarbasic.tmp");
// The precompiler's command line as the maker's precompilers take it.
constexpr int maxCommandLine = 512;
constexpr qint64 maxResultLineLength = 4096;

QString quoted(const QString &text)
{
    return QLatin1Char('"') + text + QLatin1Char('"');
}

// How a precompiler run ended.
struct TPrecompilerOutcome
{
    bool FailedToStart = false;
    QString ErrorString;
    bool Crashed = false;
    int ExitCode = 0;
    // By the user, past the time limit.
    bool Stopped = false;
};

// The precompiler's process, started and awaited on a thread of its own: a start returns only
// once the new process has loaded its program, and a disk busy with another program's writing
// draws that out past anything a window may wait.
class TPrecompilerProcess
{
public:
    // ended runs on the process's thread once the outcome is known.
    TPrecompilerProcess(
        const QString &path, const QStringList &arguments, std::function<void()> ended)
        : m_thread([this, path, arguments, ended = std::move(ended)] {
            QProcess process;
            process.setStandardOutputFile(QProcess::nullDevice());
            process.setStandardErrorFile(QProcess::nullDevice());
            process.start(path, arguments);
            if (process.waitForStarted(-1)) {
                m_pid = pid_t(process.processId());
                // A stop asked for before the process was known ends it here.
                if (m_stopped)
                    process.kill();
                process.waitForFinished(-1);
                m_pid = 0;
            }
            m_outcome.FailedToStart = process.error() == QProcess::FailedToStart;
            m_outcome.ErrorString = process.errorString();
            m_outcome.Crashed = process.exitStatus() == QProcess::CrashExit;
            m_outcome.ExitCode = process.exitCode();
            m_ended = true;
            ended();
        })
    {
    }
    ~TPrecompilerProcess() { m_thread.join(); }
    TPrecompilerProcess(const TPrecompilerProcess &) = delete;
    TPrecompilerProcess &operator=(const TPrecompilerProcess &) = delete;

    bool Ended() const { return m_ended; }
    // Once Ended().
    const TPrecompilerOutcome &Outcome() const { return m_outcome; }
    void Kill()
    {
        m_stopped = true;
        if (const pid_t pid = m_pid; pid > 0)
            ::kill(pid, SIGKILL);
    }

private:
    TPrecompilerOutcome m_outcome;
    std::atomic<pid_t> m_pid = 0;
    std::atomic<bool> m_stopped = false;
    std::atomic<bool> m_ended = false;
    // Last, so that the results above are there before it runs.
    std::thread m_thread;
};

// The wait for the precompiler, with the hourglass and the session's mark up meanwhile.
class TPrecompilerWait
{
public:
    TPrecompilerWait()
        : m_session(TKzSession::Instance())
    {
        m_session.PrecompilerRunning = true;
        if (TKzWindow *window = m_session.Window())
            window->SetHourglass(true);
    }
    ~TPrecompilerWait()
    {
        if (TKzWindow *window = m_session.Window())
            window->SetHourglass(false);
        m_session.PrecompilerRunning = false;
    }
    TPrecompilerWait(const TPrecompilerWait &) = delete;
    TPrecompilerWait &operator=(const TPrecompilerWait &) = delete;

    // Runs the precompiler until it ends; past each time limit the user may stop it.
    TPrecompilerOutcome Run(const QString &path, const QStringList &arguments)
    {
        QEventLoop loop;
        QTimer limit;
        limit.setSingleShot(true);
        bool overdue = false;
        QObject::connect(&limit, &QTimer::timeout, &loop, [&] {
            overdue = true;
            loop.quit();
        });
        // Its thread ends before the loop it tells goes.
        TPrecompilerProcess process(path, arguments,
            [&loop] { QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection); });
        limit.start(m_session.PrecompilerTimeLimit);
        QElapsedTimer clock;
        clock.start();
        bool stopped = false;
        while (!process.Ended()) {
            loop.exec();
            if (!overdue || process.Ended())
                continue;
            overdue = false;
            if (AskToStop(path, int(clock.elapsed() / 1000)) && !process.Ended()) {
                process.Kill();
                stopped = true;
            } else {
                limit.start(m_session.PrecompilerTimeLimit);
            }
        }
        TPrecompilerOutcome outcome = process.Outcome();
        outcome.Stopped = stopped;
        return outcome;
    }

private:
    bool AskToStop(const QString &path, int seconds)
    {
        m_blocker.Pause();
        const int answer = m_session.ShowMessage(
            QStringLiteral("The Tarbasic precompiler (%1) has run for %2 seconds without ending. "
                           "Stop it? The program is then not checked.")
                .arg(path)
                .arg(seconds),
            TMessageBox::MB_YESNO | TMessageBox::MB_ICONQUESTION);
        m_blocker.Resume();
        return answer == TMessageBox::IDYES;
    }

    TKzSession &m_session;
    TInputBlocker m_blocker;
};

// A precompiler that did not start or did not end by itself wrote no result, or not all of it:
// the result file says why there is none, for every caller that shows it.
void noteInResult(const QString &resultPath, const QString &text)
{
    QFile file(resultPath);
    if (file.open(QIODevice::Append))
        file.write(Windows1252::fromUnicode(text) + "\r\n");
}

} // namespace

int TTarbasicProgram::RunPrecompiler(QString &path, int maxLength, int &exitCode) const
{
    const TDatalogger *datalogger = TKzSession::Instance().CurrentDatalogger;
    path = datalogger ? datalogger->TarbasicPreComp.left(maxLength) : QString();
    if (path.isEmpty())
        return -3;
    path = kzbasic::GetCompilerPath(path).left(maxLength);
    if (!QFileInfo(path).isFile())
        return -2;
    const QString resultPath = Kzmisc::UserDataFilePath(resultFileName);
    if (QStringList({quoted(path), quoted(FileName()), quoted(resultPath)})
            .join(QLatin1Char(' '))
            .size()
        > maxCommandLine)
        return -4;
    // A result left from an earlier run must never pass for this one's.
    FileWrites::Remove(resultPath);
    if (QFileInfo::exists(resultPath))
        return -1;

    const TPrecompilerOutcome outcome = TPrecompilerWait().Run(path, {FileName(), resultPath});
    if (outcome.FailedToStart) {
        noteInResult(resultPath,
            QStringLiteral("Tarbasic precompiler (%1) could not be started: %2")
                .arg(path, outcome.ErrorString));
        return -1;
    }
    if (outcome.Stopped) {
        exitCode = -1;
        noteInResult(resultPath,
            QStringLiteral("Tarbasic precompiler (%1) stopped before it ended; the program was "
                           "not checked.")
                .arg(path));
    } else if (outcome.Crashed) {
        exitCode = -1;
        noteInResult(resultPath,
            QStringLiteral("Tarbasic precompiler (%1) ended abnormally; the program was not "
                           "checked.")
                .arg(path));
    } else {
        exitCode = outcome.ExitCode;
    }
    return 0;
}

int TTarbasicProgram::ReadCompileResult(QString &message, int maxLength, int *line) const
{
    QFile file(Kzmisc::UserDataFilePath(resultFileName));
    if (!file.open(QIODevice::ReadOnly)) {
        message = kzmsg::FormatMessage(kzmsg::LoadMessage(107), resultFileName).left(maxLength);
        if (line)
            *line = 0;
        return -1;
    }
    while (!file.atEnd()) {
        const QByteArray bytes = file.readLine(maxResultLineLength);
        // The rest of an overlong line is no line of its own.
        if (!bytes.endsWith('\n')) {
            while (!file.atEnd() && !file.readLine(maxResultLineLength).endsWith('\n')) { }
        }
        const QString text = Kzmisc::CleanLine(Windows1252::toUnicode(bytes));
        const qsizetype colon = text.indexOf(QLatin1Char(':'));
        if (text.left(4).compare(QLatin1String("line"), Qt::CaseInsensitive) == 0 && colon >= 0) {
            message = text.mid(colon + 1).left(maxLength);
            if (line)
                *line = text.mid(4, colon - 4).trimmed().toInt();
            return -1;
        }
    }
    return 0;
}
