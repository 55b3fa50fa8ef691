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

namespace {

const QString resultFileName = QStringLiteral("tarbasic.tmp");
// The precompiler's command line as the maker's precompilers take it.
constexpr int maxCommandLine = 512;
constexpr qint64 maxResultLineLength = 4096;

QString quoted(const QString &text)
{
    return QLatin1Char('"') + text + QLatin1Char('"');
}

// The wait for the precompiler, with the hourglass and the session's mark up meanwhile.
class TPrecompilerWait
{
public:
    explicit TPrecompilerWait(QProcess &process)
        : m_process(process)
        , m_session(TKzSession::Instance())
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

    // Until the process ends; past each time limit the user may stop it. True when stopped.
    bool Run(const QString &path)
    {
        QEventLoop loop;
        QTimer limit;
        limit.setSingleShot(true);
        bool overdue = false;
        QObject::connect(&m_process, &QProcess::finished, &loop, &QEventLoop::quit);
        // A process that cannot be started ends without finishing.
        QObject::connect(
            &m_process, &QProcess::stateChanged, &loop, [&](QProcess::ProcessState state) {
                if (state == QProcess::NotRunning)
                    loop.quit();
            });
        QObject::connect(&limit, &QTimer::timeout, &loop, [&] {
            overdue = true;
            loop.quit();
        });
        limit.start(m_session.PrecompilerTimeLimit);
        QElapsedTimer clock;
        clock.start();
        while (m_process.state() != QProcess::NotRunning) {
            loop.exec();
            if (!overdue || m_process.state() == QProcess::NotRunning)
                continue;
            overdue = false;
            if (AskToStop(path, int(clock.elapsed() / 1000))) {
                m_process.kill();
                m_process.waitForFinished();
                return true;
            }
            limit.start(m_session.PrecompilerTimeLimit);
        }
        return false;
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
        return answer == TMessageBox::IDYES && m_process.state() != QProcess::NotRunning;
    }

    QProcess &m_process;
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

    QProcess process;
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    // Started without waiting for the start: on a busy machine that wait alone stalls the
    // windows.
    process.start(path, {FileName(), resultPath});
    const bool stopped = TPrecompilerWait(process).Run(path);
    if (process.error() == QProcess::FailedToStart) {
        noteInResult(resultPath,
            QStringLiteral("Tarbasic precompiler (%1) could not be started: %2")
                .arg(path, process.errorString()));
        return -1;
    }
    if (stopped) {
        exitCode = -1;
        noteInResult(resultPath,
            QStringLiteral("Tarbasic precompiler (%1) stopped before it ended; the program was "
                           "not checked.")
                .arg(path));
    } else if (process.exitStatus() == QProcess::CrashExit) {
        exitCode = -1;
        noteInResult(resultPath,
            QStringLiteral("Tarbasic precompiler (%1) ended abnormally; the program was not "
                           "checked.")
                .arg(path));
    } else {
        exitCode = process.exitCode();
    }
    return 0;
}

int TTarbasicProgram::ReadCompileResult(QString &message, int maxLength) const
{
    QFile file(Kzmisc::UserDataFilePath(resultFileName));
    if (!file.open(QIODevice::ReadOnly)) {
        message = kzmsg::FormatMessage(kzmsg::LoadMessage(107), resultFileName).left(maxLength);
        return -1;
    }
    while (!file.atEnd()) {
        const QByteArray bytes = file.readLine(maxResultLineLength);
        // The rest of an overlong line is no line of its own.
        if (!bytes.endsWith('\n')) {
            while (!file.atEnd() && !file.readLine(maxResultLineLength).endsWith('\n')) { }
        }
        const QString line = Kzmisc::CleanLine(Windows1252::toUnicode(bytes));
        if (line.left(4).compare(QLatin1String("line"), Qt::CaseInsensitive) == 0
            && line.contains(QLatin1Char(':'))) {
            message = line.mid(line.indexOf(QLatin1Char(':')) + 1).left(maxLength);
            return -1;
        }
    }
    return 0;
}
