/*
 * Checks how server names are split and joined and how the list of logins is stored in XML, read
 * back and reordered. load() returns a list of faults and keeps the entries that are sound, while
 * write() returns an error text that is empty on success. The file tests use a fixture with a
 * scratch folder, and the others work on lists in memory.
 */
#include "controls/LoginInfo.h"

#include "tests/support/TempDir.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

// Comparing these names checks the order of the servers, the spelling of the hosts and the hidden
// default port in one go.
QStringList names(const TLoginInfo &info)
{
    QStringList result;
    for (const TServer &server : info.Servers)
        result << server.serverName();
    return result;
}

TServer server(const QString &host, qint32 port, const QString &user = {},
    const QString &password = {}, bool remember = false)
{
    TServer s;
    s.host = host;
    s.FIPPort = port;
    s.userName = user;
    s.password = password;
    s.remember = remember;
    return s;
}

class LoginFile : public ::testing::Test
{
protected:
    QString write(const QByteArray &content)
    {
        // The file is closed when it goes out of scope, so the content is on disk by the time the
        // caller uses the returned path.
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        return path;
    }

    TempDir dir;
    // Built from the folder above, which therefore has to be declared first.
    QString path = dir.file("Login.xml");
    TLoginInfo info;
};

} // namespace

TEST(ServerName, SplitsAtTheFirstColonAndHidesTheDefaultPort)
{
    struct Case
    {
        const char *name;
        bool ok;
        const char *host;
        qint32 port;
    };
    // Without a port, 6789 applies. Ports from 1 to 65535 are accepted, so 0 and 65536 fail, as
    // does a number too large for the type. A sign is refused even where the value would fit, and
    // a colon with nothing after it does not mean the default port.
    const Case cases[] = {{"alpha", true, "alpha", 6789}, {"alpha:6789", true, "alpha", 6789},
        {"alpha:7000", true, "alpha", 7000}, {"alpha:65535", true, "alpha", 65535},
        {"alpha:0", false, "", 0}, {"alpha:65536", false, "", 0},
        {"alpha:99999999999", false, "", 0}, {"alpha:-5", false, "", 0}, {"alpha:+5", false, "", 0},
        {"alpha:7x", false, "", 0}, {"alpha:", false, "", 0}, {":7000", false, "", 0},
        {"", false, "", 0}};
    for (const Case &c : cases) {
        QString host;
        qint32 port = 0;
        EXPECT_EQ(TServer::splitServerName(QString::fromLatin1(c.name), host, port), c.ok)
            << c.name;
        // Host and port are compared only on success; what they hold after a failure is left open.
        if (c.ok) {
            EXPECT_EQ(host, QLatin1String(c.host));
            EXPECT_EQ(port, c.port);
        }
    }
    EXPECT_EQ(server("alpha", 6789).serverName(), "alpha");
    EXPECT_EQ(server("alpha", 7000).serverName(), "alpha:7000");
}

TEST_F(LoginFile, WritesFourServersAndReadsThemBack)
{
    info.automatic = true;
    // Five servers, of which only the first four are written. The second has a user name but is
    // not to be remembered, so neither its name nor a password may reach the file.
    info.Servers = {server("first", 6789, "ann", "pw 1", true), server("second", 7000, "bob", ""),
        server("third", 1, "cy", "x", true), server("fourth", 6789), server("fifth", 6789)};
    // Neither "new" nor "folder" exists yet, so writing has to create both.
    const QString nested = dir.file("new/folder/Login.xml");
    ASSERT_EQ(info.write(nested), QString());

    QFile file(nested);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    EXPECT_TRUE(text.contains("<login automatic=\"true\">")) << text.constData();
    // The literal fixes the layout of the file and the stored form of the password, in upper-case
    // hex digits. Changing either makes this test fail even if reading back still works.
    EXPECT_TRUE(text.contains("<server name=\"first\">\n"
                              "        <username>ann</username>\n"
                              "        <password>22B40980B488F3E6</password>"))
        << text.constData();
    EXPECT_FALSE(text.contains("fifth"));
    EXPECT_FALSE(text.contains("bob"));

    TLoginInfo back;
    EXPECT_TRUE(back.load(nested).isEmpty());
    EXPECT_TRUE(back.automatic);
    EXPECT_EQ(names(back), QStringList({"first", "second:7000", "third:1", "fourth"}));
    EXPECT_EQ(back.Servers[0].userName, "ann");
    EXPECT_EQ(back.Servers[0].password, "pw 1");
    EXPECT_TRUE(back.Servers[0].remember);
    EXPECT_FALSE(back.Servers[1].remember);
    EXPECT_EQ(back.Servers[1].userName, QString());
    EXPECT_EQ(back.Servers[2].password, "x");
}

TEST_F(LoginFile, ReadsAHandWrittenFile)
{
    // The stored password uses lower-case digits here, which must be read as well, and the unknown
    // element between the servers is skipped without a fault.
    write("<?xml version=\"1.0\"?>\n<login automatic=\"yes\">\n"
          " <server name=\"Alpha:7000\"><username>ann</username>"
          "<password>ee83fc954ffb38c4</password></server>\n"
          " <note/>\n <server name=\"beta\"><password></password></server>\n"
          "</login>\n");
    EXPECT_TRUE(info.load(path).isEmpty());
    // Only "true" has been seen to switch this on; "yes" reads as off and is not reported.
    EXPECT_FALSE(info.automatic);
    EXPECT_EQ(names(info), QStringList({"Alpha:7000", "beta"}));
    EXPECT_EQ(info.Servers[0].password, "secret");
    // This server has nothing but an empty password element, and that is enough to mark it as
    // remembered.
    EXPECT_TRUE(info.Servers[1].remember);
    EXPECT_EQ(info.Servers[1].password, QString());
    // The search ignores case: the file says "Alpha".
    EXPECT_EQ(info.indexOf("alpha:7000"), 0);
}

TEST_F(LoginFile, KeepsWhatIsSoundInAHostileFile)
{
    struct Case
    {
        const char *content;
        QStringList servers;
        int faults;
    };
    // Entries with a bad port, no name or a name that differs only in case are dropped with one
    // fault each. All servers beyond the fourth count as one fault together. In a file that breaks
    // off, the servers completed before that point stay. An unreadable password costs the password
    // but not the server. A server nested in another is passed over without a fault, and nested
    // entities that would grow to a huge text end the reading with one fault.
    const Case cases[] = {
        {"", {}, 1},
        {"not xml at all", {}, 1},
        {"<login><server name=\"a\"/><server name=\"b\"><username>u</use", {"a"}, 1},
        {"<login><server name=\"a\"/><server name=\"b:0\"/><server name=\"c:70000\"/>"
         "<server name=\"d:x\"/><server/><server name=\"e:1\"/></login>",
            {"a", "e:1"}, 4},
        {"<login><server name=\"a\"/><server name=\"b\"/><server name=\"c\"/><server name=\"d\"/>"
         "<server name=\"e\"/><server name=\"f\"/></login>",
            {"a", "b", "c", "d"}, 1},
        {"<login><server name=\"a\"/><server name=\"A\"/></login>", {"a"}, 1},
        {"<login><server name=\"a\"><password>XYZ</password></server>"
         "<server name=\"b\"><password>B3878A8D0DBD</password></server></login>",
            {"a", "b"}, 2},
        {"<login><server name=\"a\"><server name=\"b\"/></server></login>", {"a"}, 0},
        {"<!DOCTYPE l [<!ENTITY x \"xxxxxxxxxxxxxxxxxxxx\"><!ENTITY y \"&x;&x;&x;&x;&x;&x;&x;&x;\">"
         "<!ENTITY z \"&y;&y;&y;&y;&y;&y;&y;&y;\"><!ENTITY w \"&z;&z;&z;&z;&z;&z;&z;&z;\">"
         "<!ENTITY v \"&w;&w;&w;&w;&w;&w;&w;&w;\">]><login><server name=\"a\">"
         "<username>&v;&v;&v;&v;&v;&v;&v;&v;&v;&v;</username></server></login>",
            {}, 1},
    };
    for (const Case &c : cases) {
        write(c.content);
        // The same object is loaded again for each case, so the expected lists also show that
        // load() replaces the servers left from the case before.
        const QStringList faults = info.load(path);
        EXPECT_EQ(names(info), c.servers) << c.content;
        EXPECT_EQ(faults.size(), c.faults) << c.content << "\n" << faults.join('\n').toStdString();
        for (const TServer &s : info.Servers)
            EXPECT_TRUE(s.password.isEmpty());
    }
}

TEST_F(LoginFile, MissingFileIsNoFaultAndUnwritableFolderIsReported)
{
    EXPECT_TRUE(info.load(dir.file("none.xml")).isEmpty());
    EXPECT_TRUE(info.Servers.isEmpty());
    // This makes the path an ordinary file, so no folder can be created below it and writing fails
    // whatever rights the user has.
    write("x");
    EXPECT_FALSE(info.write(path + "/below/Login.xml").isEmpty());
}

TEST(LoginServers, SetServerInfoAndLocalHostOrdering)
{
    TLoginInfo info;
    info.Servers = {server("a", 6789), server("b", 7000, "old", "old", true), server("B", 7000)};
    // The password comes before the user name. Unlike indexOf(), the match respects case: the
    // entry "B" moves to the front, not the remembered "b" that stands before it.
    info.setServerInfo("B", 7000, "pw", "user");
    EXPECT_EQ(info.Servers[0].host, "B");
    EXPECT_FALSE(info.Servers[0].remember);
    info.setServerInfo("b", 7000, "pw2", "user2");
    EXPECT_EQ(info.Servers[0].host, "b");
    EXPECT_EQ(info.Servers[0].password, "pw2");
    // The entry keeps its own remember flag, and only the login data is replaced.
    EXPECT_TRUE(info.Servers[0].remember);
    // An unknown server is added at the front. The count of 4 also shows that the two calls before
    // moved existing entries and added none.
    info.setServerInfo("c", 6789, "pw3", "user3");
    EXPECT_EQ(info.Servers.size(), 4);
    EXPECT_EQ(info.Servers[0].host, "c");

    info.automatic = true;
    // With servers in the list and false as the argument, nothing changes.
    info.ensureLocalHost(false);
    EXPECT_TRUE(info.automatic);
    EXPECT_EQ(info.indexOf("localhost"), -1);
    // With true, localhost goes to the front and the automatic login is switched off.
    info.ensureLocalHost(true);
    EXPECT_EQ(info.Servers[0].serverName(), "localhost");
    EXPECT_FALSE(info.automatic);

    // Puts localhost in third place, so the next call has to bring an existing entry back to the
    // front.
    info.Servers.move(0, 2);
    info.automatic = true;
    info.ensureLocalHost(true);
    EXPECT_EQ(info.Servers[0].serverName(), "localhost");
    EXPECT_FALSE(info.automatic);

    TLoginInfo empty;
    empty.automatic = true;
    // An empty list gets localhost even with false, so there is a server to offer in any case.
    empty.ensureLocalHost(false);
    EXPECT_EQ(names(empty), QStringList({"localhost"}));
    EXPECT_FALSE(empty.automatic);
}
