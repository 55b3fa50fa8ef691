// The program file writer: saves are written in the order they were handed over, each outcome is
// signalled once on the owner's thread, and the writer goes only once all are written.
#include "model/program/ProgramFileWriter.h"
#include "tests/support/TempDir.h"
#include "tests/support/WaitFor.h"

#include <QFile>

#include <gtest/gtest.h>

#include <memory>

namespace {

QByteArray read(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

TEST(ProgramFileWriter, WritesInOrderAndSignalsEachOutcome)
{
    TempDir dir;
    auto writer = std::make_unique<TProgramFileWriter>();
    QStringList outcomes;
    QObject::connect(
        writer.get(), &TProgramFileWriter::Finished, [&](const QString &fileName, bool written) {
            outcomes << fileName + (written ? " written" : " failed");
        });
    const QString file = dir.file("P.KZW");
    const QString nowhere = dir.file("no/folder/P.KZW");
    writer->Write(file, "first");
    writer->Write(nowhere, "lost");
    writer->Write(file, "second");
    // The window's thread hears of them by itself.
    ASSERT_TRUE(waitFor([&] { return outcomes.size() == 3; }));
    EXPECT_EQ(outcomes, QStringList({file + " written", nowhere + " failed", file + " written"}));
    EXPECT_EQ(read(file), "second");
    EXPECT_FALSE(QFile::exists(nowhere));

    // The writer goes with its saves written.
    writer->Write(file, "last");
    writer.reset();
    EXPECT_EQ(read(file), "last");
}
