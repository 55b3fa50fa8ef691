#include "tests/support/XTestDisplay.h"

#include <QDeadlineTimer>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QThread>

#include <algorithm>

QStringList XTestDisplay::missingTools(bool windowManager)
{
    QStringList tools {QStringLiteral("Xvfb"), QStringLiteral("xdotool"), QStringLiteral("xprop"),
        QStringLiteral("xwininfo")};
    if (windowManager)
        tools << QStringLiteral("openbox");
    QStringList missing;
    for (const QString &tool : std::as_const(tools))
        if (QStandardPaths::findExecutable(tool).isEmpty())
            missing.append(tool);
    return missing;
}

XTestDisplay::XTestDisplay(const QSize &size)
{
    // The server picks a free display number itself and writes it to the descriptor named. It
    // stays as it is when its last client goes, so that a program started next need not wait
    // for its keyboard map to be compiled again. It repeats no key held down: xdotool lets go of
    // a key a moment after pressing it, and on a busy machine that moment may outlast the
    // server's repeat delay; a Right arrow repeated so walked past the menu it was to open.
    m_server.setProcessChannelMode(QProcess::SeparateChannels);
    m_server.setStandardErrorFile(QProcess::nullDevice());
    m_server.start(QStringLiteral("Xvfb"),
        {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
            QStringLiteral("0"), QStringLiteral("%1x%2x24").arg(size.width()).arg(size.height()),
            QStringLiteral("-nolisten"), QStringLiteral("tcp"), QStringLiteral("-noreset"),
            QStringLiteral("-r")});
    if (!m_server.waitForStarted(10000)) {
        m_error = m_server.errorString();
        return;
    }
    const QDeadlineTimer deadline(30000);
    while (
        !m_server.canReadLine() && m_server.state() == QProcess::Running && !deadline.hasExpired())
        m_server.waitForReadyRead(int(deadline.remainingTime()));
    const QByteArray number = m_server.readLine().trimmed();
    if (number.isEmpty()) {
        m_error = QStringLiteral("Xvfb named no display");
        return;
    }
    m_name = QLatin1Char(':') + QString::fromLatin1(number);
}

XTestDisplay::~XTestDisplay()
{
    stop(m_windowManager);
    stop(m_server);
}

void XTestDisplay::stop(QProcess &process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished(10000);
    }
}

bool XTestDisplay::startWindowManager()
{
    if (!running())
        return false;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), m_name);
    m_windowManager.setProcessEnvironment(environment);
    m_windowManager.setStandardErrorFile(QProcess::nullDevice());
    // openbox runs its start-up command once it manages the screen.
    m_windowManager.start(
        QStringLiteral("openbox"), {QStringLiteral("--startup"), QStringLiteral("echo managing")});
    const QDeadlineTimer deadline(30000);
    QByteArray output;
    while (!output.contains("managing") && m_windowManager.state() != QProcess::NotRunning
        && !deadline.hasExpired()) {
        m_windowManager.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())));
        output += m_windowManager.readAllStandardOutput();
    }
    if (!output.contains("managing")) {
        m_error = QStringLiteral("openbox did not start: ") + m_windowManager.errorString();
        return false;
    }
    return true;
}

std::optional<QString> XTestDisplay::run(
    const QString &program, const QStringList &arguments, int timeoutMs) const
{
    QProcess tool;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), m_name);
    tool.setProcessEnvironment(environment);
    tool.start(program, arguments);
    if (!tool.waitForFinished(timeoutMs)) {
        tool.kill();
        tool.waitForFinished(10000);
        return std::nullopt;
    }
    if (tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0)
        return std::nullopt;
    QString output = QString::fromLocal8Bit(tool.readAllStandardOutput());
    if (output.endsWith(QLatin1Char('\n')))
        output.chop(1);
    return output;
}

// xdotool's own search by name reads WM_NAME, which Qt leaves empty for dialogs; the title is in
// _NET_WM_NAME, which getwindowname reads. So the windows are looked at one by one.
QList<std::pair<QString, QString>> XTestDisplay::titledWindows(qint64 pid) const
{
    QList<std::pair<QString, QString>> titled;
    const QStringList windows = xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                            QStringLiteral("--pid"), QString::number(pid)})
                                    .value_or(QString())
                                    .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString &window : windows)
        titled.append(
            {window, xdotool({QStringLiteral("getwindowname"), window}).value_or(QString())});
    return titled;
}

bool XTestDisplay::isOfKind(const QString &window, Kind kind) const
{
    if (kind == Kind::Any)
        return true;
    // A menu is a drop-down or a pop-up one; each type names its kind after this prefix.
    const QString types = run(QStringLiteral("xprop"),
        {QStringLiteral("-id"), window, QStringLiteral("_NET_WM_WINDOW_TYPE")})
                              .value_or(QString());
    const QString prefix = QStringLiteral("_NET_WM_WINDOW_TYPE_");
    return kind == Kind::Dialog ? types.contains(prefix + QStringLiteral("DIALOG"))
                                : types.contains(prefix + QStringLiteral("DROPDOWN_MENU"))
            || types.contains(prefix + QStringLiteral("POPUP_MENU"));
}

std::optional<QString> XTestDisplay::waitForWindow(
    qint64 pid, const QRegularExpression &title, int timeoutMs, Kind kind) const
{
    const QDeadlineTimer deadline(timeoutMs);
    do {
        for (const auto &[window, name] : titledWindows(pid))
            if (title.match(name).hasMatch() && isOfKind(window, kind))
                return window;
        QThread::msleep(100);
    } while (!deadline.hasExpired());
    return std::nullopt;
}

bool XTestDisplay::waitUntilGone(qint64 pid, const QString &window, int timeoutMs) const
{
    const QDeadlineTimer deadline(timeoutMs);
    do {
        const auto shown = titledWindows(pid);
        if (std::none_of(shown.begin(), shown.end(),
                [&](const auto &titled) { return titled.first == window; }))
            return true;
        QThread::msleep(100);
    } while (!deadline.hasExpired());
    return false;
}

QString XTestDisplay::shownWindows(qint64 pid) const
{
    QStringList shown;
    for (const auto &[window, name] : titledWindows(pid))
        shown.append(QStringLiteral("%1 '%2'").arg(window, name));
    return shown.isEmpty() ? QStringLiteral("none") : shown.join(QStringLiteral(", "));
}
