// The modem list dialog against the stand-in server: choosing, adding, changing and deleting
// the user's own modems, each shown once the server has confirmed it.
#include "tests/client/StandInFixture.h"

#include "client/modem/ModemSettings.h"
#include "platform/CommonDialogs.h"
#include "platform/MessageBox.h"
#include "tools/ModemDataBase.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

namespace {

// Drives the modem dialog with prepared answers. The test sets answer and typed; boxes and
// proposals record what the dialog asked. All four can be changed in the middle of a test, because
// the hooks read them at each call.
class ModemDataBaseTest : public StandInFixture
{
protected:
    void SetUp() override
    {
        StandInFixture::SetUp();
        TMessageBox::AnswerHook = [this](const TMessageBox::Request &request) {
            boxes << request.text;
            return answer;
        };
        TCommonDialogs::TextAnswerHook = [this](const TCommonDialogs::TextRequest &request) {
            proposals << request.text;
            // Names are handed out in order, one for each question. With none left the answer is
            // an empty optional, which stands for a cancelled input box.
            return typed.isEmpty() ? std::nullopt : std::optional<QString>(typed.takeFirst());
        };
        connection->Connect();
        ASSERT_TRUE(waitFor([&] { return connection->GetConnected(); }));
    }
    void TearDown() override
    {
        TMessageBox::AnswerHook = nullptr;
        TCommonDialogs::TextAnswerHook = nullptr;
        // The dialog uses the connection, so it goes before the base fixture takes that down.
        form.reset();
        StandInFixture::TearDown();
    }

    // Opens the dialog as Execute does, without its modal loop, once the list is shown.
    testing::AssertionResult open(const QString &modem)
    {
        // emplace destroys a dialog left from before and builds a new one. QDialog::open returns
        // at once, so the test itself waits, both for the list and for the access level that
        // enables the New button.
        form.emplace();
        form->Prepare(&*connection, modem);
        form->open();
        return waitFor([&] { return form->lbModems->count() > 0 && form->BtnNew->isEnabled(); });
    }

    QStringList names() const
    {
        QStringList shown;
        for (int i = 0; i < form->lbModems->count(); ++i)
            shown << form->lbModems->item(i)->text();
        return shown;
    }

    testing::AssertionResult listed(const QString &name)
    {
        return waitFor([&] { return names().contains(name); });
    }

    // Held in an optional so that a test decides when the dialog is built and when it goes, as the
    // restart test needs.
    std::optional<TFormModemDataBase> form;
    QStringList boxes;
    QStringList proposals;
    QStringList typed;
    QMessageBox::StandardButton answer = QMessageBox::Yes;
};

} // namespace

TEST_F(ModemDataBaseTest, AModemTheServerDoesNotListChoosesTheDefaultOne)
{
    form.emplace();
    form->Prepare(&*connection, QStringLiteral("Gone Modem"));
    EXPECT_FALSE(form->BtnNew->isEnabled()) << "nothing may change before the access level";
    EXPECT_FALSE(form->EditReset->isEnabled());
    form->open();
    // Two entries are the built-in ones; the unknown name is not added to them.
    ASSERT_TRUE(waitFor([&] { return form->lbModems->count() == 2; }))
        << boxes.join('\n').toStdString();
    EXPECT_EQ(form->currentModem, "<default modem>");
    EXPECT_EQ(form->editModemName->text(), "<default modem>");
    EXPECT_EQ(form->EditReset->text(), "ATZ");
    ASSERT_TRUE(waitFor([&] { return form->BtnNew->isEnabled(); }));
    EXPECT_FALSE(form->BtnDelete->isEnabled()) << "built-in entries stay";
    EXPECT_FALSE(form->EditReset->isEnabled());
}

TEST_F(ModemDataBaseTest, NewModemsGetTheFirstFreeProposedNameAndATakenNameIsAskedAgain)
{
    ASSERT_TRUE(open(QStringLiteral("Standard 56000 bps Modem")));
    for (const char *name : {"New Modem", "New Modem1"}) {
        typed = {QLatin1String(name)};
        form->BtnNew->click();
        // The next proposal depends on the names already listed, so each new entry must have
        // arrived before the button is clicked again.
        ASSERT_TRUE(listed(QLatin1String(name)));
    }
    EXPECT_EQ(proposals, (QStringList {"New Modem", "New Modem1"}));

    proposals.clear();
    // The first answer differs from the existing "New Modem1" only in case and is still refused.
    // The dialog then asks again with the typed text as its proposal, and the second answer is
    // accepted.
    typed = {QStringLiteral("new modem1"), QStringLiteral("Barn modem")};
    form->BtnNew->click();
    EXPECT_EQ(proposals, (QStringList {"New Modem2", "new modem1"}));
    EXPECT_EQ(
        boxes, QStringList {"new modem1 is already used.\r\nPlease choose a different name."});
    ASSERT_TRUE(listed("Barn modem"));
    EXPECT_EQ(form->currentModem, "Barn modem");
    EXPECT_TRUE(form->BtnDelete->isEnabled());

    // Nothing is left to type, so the next question counts as cancelled.
    typed.clear();
    form->BtnNew->click();
    EXPECT_FALSE(names().contains("New Modem2")) << "a cancelled name adds nothing";
}

TEST_F(ModemDataBaseTest, OkWithASavedChangeClosesOnceTheServerHasIt)
{
    typed = {QStringLiteral("Field modem")};
    ASSERT_TRUE(open(QStringLiteral("<default modem>")));
    form->BtnNew->click();
    ASSERT_TRUE(listed("Field modem"));
    // A new entry can be listed before its fields are open for editing.
    ASSERT_TRUE(waitFor([&] { return form->EditInit->isEnabled(); }));

    form->EditInit->setText(QStringLiteral("AT&F S0=1"));
    EXPECT_TRUE(form->BtnSave->isEnabled());
    EXPECT_FALSE(form->BtnNew->isEnabled()) << "no new entry while one has unsaved edits";
    // The question is answered with Yes, so OK first sends the change. The dialog may close only
    // when the server has confirmed it, which is why it is still visible right after the click.
    form->BtnOK->click();
    EXPECT_EQ(boxes, QStringList {"Save modem changes?"});
    EXPECT_TRUE(form->isVisible()) << "still waiting for the server";
    ASSERT_TRUE(waitFor([&] { return !form->isVisible(); }));
    EXPECT_EQ(form->result(), QDialog::Accepted);
    EXPECT_EQ(form->currentModem, "Field modem");
    EXPECT_EQ(form->EditInit->text(), "AT&F S0=1") << "shown as the server sent it back";
}

TEST_F(ModemDataBaseTest, TheUsersOwnModemsAreThereAfterTheServerRestarts)
{
    typed = {QStringLiteral("Barn modem")};
    ASSERT_TRUE(open(QStringLiteral("<default modem>")));
    form->BtnNew->click();
    ASSERT_TRUE(listed("Barn modem"));
    ASSERT_TRUE(waitFor([&] { return form->EditInit->isEnabled(); }));
    form->EditInit->setText(QStringLiteral("AT&F S0=2"));
    form->BtnSave->click();
    ASSERT_TRUE(waitFor([&] { return !form->BtnSave->isEnabled(); }));
    // Taken down from the inside out: the dialog uses the connection, and the connection uses the
    // server.
    form.reset();

    // The same working folder, a new server on it.
    connection.reset();
    server.stop();
    ASSERT_TRUE(server.start()) << server.startError().toStdString();
    ASSERT_TRUE(server.enable());
    makeConnection();
    connection->Connect();
    ASSERT_TRUE(waitFor([&] { return connection->GetConnected(); }));

    ASSERT_TRUE(open(QStringLiteral("Barn modem")));
    // The built-in entries come first and the user's own modem after them.
    EXPECT_EQ(names(), (QStringList {"<default modem>", "Standard 56000 bps Modem", "Barn modem"}));
    EXPECT_EQ(form->currentModem, "Barn modem");
    EXPECT_EQ(form->EditInit->text(), "AT&F S0=2");
    EXPECT_TRUE(form->BtnDelete->isEnabled()) << "still the user's own";
}

TEST_F(ModemDataBaseTest, ChoosingAnotherEntryOffersToSaveAndDeleteAsksFirst)
{
    typed = {QStringLiteral("Spare")};
    ASSERT_TRUE(open(QStringLiteral("<default modem>")));
    form->BtnNew->click();
    ASSERT_TRUE(listed("Spare"));
    ASSERT_TRUE(waitFor([&] { return form->EditReset->isEnabled(); }));

    form->EditReset->setText(QStringLiteral("ATZ9"));
    // No throws the edit away but still lets the selection move on, so the dialog ends up on the
    // first entry with nothing left to save.
    answer = QMessageBox::No;
    form->lbModems->setCurrentRow(0);
    EXPECT_EQ(boxes, QStringList {"Save modem changes?"});
    EXPECT_EQ(form->currentModem, "<default modem>");
    EXPECT_FALSE(form->BtnSave->isEnabled());

    boxes.clear();
    form->lbModems->setCurrentRow(int(names().indexOf("Spare")));
    EXPECT_EQ(form->EditReset->text(), "ATZ") << "the change was not saved";
    form->BtnDelete->click();
    EXPECT_EQ(boxes, QStringList {"Are you sure you wish to delete Spare?"});
    EXPECT_TRUE(names().contains("Spare")) << "No keeps it";
    // The same button is clicked again with the other answer, so only the answer decides whether
    // the entry goes.
    answer = QMessageBox::Yes;
    form->BtnDelete->click();
    ASSERT_TRUE(waitFor([&] { return !names().contains("Spare"); }));
    EXPECT_EQ(form->currentModem, "<default modem>");
}

TEST_F(ModemDataBaseTest, ARefusedSaveKeepsTheDialogOpenThroughLaterUpdates)
{
    typed = {QStringLiteral("Spare")};
    ASSERT_TRUE(open(QStringLiteral("<default modem>")));
    form->BtnNew->click();
    ASSERT_TRUE(listed("Spare"));
    ASSERT_TRUE(waitFor([&] { return form->EditInit->isEnabled(); }));
    form->EditInit->setText(QStringLiteral("AT&F"));
    // The entry went away on the server meanwhile, so the change is refused.
    form->editModemName->setText(QStringLiteral("Ghost"));
    form->BtnOK->click();
    // The first box is the question about saving, the second the report that the server refused.
    ASSERT_TRUE(waitFor([&] { return boxes.size() == 2; }));
    EXPECT_EQ(boxes[0], "Save modem changes?");

    // Another client adds a modem, which sends a list update to the open dialog. The dialog must
    // not take that for the confirmation of its own refused save and close.
    TModemSettings other;
    other.SetServerConnection(&*connection);
    other.Connect();
    other.AddModem(QStringLiteral("Unrelated"), QStringLiteral("ATZ"), QStringLiteral("AT"));
    ASSERT_TRUE(listed("Unrelated"));
    // Gives a wrong, late close the time to happen before visibility is checked.
    runEventsFor(100);
    EXPECT_TRUE(form->isVisible());
    other.SetServerConnection(nullptr);
}
