/*
 * Checks message boxes and common dialogs from two sides. Most tests install a hook that records
 * each request and returns a prepared answer, so no window opens and both the request and the
 * translated result can be compared. The last two tests run with no hook and let a real modal
 * dialog open; a zero-delay timer queued beforehand fires inside the dialog's own event loop,
 * measures the window and closes it. The hooks outlive a single test, so whichever test sets one
 * has to clear it again.
 */
#include "platform/MessageBox.h"
#include "platform/CommonDialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QFontMetrics>
#include <QHeaderView>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>
#include <gtest/gtest.h>

namespace {

// Installs the message box hook around each test. The hook captures this, so it must not outlive
// the fixture; googletest builds a new fixture for each test, which is why shown starts empty and
// answer starts as Ok.
class MessageBoxTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TMessageBox::AnswerHook = [this](const TMessageBox::Request &request) {
            shown.push_back(request);
            return answer;
        };
    }
    // Runs even when a fatal assertion ended the test body early, so the hook never keeps a
    // pointer to a destroyed fixture.
    void TearDown() override { TMessageBox::AnswerHook = nullptr; }

    std::vector<TMessageBox::Request> shown;
    // Read through this at the moment of the call, so a test can change it between two boxes.
    QMessageBox::StandardButton answer = QMessageBox::Ok;
};

} // namespace

TEST_F(MessageBoxTest, TheHookAnswersInsteadOfShowing)
{
    answer = QMessageBox::No;
    EXPECT_EQ(
        TMessageBox::question(nullptr, "Confirm Action", "Disconnect and exit?"), QMessageBox::No);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].icon, QMessageBox::Question);
    EXPECT_EQ(shown[0].title, "Confirm Action");
    EXPECT_EQ(shown[0].text, "Disconnect and exit?");
    EXPECT_EQ(shown[0].buttons, QMessageBox::Yes | QMessageBox::No);
}

TEST_F(MessageBoxTest, WindowsFlagsMapToButtonsIconsAndResults)
{
    // The default button is counted in the order of the box's buttons: MB_YESNO with MB_DEFBUTTON2
    // gives No. The last row asks for a third button where there are only two, and the default
    // falls back to the first, Retry. Its answer, No, is not on the box either, yet IDNO comes
    // back: the result follows from the answer alone.
    const struct
    {
        unsigned flags;
        QMessageBox::StandardButtons buttons;
        QMessageBox::Icon icon;
        QMessageBox::StandardButton defaultButton, answer;
        int result;
    } cases[] = {
        {TMessageBox::MB_OK, QMessageBox::Ok, QMessageBox::NoIcon, QMessageBox::Ok, QMessageBox::Ok,
            TMessageBox::IDOK},
        {TMessageBox::MB_YESNO | TMessageBox::MB_ICONQUESTION | TMessageBox::MB_DEFBUTTON2,
            QMessageBox::Yes | QMessageBox::No, QMessageBox::Question, QMessageBox::No,
            QMessageBox::Yes, TMessageBox::IDYES},
        {TMessageBox::MB_YESNOCANCEL | TMessageBox::MB_ICONEXCLAMATION,
            QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Warning,
            QMessageBox::Yes, QMessageBox::Cancel, TMessageBox::IDCANCEL},
        {TMessageBox::MB_ABORTRETRYIGNORE | TMessageBox::MB_ICONHAND | TMessageBox::MB_DEFBUTTON3,
            QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore, QMessageBox::Critical,
            QMessageBox::Ignore, QMessageBox::Retry, TMessageBox::IDRETRY},
        {TMessageBox::MB_RETRYCANCEL | TMessageBox::MB_ICONASTERISK | TMessageBox::MB_DEFBUTTON3,
            QMessageBox::Retry | QMessageBox::Cancel, QMessageBox::Information, QMessageBox::Retry,
            QMessageBox::No, TMessageBox::IDNO},
    };
    for (const auto &c : cases) {
        // Without this the size check below would hold for the first row only, and shown[0] would
        // stay that row's request.
        shown.clear();
        answer = c.answer;
        EXPECT_EQ(TMessageBox::messageBox(nullptr, "text", "caption", c.flags), c.result)
            << c.flags;
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].buttons, c.buttons) << c.flags;
        EXPECT_EQ(shown[0].icon, c.icon) << c.flags;
        EXPECT_EQ(shown[0].defaultButton, c.defaultButton) << c.flags;
        EXPECT_EQ(shown[0].title, "caption");
    }
}

TEST(CommonDialogs, HooksAnswerFileAndFontDialogs)
{
    std::vector<TCommonDialogs::FileRequest> asked;
    TCommonDialogs::FileAnswerHook = [&](const TCommonDialogs::FileRequest &request) {
        asked.push_back(request);
        // The empty string stands for a cancelled save. The folder dialog gets the same file path
        // as the open dialog, which shows that the answer is handed on unchanged.
        return request.kind == TCommonDialogs::SaveFile ? QString() : QStringLiteral("/x/y.dld");
    };
    // An empty optional means that no font was chosen, as opposed to a default font.
    TCommonDialogs::FontAnswerHook = [](const QFont &) { return std::optional<QFont>(); };
    EXPECT_EQ(
        TCommonDialogs::getOpenFileName(nullptr, "Open", "/x", "Programs (*.dld)"), "/x/y.dld");
    EXPECT_EQ(TCommonDialogs::getSaveFileName(nullptr, "Save"), "");
    EXPECT_EQ(TCommonDialogs::getExistingDirectory(nullptr, "Folder", "/x"), "/x/y.dld");
    EXPECT_FALSE(TCommonDialogs::getFont(nullptr, QFont()).has_value());
    // Cleared ahead of the ASSERT below, which returns from the test when it fails: the file hook
    // refers to the local asked and would be left dangling for later tests.
    TCommonDialogs::FileAnswerHook = nullptr;
    TCommonDialogs::FontAnswerHook = nullptr;
    ASSERT_EQ(asked.size(), 3u);
    EXPECT_EQ(asked[0].kind, TCommonDialogs::OpenFile);
    EXPECT_EQ(asked[0].filter, "Programs (*.dld)");
    EXPECT_EQ(asked[2].kind, TCommonDialogs::Folder);
    EXPECT_EQ(asked[2].folder, "/x");
}

TEST(MessageBoxWindow, IsAsWideAsItsTitleNeeds)
{
    const QString title = QStringLiteral("Brisklet for Orvane");
    int width = 0;
    // Has to be queued before the box opens, because information() returns only once the box is
    // closed. For the same reason the lambda can write to the local width by reference.
    QTimer::singleShot(0, qApp, [&width] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        width = box->width();
        box->done(QMessageBox::Ok);
    });
    // The text is kept much shorter than the title, so the text alone cannot make the box wide
    // enough.
    TMessageBox::information(nullptr, title, QStringLiteral("OK"));
    QFont bold = QApplication::font();
    bold.setBold(true);
    // Room for the title bar's icon and buttons beside the title.
    EXPECT_GE(width, QFontMetrics(bold).horizontalAdvance(title) + 150);
}

TEST(CommonDialogs, TheOpenDialogShowsItsColumnsWholeOnASmallScreen)
{
    // The offscreen screen is 800 by 600.
    ASSERT_LE(QGuiApplication::primaryScreen()->availableGeometry().width(), 800);
    QTemporaryDir folder;
    QStringList cut;
    QSize size;
    QTimer::singleShot(0, qApp, [&] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        // The frame is included, so the limits at the end apply to the whole window and not just
        // its contents.
        size = dialog->frameGeometry().size();
        auto *details = dialog->findChild<QTreeView *>(QStringLiteral("treeView"));
        ASSERT_NE(details, nullptr);
        const QHeaderView *header = details->header();
        // Column 0 is left out of the check. Another column counts as cut when it is narrower than
        // its header asks for, or when it ends beyond the visible part: at position 500 and 120
        // wide it ends at 620, which is cut in a viewport of 600.
        for (int column = 1; column < header->count(); ++column) {
            if (header->sectionSize(column) < header->sectionSizeHint(column)
                || header->sectionViewportPosition(column) + header->sectionSize(column)
                    > header->viewport()->width())
                cut << details->model()->headerData(column, Qt::Horizontal).toString();
        }
        // Ends the modal loop, so it comes after all measuring; the call below then returns and
        // the collected values are checked.
        dialog->reject();
    });
    TCommonDialogs::getOpenFileName(
        nullptr, "Open", folder.path(), "Programs (*.KZW)", nullptr, "KZW");
    EXPECT_TRUE(cut.isEmpty()) << cut.join(", ").toStdString();
    EXPECT_LE(size.width(), 800);
    EXPECT_LE(size.height(), 600);
}
