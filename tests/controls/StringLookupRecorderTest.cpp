/*
 * Lets the recorder write in a child process and reads back the result. The parent test starts
 * this same test program with the recorder's folder in its environment and a filter for the child
 * test, which looks up texts and fills a small form. Once the child has ended, the parent compares
 * the tab-separated lines of group, key and default text in the one file it left.
 */
#include "controls/StringLookupRecorder.h"
#include "controls/StringLoader.h"
#include "tests/support/TempDir.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QSet>
#include <gtest/gtest.h>

namespace {

// Runs only in the process RecordsEachLookupAndEachShownTextOnce starts: the recorder reads its
// folder once, at its first use.
TEST(StringLookupRecorderChild, LooksUpAndFillsAFormWithoutALoader)
{
    if (!StringLookupRecorder::enabled())
        GTEST_SKIP() << "runs in the process the recorder's test starts";
    EXPECT_EQ(getStr("STR_One", "Recorded", "One text"), "One text");
    // The same lookup in other case must add no line; the spelling seen first is the one recorded.
    getStr("str_one", "recorded", "One text");
    QWidget form;
    form.setObjectName("RecordedForm");
    form.setWindowTitle("A Form");
    auto *label = new QLabel("Shown words", &form);
    label->setObjectName("Label1");
    (new QLabel("42", &form))->setObjectName("Number");
    new QLabel("Without a name", &form);
    auto *button = new QPushButton("&OK", &form);
    button->setObjectName("BtnOK");
    button->setToolTip("Accept it");
    auto *choice = new QComboBox(&form);
    choice->setObjectName("cbChoice");
    // Both items make one record, joined by a backslash and an n instead of a real line break,
    // because a record is one line.
    choice->addItems({"First", "Second"});
    fillForm(&form);
    EXPECT_EQ(label->text(), "Shown words");
}

TEST(StringLookupRecorder, RecordsEachLookupAndEachShownTextOnce)
{
    TempDir folder;
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(StringLookupRecorder::folderVariable, folder.path());
    child.setProcessEnvironment(environment);
    child.start(
        QCoreApplication::applicationFilePath(), {"--gtest_filter=StringLookupRecorderChild.*"});
    ASSERT_TRUE(child.waitForFinished(60000));
    // A skipped child exits with 0 too, so it is the file count below that shows it recorded.
    ASSERT_EQ(child.exitCode(), 0) << child.readAllStandardOutput().toStdString();

    const QStringList files = QDir(folder.path()).entryList({"*.lookups"}, QDir::Files);
    ASSERT_EQ(files.size(), 1);
    QFile file(QDir(folder.path()).filePath(files.first()));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text));
    const QStringList lines = QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
    // Numbers and components without a name are not texts to translate.
    EXPECT_EQ(QSet<QString>(lines.cbegin(), lines.cend()),
        QSet<QString>({"Recorded\tSTR_One\tOne text", "RecordedForm\tRecordedForm.Caption\tA Form",
            "RecordedForm\tLabel1.Caption\tShown words", "RecordedForm\tBtnOK.Caption\t&OK",
            "RecordedForm\tBtnOK.Hint\tAccept it",
            "RecordedForm\tcbChoice.Items.Text\tFirst\\nSecond"}));
    // The sets above hide repeated lines; the count shows that none was written twice.
    EXPECT_EQ(lines.size(), 6);
}

} // namespace
