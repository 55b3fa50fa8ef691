/*
 * Pins down the geometry, default button, result codes and placement of two OK/Cancel dialogs. The
 * layout checks read dialogs that are never shown, the result checks run one dialog through exec
 * four times, and the last check shows one.
 */
#include "generator-ui/dialogs/OKBottomDlg.h"
#include "tests/support/WaitFor.h"

#include <QFrame>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

TEST(OKDialogs, ButtonsWhereTheDialogsPutThem)
{
    TOKBottomDlg bottom;
    EXPECT_EQ(bottom.size(), QSize(313, 214));
    EXPECT_EQ(bottom.Bevel1->geometry(), QRect(8, 8, 297, 161));
    EXPECT_EQ(bottom.OKBtn->size(), QSize(75, 25));
    EXPECT_EQ(bottom.OKBtn->y(), bottom.CancelBtn->y());
    // QRect::bottom() is y + height - 1, here 8 + 161 - 1 = 168, so the buttons must start at 169
    // or lower.
    EXPECT_GT(bottom.OKBtn->y(), bottom.Bevel1->geometry().bottom());
    EXPECT_LT(bottom.OKBtn->geometry().right(), bottom.CancelBtn->x());
    EXPECT_LE(bottom.CancelBtn->geometry().bottom(), 214);
    EXPECT_EQ(bottom.OKBtn->text(), "OK");
    EXPECT_EQ(bottom.CancelBtn->text(), "Cancel");
    EXPECT_TRUE(bottom.OKBtn->isDefault());

    TOKRightDlg right;
    EXPECT_EQ(right.size(), QSize(384, 179));
    EXPECT_EQ(right.OKBtn->geometry(), QRect(300, 8, 75, 25));
    EXPECT_EQ(right.CancelBtn->geometry(), QRect(300, 38, 75, 25));
}

TEST(OKDialogs, OkGivesOneCancelAndEscapeGiveTwo)
{
    TOKBottomDlg dialog;
    // The press is queued before exec blocks, so it runs inside the dialog's own event loop;
    // queued after exec it could not end it.
    const auto run = [&](const std::function<void()> &press) {
        QTimer::singleShot(0, &dialog, press);
        return dialog.exec();
    };
    // Cancel gives 2, which is not QDialog::Rejected (0).
    EXPECT_EQ(run([&] { dialog.OKBtn->click(); }), 1);
    EXPECT_EQ(run([&] { dialog.CancelBtn->click(); }), 2);
    EXPECT_EQ(run([&] { QTest::keyClick(&dialog, Qt::Key_Escape); }), 2);
    EXPECT_EQ(run([&] { QTest::keyClick(dialog.OKBtn, Qt::Key_Return); }), 1);
}

TEST(OKDialogs, ShownCentredOnTheScreen)
{
    TOKRightDlg dialog;
    dialog.show();
    const QPoint centre = QGuiApplication::primaryScreen()->availableGeometry().center();
    EXPECT_LE((dialog.frameGeometry().center() - centre).manhattanLength(), 2);
}
