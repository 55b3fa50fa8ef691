// A station's name from a stored network map (a hand edit, a backup from elsewhere, another
// client) may hold what a typed name cannot: separators, leading full stops, control characters,
// more than a file name may hold; or letters that Western European code pages lack.
// The station keeps working, and every file either program names after it lies in the folder it
// belongs to, under the name made safe from the station's: collecting, monitoring, renaming and
// deleting it create, change, move or remove no file of anybody else's.
#include "app/collect/FormOrvaneCollect.h"
#include "app/monitor/FormMonitor.h"
#include "client/areas/CollectAreaManager.h"
#include "platform/IniFile.h"
#include "platform/SettingsFolder.h"
#include "platform/StationFileStem.h"
#include "tests/app/MainWindowFixture.h"
#include "tests/support/OwnTrash.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLineEdit>
#include <QMap>
#include <QPushButton>
#include <QRadioButton>

namespace {

const QString Meadow = QStringLiteral("QL40_Meadow");
const QString Renamed = QStringLiteral("Meadow_Renamed");

struct StoredName
{
    const char *label;
    QString name;
    // Files of the user's where the name would reach, relative to the folder two above the work
    // folder.
    QStringList usersFiles;
    friend void PrintTo(const StoredName &stored, std::ostream *out) { *out << stored.label; }
};

// Every file and folder under root with what each file holds, by its path relative to root.
QMap<QString, QByteArray> listing(const QString &root)
{
    QMap<QString, QByteArray> found;
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
        QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo entry(it.next());
        const QString path = QDir(root).relativeFilePath(entry.filePath());
        QFile file(entry.filePath());
        if (entry.isDir())
            found.insert(path, "<folder>");
        else
            found.insert(path, file.open(QIODevice::ReadOnly) ? file.readAll() : "<unreadable>");
    }
    return found;
}

class StoredNamesTest : public MainWindowFixture, public testing::WithParamInterface<StoredName>
{
protected:
    // Two folders of the test's own above the work folder.
    QString workFolder() const override { return work.path() + "/above/work"; }
    QString inWork(const QString &path) const { return "above/work/" + path; }

    void monitor()
    {
        form->PageControl->setCurrentIndex(TFormMain::pgMonitor);
        TFormMonitor *page = form->monitorPage();
        EXPECT_TRUE(waitFor(
            [&] {
                return page->Monitoring()
                    && page->CaManager->GetCollectAreas(form->CurrLgr()).contains("Public_Cloned");
            },
            15000));
        form->PageControl->setCurrentIndex(TFormMain::pgClockProgram);
    }

    // Whether the file, relative to the folder two above the work folder, may change: the
    // server's own folder, the programs' stored state, and the files named after a station of
    // the map, in the folders where they belong.
    bool mayChange(const QString &path) const
    {
        const QString settings = inWork("sys/inifiles/");
        const QString server = inWork("sys/bin/");
        // The server's data files: those of the station's name given by hand stay under the name
        // it had then, as a hand edit tells the server nothing; none of its other names stays.
        if (path.startsWith(server) && (path.endsWith(".dat") || path.endsWith(".part")))
            return path.startsWith(server + stationFileStem(Renamed) + '_');
        if (path.startsWith(server) || path.startsWith(inWork("sys/collect"))
            || path == settings + "ORVANE.ini")
            return true;
        for (const QString &station : stations)
            if (path == settings + SettingsFolder::stationFileName(station)
                || path == inWork(stationFileStem(station) + ".dat"))
                return true;
        return false;
    }

    OwnTrash trash;
    // The stations whose own files may come and go.
    QStringList stations;
};

} // namespace

TEST_P(StoredNamesTest, NoFileOutsideTheStationsOwnIsTouched)
{
    const StoredName &stored = GetParam();
    ASSERT_NO_FATAL_FAILURE(start());
    stations = form->VmrNetworkMap->GetLoggerNames().split("\r\n", Qt::SkipEmptyParts);
    stations << stored.name << Renamed;
    ASSERT_NO_FATAL_FAILURE(stop());
    ASSERT_NO_FATAL_FAILURE(editMap(Meadow, stored.name));
    for (const QString &file : stored.usersFiles) {
        ASSERT_TRUE(QDir().mkpath(QFileInfo(work.file(file)).path()));
        QFile user(work.file(file));
        ASSERT_TRUE(user.open(QIODevice::WriteOnly));
        user.write("the user's " + file.toUtf8() + "\r\n");
    }
    const QMap<QString, QByteArray> before = listing(work.path());
    const QString programsSettings = workFolder() + "/sys/inifiles/ORVANE.ini";
    const QString dataFile = workFolder() + '/' + stationFileStem(stored.name) + ".dat";

    // The station keeps working under its name.
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_NO_FATAL_FAILURE(select(stored.name));
    ASSERT_NO_FATAL_FAILURE(connect());
    EXPECT_EQ(form->FormOrvaneCollect->EditFilename->text(), dataFile);
    ASSERT_NO_FATAL_FAILURE(collect(true));
    ASSERT_NO_FATAL_FAILURE(collect(false));
    EXPECT_GT(QFileInfo(dataFile).size(), 0);
    ASSERT_NO_FATAL_FAILURE(monitor());
    form->actConnect->trigger();
    ASSERT_EQ(form->ConnState(), csDisconnected);
    EXPECT_EQ(
        TIniFile(workFolder() + "/sys/inifiles/" + SettingsFolder::stationFileName(stored.name))
            .readString("DataCollection", "Filename"),
        dataFile);
    form->RenameStn(stored.name, Renamed);
    ASSERT_TRUE(waitFor([&] { return button(Renamed) && !button(stored.name); }, 10000));
    EXPECT_TRUE(QFile::exists(workFolder() + "/sys/inifiles/" + Renamed + ".ini"));

    // Given the name again by hand, it is deleted under it.
    ASSERT_NO_FATAL_FAILURE(stop());
    ASSERT_NO_FATAL_FAILURE(editMap(Renamed, stored.name));
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_NO_FATAL_FAILURE(select(stored.name));
    ASSERT_NO_FATAL_FAILURE(connect());
    form->actConnect->trigger();
    ASSERT_EQ(form->ConnState(), csDisconnected);
    form->findChild<QAction *>("miDelete")->trigger();
    ASSERT_TRUE(waitFor([&] { return !button(stored.name); }, 10000));
    ASSERT_TRUE(waitFor([&] { return form->isEnabled(); }));
    ASSERT_NO_FATAL_FAILURE(stop());
    // A settings file written over leaves its old contents to a thread of their own to remove.
    ASSERT_TRUE(waitFor([&] {
        return !QDirIterator(work.path(), {"*.gone"}, QDir::Files, QDirIterator::Subdirectories)
                    .hasNext();
    }));

    const QMap<QString, QByteArray> after = listing(work.path());
    QStringList touched;
    for (const QMap<QString, QByteArray> *side : {&before, &after})
        for (auto entry = side->cbegin(); entry != side->cend(); ++entry)
            if (before.value(entry.key()) != after.value(entry.key()) && !mayChange(entry.key())
                && !touched.contains(entry.key()))
                touched << entry.key();
    EXPECT_EQ(touched, QStringList()) << stored.label;
    EXPECT_FALSE(TIniFile(programsSettings).sectionExists("DataCollection"));
    EXPECT_EQ(trash.files(), QStringList {SettingsFolder::stationFileName(stored.name)});
}

INSTANTIATE_TEST_SUITE_P(Names, StoredNamesTest,
    testing::Values(StoredName {"Parent", "../x", {"above/x.dat", "above/work/sys/x.ini"}},
        StoredName {"ProgramsOwn", "../inifiles/ORVANE", {}},
        StoredName {"TwoUp", "../../decoy",
            {"decoy.dat", "above/work/decoy.ini", "above/work/decoy_Public.dat",
                "above/work/decoy_Status.dat"}},
        StoredName {"Absolute", "/abs", {}},
        StoredName {"Backslash", "a\\b", {"above/work/sys/inifiles/a/b.ini"}},
        StoredName {"Hidden", ".hidden", {}}, StoredName {"Dots", "..", {}},
        StoredName {"ControlCharacter", "bell\x07", {}}, StoredName {"Long", QString(200, 'L'), {}},
        StoredName {"LongEscaped", QString("a.b/").repeated(50), {"above/work/a.b"}},
        StoredName {"Letters", QStringLiteral("\u0141\u00F3d\u017A_\u03A9mega"),
            {"above/work/?\u00F3d?_?mega.dat", "above/work/sys/bin/?\u00F3d?_?mega_Public.dat"}}),
    [](const testing::TestParamInfo<StoredName> &info) { return info.param.label; });
