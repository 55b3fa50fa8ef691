#pragma once
// The servers that the login dialog offers, in the order of use (the current server first), with
// the remembered user names and passwords, and the login file that keeps them between runs.
#include <QList>
#include <QString>
#include <QStringList>

struct TServer
{
    static constexpr qint32 DefaultPort = 6789;

    QString host;
    qint32 FIPPort = DefaultPort;
    QString userName;
    QString password;
    bool remember = false;

    // The host alone on the default port, else host + ":" + port.
    QString serverName() const;
    // Splits at the first ":"; the default port without one. False for an empty host or a port
    // that is not a decimal number from 1 to 65535.
    static bool splitServerName(const QString &name, QString &host, qint32 &port);
};

class TLoginInfo
{
public:
    static constexpr int MaxStoredServers = 4;

    QList<TServer> Servers;
    bool automatic = false;

    // Replaces the list with the file's servers. Whatever in the file is sound is kept; each fault
    // (broken XML, a bad server name or port, a damaged password, too many servers) adds one line
    // to the result. A missing file is not a fault.
    QStringList load(const QString &fileName);
    // Writes the automatic flag and the first four servers, creating the folder; returns the
    // error text, empty on success. The old file stays intact when writing fails.
    QString write(const QString &fileName) const;

    // Index of the server with this display name (letter case ignored), or -1.
    int indexOf(const QString &serverName) const;
    // Moves the first server with exactly this host and port to the top with the given user and
    // password, or puts a new one (not remembered) there.
    void setServerInfo(
        const QString &host, qint32 port, const QString &password, const QString &userName);
    // Makes sure "localhost" is there, and with forceLocalHost that it comes first; either change
    // switches automatic login off.
    void ensureLocalHost(bool forceLocalHost);
};
