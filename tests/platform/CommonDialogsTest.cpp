// The platform's file dialogs as the user meets them (the dialog itself, on the offscreen
// display): what they list and propose.
#include "platform/CommonDialogs.h"
#include "tests/support/TempDir.h"
#include "tests/support/WaitFor.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QListView>
#include <QTimer>

namespace {

// The names the shown dialog lists, once its folder has been read.
QStringList listed(QFileDialog *dialog, int expected)
{
    auto *view = dialog->findChild<QListView *>(QStringLiteral("listView"));
    QStringList names;
    waitFor([&] {
        names.clear();
        const QModelIndex root = view->rootIndex();
        for (int row = 0; row < view->model()->rowCount(root); ++row)
            names << view->model()->index(row, 0, root).data().toString();
        return names.size() >= expected;
    });
    names.sort();
    return names;
}

QFileDialog *shownDialog()
{
    for (QWidget *window : QApplication::topLevelWidgets())
        if (auto *dialog = qobject_cast<QFileDialog *>(window); dialog && dialog->isVisible())
            return dialog;
    return nullptr;
}

} // namespace

// Programs here have no extension: the programs filter lists what may be run, with the folders to
// find it in, and "All Files" beside it lists everything.
TEST(CommonDialogs, TheProgramsFilterListsTheFilesThatRun)
{
    TempDir folder;
    QFile program(folder.file("Glassine"));
    ASSERT_TRUE(program.open(QIODevice::WriteOnly));
    program.write("#!/bin/sh\n");
    program.close();
    ASSERT_TRUE(program.setPermissions(program.permissions() | QFile::ExeOwner));
    QFile notes(folder.file("notes.txt"));
    ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
    notes.close();
    ASSERT_TRUE(QDir(folder.path()).mkdir("tools"));

    QStringList filters;
    QStringList programs;
    QStringList all;
    QTimer::singleShot(0, [&] {
        QFileDialog *dialog = shownDialog();
        ASSERT_TRUE(dialog);
        auto *types = dialog->findChild<QComboBox *>(QStringLiteral("fileTypeCombo"));
        for (int item = 0; item < types->count(); ++item)
            filters << types->itemText(item);
        programs = listed(dialog, 2);
        // As the user chooses the other filter.
        types->setCurrentIndex(1);
        emit types->textActivated(types->currentText());
        all = listed(dialog, 3);
        dialog->reject();
    });
    EXPECT_TRUE(
        TCommonDialogs::getOpenProgramName(nullptr, "Find Glassine application", folder.path())
            .isEmpty());
    EXPECT_EQ(filters, (QStringList {"Applications", "All Files"}));
    EXPECT_EQ(programs, (QStringList {"Glassine", "tools"}));
    EXPECT_EQ(all, (QStringList {"Glassine", "notes.txt", "tools"}));
}
