#pragma once
// A virtual X display of the test's own (Xvfb), on which a started program is driven as a user
// drives it: keys and windows through the X test extension (xdotool), and, when asked for, a
// window manager (openbox) that frames and places windows as a user's does. All are Debian
// packages that scripts/deps.sh installs.
#include <QList>
#include <QProcess>
#include <QRegularExpression>
#include <QSize>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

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

    // What a shown window is, as the window manager reads it (_NET_WM_WINDOW_TYPE). Qt titles
    // every window that has no title of its own, menus and tool tips too, with the program's
    // name, so a title alone may not tell a message from a menu.
    enum class Kind { Any, Dialog, Menu };

    // Waits for a shown window of the process of that kind whose title matches; its id, or
    // nullopt when none came within timeoutMs.
    std::optional<QString> waitForWindow(qint64 pid, const QRegularExpression &title,
        int timeoutMs = 30000, Kind kind = Kind::Any) const;
    // Waits until the window is no longer shown; false when it still was after timeoutMs.
    bool waitUntilGone(qint64 pid, const QString &window, int timeoutMs = 30000) const;

    // The shown windows of the process, one "id 'title'" each, for a failure to say what was
    // there instead of what a test waited for.
    QString shownWindows(qint64 pid) const;

private:
    static void stop(QProcess &process);
    // The shown windows of the process with their titles.
    QList<std::pair<QString, QString>> titledWindows(qint64 pid) const;
    bool isOfKind(const QString &window, Kind kind) const;

    QProcess m_server;
    QProcess m_windowManager;
    QString m_name;
    QString m_error;
};
