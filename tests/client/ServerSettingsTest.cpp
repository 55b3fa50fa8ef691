// Server settings against the stand-in server: the settings and their changes, the network lock
// held by one connection at a time, and a backup that brings the network back, in the server and
// in every client's view of it, without writing outside the folders it may restore into.
#include "OtherClient.h"
#include "StandInFixture.h"

#include "client/server/ServerSettings.h"
#include "client/station/StationTools.h"
#include "stand-ins/commserver/store/StoredBackup.h"

#include <QDir>
#include <QFile>

namespace {

// Turns each event of the settings component into a line of the fixture's log, so a test makes a
// request and then waits for the exact line that answers it.
class ServerSettingsTest : public StandInFixture
{
protected:
    // The base class starts the server and makes the connection first. The handlers are in place
    // before Connect, so no early event is missed.
    void SetUp() override
    {
        StandInFixture::SetUp();
        settings.OnSettingsChanged = [this](QObject *, const TServerSettingSet &set) {
            log.append(QStringLiteral("settings %1").arg(set.count()));
        };
        settings.OnError = [this](QObject *, quint32 id, quint32 code, const QString &text) {
            log.append(QStringLiteral("error %1 %2 %3").arg(id).arg(code).arg(text));
        };
        settings.OnNetworkLocked = [this](QObject *) { log.append("locked"); };
        settings.OnNetworkLockFailed
            = [this](QObject *, int code, const QString &user, const QString &app) {
                  log.append(QStringLiteral("lock failed %1 %2 %3").arg(code).arg(user, app));
              };
        settings.OnNetworkUnLocked = [this](QObject *, quint32 reason) {
            log.append(QStringLiteral("unlocked %1").arg(reason));
        };
        settings.OnBackupFileCreated = [this](QObject *, quint32 code, const QString &name) {
            log.append(QStringLiteral("backup %1 %2").arg(code).arg(name));
        };
        // The two texts can hold several lines, so they are kept apart and only the code goes into
        // the log.
        settings.OnSnapShotRestored
            = [this](QObject *, quint32 code, const QString &files, const QString &errors) {
                  log.append(QStringLiteral("restored %1").arg(code));
                  restoredFiles = files;
                  restoreErrors = errors;
              };
        settings.SetServerConnection(&*connection);
        connection->Connect();
        // The first report after connecting carries 14 settings. The log is then cleared, because
        // waitForLog would otherwise find this old entry when a test waits for the same text.
        ASSERT_TRUE(waitForLog("settings 14"));
        log.clear();
    }
    void TearDown() override
    {
        // The base class destroys the connection, so the component must let go of it first.
        settings.SetServerConnection(nullptr);
        StandInFixture::TearDown();
    }

    // The ASSERT leaves only this helper; the test that called it goes on, marked as failed.
    void writeFile(const QString &path, const QByteArray &contents)
    {
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(contents);
    }
    // A file that cannot be opened reads as empty, just as an empty one does, so tests that a file
    // is absent ask QFileInfo::exists instead.
    static QByteArray contents(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    TServerSettings settings;
    QString restoredFiles;
    QString restoreErrors;
};

TEST_F(ServerSettingsTest, ReadsAndChangesTheSettings)
{
    const TLogCtrl low {true, 5, 100000};
    settings.SetLowSettings(low);
    // A change of one setting is again reported with all 14.
    ASSERT_TRUE(waitForLog("settings 14"));
    EXPECT_EQ(settings.LowSettings(), low);
    settings.SetSystemClk(12345);
    // Waits for the value itself, as "settings 14" is already in the log from the change before.
    ASSERT_TRUE(waitFor([&] { return settings.SystemClk() == 12345; }));
}

TEST_F(ServerSettingsTest, TheLockIsHeldByOneConnectionAtATime)
{
    {
        // The inner block ends this client's life, and with it the lock it holds.
        OtherClient other(server.state());
        other.lock();
        ASSERT_TRUE(other.granted());
        settings.LockNetwork();
        // The failure names the holder by the user and application that OtherClient logged on
        // with.
        ASSERT_TRUE(waitForLog("lock failed 4 Zaver StatusMonitor"));
        // A stop from a client that does not hold the lock changes nothing.
        settings.UnLockNetwork();
        // A fixed 50 ms gives the stop time to reach the server.
        runEventsFor(50);
        other.lock();
        EXPECT_TRUE(other.granted());
        // Settings cannot change under another client's lock.
        settings.SetSystemClk(99);
        ASSERT_TRUE(waitForLog("error 9 4 The network is locked by another client."));
    }
    // The lock went with its connection.
    log.clear();
    settings.LockNetwork();
    // The log is searched for whole entries, so "unlocked 2" would not pass for "locked".
    ASSERT_TRUE(waitForLog("locked"));
    EXPECT_NE(settings.LockTransNum(), 0u);
    OtherClient other(server.state());
    other.lock();
    EXPECT_FALSE(other.granted());
    settings.UnLockNetwork();
    // The release travels over the socket while the other client calls the server directly and may
    // get there first, so it asks again until the lock is granted.
    ASSERT_TRUE(waitFor([&] {
        other.lock();
        return other.granted();
    }));
}

TEST_F(ServerSettingsTest, ALockTheServerEndsIsReported)
{
    settings.LockNetwork();
    ASSERT_TRUE(waitForLog("locked"));
    // The server drops the lock without a request from the client, which hears of it with reason
    // 2.
    server.state().endNetworkLock();
    ASSERT_TRUE(waitForLog("unlocked 2"));
}

// Saves the network and one file, changes both, restores them and checks the server, the disk and
// a second component on the same connection.
TEST_F(ServerSettingsTest, ARestoreBringsTheNetworkBackEverywhere)
{
    TStationTools tools;
    tools.SetServerConnection(&*connection);
    tools.Connect();
    ASSERT_TRUE(waitFor([&] { return tools.Stations().contains("QL60_Ridge"); }));
    const QString ini = work.file("sys/inifiles/ORVANE.ini");
    writeFile(ini, "[Main]\nbackupfilename=x\n");
    const QStringList before = deviceNames();
    const quint32 version = server.state().network().version();

    const QString backup = work.file("ORVANE.bkp");
    // The files to save are given as patterns, each ended by a line break.
    settings.createBackupFile(backup, true, work.file("sys/inifiles/*.*") + "\r\n");
    ASSERT_TRUE(waitForLog("backup 1 " + backup));

    // The edit is made against the current version of the network. QL60_Ridge hangs on the deleted
    // branch and disappears with it.
    ASSERT_EQ(
        server.state().editNetwork(server.state().network().version(),
            [](commserver::TSimNetwork &network) { return network.deleteBranch(9, "ComPort_1"); }),
        commserver::TSimNetwork::Done);
    ASSERT_TRUE(waitFor([&] { return !tools.Stations().contains("QL60_Ridge"); }));
    // Changed contents show that the restore really wrote the file.
    writeFile(ini, "changed");

    settings.restoreSnapShot(backup, true);
    ASSERT_TRUE(waitForLog("restored 1"));
    EXPECT_EQ(restoredFiles, QDir::cleanPath(ini));
    EXPECT_EQ(restoreErrors, "");
    EXPECT_EQ(deviceNames(), before);
    // The version goes on and does not return to the saved one: from 5, the deletion and the
    // restore must lead to at least 7.
    EXPECT_GT(server.state().network().version(), version + 1);
    EXPECT_EQ(contents(ini), "[Main]\nbackupfilename=x\n");
    ASSERT_TRUE(waitFor([&] { return tools.Stations().contains("QL60_Ridge"); }));
    tools.SetServerConnection(nullptr);
}

TEST_F(ServerSettingsTest, ABackupRestoresFilesOnlyIntoTheApplicationFolder)
{
    commserver::StoredBackup::TBackup hostile;
    // A real backup is read back as the base, so that only its file list differs from what the
    // server writes. The lambda uses EXPECT because a failed ASSERT returns without a value.
    ASSERT_TRUE(commserver::StoredBackup::read(
                    [&] {
                        const QString backup = work.file("first.bkp");
                        settings.createBackupFile(backup, true, QString());
                        EXPECT_TRUE(waitForLog("backup 1 " + backup));
                        return backup;
                    }(),
                    hostile)
        == commserver::StoredBackup::ReadOutcome::Read);
    TempDir outside;
    // Each entry is a folder, a name and the contents. The first climbs out through its name, the
    // second names a folder elsewhere, the third climbs out through its folder, and only the last
    // stays inside the application folder.
    hostile.files = {{work.path() + "/sys", "../../escaped.ini", "x"},
        {outside.path(), "outside.ini", "x"}, {work.path() + "/sys/../..", "up.ini", "x"},
        {work.path() + "/sys", "fine.ini", "kept"}};
    const QString backup = work.file("hostile.bkp");
    ASSERT_TRUE(commserver::StoredBackup::write(backup, hostile));

    settings.restoreSnapShot(backup, true);
    // Code 2 stands for a restore that refused some files, where a full one gives 1. All four
    // files are listed, three with an error.
    ASSERT_TRUE(waitForLog("restored 2"));
    EXPECT_EQ(restoredFiles.split("\r\n").size(), 4);
    EXPECT_EQ(restoreErrors.split("\r\n").filter("refused").size(), 3);
    EXPECT_EQ(contents(work.file("sys/fine.ini")), "kept");
    EXPECT_FALSE(QFileInfo::exists(outside.file("outside.ini")));
    // Both climbing entries lead to the parent of the working folder, so that is where they are
    // looked for.
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(work.path()).dir().filePath("escaped.ini")));
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(work.path()).dir().filePath("up.ini")));

    // Damaged and missing backups change nothing.
    writeFile(work.file("bad.bkp"), "not a backup");
    // A damaged file and a missing one are told apart by their codes, 6 and 4.
    for (const auto &[name, outcome] :
        {std::pair {"bad.bkp", "restored 6"}, std::pair {"none.bkp", "restored 4"}}) {
        log.clear();
        settings.restoreSnapShot(work.file(QLatin1String(name)), true);
        ASSERT_TRUE(waitForLog(QLatin1String(outcome)));
    }
}

} // namespace
