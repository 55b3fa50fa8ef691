// The entry points through which a host program drives the server library. Texts cross the
// boundary as zero-terminated 8-bit strings; "int" results are 0 for failure.
#include "stand-ins/commserver/CommServer.h"
#include "stand-ins/commserver/ServerIdentity.h"

#include "platform/CodePage.h"

#include <QByteArray>
#include <QCoreApplication>

#include <cstring>
#include <mutex>

using namespace commserver;

namespace {

using Hook = void (*)();

struct Library
{
    std::mutex mutex;
    TCommServer server;
    // Texts handed out stay valid until the next call that returns the same text.
    QByteArray appDirectoryText;
    // What the host has not yet taken of the notices handed out in pieces.
    QByteArray noticesLeft;
    Hook startHook = nullptr;
    Hook stopHook = nullptr;
};

Library &library()
{
    static Library instance;
    return instance;
}

QString fromHost(const char *text)
{
    return text ? CodePage::toUnicode(text) : QString();
}

// Copies text into the caller's buffer, cut to fit and always terminated.
const char *toBuffer(const QString &text, char *buffer, int size)
{
    if (!buffer || size <= 0)
        return "";
    const QByteArray bytes = CodePage::fromUnicode(text.trimmed(), qsizetype(size) - 1);
    std::memcpy(buffer, bytes.constData(), size_t(bytes.size()));
    buffer[bytes.size()] = '\0';
    return buffer;
}

// Applies one change to the configuration; refused while the server runs, because it would
// only take effect at the next start.
template<typename Change> int configure(Change change)
{
    Library &lib = library();
    std::lock_guard lock(lib.mutex);
    if (lib.server.isStarted())
        return 0;
    TCommServerConfig config = lib.server.config();
    change(config);
    lib.server.setConfig(config);
    return 1;
}

// Hooks run after the library's lock is released, so that a hook may call back into it.
void runHook(Hook hook)
{
    if (hook)
        hook();
}

int startServer(bool enable)
{
    Hook hook = nullptr;
    {
        Library &lib = library();
        std::lock_guard lock(lib.mutex);
        // Tests of the hosting programs move the simulated world's time on (seconds).
        lib.server.state().setClockOffset(
            qEnvironmentVariableIntValue("ORVANE_STANDIN_CLOCK_OFFSET") * TSimClock::Second);
        lib.server.state().setProgramDirectory(QCoreApplication::applicationDirPath());
        if (!lib.server.start())
            return 0;
        lib.noticesLeft.clear();
        if (enable)
            lib.server.enable();
        hook = lib.startHook;
    }
    runHook(hook);
    return 1;
}

} // namespace

extern "C" {

int kelm_set_working_directory(const char *directory)
{
    return configure([&](TCommServerConfig &c) { c.workingDirectory = fromHost(directory); });
}

int kelm_set_app_directory(const char *directory)
{
    // The application folder is only reported back, so it may change while the server runs.
    Library &lib = library();
    std::lock_guard lock(lib.mutex);
    TCommServerConfig config = lib.server.config();
    config.appDirectory = fromHost(directory);
    lib.server.setConfig(config);
    return 1;
}

int kelm_set_should_enforce_security(int enforce)
{
    return configure([&](TCommServerConfig &c) { c.enforceSecurity = enforce != 0; });
}

int kelm_set_should_support_ip(int support)
{
    return configure([&](TCommServerConfig &c) { c.supportIp = support != 0; });
}

int kelm_set_ip_port(unsigned port)
{
    if (port > 65535)
        return 0;
    return configure([&](TCommServerConfig &c) { c.port = port; });
}

int kelm_use_default_creation_map()
{
    // The product's first start finds its network logging for a week already, so that a first
    // collection finds records.
    return configure([](TCommServerConfig &c) {
        c.seedDefaultNetwork = true;
        c.firstStartLogging = TCommServerConfig::HostedFirstStartLogging;
    });
}

int kelm_set_log_file_directory(const char *directory)
{
    return configure([&](TCommServerConfig &c) { c.logDirectory = fromHost(directory); });
}

int kelm_set_ip_bind_address(const char *address)
{
    if (!address || !*address)
        return 0;
    return configure([&](TCommServerConfig &c) { c.bindAddress = fromHost(address); });
}

int kelm_start_server_without_automation()
{
    return startServer(false);
}

int kelm_start_server()
{
    return startServer(true);
}

int kelm_enable_automation()
{
    Library &lib = library();
    std::lock_guard lock(lib.mutex);
    return lib.server.enable() ? 1 : 0;
}

int kelm_stop_server()
{
    Hook hook = nullptr;
    {
        Library &lib = library();
        std::lock_guard lock(lib.mutex);
        if (!lib.server.stop())
            return 0;
        hook = lib.stopHook;
    }
    runHook(hook);
    return 1;
}

int kelm_server_is_started()
{
    return library().server.isStarted() ? 1 : 0;
}

const char *kelm_get_version()
{
    return ServerIdentity::Version;
}

const char *kelm_get_build_date()
{
    return __DATE__;
}

// After a start that went well: each damaged stored file set aside, a line of its name, the name
// it has now, their folder and the stations that start afresh apart by tabs, then, after an empty
// field, each station's name before and now where a map's names were equal but for case, which
// the host words for its user.
const char *kelm_get_start_server_error(char *buffer, int size)
{
    return toBuffer(library().server.startError(), buffer, size);
}

// While the server runs: what the host is to tell its user since the start or the last call, in
// the lines of the start's notices. However much that is, it comes in pieces that fill the buffer
// (the last piece of a text may end inside a character, which the next one goes on with) until a
// call hands out an empty text.
const char *kelm_take_server_notices(char *buffer, int size)
{
    if (!buffer || size <= 0)
        return "";
    Library &lib = library();
    std::lock_guard lock(lib.mutex);
    if (lib.noticesLeft.isEmpty())
        lib.noticesLeft = CodePage::fromUnicode(lib.server.takeNotices().trimmed());
    const qsizetype piece = qMin(lib.noticesLeft.size(), qsizetype(size) - 1);
    std::memcpy(buffer, lib.noticesLeft.constData(), size_t(piece));
    buffer[piece] = '\0';
    lib.noticesLeft.remove(0, piece);
    return buffer;
}

const char *kelm_get_app_directory()
{
    Library &lib = library();
    std::lock_guard lock(lib.mutex);
    lib.appDirectoryText = CodePage::fromUnicode(lib.server.config().appDirectory);
    return lib.appDirectoryText.constData();
}

const char *kelm_get_ip_bind_address(char *buffer, int size)
{
    return toBuffer(library().server.config().bindAddress, buffer, size);
}

// Callback connections (a client inside the host process without TCP) are not offered: every
// client here speaks TCP. 0 tells the caller that no connection was made.
unsigned kelm_start_connection(Hook)
{
    return 0;
}

int kelm_messaging_call_forward(unsigned, unsigned, unsigned, void *)
{
    return 0;
}

int kelm_register_stop_hook(Hook hook)
{
    Library &lib = library();
    std::lock_guard lock(lib.mutex);
    lib.stopHook = hook;
    return 1;
}

int kelm_register_start_hook(Hook hook)
{
    Library &lib = library();
    std::lock_guard lock(lib.mutex);
    lib.startHook = hook;
    return 1;
}

// No logger compiler and no extended mode exist in this server: both settings are accepted and
// change nothing.
int kelm_set_ql1_compiler_directory(const char *)
{
    return 1;
}

int kelm_set_tessaro_plus_mode(int)
{
    return 1;
}

// Not a server entry point: tests of the programs that host this library make a station answer
// as they need. "connect" and "tabledefinitions" set the outcome its link and its definitions
// update then answer (0 gives back its own answers), "linefailure" fails its link now,
// "tabledefsstate" sets that statistic, "failure" makes it fail as a TSimFailure of that number
// does (0 ends it). 1 when the running server has the station.
int kelm_standin_inject(const char *station, const char *what, int value)
{
    Library &lib = library();
    std::lock_guard lock(lib.mutex);
    if (!lib.server.isStarted() || !station || !what)
        return 0;
    TServerState &state = lib.server.state();
    const QString name = fromHost(station);
    if (!state.device(name))
        return 0;
    const QByteArray kind(what);
    if (kind == "linefailure")
        state.linkFailed(name);
    else if (kind == "tabledefsstate")
        state.setDefinitionsState(name, value);
    else if (kind == "failure")
        state.station(name, [&](TSimStation &simulated, const TSimDevice &) {
            simulated.failure = TSimFailure(value);
            return false;
        });
    else if (kind.startsWith("filecontrol") && kind.size() > 11)
        state.station(name, [&](TSimStation &simulated, const TSimDevice &) {
            const quint32 command = kind.mid(11).toUInt();
            if (value == 0)
                simulated.fileControlOutcomes.remove(command);
            else
                simulated.fileControlOutcomes[command] = quint32(value);
            return false;
        });
    else if (kind == "connect" || kind == "tabledefinitions")
        state.station(name, [&](TSimStation &simulated, const TSimDevice &) {
            (kind == "connect" ? simulated.connectOutcome : simulated.tableDefinitionsOutcome)
                = quint32(value);
            return false;
        });
    else
        return 0;
    return 1;
}

} // extern "C"
