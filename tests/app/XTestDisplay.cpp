#include "tests/app/XTestDisplay.h"

#include <QDeadlineTimer>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QThread>

QStringList XTestDisplay::missingTools()
{
    QStringList missing;
    for (const char *tool : {"Xvfb", "xdotool"})
        if (QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty())
            missing.append(QLatin1String(tool));
    return missing;
}

XTestDisplay::XTestDisplay()
{
    // The server picks a free display number itself and writes it to the descriptor named. It
    // stays as it is when its last client goes, so that a program started next need not wait
    // for its keyboard map to be compiled again.
    m_server.setProcessChannelMode(QProcess::SeparateChannels);
    m_server.setStandardErrorFile(QProcess::nullDevice());
    m_server.start(QStringLiteral("Xvfb"),
        {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
            QStringLiteral("0"), QStringLiteral("1280x800x24"), QStringLiteral("-nolisten"),
            QStringLiteral("tcp"), QStringLiteral("-noreset")});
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
    if (m_server.state() == QProcess::NotRunning)
        return;
    m_server.terminate();
    if (!m_server.waitForFinished(10000)) {
        m_server.kill();
        m_server.waitForFinished(10000);
    }
}

std::optional<QString> XTestDisplay::xdotool(const QStringList &arguments, int timeoutMs) const
{
    QProcess tool;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), m_name);
    tool.setProcessEnvironment(environment);
    tool.start(QStringLiteral("xdotool"), arguments);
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

std::optional<QString> XTestDisplay::waitForWindow(
    qint64 pid, const QRegularExpression &title, int timeoutMs) const
{
    // xdotool's own search by name reads WM_NAME, which Qt leaves empty for dialogs; the title
    // is in _NET_WM_NAME, which getwindowname reads. So the windows are looked at one by one.
    const QDeadlineTimer deadline(timeoutMs);
    do {
        const QStringList windows
            = xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                          QStringLiteral("--pid"), QString::number(pid)})
                  .value_or(QString())
                  .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        for (const QString &window : windows)
            if (title.match(xdotool({QStringLiteral("getwindowname"), window}).value_or(QString()))
                    .hasMatch())
                return window;
        QThread::msleep(100);
    } while (!deadline.hasExpired());
    return std::nullopt;
}
