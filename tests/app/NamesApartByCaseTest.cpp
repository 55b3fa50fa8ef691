// A stored network map may name two stations alike but for letter case (a hand edit, a map of an
// older server), which no lookup tells apart. The start names the station added later apart and
// says so; each station then connects and collects, and deleting either takes none of the other's
// files.
#include "client/netmap/VmrNetworkMap.h"
#include "platform/IniFile.h"
#include "platform/SettingsFolder.h"
#include "tests/app/MainWindowFixture.h"
#include "tests/support/OwnTrash.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>

namespace {

const QString Twin = QStringLiteral("Twin");
const QString Upper = QStringLiteral("TWIN");
const QString Apart = QStringLiteral("TWIN_2");

class NamesApartByCaseTest : public MainWindowFixture, public testing::WithParamInterface<QString>
{
protected:
    QString serverFolder() const { return work.path() + "/sys/bin/"; }
    QString settingsFolder() const { return work.path() + "/sys/inifiles/"; }
    QString settingsOf(const QString &station) const
    {
        return TIniFile(settingsFolder() + station + ".ini").readString("Main", "Whose", "");
    }
    quint32 idOf(const QString &station) const
    {
        const TNetMapDevice *device = form->VmrNetworkMap->GetDevice(station, true);
        return device ? device->DevObjID : 0;
    }

    // Every file of the work folder with what it holds, by its path relative to it.
    QMap<QString, QByteArray> listing() const
    {
        QMap<QString, QByteArray> found;
        QDirIterator it(work.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile file(it.next());
            found.insert(QDir(work.path()).relativeFilePath(file.fileName()),
                file.open(QIODevice::ReadOnly) ? file.readAll() : "<unreadable>");
        }
        return found;
    }

    // A settings file written over leaves its old contents to a thread of their own to remove.
    bool settled() const
    {
        return !QDirIterator(work.path(), {"*.gone"}, QDir::Files, QDirIterator::Subdirectories)
                    .hasNext();
    }

    // The files the server keeps of the station: its program, its logger's files and the data
    // files it named after it.
    QStringList serverFilesOf(
        const QMap<QString, QByteArray> &files, const QString &station, quint32 id) const
    {
        QStringList own;
        for (const QString &path : files.keys())
            if (path == QStringLiteral("sys/bin/Program_%1.dld").arg(id)
                || path.startsWith(QStringLiteral("sys/bin/LoggerFiles/%1/").arg(id))
                || (path.startsWith("sys/bin/" + station + '_') && path.endsWith(".dat")))
                own << path;
        return own;
    }

    OwnTrash trash;
};

} // namespace

TEST_P(NamesApartByCaseTest, EachStationKeepsItsOwnFiles)
{
    const QString deleted = GetParam();
    const QString kept = deleted == Twin ? Apart : Twin;
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_NO_FATAL_FAILURE(stop());
    // QL5_Weir was added before QL40_Meadow, which has a logger with drives; the collection page
    // collects from both.
    ASSERT_NO_FATAL_FAILURE(editMap("QL5_Weir", Twin));
    ASSERT_NO_FATAL_FAILURE(editMap("QL40_Meadow", Upper));
    for (const QString &station : {Twin, Upper})
        TIniFile(settingsFolder() + station + ".ini").writeString("Main", "Whose", station);

    boxes.clear();
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_EQ(boxes.size(), 1) << boxes.join('\n').toStdString();
    const QStringList told = boxes.first().split("\r\n");
    ASSERT_EQ(told.size(), 2) << boxes.first().toStdString();
    const QString setAside
        = QDir(serverFolder()).entryList({"NetworkMap.txt.damaged-*"}, QDir::Files).value(0);
    ASSERT_FALSE(setAside.isEmpty());
    EXPECT_EQ(told[0],
        "NetworkMap.txt named stations alike but for letter case, which cannot be told apart, and "
        "is set aside as "
            + setAside + " in " + QDir::toNativeSeparators(work.path() + "/sys/bin") + ".");
    EXPECT_EQ(told[1], "The station TWIN is now named TWIN_2.");
    EXPECT_TRUE(button(Twin) && button(Apart) && !button(Upper));
    EXPECT_EQ(settingsOf(Twin), Twin);
    EXPECT_EQ(settingsOf(Apart), Upper);
    EXPECT_FALSE(QFile::exists(settingsFolder() + Upper + ".ini"));

    for (const QString &station : {Twin, Apart}) {
        SCOPED_TRACE(station.toStdString());
        ASSERT_NO_FATAL_FAILURE(select(station));
        ASSERT_NO_FATAL_FAILURE(connect());
        ASSERT_NO_FATAL_FAILURE(collect(true));
        form->actConnect->trigger();
        ASSERT_EQ(form->ConnState(), csDisconnected);
    }
    const quint32 keptId = idOf(kept);
    const quint32 deletedId = idOf(deleted);
    ASSERT_NE(keptId, deletedId);
    ASSERT_TRUE(waitFor([&] { return settled(); }));
    const QMap<QString, QByteArray> before = listing();
    for (const auto &[station, id] : {std::pair {kept, keptId}, {deleted, deletedId}})
        for (const QString &file : {QStringLiteral("sys/bin/Program_%1.dld").arg(id),
                 "sys/inifiles/" + station + ".ini", station + ".dat"})
            EXPECT_FALSE(before.value(file).isEmpty())
                << file.toStdString() << " in " << before.keys().join(' ').toStdString();
    EXPECT_FALSE(serverFilesOf(before, Apart, idOf(Apart)).filter("/LoggerFiles/").isEmpty());

    ASSERT_NO_FATAL_FAILURE(select(deleted));
    form->findChild<QAction *>("miDelete")->trigger();
    ASSERT_TRUE(waitFor([&] { return !button(deleted); }, 10000));
    ASSERT_TRUE(waitFor([&] { return form->isEnabled(); }));
    EXPECT_TRUE(button(kept));
    ASSERT_NO_FATAL_FAILURE(stop());
    ASSERT_TRUE(waitFor([&] { return settled(); }));

    // What the server kept of the deleted station went, and nothing else of a station's: the
    // server's and the window's shared records aside, every other file is as it was.
    const QMap<QString, QByteArray> after = listing();
    EXPECT_EQ(serverFilesOf(after, deleted, deletedId), QStringList());
    EXPECT_EQ(trash.files(), QStringList {SettingsFolder::stationFileName(deleted)});
    const QStringList gone = serverFilesOf(before, deleted, deletedId)
        + QStringList {"sys/inifiles/" + SettingsFolder::stationFileName(deleted)};
    QStringList changed;
    for (auto file = before.cbegin(); file != before.cend(); ++file) {
        const bool shared = (file.key().startsWith("sys/bin/") && file.key().endsWith(".txt")
                                && !file.key().contains("/LoggerFiles/"))
            || file.key().startsWith("sys/collect/") || file.key() == "sys/inifiles/ORVANE.ini";
        if (!shared && !gone.contains(file.key()) && after.value(file.key()) != *file)
            changed << file.key();
    }
    EXPECT_EQ(changed, QStringList());
}

INSTANTIATE_TEST_SUITE_P(Delete, NamesApartByCaseTest, testing::Values(Twin, Apart),
    [](const testing::TestParamInfo<QString> &info) {
        return info.param == Twin ? std::string("TheFirst") : std::string("TheOneNamedApart");
    });
