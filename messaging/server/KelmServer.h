#pragma once
// Hosting of the communication server library inside the main application's process.
//
// TServerDLL holds the one loaded library and its entry points for the whole process;
// TKelmServer is the component a form places, and every property reads and writes the shared
// TServerDLL. The program reaches the running server only over TCP.
#include <QLibrary>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <thread>
#include <vector>

class TKelmServer;

class TServerDLL
{
public:
    // The process-wide instance; created by the first TKelmServer, freed at process exit.
    static TServerDLL *instance();
    static TServerDLL &ensureInstance();
    ~TServerDLL();

    // Loads the library (a Windows file name maps to the shared object of the same base name in
    // the program folder) and binds its entry points. A library lacking any entry point counts as
    // not loaded, so that a start fails in order instead of calling through a null pointer.
    void initKelmlibDll(const QString &filename);
    void closeKelmlibDll();

    bool StartServerPaused();
    bool EnableServer();
    bool StopServer();
    // Stops the server on a thread of its own, so that the calling user-interface thread stays
    // responsive while the library's threads end. The stop event then comes on the
    // application's thread, and the library is unloaded after it. False when no server runs or
    // a stop is under way.
    bool StopServerAsync();
    bool Stopping() const { return m_stopThread.joinable(); }
    bool ServerRunning() const;

    QString version() const;
    QString buildDate() const;
    // The library's start error; while no library is loaded, why the last load failed (the
    // loader's own reason, or the entry point missing), so that a start failure always says why.
    QString startError() const;
    // What a running server of our own tells its host since the start or the last call, in the
    // lines its start tells, whole however long (a maker's library tells nothing this way).
    QString takeNotices();
    // What a start that went well has to tell: a server of our own its notices since the start,
    // which takeNotices() then does not tell again; a maker's library its start error text.
    QString startNotices();
    QString applicationDirectory();
    void setApplicationDirectory(const QString &directory);
    void setIPBindAddress(const QString &address);

    bool FLoaded = false;
    QString FDLLFilename = QStringLiteral("Vidirud3.dll");
    int FEnforceSecurity = 0;
    int FSupportIP = 0;
    QString FWorkingDirectory;
    quint32 FIpPort = 0;
    QString FIPBindAddress;
    QString FLogDirectory;
    QString FApplicationDirectory;
    std::function<void(TServerDLL *sender)> FOnServerStopped;
    std::vector<TKelmServer *> FSubscribers;
    int FPlusModeValue = 0;

private:
    struct EntryPoints;
    TServerDLL();
    void reportError(quint32 code, const QString &text);
    void finishStop(bool stopped);

    QLibrary m_library;
    QString m_loadError;
    std::unique_ptr<EntryPoints> m_entry;
    std::thread m_stopThread;
};

class TKelmServer : public QObject
{
    Q_OBJECT
public:
    explicit TKelmServer(QObject *owner = nullptr);
    ~TKelmServer() override;

    bool StartServerPaused() { return m_dll.StartServerPaused(); }
    bool EnableServer() { return m_dll.EnableServer(); }
    bool StopServer() { return m_dll.StopServer(); }
    bool StopServerAsync() { return m_dll.StopServerAsync(); }
    bool Stopping() const { return m_dll.Stopping(); }
    bool ServerRunning() const { return m_dll.ServerRunning(); }

    bool EnforceSecurityOnStartup() const { return m_dll.FEnforceSecurity != 0; }
    void setEnforceSecurityOnStartup(bool on) { m_dll.FEnforceSecurity = on ? 1 : 0; }
    bool SupportIPOnStartup() const { return m_dll.FSupportIP != 0; }
    void setSupportIPOnStartup(bool on) { m_dll.FSupportIP = on ? 1 : 0; }
    QString WorkingDirectory() const { return m_dll.FWorkingDirectory; }
    void setWorkingDirectory(const QString &directory) { m_dll.FWorkingDirectory = directory; }
    QString ApplicationDirectory() { return m_dll.applicationDirectory(); }
    void setApplicationDirectory(const QString &directory)
    {
        m_dll.setApplicationDirectory(directory);
    }
    quint32 ipPort() const { return m_dll.FIpPort; }
    void setIpPort(quint32 port) { m_dll.FIpPort = port; }
    QString IPBindAddress() const { return m_dll.FIPBindAddress; }
    void setIPBindAddress(const QString &address) { m_dll.setIPBindAddress(address); }
    QString DLLFilename() const { return m_dll.FDLLFilename; }
    void setDLLFilename(const QString &filename) { m_dll.FDLLFilename = filename; }

    QString version() const { return m_dll.version(); }
    QString buildDate() const { return m_dll.buildDate(); }
    QString startError() const { return m_dll.startError(); }
    QString takeNotices() { return m_dll.takeNotices(); }
    QString startNotices() { return m_dll.startNotices(); }

    void setOnServerStopped(std::function<void(TServerDLL *sender)> handler);

    // Fired on every subscribed component when a start step fails.
    std::function<void(TKelmServer *sender, quint32 ErrorCode, const QString &ErrorText)> OnError;

private:
    TServerDLL &m_dll;
};
