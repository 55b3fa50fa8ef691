// The remote file dialog against the stand-in server over a folder of this computer: listing,
// filters, sorting, typed paths, several files, new folders and the answers it must not take.
#include "tests/client/StandInFixture.h"

#include "platform/CommonDialogs.h"
#include "platform/MessageBox.h"
#include "tools/RemoteFileDialog.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QToolButton>

namespace {

// Drives the dialog's form without a user. SetUp fills a local folder, puts hooks in place of
// message boxes and text prompts, and connects; open then shows the form on that folder. Listings
// arrive through the event loop and are counted by OnListed, so a test acts on a widget, waits for
// the count to rise, and only then looks at the names shown.
class RemoteFileDialogTest : public StandInFixture
{
protected:
    void SetUp() override
    {
        StandInFixture::SetUp();
        // The sizes are chosen so that sorting them as text would show: "10" would come before "2"
        // and "3".
        const std::pair<const char *, int> made[]
            = {{"a.dat", 3}, {"b.dat", 2}, {"log.txt", 10}, {".hidden", 1}, {"data/inner.dat", 1}};
        for (const auto &[name, size] : made) {
            // Creates "data" before inner.dat is written into it; for the other names the folder
            // is already there.
            QDir().mkpath(QFileInfo(files.file(name)).path());
            QFile file(files.file(name));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(QByteArray(size, 'x'));
        }
        // Answers each box at once, since a modal box would stall the test, and keeps its text for
        // the checks.
        TMessageBox::AnswerHook = [this](const TMessageBox::Request &request) {
            boxes << request.text;
            return QMessageBox::Ok;
        };
        // Reads typedName at the time of the call, so a test can set it after SetUp.
        TCommonDialogs::TextAnswerHook
            = [this](const TCommonDialogs::TextRequest &) { return typedName; };
        connection->Connect();
        ASSERT_TRUE(waitFor([&] { return connection->GetConnected(); }));
    }
    void TearDown() override
    {
        // The hooks outlive a single test and capture this fixture, so they must be cleared before
        // it goes.
        TMessageBox::AnswerHook = nullptr;
        TCommonDialogs::TextAnswerHook = nullptr;
        form.reset();
        StandInFixture::TearDown();
    }

    // Opens the form on the folder, as execute does, and waits for its first listing.
    testing::AssertionResult open(
        const QString &filter = {}, bool multiSelect = false, const QString &fileName = {})
    {
        form.emplace();
        form->OnListed = [this] { ++listings; };
        form->Prepare({fileName, filter, 1, files.path(), "Choose", "&Open", multiSelect});
        form->open();
        return waitFor([&] { return listings > 0; });
    }

    // Call this straight after the action that asks for a listing. The count is read here, so an
    // answer handled between the action and this call would be missed and the wait would run out.
    testing::AssertionResult listedAgain()
    {
        const int before = listings;
        return waitFor([&] { return listings > before; });
    }

    TempDir files;
    std::optional<TFormRemoteFileDialog> form;
    int listings = 0;
    QStringList boxes;
    std::optional<QString> typedName;
};

} // namespace

TEST_F(RemoteFileDialogTest, ListsTheFolderByNameWithoutHiddenEntries)
{
    ASSERT_TRUE(open());
    EXPECT_EQ(form->currentDir(), files.path());
    EXPECT_EQ(form->shownNames(), (QStringList {"a.dat", "b.dat", "data", "log.txt"}));
    EXPECT_EQ(form->cbLookIn->currentText(), files.path());
    EXPECT_EQ(form->cbLookIn->itemText(0), "/") << "the one disc first";
    EXPECT_TRUE(form->miList->isChecked()) << "always opens in list view";

    form->openEntry("data");
    ASSERT_TRUE(listedAgain());
    EXPECT_EQ(form->currentDir(), files.file("data"));
    EXPECT_EQ(form->shownNames(), QStringList {"inner.dat"});
    // Going up is asked for only after "data" was listed, so the parent is the starting folder
    // again.
    form->BtnDirUp->click();
    ASSERT_TRUE(listedAgain());
    EXPECT_EQ(form->currentDir(), files.path());
}

TEST_F(RemoteFileDialogTest, AFilterHidesOtherFilesButNeverFolders)
{
    // The pattern is in capitals and the files are not, so a match also shows that case is
    // ignored.
    ASSERT_TRUE(open("Data files (*.dat)|*.DAT|Text files (*.txt)|*.txt"));
    EXPECT_EQ(form->shownNames(), (QStringList {"a.dat", "b.dat", "data"}));
    form->cbFilter->setCurrentIndex(1);
    ASSERT_TRUE(listedAgain());
    EXPECT_EQ(form->shownNames(), (QStringList {"data", "log.txt"}));
    EXPECT_EQ(form->chosenFilterIndex(), 2) << "counted from 1";
}

TEST_F(RemoteFileDialogTest, HeaderClicksReverseTheSortOrStartAnotherAscending)
{
    ASSERT_TRUE(open());
    // The form opens sorted by name ascending, so the first click on that column already reverses
    // it.
    form->sortByColumn(TRemoteColumn::Name);
    EXPECT_EQ(form->shownNames(), (QStringList {"log.txt", "data", "b.dat", "a.dat"}));
    form->sortByColumn(TRemoteColumn::Size);
    EXPECT_EQ(form->shownNames(), (QStringList {"data", "b.dat", "a.dat", "log.txt"}))
        << "as numbers, a folder's empty size first";
}

TEST_F(RemoteFileDialogTest, TypedPathsOpenFoldersOrNameANewFile)
{
    ASSERT_TRUE(open());
    // The doubled slash must collapse, and a path to an existing folder is entered instead of
    // being accepted as the choice.
    form->EditFileName->setText(files.path() + "//data");
    form->BtnOpen->click();
    ASSERT_TRUE(listedAgain());
    EXPECT_EQ(form->currentDir(), files.file("data"));
    EXPECT_TRUE(form->EditFileName->text().isEmpty());

    // No such file exists; the dialog still accepts the name, as saving to a new file needs.
    form->EditFileName->setText(files.path() + "/new.dat");
    form->BtnOpen->click();
    ASSERT_TRUE(waitFor([&] { return !form->isVisible(); }));
    EXPECT_EQ(form->result(), QDialog::Accepted);
    EXPECT_EQ(form->chosenFiles(), QStringList {files.file("new.dat")});
}

TEST_F(RemoteFileDialogTest, SeveralSelectedFilesAreQuotedAndChosenTogether)
{
    ASSERT_TRUE(open({}, true));
    form->selectEntries({"a.dat", "b.dat"});
    EXPECT_EQ(form->EditFileName->text(), R"("a.dat" "b.dat")");
    EXPECT_EQ(form->chosenFiles(), (QStringList {files.file("a.dat"), files.file("b.dat")}));
}

TEST_F(RemoteFileDialogTest, ANewFolderIsMadeListedAndSelected)
{
    ASSERT_TRUE(open());
    typedName = QStringLiteral("made");
    form->BtnDirNew->click();
    ASSERT_TRUE(listedAgain());
    EXPECT_TRUE(QFileInfo(files.file("made")).isDir());
    // The new folder must be the one selected row, so the user can find it among the other
    // entries.
    const QModelIndexList selected = form->LvElements->selectionModel()->selectedRows();
    ASSERT_EQ(selected.size(), 1);
    EXPECT_EQ(selected[0].data().toString(), "made");

    // typedName still holds "made", so this second request meets the existing folder and fails.
    form->BtnDirNew->click();
    ASSERT_TRUE(waitFor([&] { return !boxes.isEmpty(); }));
    EXPECT_TRUE(boxes[0].startsWith("Unable to Create Directory\r\n")) << boxes[0].toStdString();
}

TEST_F(RemoteFileDialogTest, OnlyTheLatestListingIsShownAndMissingFoldersAreNamed)
{
    ASSERT_TRUE(open());
    form->openEntry("data");
    // No events run between the two requests, so "data" is not yet the current folder and up leads
    // to the parent of the starting folder.
    form->BtnDirUp->click();
    ASSERT_TRUE(listedAgain());
    // Gives a late answer for "data" time to arrive. The count must stay at 2: the opening listing
    // and the one for the parent.
    runEventsFor(200);
    EXPECT_EQ(listings, 2) << "the answer to the first request was dropped";
    EXPECT_EQ(form->currentDir(), QFileInfo(files.path()).path());

    form->cbLookIn->setEditText(files.file("gone"));
    // Setting the text from code does not emit returnPressed, so the key press is imitated.
    emit form->cbLookIn->lineEdit()->returnPressed();
    ASSERT_TRUE(waitFor([&] { return !boxes.isEmpty(); }));
    EXPECT_EQ(boxes, QStringList {files.file("gone") + " does not exist."});
    EXPECT_TRUE(form->isVisible());
}

TEST_F(RemoteFileDialogTest, ExecuteReturnsTheChosenFullName)
{
    TRemoteFileDialog dialog;
    dialog.InitialDir = files.path();
    dialog.FileName = files.file("b.dat");
    bool closed = false;
    dialog.OnClose = [&](QObject *) { closed = true; };
    // execute does not return until the form closes, so the test has to act from inside it:
    // OnShowing hands over the form, and its first listing triggers the click on Open. The one
    // selected row shows that FileName was selected beforehand.
    dialog.OnShowing = [&](TFormRemoteFileDialog &shown) {
        shown.OnListed = [&shown] {
            EXPECT_EQ(shown.LvElements->selectionModel()->selectedRows().size(), 1);
            shown.BtnOpen->click();
        };
    };
    ASSERT_TRUE(dialog.execute());
    EXPECT_EQ(dialog.FileName, files.file("b.dat"));
    EXPECT_TRUE(closed);
}
