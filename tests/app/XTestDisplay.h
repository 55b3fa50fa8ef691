#pragma once
// A virtual X display of the test's own (Xvfb), on which a started program is driven as a user
// drives it: keys and windows through the X test extension (xdotool). Both are Debian packages
// that scripts/deps.sh installs.
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <optional>

class XTestDisplay
{
public:
    // The tools this needs that are not on the path, by name; empty when all are there.
    static QStringList missingTools();

    // Starts the display at 1280 x 800; running() tells whether it came up.
    XTestDisplay();
    ~XTestDisplay();
    XTestDisplay(const XTestDisplay &) = delete;
    XTestDisplay &operator=(const XTestDisplay &) = delete;

    bool running() const { return !m_name.isEmpty(); }
    // The display's name for the DISPLAY variable, as ":12".
    const QString &name() const { return m_name; }
    // Why the display did not come up.
    const QString &error() const { return m_error; }

    // Runs xdotool with the arguments on this display and gives its standard output without the
    // final line end; nullopt when it failed or took longer than timeoutMs.
    std::optional<QString> xdotool(const QStringList &arguments, int timeoutMs = 30000) const;

    // Waits for a shown window of the process whose title matches; its id, or nullopt when
    // none came within timeoutMs.
    std::optional<QString> waitForWindow(
        qint64 pid, const QRegularExpression &title, int timeoutMs = 30000) const;

private:
    QProcess m_server;
    QString m_name;
    QString m_error;
};
