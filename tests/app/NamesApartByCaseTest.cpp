// Two stations whose names no file may mix up: alike but for letter case in a stored network map
// (a hand edit, a map of an older server), which no lookup tells apart, or apart only in letters
// that Western European code pages lack, from a stored map or added. The start names a station of
// a case clash apart and says so; each station then connects, collects "All data" and "New data"
// into files of its own named with its letters, and renaming or deleting either moves or takes
// none of the other's files.
#include "app/backup/FormBackup.h"
#include "app/setup/FormOrvaneSetup.h"
#include "client/netmap/VmrNetworkMap.h"
#include "platform/IniFile.h"
#include "platform/SettingsFolder.h"
#include "stand-ins/commserver/store/StoredBackup.h"
#include "tests/app/MainWindowFixture.h"
#include "tests/support/OwnTrash.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLineEdit>
#include <QMap>
#include <QRegularExpression>
#include <QTimer>

namespace {

const QString Twin = QStringLiteral("Twin");
const QString Upper = QStringLiteral("TWIN");
const QString Apart = QStringLiteral("TWIN_2");
const QString Sigma = QStringLiteral("\u03A3_A");
const QString Omega = QStringLiteral("\u03A9_A");
// How far the stand-in's world runs ahead of the real clock, in seconds, from its next start.
const char *const ClockOffset = "ORVANE_STANDIN_CLOCK_OFFSET";

struct Pair
{
    const char *label;
    // The names given to the two stations, in the order they came to the network.
    QString first, second;
    // The name the second goes by: another when the two clash.
    QString secondGoesBy;
    // Added with the set-up form, rather than named in the stored map.
    bool added;
    // The station renamed and then deleted: the first or the second.
    bool firstLeaves;
    QString renamed;
    friend void PrintTo(const Pair &pair, std::ostream *out) { *out << pair.label; }
};

// The files of stations in the work folder.
class StationFilesTest : public MainWindowFixture
{
protected:
    void TearDown() override
    {
        MainWindowFixture::TearDown();
        qunsetenv(ClockOffset);
    }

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

    // What the server and the window keep of every station changes with any station's: the
    // server's stored state (each written through a temporary file beside it), the data files'
    // fillers and the window's own settings.
    static bool shared(const QString &path)
    {
        static const QRegularExpression serverState(R"(^sys/bin/[^/]+\.txt(\.[^/]+)?$)");
        return serverState.match(path).hasMatch() || path.startsWith("sys/collect/")
            || path == "sys/inifiles/ORVANE.ini";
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

    // Takes the stored map away, so that the next start loads the default network in its place;
    // what it held.
    QByteArray takeMapAway() const
    {
        QFile map(serverFolder() + "NetworkMap.txt");
        const QByteArray held = map.open(QIODevice::ReadOnly) ? map.readAll() : QByteArray();
        map.close();
        EXPECT_TRUE(map.remove());
        return held;
    }
    void putMapBack(const QByteArray &held) const
    {
        QFile map(serverFolder() + "NetworkMap.txt");
        ASSERT_TRUE(map.open(QIODevice::WriteOnly));
        ASSERT_EQ(map.write(held), held.size());
    }

    // Backs the network up into the file, or restores it from there, with the window's form.
    void backUpOrRestore(const QString &file, bool restore)
    {
        bool pressed = false;
        QTimer press;
        QObject::connect(&press, &QTimer::timeout, [&] {
            auto *backup = qobject_cast<TFormBackup *>(QApplication::activeModalWidget());
            if (pressed || !backup || !backup->isVisible())
                return;
            pressed = true;
            backup->EditFilename->setText(file);
            (restore ? backup->BtnRestore : backup->BtnBackup)->click();
        });
        press.start(10);
        form->findChild<QAction *>("miBackupRestore")->trigger();
        ASSERT_TRUE(pressed);
    }

    // Adds an "Orvane 3.0" of the name with the set-up form.
    void add(const QString &name)
    {
        form->actAdd->trigger();
        TFormOrvaneSetup *setup = form->FormOrvaneSetup;
        ASSERT_TRUE(setup->isVisible());
        setup->EditName->setText(name);
        // The port the form chooses, once it offers the ports.
        ASSERT_TRUE(waitFor([&] { return setup->cbComports->currentIndex() >= 0; }));
        setup->BtnOK->click();
        ASSERT_TRUE(waitFor([&] { return !setup->isVisible(); }, 10000))
            << boxes.join('\n').toStdString();
        ASSERT_TRUE(waitFor([&] { return button(name); }, 10000));
    }

    OwnTrash trash;
};

class NamesApartByCaseTest : public StationFilesTest, public testing::WithParamInterface<Pair>
{
};

} // namespace

TEST_P(NamesApartByCaseTest, EachStationKeepsItsOwnFiles)
{
    const Pair &pair = GetParam();
    const QString leaving = pair.firstLeaves ? pair.first : pair.secondGoesBy;
    const QString kept = pair.firstLeaves ? pair.secondGoesBy : pair.first;
    ASSERT_NO_FATAL_FAILURE(start());
    if (pair.added) {
        ASSERT_NO_FATAL_FAILURE(add(pair.first));
        ASSERT_NO_FATAL_FAILURE(add(pair.second));
        // A station logs from when it is added: the world moves on a few minutes for records.
        ASSERT_NO_FATAL_FAILURE(stop());
        qputenv(ClockOffset, "300");
        ASSERT_NO_FATAL_FAILURE(start());
    } else {
        ASSERT_NO_FATAL_FAILURE(stop());
        // QL5_Weir was added before QL40_Meadow, which has a logger with drives; the collection
        // page collects from both.
        ASSERT_NO_FATAL_FAILURE(editMap("QL5_Weir", pair.first));
        ASSERT_NO_FATAL_FAILURE(editMap("QL40_Meadow", pair.second));
        for (const QString &station : {pair.first, pair.second})
            TIniFile(settingsFolder() + station + ".ini").writeString("Main", "Whose", station);
        boxes.clear();
        ASSERT_NO_FATAL_FAILURE(start());
    }

    if (pair.second != pair.secondGoesBy) {
        ASSERT_EQ(boxes.size(), 1) << boxes.join('\n').toStdString();
        const QStringList told = boxes.first().split("\r\n");
        ASSERT_EQ(told.size(), 2) << boxes.first().toStdString();
        const QString setAside
            = QDir(serverFolder()).entryList({"NetworkMap.txt.damaged-*"}, QDir::Files).value(0);
        ASSERT_FALSE(setAside.isEmpty());
        EXPECT_EQ(told[0],
            "NetworkMap.txt named stations alike but for letter case, which cannot be told apart, "
            "and is set aside as "
                + setAside + " in " + QDir::toNativeSeparators(work.path() + "/sys/bin") + ".");
        EXPECT_EQ(
            told[1], "The station " + pair.second + " is now named " + pair.secondGoesBy + ".");
        EXPECT_FALSE(QFile::exists(settingsFolder() + pair.second + ".ini"));
    } else {
        EXPECT_EQ(boxes, QStringList());
    }
    EXPECT_TRUE(button(pair.first) && button(pair.secondGoesBy));
    if (!pair.added) {
        EXPECT_EQ(settingsOf(pair.first), pair.first);
        EXPECT_EQ(settingsOf(pair.secondGoesBy), pair.second);
    }

    for (const QString &station : {pair.first, pair.secondGoesBy}) {
        SCOPED_TRACE(station.toStdString());
        ASSERT_NO_FATAL_FAILURE(select(station));
        ASSERT_NO_FATAL_FAILURE(connect());
        ASSERT_NO_FATAL_FAILURE(collect(true));
        ASSERT_NO_FATAL_FAILURE(collect(false, true));
        form->actConnect->trigger();
        ASSERT_EQ(form->ConnState(), csDisconnected);
        // The station's settings name its data file with its letters.
        const QString dataFile = work.path() + '/' + station + ".dat";
        QFile settings(settingsFolder() + station + ".ini");
        ASSERT_TRUE(settings.open(QIODevice::ReadOnly));
        EXPECT_TRUE(settings.readAll().contains("Filename=" + dataFile.toUtf8()));
        EXPECT_EQ(TIniFile(settings.fileName()).readString("DataCollection", "Filename"), dataFile);
    }
    const quint32 keptId = idOf(kept);
    const quint32 leavingId = idOf(leaving);
    ASSERT_NE(keptId, leavingId);
    ASSERT_TRUE(waitFor([&] { return settled(); }));
    const QMap<QString, QByteArray> before = listing();
    // Every file named after a station takes its name as it is.
    EXPECT_EQ(QStringList(before.keys()).filter("?"), QStringList());
    for (const auto &[station, id] : {std::pair {kept, keptId}, {leaving, leavingId}}) {
        for (const QString &file : {"sys/inifiles/" + station + ".ini", station + ".dat"})
            EXPECT_FALSE(before.value(file).isEmpty())
                << file.toStdString() << " in " << before.keys().join(' ').toStdString();
        EXPECT_NE(serverFilesOf(before, station, id), QStringList());
    }
    // The server names its files of an "Orvane 3.0"'s areas after the station; an "Orvane 2.0"
    // writes its records straight into the station's data file.
    for (const QString &station : pair.added ? QStringList {pair.first, pair.secondGoesBy}
                                             : QStringList {pair.secondGoesBy}) {
        for (const QString area : {"Public", "Status"})
            EXPECT_FALSE(before.value("sys/bin/" + station + '_' + area + ".dat").isEmpty())
                << station.toStdString() << " in " << before.keys().join(' ').toStdString();
    }
    if (!pair.added) {
        EXPECT_FALSE(serverFilesOf(before, pair.secondGoesBy, idOf(pair.secondGoesBy))
                         .filter("/LoggerFiles/")
                         .isEmpty());
    }

    // A rename takes every file the server named after the station, and its settings, along.
    ASSERT_NO_FATAL_FAILURE(select(leaving));
    form->RenameStn(leaving, pair.renamed);
    ASSERT_TRUE(waitFor([&] { return button(pair.renamed) && !button(leaving); }, 10000));
    ASSERT_EQ(form->CurrLgr(), pair.renamed);
    ASSERT_TRUE(waitFor([&] { return settled(); }));
    const QMap<QString, QByteArray> renamed = listing();
    QMap<QString, QByteArray> expected = before;
    for (const QString &file : serverFilesOf(before, leaving, leavingId)
            + QStringList {"sys/inifiles/" + leaving + ".ini"}) {
        QString moved = file;
        if (file.startsWith("sys/bin/" + leaving + '_'))
            moved.replace("sys/bin/" + leaving, "sys/bin/" + pair.renamed);
        else if (file.startsWith("sys/inifiles/"))
            moved = "sys/inifiles/" + pair.renamed + ".ini";
        expected.insert(moved, expected.take(file));
    }
    QStringList movedWrong;
    for (const QString &file : QStringList(expected.keys()) + renamed.keys()) {
        // The station's settings follow the name; what they hold is the window's.
        const bool settings = file == "sys/inifiles/" + pair.renamed + ".ini";
        if (!shared(file) && !settings && renamed.value(file) != expected.value(file)
            && !movedWrong.contains(file))
            movedWrong << file;
    }
    EXPECT_EQ(movedWrong, QStringList());
    EXPECT_TRUE(renamed.contains("sys/inifiles/" + pair.renamed + ".ini"));

    form->findChild<QAction *>("miDelete")->trigger();
    ASSERT_TRUE(waitFor([&] { return !button(pair.renamed); }, 10000));
    ASSERT_TRUE(waitFor([&] { return form->isEnabled(); }));
    EXPECT_TRUE(button(kept));
    ASSERT_NO_FATAL_FAILURE(stop());
    ASSERT_TRUE(waitFor([&] { return settled(); }));

    // What the server kept of the station went, and nothing else of a station's: what is shared
    // aside, every other file is as it was.
    const QMap<QString, QByteArray> after = listing();
    EXPECT_EQ(serverFilesOf(after, pair.renamed, leavingId), QStringList());
    EXPECT_EQ(serverFilesOf(after, leaving, leavingId), QStringList());
    EXPECT_EQ(trash.files(), QStringList {SettingsFolder::stationFileName(pair.renamed)});
    const QStringList gone = serverFilesOf(before, leaving, leavingId)
        + QStringList {"sys/inifiles/" + SettingsFolder::stationFileName(leaving)};
    QStringList changed;
    for (auto file = before.cbegin(); file != before.cend(); ++file) {
        if (!shared(file.key()) && !gone.contains(file.key()) && after.value(file.key()) != *file)
            changed << file.key();
    }
    EXPECT_EQ(changed, QStringList());
}

INSTANTIATE_TEST_SUITE_P(Stations, NamesApartByCaseTest,
    testing::Values(Pair {"TheFirst", Twin, Upper, Apart, false, true, "Renamed"},
        Pair {"TheOneNamedApart", Twin, Upper, Apart, false, false, "Renamed"},
        Pair {"GreekFromTheMap", Sigma, Omega, Omega, false, true, QStringLiteral("\u03A8_A")},
        Pair {"GreekAdded", Sigma, Omega, Omega, true, false, QStringLiteral("\u03A8_A")}),
    [](const testing::TestParamInfo<Pair> &info) { return std::string(info.param.label); });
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
    const QByteArray goodMap = takeMapAway();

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

    ASSERT_NO_FATAL_FAILURE(putMapBack(goodMap));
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

// Settings files that name no device (an earlier version's, or of a station not selected since
// they name one) are the map's stations': a default network loaded in place of a missing map
// leaves them as they are, and the map put back finds them so, none in the trash.
TEST_F(StationFilesTest, AMapPutBackFindsTheSettingsThatNameNoDevice)
{
    ASSERT_NO_FATAL_FAILURE(start());
    const quint32 mapsId = idOf("QL40_Meadow");
    ASSERT_NO_FATAL_FAILURE(stop());
    QDir(settingsFolder()).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(settingsFolder()));
    const QStringList stations {"QL1_Orchard", "QL40_Meadow", "QL5_Weir"};
    QMap<QString, QByteArray> earlier;
    for (const QString &station : stations) {
        QFile file(settingsFolder() + station + ".ini");
        earlier[station] = "[Main]\nWhose=the map's " + station.toUtf8() + "\n";
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(earlier[station]);
    }
    const QByteArray goodMap = takeMapAway();

    ASSERT_NO_FATAL_FAILURE(start());
    for (const QString &station : stations) {
        ASSERT_NO_FATAL_FAILURE(select(station));
        TIniFile(settingsFolder() + station + ".ini").writeString("Main", "Whose", "a default's");
    }
    ASSERT_NO_FATAL_FAILURE(stop());
    ASSERT_NO_FATAL_FAILURE(putMapBack(goodMap));
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_TRUE(waitFor([&] { return settled(); }));
    QStringList trashed = trash.files();
    trashed.sort();
    EXPECT_EQ(trashed, QStringList({"QL1_Orchard.ini", "QL40_Meadow.ini", "QL5_Weir.ini"}));
    // What stayed of the settings files is the map's, each whole (the first station shown claims
    // its own).
    for (const QString &station : stations) {
        SCOPED_TRACE(station.toStdString());
        EXPECT_EQ(settingsOf(station), "the map's " + station);
        if (station != form->CurrLgr()) {
            EXPECT_EQ(listing().value("sys/inifiles/" + station + ".ini"), earlier[station]);
        }
    }
    ASSERT_NO_FATAL_FAILURE(select("QL40_Meadow"));
    EXPECT_EQ(TIniFile(settingsFolder() + "QL40_Meadow.ini").readString("Main", "DeviceId"),
        QString::number(mapsId));
    EXPECT_EQ(settingsOf("QL40_Meadow"), "the map's QL40_Meadow");
}

// A restored network that names stations alike but for case has the one named apart take its
// settings along, and its button goes without taking the settings of the other.
TEST_F(StationFilesTest, ARestoreNamingStationsApartKeepsEveryStationsSettings)
{
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_NO_FATAL_FAILURE(stop());
    ASSERT_NO_FATAL_FAILURE(editMap("QL40_Meadow", Upper));
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_NO_FATAL_FAILURE(select(Upper));
    TIniFile(settingsFolder() + Upper + ".ini").writeString("Main", "Whose", Upper);
    const QString file = work.path() + "/alike.bkp";
    ASSERT_NO_FATAL_FAILURE(backUpOrRestore(file, false));

    // The backup names QL5_Weir, which came to the network first, Twin, with settings of its own.
    using namespace commserver;
    StoredBackup::TBackup backup;
    ASSERT_EQ(StoredBackup::read(file, backup), StoredBackup::ReadOutcome::Read);
    backup.network.replace(" QL5_Weir\n", " " + Twin.toUtf8() + "\n");
    ASSERT_FALSE(backup.files.isEmpty());
    backup.files.append({backup.files.first().folder, Twin + ".ini", "[Main]\nWhose=Twin\n"});
    ASSERT_TRUE(StoredBackup::write(file, backup));
    ASSERT_NO_FATAL_FAILURE(backUpOrRestore(file, true));
    ASSERT_TRUE(waitFor([&] { return button(Twin) && button(Apart) && !button(Upper); }, 10000));
    ASSERT_TRUE(waitFor([&] { return settled(); }));

    EXPECT_EQ(settingsOf(Twin), Twin);
    EXPECT_EQ(settingsOf(Apart), Upper);
    EXPECT_EQ(trash.files(), QStringList());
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

namespace {

struct StraySettings
{
    const char *label;
    // What the file under the new name holds beyond its own line.
    QByteArray owner;
    // The name it is then kept under, as a pattern; told to the user when it was set aside.
    QString keptAs;
    bool told;
    friend void PrintTo(const StraySettings &stray, std::ostream *out) { *out << stray.label; }
};

class StraySettingsTest : public StationFilesTest, public testing::WithParamInterface<StraySettings>
{
};

} // namespace

// A rename onto a name whose settings file no station of the map wrote keeps that file whole under
// another name and the station's own settings under the new name, and renaming back undoes it.
TEST_P(StraySettingsTest, ARenameKeepsTheStationsSettingsAndTheStrayFile)
{
    const StraySettings &stray = GetParam();
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_NO_FATAL_FAILURE(select("QL40_Meadow"));
    const QString id = QString::number(idOf("QL40_Meadow"));
    TIniFile(settingsFolder() + "QL40_Meadow.ini").writeString("Main", "Whose", "the station's");
    QFile file(settingsFolder() + "Meadow.ini");
    const QByteArray strays = "[Main]\n" + stray.owner + "Whose=a stray\n";
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(strays);
    file.close();

    boxes.clear();
    form->RenameStn("QL40_Meadow", "Meadow");
    ASSERT_TRUE(waitFor([&] { return button("Meadow") && form->CurrLgr() == "Meadow"; }, 10000));
    const QStringList kept = QDir(settingsFolder()).entryList({stray.keptAs}, QDir::Files);
    ASSERT_EQ(kept.size(), 1) << QDir(settingsFolder()).entryList().join(' ').toStdString();
    EXPECT_EQ(listing().value("sys/inifiles/" + kept.first()), strays);
    const QStringList told {"Meadow.ini in "
        + QDir::toNativeSeparators(work.path() + "/sys/inifiles")
        + " had the name a renamed station's settings file takes; it is kept as " + kept.first()
        + "."};
    EXPECT_EQ(boxes, stray.told ? told : QStringList());
    EXPECT_EQ(settingsOf("Meadow"), "the station's");
    EXPECT_EQ(TIniFile(settingsFolder() + "Meadow.ini").readString("Main", "DeviceId"), id);

    form->RenameStn("Meadow", "QL40_Meadow");
    ASSERT_TRUE(waitFor([&] { return form->CurrLgr() == "QL40_Meadow"; }, 10000));
    EXPECT_EQ(settingsOf("QL40_Meadow"), "the station's");
    EXPECT_FALSE(QFile::exists(settingsFolder() + "Meadow.ini"));
    EXPECT_EQ(listing().value("sys/inifiles/" + kept.first()), strays);
    EXPECT_EQ(trash.files(), QStringList());
}

INSTANTIATE_TEST_SUITE_P(Files, StraySettingsTest,
    testing::Values(StraySettings {"WrittenByHand", "", "Meadow.ini.damaged-*", true},
        StraySettings {"OfAnotherDevice", "DeviceId=99999\n", "Meadow.ini.device-99999", false}),
    [](const testing::TestParamInfo<StraySettings> &info) {
        return std::string(info.param.label);
    });
