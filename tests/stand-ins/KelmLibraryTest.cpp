// Drives the built server library the way the main application does: loaded by file name,
// entry points bound by name and called in the host's order, then spoken to over TCP.
#include "stand-ins/commserver/ServerState.h"
#include "stand-ins/commserver/store/StoredLoggers.h"
#include "stand-ins/commserver/world/SimClock.h"
#include "tests/stand-ins/ServerTestClient.h"
#include "tests/support/FreePort.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <arpa/inet.h>
#include <dlfcn.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// A hook that calls back into the library, as a host's hook may.
int hookCalls = 0;
// Null until a test binds it, and countHook checks for that. The address lies inside the loaded
// library, so it may be called only while that library is open.
const char *(*appDirectoryOfHook)() = nullptr;
void countHook()
{
    // Counting needs a non-empty directory text from the library, so hookCalls shows both that the
    // hook ran and that its call back into the library worked.
    if (appDirectoryOfHook && *appDirectoryOfHook())
        ++hookCalls;
}

// Owns one dlopen handle from construction to destruction. The call helpers invoke what dlsym
// returns without checking it, so a test asserts loaded() before using them.
class KelmLibrary
{
public:
    KelmLibrary()
    {
        const QByteArray path = qgetenv("ORVANE_BIN_DIR") + "/libvidirud3d.so";
        // RTLD_NOW resolves the library's function references here, so an unresolved one shows as
        // a failed load with a dlerror text instead of stopping the process at a later call.
        // RTLD_LOCAL keeps its symbols out of the lookup for libraries loaded afterwards.
        m_handle = dlopen(path.constData(), RTLD_NOW | RTLD_LOCAL);
    }
    ~KelmLibrary()
    {
        if (m_handle)
            dlclose(m_handle);
    }
    bool loaded() const { return m_handle != nullptr; }

    // Nothing checks the cast: Function has to match the export's real signature and calling
    // convention. A name that is absent gives null.
    template<typename Function> Function bind(const char *name) const
    {
        return reinterpret_cast<Function>(dlsym(m_handle, name));
    }
    int call(const char *name) const { return bind<int (*)()>(name)(); }
    int callText(const char *name, const QByteArray &text) const
    {
        return bind<int (*)(const char *)>(name)(text.constData());
    }
    // The conversion to QByteArray copies the characters, so the result stays valid when the
    // library later changes or frees its own text.
    QByteArray text(const char *name) const { return bind<const char *(*)()>(name)(); }
    QByteArray startError() const
    {
        // The size passed along is 200, terminator included. The returned pointer is turned into a
        // QByteArray before the buffer goes out of scope, so it may point into the buffer.
        char buffer[200];
        return bind<const char *(*)(char *, int)>("kelm_get_start_server_error")(
            buffer, sizeof buffer);
    }

    // The host's start sequence.
    bool startPaused(const QString &workDir, quint32 port) const
    {
        // The chain stops at the first call that returns 0, so the server is started only when
        // each setting was accepted. The start stands last because the port, for one, is refused
        // once the server runs.
        return callText("kelm_set_working_directory", QFile::encodeName(workDir))
            && callText("kelm_set_app_directory", "/opt/orvane")
            && bind<int (*)(int)>("kelm_set_should_enforce_security")(0)
            && bind<int (*)(int)>("kelm_set_should_support_ip")(1)
            && bind<int (*)(unsigned)>("kelm_set_ip_port")(port)
            && call("kelm_use_default_creation_map") && callText("kelm_set_log_file_directory", "")
            && callText("kelm_set_ip_bind_address", "127.0.0.1")
            && call("kelm_start_server_without_automation");
    }

private:
    void *m_handle = nullptr;
};

// Includes the names the helpers and tests below bind, plus some that are only looked up and not
// called.
const char *const exportNames[] = {
    "kelm_set_working_directory",
    "kelm_set_app_directory",
    "kelm_set_should_enforce_security",
    "kelm_set_should_support_ip",
    "kelm_set_ip_port",
    "kelm_use_default_creation_map",
    "kelm_set_log_file_directory",
    "kelm_set_ip_bind_address",
    "kelm_start_server_without_automation",
    "kelm_enable_automation",
    "kelm_stop_server",
    "kelm_server_is_started",
    "kelm_get_version",
    "kelm_get_build_date",
    "kelm_get_start_server_error",
    "kelm_take_server_notices",
    "kelm_get_app_directory",
    "kelm_start_server",
    "kelm_get_ip_bind_address",
    "kelm_start_connection",
    "kelm_messaging_call_forward",
    "kelm_register_stop_hook",
    "kelm_register_start_hook",
    "kelm_set_ql1_compiler_directory",
    "kelm_set_tessaro_plus_mode",
};

} // namespace

TEST(KelmLibrary, ExportsEveryEntryPoint)
{
    KelmLibrary library;
    ASSERT_TRUE(library.loaded()) << dlerror();
    // EXPECT lets the loop go on after a missing name, so one run reports them all.
    for (const char *name : exportNames)
        EXPECT_NE(library.bind<void *>(name), nullptr) << name;
}

TEST(KelmLibrary, StartsPausedServesOnceEnabledAndStops)
{
    KelmLibrary library;
    ASSERT_TRUE(library.loaded()) << dlerror();
    TempDir dir;
    const QString workDir = dir.file(QStringLiteral("sys/bin"));
    const quint32 port = freePort();
    hookCalls = 0;
    // Bound before the hooks are registered and the server starts; otherwise countHook would find
    // null and count nothing.
    appDirectoryOfHook = library.bind<const char *(*)()>("kelm_get_app_directory");
    library.bind<int (*)(void (*)())>("kelm_register_start_hook")(countHook);
    library.bind<int (*)(void (*)())>("kelm_register_stop_hook")(countHook);

    ASSERT_TRUE(library.startPaused(workDir, port)) << library.startError().constData();
    EXPECT_EQ(library.call("kelm_server_is_started"), 1);
    EXPECT_EQ(library.call("kelm_enable_automation"), 1);
    EXPECT_EQ(library.text("kelm_get_app_directory"), "/opt/orvane");
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d+\\.\\d+\\.\\d+\\.\\d+$"))
                    .match(QString::fromLatin1(library.text("kelm_get_version")))
                    .hasMatch());
    EXPECT_FALSE(library.text("kelm_get_build_date").isEmpty());
    // Settings that only take effect at a start are refused while running.
    EXPECT_EQ(library.bind<int (*)(unsigned)>("kelm_set_ip_port")(port + 1), 0);

    {
        // The client stays connected across the stop, so closedByServer() tests that stopping ends
        // a live connection.
        ServerTestClient client(port);
        ASSERT_TRUE(client.connected());
        const TestFrame ack = client.logOn(1, QString());
        // mid(4) skips the first four bytes, and the rest must be exactly ff ff, so the body is
        // six bytes long.
        EXPECT_EQ(ack.body.mid(4), QByteArray::fromHex("ffff"));
        client.send(1, 104);
        const std::optional<TestFrame> map = client.receiveMessage();
        ASSERT_TRUE(map);
        EXPECT_EQ(map->type, 105u);

        EXPECT_EQ(library.call("kelm_stop_server"), 1);
        EXPECT_TRUE(client.closedByServer());
    }
    EXPECT_EQ(library.call("kelm_server_is_started"), 0);
    EXPECT_EQ(library.call("kelm_stop_server"), 0);
    // One run of the start hook and one of the stop hook make 2. The second stop, which returned
    // 0, must not add another.
    EXPECT_EQ(hookCalls, 2);
    EXPECT_TRUE(QFile::exists(workDir + QStringLiteral("/NetworkMap.txt")));
    EXPECT_TRUE(QFile::exists(workDir + QStringLiteral("/ServerSettings.txt")));
    // The host's first start in a fresh folder finds the default network logging for a week:
    // each logger's program started then, by its own clock a few seconds ahead of the server's.
    QFile stored(workDir + QLatin1Char('/') + commserver::TServerState::LoggersFile);
    ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
    commserver::TStateStore::TDamage damage;
    const commserver::TStoredLoggers loggers = commserver::StoredLoggers::read(stored, damage);
    ASSERT_FALSE(damage.any);
    // A minimum of five also keeps the loop below from passing on an empty list.
    EXPECT_GE(loggers.size(), 5);
    // Taken after the stop, so it is a little later than a week before the server's start. If the
    // server started 5 seconds ago and a logger's clock ran 3 seconds ahead, its program start
    // lies 2 seconds before weekAgo, well inside the window of 60 seconds before to 100 after.
    const qint64 weekAgo
        = commserver::TSimClock().now() - 7 * 86400 * commserver::TSimClock::Second;
    for (const commserver::TStoredLogger &logger : loggers) {
        EXPECT_GT(logger.state.start, weekAgo - 60 * commserver::TSimClock::Second);
        EXPECT_LT(logger.state.start, weekAgo + 100 * commserver::TSimClock::Second);
    }
    // Done while the library is still open. dlclose need not unload it, so a later test could meet
    // the same image with its static state.
    library.bind<int (*)(void (*)())>("kelm_register_start_hook")(nullptr);
    library.bind<int (*)(void (*)())>("kelm_register_stop_hook")(nullptr);
}

TEST(KelmLibrary, StartOnABusyPortFailsWithAReadableError)
{
    KelmLibrary library;
    ASSERT_TRUE(library.loaded()) << dlerror();
    const int occupant = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    // The same loopback address that startPaused gives the server, so the two really compete for
    // the port. The port is left at 0, which makes the system pick a free one.
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(occupant, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
    ASSERT_EQ(listen(occupant, 1), 0);
    socklen_t length = sizeof address;
    // Reads back the port the system chose. It arrives in network byte order: without ntohs, port
    // 8080 (0x1F90) would read as 36895 (0x901F) on a little-endian machine, and the search for
    // its digits in the error would fail.
    getsockname(occupant, reinterpret_cast<sockaddr *>(&address), &length);
    const quint32 port = ntohs(address.sin_port);

    TempDir dir;
    EXPECT_FALSE(library.startPaused(dir.path(), port));
    EXPECT_EQ(library.call("kelm_server_is_started"), 0);
    const QByteArray error = library.startError();
    EXPECT_TRUE(error.contains(QByteArray::number(port))) << error.constData();
    EXPECT_TRUE(error.contains("in use")) << error.constData();
    // Shorter than startError's buffer, so the message fits together with its terminator.
    EXPECT_LT(error.size(), 200);
    close(occupant);
}
