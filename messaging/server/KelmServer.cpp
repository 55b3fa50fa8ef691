/*
 * Loads the server library at run time, binds its C entry points by name and drives the server
 * through them. One TServerDLL is shared by all TKelmServer objects, which register with it to
 * hear of errors. StartServerPaused loads the library, passes on the stored settings and starts
 * the server; EnableServer then switches on automation, and StopServer or StopServerAsync ends the
 * run and unloads the library. FLoaded guards the calls into the library, since the pointers are
 * null while nothing is loaded.
 */
#include "messaging/server/KelmServer.h"

#include "platform/CodePage.h"
#include "platform/Paths.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <algorithm>
#include <cstring>

namespace {

using TextSetter = int (*)(const char *);
using FlagSetter = int (*)(int);
using PortSetter = int (*)(unsigned);
using Action = int (*)();
using TextGetter = const char *(*)();
using BufferGetter = const char *(*)(char *, int);
using Hook = void (*)();
using ConnectionStarter = unsigned (*)(Hook);
using CallForward = int (*)(unsigned, unsigned, unsigned, void *);
using HookRegistrar = int (*)(Hook);

// Returns a reference to the owning pointer itself, so ensureInstance can fill it while instance
// merely looks. The object is destroyed at program exit.
std::unique_ptr<TServerDLL> &sharedInstance()
{
    static std::unique_ptr<TServerDLL> dll;
    return dll;
}

// Callers take constData of the returned temporary inside the call expression, which keeps the
// bytes alive until the entry point returns.
QByteArray text8(const QString &text)
{
    return CodePage::fromUnicode(text);
}

// A null pointer from the library becomes an empty string.
QString fromText8(const char *text)
{
    return text ? CodePage::toUnicode(text) : QString();
}

constexpr int TextBufferSize = 4096;

// What an entry point writes into a buffer of the host's. Room for an error that names a deep
// folder in full; the library cuts what does not fit.
QString textOf(BufferGetter get)
{
    // Zeroed first, so an entry point that writes nothing gives an empty text.
    char buffer[TextBufferSize] = {};
    get(buffer, sizeof buffer);
    buffer[sizeof buffer - 1] = '\0';
    return fromText8(buffer).trimmed();
}

// What an entry point hands out in pieces, each filling the buffer, until an empty one. The
// pieces are joined before they are read, since one may end inside a character. Far more than
// any notices take stops a library that never ends.
QString piecesOf(BufferGetter get)
{
    // Checked before each piece, so the total can go slightly over. With full pieces of 4095
    // bytes, 4097 of them make 16777215, one below the limit, and one more is read, ending at
    // 16781310.
    constexpr qsizetype MostBytes = 16 * 1024 * 1024;
    QByteArray text;
    char buffer[TextBufferSize];
    while (text.size() < MostBytes) {
        // Clears the previous piece. Without this, a call that writes nothing would look like the
        // same piece again and the loop would not see the end.
        buffer[0] = '\0';
        get(buffer, sizeof buffer);
        buffer[sizeof buffer - 1] = '\0';
        const qsizetype length = qsizetype(std::strlen(buffer));
        if (length == 0)
            break;
        text.append(buffer, length);
    }
    return CodePage::toUnicode(text).trimmed();
}

// A name with a folder is looked for in that folder, a bare name in the program folder.
QString sharedObjectFor(const QString &windowsName)
{
    // For "lib/kelm.dll" the file name and the absolute form of "lib" are passed separately; for
    // "kelm.dll" the name goes alone.
    const QFileInfo info(windowsName);
    return windowsName.contains('/') ? Paths::programFile(info.fileName(), info.absolutePath())
                                     : Paths::programFile(windowsName);
}

} // namespace

// Pointers to the library's functions, valid only while it is loaded. They are reset to null
// together by assigning a fresh EntryPoints.
struct TServerDLL::EntryPoints
{
    TextSetter kelm_set_working_directory = nullptr;
    TextSetter kelm_set_app_directory = nullptr;
    FlagSetter kelm_set_should_enforce_security = nullptr;
    FlagSetter kelm_set_should_support_ip = nullptr;
    PortSetter kelm_set_ip_port = nullptr;
    Action kelm_use_default_creation_map = nullptr;
    TextSetter kelm_set_log_file_directory = nullptr;
    TextSetter kelm_set_ip_bind_address = nullptr;
    Action kelm_start_server_without_automation = nullptr;
    Action kelm_enable_automation = nullptr;
    Action kelm_stop_server = nullptr;
    Action kelm_server_is_started = nullptr;
    TextGetter kelm_get_version = nullptr;
    TextGetter kelm_get_build_date = nullptr;
    BufferGetter kelm_get_start_server_error = nullptr;
    TextGetter kelm_get_app_directory = nullptr;
    Action kelm_start_server = nullptr;
    BufferGetter kelm_get_ip_bind_address = nullptr;
    ConnectionStarter kelm_start_connection = nullptr;
    CallForward kelm_messaging_call_forward = nullptr;
    HookRegistrar kelm_register_stop_hook = nullptr;
    HookRegistrar kelm_register_start_hook = nullptr;
    TextSetter kelm_set_ql1_compiler_directory = nullptr;
    FlagSetter kelm_set_tessaro_plus_mode = nullptr;
    // Our own server's: none in a library without it.
    BufferGetter kelm_take_server_notices = nullptr;

    // Binds every entry point; the name of the first one missing, empty when none is.
    QString bind(QLibrary &library)
    {
        // Binding goes on after a miss, but only the first missing name is kept.
        QString missing;
        auto resolve = [&](auto &pointer, const char *name) {
            pointer = reinterpret_cast<std::remove_reference_t<decltype(pointer)>>(
                library.resolve(name));
            if (!pointer && missing.isEmpty())
                missing = QString::fromLatin1(name);
        };
// The macro makes the field name and the looked-up symbol the same word, so the two cannot drift
// apart.
#define KELM_BIND(name) resolve(name, #name)
        KELM_BIND(kelm_set_working_directory);
        KELM_BIND(kelm_set_app_directory);
        KELM_BIND(kelm_set_should_enforce_security);
        KELM_BIND(kelm_set_should_support_ip);
        KELM_BIND(kelm_set_ip_port);
        KELM_BIND(kelm_use_default_creation_map);
        KELM_BIND(kelm_set_log_file_directory);
        KELM_BIND(kelm_set_ip_bind_address);
        KELM_BIND(kelm_start_server_without_automation);
        KELM_BIND(kelm_enable_automation);
        KELM_BIND(kelm_stop_server);
        KELM_BIND(kelm_server_is_started);
        KELM_BIND(kelm_get_version);
        KELM_BIND(kelm_get_build_date);
        KELM_BIND(kelm_get_start_server_error);
        KELM_BIND(kelm_get_app_directory);
        KELM_BIND(kelm_start_server);
        KELM_BIND(kelm_get_ip_bind_address);
        KELM_BIND(kelm_start_connection);
        KELM_BIND(kelm_messaging_call_forward);
        KELM_BIND(kelm_register_stop_hook);
        KELM_BIND(kelm_register_start_hook);
        KELM_BIND(kelm_set_ql1_compiler_directory);
        KELM_BIND(kelm_set_tessaro_plus_mode);
#undef KELM_BIND
        // Resolved outside the lambda, so its absence is not counted as missing and the library
        // still loads.
        kelm_take_server_notices
            = reinterpret_cast<BufferGetter>(library.resolve("kelm_take_server_notices"));
        return missing;
    }
};

TServerDLL::TServerDLL()
    : m_entry(std::make_unique<EntryPoints>())
{
}

// The stop thread runs library code and a joinable std::thread must not be destroyed, so it is
// joined first. A server still running is then stopped before its code is unloaded.
TServerDLL::~TServerDLL()
{
    if (m_stopThread.joinable())
        m_stopThread.join();
    if (ServerRunning())
        m_entry->kelm_stop_server();
    closeKelmlibDll();
}

// Null until the first TKelmServer has been created. The caller does not own the result.
TServerDLL *TServerDLL::instance()
{
    return sharedInstance().get();
}

TServerDLL &TServerDLL::ensureInstance()
{
    auto &dll = sharedInstance();
    if (!dll)
        dll.reset(new TServerDLL);
    return *dll;
}

// Either all required entry points are bound or none stay bound. On failure m_loadError holds the
// reason for startError, and FLoaded is not set.
void TServerDLL::initKelmlibDll(const QString &filename)
{
    m_library.setFileName(sharedObjectFor(filename));
    if (!m_library.load()) {
        m_loadError = m_library.errorString();
        return;
    }
    const QString missing = m_entry->bind(m_library);
    if (!missing.isEmpty()) {
        m_loadError = QStringLiteral("The library %1 has no entry point %2")
                          .arg(m_library.fileName(), missing);
        m_library.unload();
        *m_entry = EntryPoints();
        return;
    }
    m_loadError.clear();
    FLoaded = true;
}

void TServerDLL::closeKelmlibDll()
{
    // Makes a second close do nothing, so the stop paths and the destructor can all call it.
    if (!FLoaded)
        return;
    m_library.unload();
    *m_entry = EntryPoints();
    FLoaded = false;
}

// Reaches every registered TKelmServer that has a handler. A handler must not create or destroy a
// TKelmServer, as that changes the list being walked.
void TServerDLL::reportError(quint32 code, const QString &text)
{
    for (TKelmServer *subscriber : FSubscribers) {
        if (subscriber->OnError)
            subscriber->OnError(subscriber, code, text);
    }
}

// Returns false when the server already runs, the library does not load or the start itself fails.
// A failed setting is reported but does not end the sequence.
bool TServerDLL::StartServerPaused()
{
    if (ServerRunning())
        return false;
    initKelmlibDll(FDLLFilename);
    if (!FLoaded)
        return false;

    const EntryPoints &e = *m_entry;
    const QString problem = QStringLiteral("Problem starting server");
    // The entry points return 0 for failure. Each failure is reported with code 1, and the next
    // step still runs.
    auto step = [this](int result, const QString &failureText) {
        if (result == 0)
            reportError(1, failureText);
    };
    step(e.kelm_set_working_directory(text8(FWorkingDirectory).constData()), problem);
    step(e.kelm_set_app_directory(text8(FApplicationDirectory).constData()),
        QStringLiteral("kelm_set_app_directory failed"));
    step(e.kelm_set_should_enforce_security(FEnforceSecurity), problem);
    step(e.kelm_set_should_support_ip(FSupportIP), problem);
    if (FSupportIP != 0)
        step(e.kelm_set_ip_port(FIpPort), problem);
    step(e.kelm_use_default_creation_map(), problem);
    step(e.kelm_set_log_file_directory(text8(FLogDirectory).constData()), problem);
    // An empty address is not sent, which leaves the library's own choice in force.
    if (!FIPBindAddress.isEmpty())
        step(e.kelm_set_ip_bind_address(text8(FIPBindAddress).constData()), problem);
    return e.kelm_start_server_without_automation() != 0;
}

bool TServerDLL::EnableServer()
{
    return FLoaded && m_entry->kelm_enable_automation() != 0;
}

// Also returns true when nothing was running. The stopped handler is called before the library is
// unloaded, so it can still query version or buildDate.
bool TServerDLL::StopServer()
{
    if (ServerRunning() && m_entry->kelm_stop_server() != 0) {
        if (FOnServerStopped)
            FOnServerStopped(this);
        closeKelmlibDll();
    }
    return !ServerRunning();
}

// True means that the stop has begun, not that it has succeeded; the outcome is handled later by
// finishStop.
bool TServerDLL::StopServerAsync()
{
    if (Stopping() || !ServerRunning())
        return false;
    // Copied so that the thread calls the function without reading m_entry.
    const auto stop = m_entry->kelm_stop_server;
    m_stopThread = std::thread([this, stop] {
        const bool stopped = stop() != 0;
        // Queued to the application object's thread, so the handler and the unloading run there
        // and not on the stop thread. This needs a running event loop.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [this, stopped] { finishStop(stopped); },
            Qt::QueuedConnection);
    });
    return true;
}

void TServerDLL::finishStop(bool stopped)
{
    // Joining frees m_stopThread for another attempt, since assigning to a joinable std::thread
    // ends the program. After a failed stop the library stays loaded.
    m_stopThread.join();
    if (!stopped)
        return;
    if (FOnServerStopped)
        FOnServerStopped(this);
    closeKelmlibDll();
}

bool TServerDLL::ServerRunning() const
{
    return FLoaded && m_entry->kelm_server_is_started() != 0;
}

QString TServerDLL::version() const
{
    return FLoaded ? fromText8(m_entry->kelm_get_version()) : QString();
}

QString TServerDLL::buildDate() const
{
    return FLoaded ? fromText8(m_entry->kelm_get_build_date()) : QString();
}

// Without a loaded library the error of the last load attempt is returned, otherwise the library's
// own start error.
QString TServerDLL::startError() const
{
    if (!FLoaded)
        return m_loadError;
    return textOf(m_entry->kelm_get_start_server_error);
}

QString TServerDLL::takeNotices()
{
    if (!FLoaded || !m_entry->kelm_take_server_notices)
        return {};
    return piecesOf(m_entry->kelm_take_server_notices);
}

// Uses the notices when the library offers them, even if they are empty. In all other cases it
// falls back to startError, which also covers a failed load.
QString TServerDLL::startNotices()
{
    return FLoaded && m_entry->kelm_take_server_notices ? takeNotices() : startError();
}

// Refreshes the stored value from a loaded library, so the last known directory remains available
// after unloading.
QString TServerDLL::applicationDirectory()
{
    if (FLoaded)
        FApplicationDirectory = fromText8(m_entry->kelm_get_app_directory());
    return FApplicationDirectory;
}

// Stored in any case, so a value set before loading is passed on by StartServerPaused. A loaded
// library gets it at once.
void TServerDLL::setApplicationDirectory(const QString &directory)
{
    FApplicationDirectory = directory;
    if (FLoaded)
        m_entry->kelm_set_app_directory(text8(directory).constData());
}

void TServerDLL::setIPBindAddress(const QString &address)
{
    FIPBindAddress = address;
    if (!address.isEmpty() && FLoaded)
        m_entry->kelm_set_ip_bind_address(text8(address).constData());
}

// The settings belong to the shared TServerDLL, so creating another TKelmServer puts them back to
// these defaults. Support flag and port take effect at the next start.
TKelmServer::TKelmServer(QObject *owner)
    : QObject(owner)
    , m_dll(TServerDLL::ensureInstance())
{
    m_dll.FSubscribers.push_back(this);
    m_dll.setIPBindAddress(QStringLiteral("Localhost"));
    m_dll.FSupportIP = 1;
    m_dll.FIpPort = 6789;
}

// Only withdraws from the error reports; the shared server keeps running.
TKelmServer::~TKelmServer()
{
    auto &subscribers = m_dll.FSubscribers;
    subscribers.erase(std::remove(subscribers.begin(), subscribers.end(), this), subscribers.end());
}

// There is one handler for all TKelmServer objects: a later call replaces it, and it stays set
// after this object is destroyed.
void TKelmServer::setOnServerStopped(std::function<void(TServerDLL *sender)> handler)
{
    m_dll.FOnServerStopped = std::move(handler);
}
