/*
 * Checks what readVersionResource makes of two kinds of file: the running test program, whose own
 * version information has known contents, and files that hold none, for which the result must be
 * empty.
 */
#include "platform/VersionResource.h"

#include "tests/support/TempDir.h"

#include <QCoreApplication>
#include <QFile>
#include <gtest/gtest.h>

TEST(VersionResource, ReadsTheVersionInformationBuiltIntoAProgram)
{
    const auto resource = readVersionResource(QCoreApplication::applicationFilePath());
    ASSERT_TRUE(resource.has_value());
    // FileVersion below is the text "not dotted", so these numbers cannot come from parsing that
    // string.
    const std::array<quint16, 4> numbers {2, 1, 3, 4};
    EXPECT_EQ(resource->fixedFileVersion, numbers);
    // The product version defaults to the project's "major.minor".
    const QByteArray productVersion = QByteArray(ORVANE_VERSION).split('.').mid(0, 2).join('.');
    const struct
    {
        const char *name, *value;
    } cases[] = {{"ProductName", "Platform Tests"}, {"FileVersion", "not dotted"},
        {"ProductVersion", productVersion.constData()}, {"CompanyName", "Velmorrtek"},
        {"InternalName", "platform_tests"}, {"Comments", "quote \" and backslash \\"},
        {"LegalCopyright", ""}};
    // The fallback "absent" tells a missing string from LegalCopyright, which must be there and
    // empty.
    for (const auto &c : cases)
        EXPECT_EQ(resource->strings.value(c.name, "absent"), QString::fromUtf8(c.value)) << c.name;
}

TEST(VersionResource, FilesWithoutVersionInformationGiveNothing)
{
    TempDir dir;
    const struct
    {
        const char *name;
        QByteArray bytes;
    } cases[] = {{"text.txt", "just text"}, {"empty", ""},
        {"truncated",
            QByteArray("\x7f"
                       "ELF\x02\x01\x01",
                7)},
        {"garbage-elf",
            QByteArray("\x7f"
                       "ELF\x02\x01\x01")
                + QByteArray(200, '\xff')}};
    // The truncated file ends after 7 bytes of an ELF header; the garbage one goes on with 200
    // bytes of 0xff, so its header fields hold huge values.
    for (const auto &c : cases) {
        QFile file(dir.file(c.name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.bytes);
        file.close();
        EXPECT_FALSE(readVersionResource(file.fileName()).has_value()) << c.name;
    }
    EXPECT_FALSE(readVersionResource(dir.file("missing")).has_value());
}
