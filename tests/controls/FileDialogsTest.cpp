/*
 * Checks the save, open and folder dialogs: the filter text that follows from a station type, the
 * extension added to a typed name, and the folder a dialog hands back. Where a dialog has to be
 * answered, a test either sets FileAnswerHook, which receives the request and returns the chosen
 * path, or queues a zero-delay timer that acts while Execute() is running. The hook is shared
 * state outside the tests, so each test that sets it also resets it.
 */
#include "controls/DirectoryDialog.h"
#include "controls/VmrFileDialogs.h"
#include "platform/CommonDialogs.h"
#include "tests/support/TempDir.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

#include <vector>

TEST(VmrFileDialogs, FileTypesFollowTheStationType)
{
    struct Case
    {
        int type;
        const char *plain;
        const char *withObj;
    };
    // The OBJ entry sits just before All Files. Types 0 and 3 share the DLD list, which gets no
    // OBJ entry even in the open dialog, so both of their texts are equal. Types 7 and 53 offer
    // the same two program types in opposite order, so the order is part of the result.
    const Case cases[] = {
        {7, "QL9F Files (*.q95)|*.q95|QL9FX Files (*.q9x)|*.q9x|All Files (*.*)|*.*",
            "QL9F Files (*.q95)|*.q95|QL9FX Files (*.q9x)|*.q9x|OBJ Files (*.obj)|*.obj|All Files "
            "(*.*)|*.*"},
        {8, "Q85 Files (*.q85)|*.q85|All Files (*.*)|*.*",
            "Q85 Files (*.q85)|*.q85|OBJ Files (*.obj)|*.obj|All Files (*.*)|*.*"},
        {43, "QL1 Files (*.q10)|*.q10|QL1 Files (*.bin)|*.bin|All Files (*.*)|*.*",
            "QL1 Files (*.q10)|*.q10|QL1 Files (*.bin)|*.bin|OBJ Files (*.obj)|*.obj|All Files "
            "(*.*)|*.*"},
        {44, "Q60 Files (*.q60)|*.q60|All Files (*.*)|*.*",
            "Q60 Files (*.q60)|*.q60|OBJ Files (*.obj)|*.obj|All Files (*.*)|*.*"},
        {52, "Q80 Files (*.q80)|*.q80|All Files (*.*)|*.*",
            "Q80 Files (*.q80)|*.q80|OBJ Files (*.obj)|*.obj|All Files (*.*)|*.*"},
        {53, "QL9FX Files (*.q9x)|*.q9x|QL9F Files (*.q95)|*.q95|All Files (*.*)|*.*",
            "QL9FX Files (*.q9x)|*.q9x|QL9F Files (*.q95)|*.q95|OBJ Files (*.obj)|*.obj|All Files "
            "(*.*)|*.*"},
        {54, "Q40 Files (*.q40)|*.q40|All Files (*.*)|*.*",
            "Q40 Files (*.q40)|*.q40|OBJ Files (*.obj)|*.obj|All Files (*.*)|*.*"},
        {0, "DLD Files (*.dld)|*.dld|All Files (*.*)|*.*",
            "DLD Files (*.dld)|*.dld|All Files (*.*)|*.*"},
        {3, "DLD Files (*.dld)|*.dld|All Files (*.*)|*.*",
            "DLD Files (*.dld)|*.dld|All Files (*.*)|*.*"},
    };
    TVmrSaveDialog save;
    TVmrOpenDialog open;
    // ShowObj differs by default between the two dialogs, and the loop relies on that: neither
    // dialog has it set here.
    EXPECT_FALSE(save.ShowObj());
    EXPECT_TRUE(open.ShowObj());
    for (const Case &c : cases) {
        save.SetStationType(c.type);
        open.SetStationType(c.type);
        EXPECT_EQ(save.Filter(), QLatin1String(c.plain)) << c.type;
        EXPECT_EQ(open.Filter(), QLatin1String(c.withObj)) << c.type;
    }
}

TEST(VmrFileDialogs, SaveAddsTheExtensionOfTheChosenType)
{
    TVmrSaveDialog save;
    save.SetStationType(44);
    struct Case
    {
        int index;
        const char *ext;
    };
    // FilterIndex counts from 1. For type 44, index 1 gives ".q60", index 2 is All Files and gives
    // a bare ".", and 0 and 3 lie outside the two entries and give an empty text.
    for (const Case &c : {Case {0, ""}, Case {1, ".q60"}, Case {2, "."}, Case {3, ""}}) {
        save.FilterIndex = c.index;
        EXPECT_EQ(save.getSaveAsTypeExt(), QLatin1String(c.ext)) << c.index;
    }

    QString answer;
    TCommonDialogs::FileRequest asked;
    TCommonDialogs::FileAnswerHook = [&](const TCommonDialogs::FileRequest &request) {
        asked = request;
        return answer;
    };
    struct Typed
    {
        int index;
        const char *typed;
        const char *saved;
    };
    // A name without an extension gets the one of the chosen type, and index 0 ends in .q60 as
    // well. A name that has an extension keeps it, so prog.txt does not become prog.txt.q60. Under
    // All Files nothing is added, not even the dot that getSaveAsTypeExt() returns.
    for (const Typed &t :
        {Typed {1, "/tmp/prog", "/tmp/prog.q60"}, Typed {0, "/tmp/prog", "/tmp/prog.q60"},
            Typed {1, "/tmp/prog.txt", "/tmp/prog.txt"}, Typed {2, "/tmp/prog", "/tmp/prog"}}) {
        save.FilterIndex = t.index;
        // FileName still holds the result of the case before, so it is cleared to start each case
        // without a proposed name.
        save.FileName.clear();
        answer = QString::fromLatin1(t.typed);
        ASSERT_TRUE(save.Execute());
        EXPECT_EQ(save.FileName, QLatin1String(t.saved)) << t.typed;
    }
    // The hook overwrites this request on every call, so it describes the last case, index 2. The
    // "|" pairs have become a list in Qt's form, separated by ";;", and "*.*" has become "*".
    EXPECT_EQ(asked.filter, "Q60 Files (*.q60);;All Files (*)");
    EXPECT_EQ(asked.selectedFilter, "All Files (*)");
    // An empty answer counts as cancelling, which makes Execute() return false.
    answer.clear();
    EXPECT_FALSE(save.Execute());
    // The hook refers to local variables of this test, so it must be gone before they are.
    TCommonDialogs::FileAnswerHook = nullptr;
}

// Retrieving a file proposes it under its own name, whatever the station's program types: the
// dialog itself is asked, as the user meets it.
TEST(VmrFileDialogs, SaveProposesTheFilesOwnName)
{
    TempDir folder;
    struct Case
    {
        int type;
        const char *name;
    };
    for (const Case &c : {Case {54, "Default.dld"}, Case {44, "big.bin"}, Case {0, "prog.q40"},
             Case {54, "Logger.q40"}}) {
        TVmrSaveDialog save;
        save.SetStationType(c.type);
        save.FileName = folder.file(QLatin1String(c.name));
        QString proposed;
        // Execute() blocks until the dialog closes, so the check is queued beforehand and runs
        // inside the dialog's event loop. reject() then ends the dialog and lets Execute() return
        // false.
        QTimer::singleShot(0, [&] {
            for (QWidget *window : QApplication::topLevelWidgets())
                if (auto *dialog = qobject_cast<QFileDialog *>(window);
                    dialog && dialog->isVisible()) {
                    // value(0) gives an empty text when nothing is selected, so a missing proposal
                    // fails the comparison below instead of reading past the list.
                    proposed = QFileInfo(dialog->selectedFiles().value(0)).fileName();
                    dialog->reject();
                }
        });
        EXPECT_FALSE(save.Execute());
        EXPECT_EQ(proposed, QLatin1String(c.name)) << c.type;
    }
}

TEST(DirectoryDialog, NewFolderNamesAndTheRequiredFile)
{
    TempDir dir;
    QDir(dir.path()).mkdir("NewFolder");
    QDir(dir.path()).mkdir("NewFolder_2");
    // The plain name counts as the first, so numbers start at _2. With NewFolder and NewFolder_2
    // taken, the next free name is NewFolder_3.
    EXPECT_EQ(TFormDirectorydialog::getnewFolderName(dir.path()), dir.file("NewFolder_3"));

    QDir(dir.path()).mkdir("with");
    QFile file(dir.file("with/prog.dld"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();

    TFormDirectorydialog form;
    form.setMustIncludeFile("prog.dld");
    form.setDirectory(dir.path());
    EXPECT_EQ(form.getDirectory(), dir.path() + '/');
    // OK depends on the required file lying directly in the chosen folder. It exists only in the
    // subfolder "with", so the parent does not qualify.
    EXPECT_FALSE(form.BtnOK->isEnabled());
    form.setDirectory(dir.file("with"));
    EXPECT_TRUE(form.BtnOK->isEnabled());
    // A folder that does not exist is not taken over: the previous choice stays, with the trailing
    // slash that getDirectory() adds.
    form.setDirectory(dir.file("missing"));
    EXPECT_EQ(form.getDirectory(), dir.file("with/"));
}

TEST(DirectoryDialog, CancelStillTakesTheLastFolder)
{
    TempDir dir;
    QDir(dir.path()).mkdir("a");
    QDir(dir.path()).mkdir("b");
    TDirectoryDialog dialog;
    dialog.Directory = dir.file("a");
    QTimer::singleShot(0, [&] {
        ASSERT_TRUE(dialog.form());
        dialog.form()->setDirectory(dir.file("b"));
        dialog.form()->BtnCancel->click();
    });
    // Cancelling changes Directory all the same, so a caller must go by the return value and not
    // by an unchanged folder.
    EXPECT_FALSE(dialog.Execute());
    EXPECT_EQ(dialog.Directory, dir.file("b/"));
}

TEST(VmrFileDialogs, OpenAsksThePlatformDialogWithTheFileTypesAndTakesTheChoice)
{
    TVmrOpenDialog open;
    open.SetStationType(52);
    open.Title = "Open Program";
    open.InitialDir = "/data/programs";
    std::vector<TCommonDialogs::FileRequest> asked;
    TCommonDialogs::FileAnswerHook = [&](const TCommonDialogs::FileRequest &request) {
        asked.push_back(request);
        return QStringLiteral("/data/programs/weather.obj");
    };
    // The open dialog lists Q80, OBJ and All Files for type 52, so index 2 means the OBJ entry and
    // must arrive as the selected filter.
    open.FilterIndex = 2;
    EXPECT_TRUE(open.Execute());
    TCommonDialogs::FileAnswerHook = nullptr;
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].kind, TCommonDialogs::OpenFile);
    EXPECT_EQ(asked[0].caption, "Open Program");
    EXPECT_EQ(asked[0].folder, "/data/programs");
    EXPECT_EQ(asked[0].filter, "Q80 Files (*.q80);;OBJ Files (*.obj);;All Files (*)");
    EXPECT_EQ(asked[0].selectedFilter, "OBJ Files (*.obj)");
    EXPECT_EQ(open.FileName, "/data/programs/weather.obj"); // opening never adds an extension
    EXPECT_EQ(open.FilterIndex, 2);
}
