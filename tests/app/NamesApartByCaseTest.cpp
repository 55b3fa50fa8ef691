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
#include <QRegularExpression>

namespace {

const QString Twin = QStringLiteral("Twin");
const QString Upper = QStringLiteral("TWIN");
const QString Apart = QStringLiteral("TWIN_2");

// The files of stations in the work folder.
class StationFilesTest : public MainWindowFixture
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

class NamesApartByCaseTest : public StationFilesTest, public testing::WithParamInterface<QString>
{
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

// A missing map loads the default network in its place. Its station of a map's station's name
// collects into files of its own, and the map put back leaves nothing of it: neither the server's
// data files nor the window's settings. The map's station then collects into files that hold its
// records alone.
TEST_F(StationFilesTest, AMapPutBackLeavesNothingOfTheDefaultNetwork)
{
    const QString meadow = QStringLiteral("QL40_Meadow");
    ASSERT_NO_FATAL_FAILURE(start());
    const quint32 mapsId = idOf(meadow);
    ASSERT_NO_FATAL_FAILURE(stop());
    QFile map(serverFolder() + "NetworkMap.txt");
    ASSERT_TRUE(map.open(QIODevice::ReadOnly));
    const QByteArray goodMap = map.readAll();
    map.close();
    ASSERT_TRUE(map.remove());

    ASSERT_NO_FATAL_FAILURE(start());
    const quint32 defaultsId = idOf(meadow);
    ASSERT_NE(defaultsId, mapsId);
    ASSERT_NO_FATAL_FAILURE(select(meadow));
    ASSERT_NO_FATAL_FAILURE(connect());
    ASSERT_NO_FATAL_FAILURE(collect(true));
    form->actConnect->trigger();
    ASSERT_EQ(form->ConnState(), csDisconnected);
    ASSERT_NO_FATAL_FAILURE(stop());
    ASSERT_TRUE(waitFor([&] { return settled(); }));
    const auto serverFilesOfMeadow = [&] {
        return listing().keys().filter(QRegularExpression("^sys/bin/(.*/)?QL40_Meadow_"));
    };
    EXPECT_FALSE(serverFilesOfMeadow().isEmpty());

    ASSERT_TRUE(map.open(QIODevice::WriteOnly));
    ASSERT_EQ(map.write(goodMap), goodMap.size());
    map.close();
    boxes.clear();
    ASSERT_NO_FATAL_FAILURE(start());
    EXPECT_EQ(boxes, QStringList());
    ASSERT_EQ(idOf(meadow), mapsId);
    ASSERT_TRUE(waitFor([&] { return settled(); }));
    EXPECT_EQ(serverFilesOfMeadow(), QStringList());
    // The default network's settings of the stations it selected; those of the map's first
    // station, which stood aside meanwhile, are back in their place.
    QStringList trashed = trash.files();
    trashed.sort();
    EXPECT_EQ(trashed, QStringList({"QL1_Orchard.ini", "QL40_Meadow.ini"}));
    EXPECT_EQ(TIniFile(settingsFolder() + "QL1_Orchard.ini").readString("Main", "DeviceId"),
        QString::number(idOf("QL1_Orchard")));
    for (const QString &file : listing().keys().filter(QRegularExpression("^sys/inifiles/"))) {
        EXPECT_NE(TIniFile(work.path() + '/' + file).readString("Main", "DeviceId"),
            QString::number(defaultsId))
            << file.toStdString();
    }

    ASSERT_NO_FATAL_FAILURE(select(meadow));
    ASSERT_NO_FATAL_FAILURE(connect());
    ASSERT_NO_FATAL_FAILURE(collect(true));
    EXPECT_EQ(TIniFile(settingsFolder() + "QL40_Meadow.ini").readString("Main", "DeviceId"),
        QString::number(mapsId));
    // The server's files of the station are those of its own collection.
    EXPECT_FALSE(serverFilesOfMeadow().isEmpty());
    for (const QString &file : serverFilesOfMeadow())
        EXPECT_TRUE(file.startsWith("sys/bin/QL40_Meadow_")) << file.toStdString();
}

// A rename takes the server's data files of the station to its new name; a file of the user's
// already under such a name is kept aside, and the window says where.
TEST_F(StationFilesTest, ARenameKeepsAFileUnderTheNewNameAndSaysSo)
{
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_NO_FATAL_FAILURE(select("QL40_Meadow"));
    ASSERT_NO_FATAL_FAILURE(connect());
    ASSERT_NO_FATAL_FAILURE(collect(true));
    form->actConnect->trigger();
    ASSERT_EQ(form->ConnState(), csDisconnected);
    const QByteArray collected = listing().value("sys/bin/QL40_Meadow_Public.dat");
    ASSERT_FALSE(collected.isEmpty());
    QFile stray(serverFolder() + "Meadow_Public.dat");
    ASSERT_TRUE(stray.open(QIODevice::WriteOnly));
    stray.write("the user's own\n");
    stray.close();

    boxes.clear();
    form->RenameStn("QL40_Meadow", "Meadow");
    ASSERT_TRUE(waitFor([&] { return button("Meadow") && !boxes.isEmpty(); }, 10000));
    const QStringList kept
        = QDir(serverFolder()).entryList({"Meadow_Public.dat.damaged-*"}, QDir::Files);
    ASSERT_EQ(kept.size(), 1);
    EXPECT_EQ(boxes,
        QStringList {"Meadow_Public.dat in " + QDir::toNativeSeparators(work.path() + "/sys/bin")
            + " had the name a renamed station's data file takes; it is kept as " + kept.first()
            + "."});
    const QMap<QString, QByteArray> files = listing();
    EXPECT_EQ(files.value("sys/bin/" + kept.first()), "the user's own\n");
    EXPECT_EQ(files.value("sys/bin/Meadow_Public.dat"), collected);
}
