#pragma once
// A virtual X display of the test's own (Xvfb), on which a started program is driven as a user
// drives it: keys and windows through the X test extension (xdotool), and, when asked for, a
// window manager (openbox) that frames and places windows as a user's does. All are Debian
// packages that scripts/deps.sh installs.
#include <QProcess>
#include <QRegularExpression>
#include <QSize>
#include <QString>
#include <QStringList>

#include <optional>

class XTestDisplay
{
public:
    // The tools this needs that are not on the path, by name; empty when all are there.
    static QStringList missingTools(bool windowManager = false);

    // Starts the display (1280 x 800 unless given); running() tells whether it came up.
    explicit XTestDisplay(const QSize &size = QSize(1280, 800));
    ~XTestDisplay();
    XTestDisplay(const XTestDisplay &) = delete;
    XTestDisplay &operator=(const XTestDisplay &) = delete;

    bool running() const { return !m_name.isEmpty(); }
    // The display's name for the DISPLAY variable, as ":12".
    const QString &name() const { return m_name; }
    // Why the display, or its window manager, did not come up.
    const QString &error() const { return m_error; }

    // Starts openbox on the display and waits until it manages windows; false when it did not.
    bool startWindowManager();

    // Runs the X tool (xdotool, xwininfo ...) with the arguments on this display and gives its
    // standard output without the final line end; nullopt when it failed or took longer than
    // timeoutMs.
    std::optional<QString> run(
        const QString &tool, const QStringList &arguments, int timeoutMs = 30000) const;
    std::optional<QString> xdotool(const QStringList &arguments, int timeoutMs = 30000) const
    {
        return run(QStringLiteral("xdotool"), arguments, timeoutMs);
    }

    // Waits for a shown window of the process whose title matches; its id, or nullopt when
    // none came within timeoutMs.
    std::optional<QString> waitForWindow(
        qint64 pid, const QRegularExpression &title, int timeoutMs = 30000) const;

private:
    static void stop(QProcess &process);

    QProcess m_server;
    QProcess m_windowManager;
    QString m_name;
    QString m_error;
};
