// The remote file dialog's rules apart from its window: typed paths, chosen names, filters and
// the sort by column.
#include "tools/RemoteFileEntries.h"

#include <gtest/gtest.h>

namespace {

// Builds elements in memory and passes them, or plain texts, to the RemoteFiles functions, so no
// window or server is needed. The tests are mostly tables of input and expected result. The sort
// test reorders one list again and again and compares just the names, which the two helpers here
// make short to write.
TRemoteElement file(const QString &name, qint64 size, int day)
{
    TRemoteElement element;
    element.name = name;
    element.size = size;
    element.modified = QDateTime(QDate(2026, 1, day), QTime(12, 0));
    return element;
}

QStringList names(const QList<TRemoteElement> &elements)
{
    QStringList listed;
    for (const TRemoteElement &element : elements)
        listed << element.name;
    return listed;
}

} // namespace

TEST(RemoteFileEntries, TypedTextNamesAFullPathARelativeOneOrAPlainFile)
{
    // A drive letter and a leading backslash both become a leading "/" here.
    const struct
    {
        QString typed;
        // No value means that the text is a plain file name and not a path.
        std::optional<QString> path;
    } cases[] = {
        {"/data/new.dat", QString("/data/new.dat")},
        {"/logs/x.dat", QString("/logs/x.dat")},
        {"//data", QString("/data")},
        {"/data//logs///x.dat", QString("/data/logs/x.dat")},
        {"logs/x.dat", QString("/home/me/logs/x.dat")},
        {"x.dat", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(RemoteFiles::typedPath(c.typed, "/home/me"), c.path) << c.typed.toStdString();
    // At the root the join must not double the slash.
    EXPECT_EQ(RemoteFiles::typedPath("x/y", "/"), "/x/y");
}

TEST(RemoteFileEntries, TheFileNameBoxGivesOneOrEveryQuotedName)
{
    const struct
    {
        QString text;
        // Without multi, unquoted text is one name, blanks included, and of several quoted names
        // the first is taken. With it, each quoted name counts, except empty ones.
        bool multi;
        QStringList names;
    } cases[] = {
        {"a.dat", false, {"a.dat"}},
        {"my file.dat", false, {"my file.dat"}},
        {R"("a.dat" "b.dat")", true, {"a.dat", "b.dat"}},
        {R"("a.dat" "b.dat")", false, {"a.dat"}},
        {R"(  "a.dat"   "")", true, {"a.dat"}},
        {"", true, {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(RemoteFiles::chosenNames(c.text, c.multi), c.names) << c.text.toStdString();
    EXPECT_EQ(RemoteFiles::joinPath("/", "a"), "/a");
    EXPECT_EQ(RemoteFiles::joinPath("/data", "a"), "/data/a");
    EXPECT_EQ(RemoteFiles::pathParts("/data/logs"), (QStringList {"/", "data", "logs"}));
}

TEST(RemoteFileEntries, FiltersMatchWholePatternsAndNeverHideFolders)
{
    TRemoteElement folder;
    folder.name = "logs";
    folder.folder = true;
    const struct
    {
        QString name;
        // Patterns are separated by ";" and one match is enough. "log.da" must fail because the
        // whole name has to match.
        QString patterns;
        bool shown;
    } cases[] = {
        {"log.dat", "*.DAT", true},
        {"log.txt", "*.DAT", false},
        {"log.da", "*.DAT", false},
        {"README", "*.DAT", false},
        {"log.csv", "*.DAT;*.CSV", true},
    };
    for (const auto &c : cases) {
        TRemoteElement element;
        element.name = c.name;
        EXPECT_EQ(RemoteFiles::passesFilter(element, c.patterns), c.shown) << c.name.toStdString();
    }
    // "logs" does not match the pattern by name, so it passes only for being a folder.
    EXPECT_TRUE(RemoteFiles::passesFilter(folder, "*.DAT"));
}

TEST(RemoteFileEntries, ColumnsSortAsTheirKindOfValue)
{
    // As text, the sizes would sort 10, 100, 9. The days give yet another order, so each column
    // has its own expected result.
    QList<TRemoteElement> elements {
        file("b.dat", 10, 3), file("A.dat", 9, 1), file("c.dat", 100, 2)};
    TRemoteElement folder;
    folder.name = "zz";
    folder.folder = true;
    // This folder has neither size nor date set, which puts it first when ascending and last when
    // descending.
    elements << folder;
    RemoteFiles::sortElements(elements, TRemoteColumn::Name, true);
    EXPECT_EQ(names(elements), (QStringList {"A.dat", "b.dat", "c.dat", "zz"}));
    RemoteFiles::sortElements(elements, TRemoteColumn::Size, true);
    EXPECT_EQ(names(elements), (QStringList {"zz", "A.dat", "b.dat", "c.dat"}))
        << "numbers, not texts; an empty size first";
    // Descending by day: 3, 2, 1, then the folder without a date.
    RemoteFiles::sortElements(elements, TRemoteColumn::Modified, false);
    EXPECT_EQ(names(elements), (QStringList {"b.dat", "c.dat", "A.dat", "zz"}));
}
