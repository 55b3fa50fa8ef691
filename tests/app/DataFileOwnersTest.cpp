// The store of the device that filled each data file: a damaged one is set aside, and of what it
// held only the entries written whole are kept, so that it never names a device that filled no
// file.
#include "app/collect/DataFileOwners.h"
#include "tests/support/TempDir.h"
#include "tests/support/WaitFor.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <gtest/gtest.h>

#include <functional>

namespace {

const QString FirstFile = QStringLiteral("/data/first.dat");
const QString SecondFile = QStringLiteral("/data/second.dat");

struct Damage
{
    const char *name;
    std::function<QByteArray(QByteArray)> damage;
    bool setAside;
    // The fillers known of both files afterwards.
    quint32 first;
    quint32 second;
};

TEST(DataFileOwners, ADamagedStoreIsSetAsideWithOnlyItsWholeEntriesKept)
{
    // The store cut short after the last place of the text.
    const auto cutAfter = [](const QByteArray &text) {
        return
            [text](QByteArray store) { return store.left(store.lastIndexOf(text) + text.size()); };
    };
    const Damage damages[] = {
        {"whole", [](QByteArray store) { return store; }, false, 12, 34},
        {"cut inside a device's number", cutAfter("FilledBy=3"), true, 12, 0},
        {"cut at the end of a line inside an entry", cutAfter("Path=/data/second.dat\n"), true, 12,
            0},
        {"cut inside a section's name", cutAfter("[File "), true, 12, 0},
        {"a line of garbage",
            [](QByteArray store) {
                return store.replace("[Device 12]", "\x01\x7f garbage\n[Device 12]");
            },
            true, 12, 34},
        {"a path changed",
            [](QByteArray store) {
                return store.replace("Path=/data/second", "Path=/data/secont");
            },
            true, 12, 0},
        {"no text at all", [](QByteArray) { return QByteArray("\xff\xfe\x00\x01[\x80", 6); }, true,
            0, 0},
    };
    TempDir work;
    for (const Damage &damage : damages) {
        SCOPED_TRACE(damage.name);
        const QString workDir = work.file(damage.name) + '/';
        const QString folder = workDir + "sys/collect/";
        const QString store = folder + "DataFileOwners.ini";
        {
            TDataFileOwners owners(workDir);
            ASSERT_TRUE(owners.noteFilled(FirstFile, 12));
            ASSERT_TRUE(owners.noteFilled(SecondFile, 34));
        }
        QFile file(store);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        const QByteArray damaged = damage.damage(file.readAll());
        ASSERT_TRUE(file.resize(0));
        ASSERT_EQ(file.write(damaged), damaged.size());
        file.close();

        TDataFileOwners owners(workDir);
        EXPECT_EQ(owners.filler(FirstFile), damage.first);
        EXPECT_EQ(owners.filler(SecondFile), damage.second);
        EXPECT_EQ(owners.lastFile(12), damage.first ? FirstFile : QString());
        EXPECT_EQ(owners.lastFile(34), damage.second ? SecondFile : QString());
        const QStringList aside = QDir(folder).entryList({"DataFileOwners.ini.damaged-*"});
        if (!damage.setAside) {
            EXPECT_TRUE(owners.setAsideAs().isEmpty());
            EXPECT_TRUE(aside.isEmpty());
            continue;
        }
        ASSERT_EQ(aside, QStringList {owners.setAsideAs()});
        QFile kept(folder + aside.first());
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(kept.readAll(), damaged);

        // The new store is whole: it takes what is noted next and is set aside no more.
        EXPECT_TRUE(owners.noteFilled(SecondFile, 56));
        TDataFileOwners again(workDir);
        EXPECT_TRUE(again.setAsideAs().isEmpty());
        EXPECT_EQ(again.filler(FirstFile), damage.first);
        EXPECT_EQ(again.filler(SecondFile), 56u);
    }
    // A store written over leaves its old contents to a thread of their own to remove; the folder
    // goes once they are gone.
    EXPECT_TRUE(waitFor([&] {
        return !QDirIterator(work.path(), {"*.gone"}, QDir::Files, QDirIterator::Subdirectories)
                    .hasNext();
    }));
}

} // namespace
