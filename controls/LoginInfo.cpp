/*
 * Keeps the list of login servers and converts it to and from an XML file. load clears the list,
 * then passes each server element through readServer, which splits the name and decrypts the
 * password, and collects faults as text instead of giving up at the first. write does the reverse
 * for the servers at the front. Position carries meaning: setServerInfo and ensureLocalHost put
 * their server at index 0, so the ones left untouched longest slide to the end and are the ones
 * write drops.
 */
#include "controls/LoginInfo.h"

#include "controls/VmrEncryption.h"
#include "platform/FileWrites.h"
#include "platform/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <algorithm>

namespace {

const QString kLocalHost = QStringLiteral("localhost");

// Undoes encodePassword: hex text to bytes, then decryption. Space around the text is ignored, and
// text that HexToString rejects gives no value, which readServer reports as damage.
std::optional<QString> decodeStoredPassword(const QString &hex)
{
    const std::optional<QByteArray> bytes = HexToString(hex.trimmed());
    if (!bytes)
        return std::nullopt;
    return DecryptPassword(*bytes);
}

// The encrypted bytes are written as hex because an XML element cannot carry arbitrary bytes.
QString encodePassword(const QString &password)
{
    return StringToHex(EncryptPassword(password));
}

// Reads one server element; false (with the reason) when its name cannot be used.
bool readServer(QXmlStreamReader &xml, TServer &server, QStringList &faults)
{
    const QString name = xml.attributes().value(QLatin1StringView("name")).toString();
    // A bad name does not end the function here, because the element must still be read to its
    // end. Otherwise the loop in load would take this server's end tag for the end of the list and
    // lose the servers after it.
    const bool nameOk = TServer::splitServerName(name, server.host, server.FIPPort);
    while (xml.readNextStartElement()) {
        if (xml.name() == u"username") {
            server.userName = xml.readElementText();
            server.remember = true;
        } else if (xml.name() == u"password") {
            const QString stored = xml.readElementText();
            server.remember = true;
            // A damaged password leaves the field empty but keeps the server and its user name.
            // For an unusable name this fault is not added, as the server is left out and reported
            // below anyway.
            if (const auto password = decodeStoredPassword(stored))
                server.password = *password;
            else if (nameOk)
                faults << QStringLiteral("The stored password of server \"%1\" is damaged; "
                                         "enter it again.")
                              .arg(name);
        } else {
            xml.skipCurrentElement();
        }
    }
    if (!nameOk)
        faults << QStringLiteral("\"%1\" is not a server name with a valid port; it was left out.")
                      .arg(name);
    return nameOk;
}

} // namespace

// This name is also the key for finding duplicates. Port 6789 is left off, so "alpha" and
// "alpha:6789" in a file count as the same server, while port 7000 gives "alpha:7000".
QString TServer::serverName() const
{
    return FIPPort == DefaultPort ? host : host + u':' + QString::number(FIPPort);
}

bool TServer::splitServerName(const QString &name, QString &host, qint32 &port)
{
    const qsizetype colon = name.indexOf(u':');
    // Without a colon the index is -1, and left(-1) returns the whole name.
    host = name.left(colon);
    port = DefaultPort;
    if (colon >= 0) {
        bool ok = false;
        const QStringView digits = QStringView(name).mid(colon + 1);
        const uint value = digits.toUInt(&ok, 10);
        // toUInt alone would also accept a sign or surrounding blanks, as in "+80". An empty port,
        // as in "alpha:", passes this test but has already failed in toUInt.
        const bool plainDigits
            = std::all_of(digits.begin(), digits.end(), [](QChar c) { return c.isDigit(); });
        if (!ok || !plainDigits || value < 1 || value > 65535)
            return false;
        port = static_cast<qint32>(value);
    }
    return !host.isEmpty();
}

// Both fields are reset before the file is touched, so a missing or unreadable file leaves an
// empty list and automatic login off.
QStringList TLoginInfo::load(const QString &fileName)
{
    Servers.clear();
    automatic = false;
    QStringList faults;
    QFile file(fileName);
    if (!file.exists())
        return faults;
    if (!file.open(QIODevice::ReadOnly))
        return {file.errorString()};

    QXmlStreamReader xml(&file);
    if (xml.readNextStartElement()) {
        automatic = xml.attributes().value(QLatin1StringView("automatic")) == u"true";
        bool tooMany = false;
        while (xml.readNextStartElement()) {
            if (xml.name() != u"server") {
                xml.skipCurrentElement();
                continue;
            }
            TServer server;
            // After an XML error the server just read may be incomplete and is dropped. The reader
            // then finds no further element, the loop ends, and the error is reported once at the
            // bottom; servers read earlier stay.
            if (!readServer(xml, server, faults) || xml.hasError())
                continue;
            // Duplicates are tested before the limit, so a repeated name in fifth place is
            // reported as a repeat, not as one server too many.
            if (indexOf(server.serverName()) >= 0) {
                faults << QStringLiteral("Server \"%1\" is listed twice; the first is kept.")
                              .arg(server.serverName());
            } else if (Servers.size() == MaxStoredServers) {
                tooMany = true;
            } else {
                Servers.append(server);
            }
        }
        if (tooMany)
            faults << QStringLiteral("Only the first %1 servers are kept.").arg(MaxStoredServers);
    }
    if (xml.hasError())
        faults << QStringLiteral("%1 (line %2, column %3)")
                      .arg(xml.errorString())
                      .arg(xml.lineNumber())
                      .arg(xml.columnNumber());
    return faults;
}

QString TLoginInfo::write(const QString &fileName) const
{
    const QFileInfo info(fileName);
    if (!Paths::ensureFolder(info.absolutePath()))
        return QStringLiteral("Cannot create the folder %1.").arg(info.absolutePath());
    // QSaveFile writes to a temporary file that replaces the old one only in commit, so each
    // earlier return leaves the old file as it was.
    QSaveFile file(fileName);
    // It holds the user's names and passwords.
    if (!file.open(QIODevice::WriteOnly) || !FileWrites::MakePrivate(file))
        return file.errorString();

    QXmlStreamWriter xml(&file);
    xml.setAutoFormatting(true);
    xml.writeStartDocument();
    xml.writeStartElement(QStringLiteral("login"));
    if (automatic)
        xml.writeAttribute(QStringLiteral("automatic"), QStringLiteral("true"));
    // The list in memory may be longer than the limit, since adding a server does not trim it.
    for (const TServer &server : Servers.mid(0, MaxStoredServers)) {
        xml.writeStartElement(QStringLiteral("server"));
        xml.writeAttribute(QStringLiteral("name"), server.serverName());
        // A server that is not remembered is stored by name alone; its user name and password last
        // only as long as the object.
        if (server.remember) {
            xml.writeTextElement(QStringLiteral("username"), server.userName);
            xml.writeTextElement(QStringLiteral("password"), encodePassword(server.password));
        }
        xml.writeEndElement();
    }
    xml.writeEndElement();
    xml.writeEndDocument();
    // commit also fails when an earlier write failed, so the single writes above need no check.
    if (!file.commit())
        return file.errorString();
    return {};
}

int TLoginInfo::indexOf(const QString &serverName) const
{
    for (int i = 0; i < Servers.size(); ++i) {
        if (Servers[i].serverName().compare(serverName, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

// A known server is taken out and put back in front, which keeps its remember flag: setting b in
// a, b, c gives b, a, c. Host and port must match exactly, letter case included.
void TLoginInfo::setServerInfo(
    const QString &host, qint32 port, const QString &password, const QString &userName)
{
    TServer server;
    for (int i = 0; i < Servers.size(); ++i) {
        if (Servers[i].host == host && Servers[i].FIPPort == port) {
            server = Servers.takeAt(i);
            break;
        }
    }
    server.host = host;
    server.FIPPort = port;
    server.userName = userName;
    server.password = password;
    Servers.prepend(server);
}

// An empty list gets the entry even without forceLocalHost. Only localhost on the default port
// counts, as "localhost:7000" is a different name. If it is already first, nothing changes and
// automatic keeps its value.
void TLoginInfo::ensureLocalHost(bool forceLocalHost)
{
    const int local = indexOf(kLocalHost);
    if (Servers.isEmpty() || (forceLocalHost && local < 0)) {
        TServer server;
        server.host = kLocalHost;
        Servers.prepend(server);
        automatic = false;
    } else if (forceLocalHost && local > 0) {
        Servers.move(local, 0);
        automatic = false;
    }
}
