/*
 * Drives the home page, the model choice dialog and the picture combo box through real widgets.
 * Definition files and the picture are put into the fixture's bin folder before create() builds
 * the main window. The dialog holds up its caller until it is answered, so a test first queues a
 * zero timer whose callback reads the list and presses a button. The combo box test needs no main
 * window.
 */
#include "generator-ui/shell/Home.h"
#include "generator-ui/sensors/DeviceChoices.h"
#include "generator-ui/shell/ImageComboBox.h"
#include "tests/generator-ui/MainFixture.h"
#include "tests/support/WaitFor.h"

#include <QAction>
#include <QCloseEvent>
#include <QFile>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTimer>

class HomePage : public MainFixture
{
protected:
    // Datalogger definitions whose file order differs from their display names' order.
    void writeModels()
    {
        const struct
        {
            const char *file;
            const char *name;
            const char *displayName;
        } models[] = {
            {"A1.DLF", "QL9X", "Zephyr QL9X"},
            {"B2.DLF", "QL7X", "QL7X"},
            {"C3.DLF", "QL5", "alpine QL5"},
        };
        for (const auto &model : models) {
            // QFile creates no folders, so bin must already exist in the fixture's directory.
            QFile file(dir.file(QStringLiteral("bin/")) + QLatin1String(model.file));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(QByteArray(model.name)
                + "\r\n1\r\n[main]\r\nDisplayName=" + model.displayName + "\r\n");
        }
    }

    // Runs the model choice, answering it with the action once it shows.
    int choose(TMain &w, const QString &last, const std::function<void(TDeviceChoices &)> &answer,
        TDeviceChoices::TChoice &choice, QStringList *shown = nullptr)
    {
        TDeviceChoices &dialog = *w.DeviceChoices;
        // Queued before Execute(), whose event loop then runs it. Capturing locals by reference
        // works because Execute() returns only after the answer; an answer that left the dialog
        // open would keep the test waiting.
        QTimer::singleShot(0, &dialog, [&] {
            if (shown) {
                for (int item = 0; item < dialog.ChoicesComboBox->count(); ++item)
                    *shown << dialog.ChoicesComboBox->itemText(item);
                *shown << "selected " + dialog.ChoicesComboBox->currentText();
            }
            answer(dialog);
        });
        return dialog.Execute(last, choice);
    }
};

TEST_F(HomePage, WelcomesWithThreeStepsAndHintedButtons)
{
    TMain &w = create();
    // Shown first, since isVisible() is false for every child of a hidden window and the Lbl4
    // check would then prove nothing.
    w.show();
    THome *home = w.Home;
    EXPECT_EQ(w.Pages->currentWidget(), home);
    EXPECT_EQ(home->Lbl1->text(), "1) Create New/Open Program");
    EXPECT_EQ(home->Lbl3->text(), "3) Finish/Compile the Program");
    EXPECT_FALSE(home->Lbl4->isVisible());
    EXPECT_EQ(home->BtnNew->text(), "New Program");
    EXPECT_EQ(home->BtnOpen->statusTip(), "Open Brisklet Program");
    EXPECT_EQ(home->BtnNew->toolTip(), "Create New Brisklet Program");
    EXPECT_EQ(home->property("HelpContext").toInt(), 100);
}

TEST_F(HomePage, ArrangedAroundThePicture)
{
    ASSERT_TRUE(QFile::copy(qEnvironmentVariable("ORVANE_BIN_DIR") + "/draxton_equip.png",
        dir.file(QStringLiteral("bin/draxton_equip.png"))));
    TMain &w = create();
    w.resize(1280, 800);
    w.show();
    THome *home = w.Home;
    // The window may reach its new size only after some events, so the geometry is read once the
    // page has widened.
    ASSERT_TRUE(waitFor([&] { return home->width() > 900; }));
    const QRect picture = home->ImgLoggers->geometry();
    EXPECT_FALSE(home->ImgLoggers->pixmap().isNull());
    EXPECT_LE(picture.width(), home->width() / 2);
    EXPECT_LE(picture.height(), home->height() / 2);
    // Centred on the picture: a button 100 wide under a picture 400 wide would start 150 in from
    // its left edge.
    EXPECT_EQ(home->BtnNew->x(), picture.x() + (picture.width() - home->BtnNew->width()) / 2);
    EXPECT_EQ(home->BtnOpen->x(), home->BtnNew->x());
    // QRect::right() is x + width - 1, hence the + 1 before the gap of 8. A picture at 20 and 400
    // wide has right() 419, which puts the label at 428. The bottom() sums below work the same
    // way.
    EXPECT_EQ(home->LblWelcome->x(), picture.right() + 1 + 8);
    EXPECT_LE(home->LblWelcome->width(), 300);
    EXPECT_EQ(home->Lbl1->x(), home->LblWelcome->x() + 40);
    EXPECT_EQ(home->Lbl1->geometry().right() + 1, home->width() - 16);
    EXPECT_EQ(home->Lbl1->y(), home->LblWelcome->geometry().bottom() + 1 + 16);
    EXPECT_EQ(home->Lbl2->y(), home->Lbl1->geometry().bottom() + 1 + 16);
    // Only a least distance is asked for here, so the button may sit lower; the gap between the
    // two labels is exact.
    EXPECT_GE(home->BtnNew->y(), picture.bottom() + 1 + 30);
    EXPECT_EQ(home->LblNew->y(), home->BtnNew->y());
    EXPECT_EQ(home->LblOpen->y(), home->LblNew->geometry().bottom() + 1 + 30);
    EXPECT_EQ(home->BtnOpen->y(), home->LblOpen->y());
}

TEST_F(HomePage, OpenMovesUpOnALowPageButNeverAboveItsTop)
{
    TMain &w = create();
    w.show();
    THome *home = w.Home;
    for (const int height : {150, 40}) {
        home->resize(800, height);
        // Called directly so that the positions match the new height without waiting for events.
        home->Arrange();
        EXPECT_GE(home->LblOpen->y(), 0) << height;
        EXPECT_EQ(home->BtnOpen->y(), home->LblOpen->y()) << height;
        // At 150 the whole row has to fit on the page. At 40 only the top limit and the shared y
        // are checked.
        if (height == 150) {
            EXPECT_LT(home->LblOpen->geometry().bottom(), height);
            EXPECT_LT(home->BtnOpen->geometry().bottom(), height);
        }
    }
}

TEST_F(HomePage, NewAsksForTheModelWhichListsTheModelsByDisplayName)
{
    writeModels();
    TMain &w = create();
    w.show();
    QStringList shown;
    TDeviceChoices &dialog = *w.DeviceChoices;
    // choose() calls Execute() itself, so it can't serve here, where the button has to open the
    // dialog.
    QTimer::singleShot(0, &dialog, [&] {
        shown << dialog.windowTitle();
        for (int item = 0; item < dialog.ChoicesComboBox->count(); ++item)
            shown << dialog.ChoicesComboBox->itemText(item);
        dialog.BtnCancel->click();
    });
    w.Home->BtnNew->click();
    // The order ignores case: a plain character sort would put "QL7X" before "alpine QL5".
    EXPECT_EQ(shown, QStringList({"Select Datalogger Model", "alpine QL5", "QL7X", "Zephyr QL9X"}));
    // The list is emptied when the dialog closes, which is why the callback had to collect the
    // items.
    EXPECT_EQ(dialog.ChoicesComboBox->count(), 0);
    EXPECT_EQ(dialog.GroupModel->title(), "Datalogger Model");
    EXPECT_EQ(dialog.ChoicesComboBox->ItemHeight(), 50);
}

TEST_F(HomePage, ModelChoicePreselectsTheLastModelAndAnswersWithTheChosenOne)
{
    writeModels();
    TMain &w = create();
    // The last model is matched without regard to case; an empty or unknown name falls back to the
    // first item in display order.
    const struct
    {
        const char *last;
        const char *selected;
    } cases[] = {
        {"qL7x", "QL7X"},
        {"", "alpine QL5"},
        {"Gone", "alpine QL5"},
    };
    for (const auto &c : cases) {
        QStringList shown;
        TDeviceChoices::TChoice choice;
        EXPECT_EQ(choose(
                      w, QLatin1String(c.last),
                      [](TDeviceChoices &dialog) { dialog.BtnCancel->click(); }, choice, &shown),
            -1);
        // The last entry is the "selected" line that choose() adds after the items.
        EXPECT_EQ(shown.last(), QStringLiteral("selected ") + c.selected) << c.last;
    }

    TDeviceChoices::TChoice choice;
    EXPECT_EQ(choose(
                  w, QString(),
                  [](TDeviceChoices &dialog) {
                      // Item 2 in display order is the first file written, so the answer below
                      // shows that a sorted position leads back to its own model. The result 0
                      // means accepted and isn't the item's index.
                      dialog.ChoicesComboBox->setCurrentIndex(2);
                      dialog.BtnOK->click();
                  },
                  choice),
        0);
    EXPECT_EQ(choice.name, "QL9X");
    EXPECT_EQ(choice.fileName, "A1.DLF");
    EXPECT_EQ(choice.displayName, "Zephyr QL9X");

    // The choice still holds the accepted model. Closing the window counts as cancelling, and all
    // three fields must come back empty even though QL7X was the last model.
    choice.name = QStringLiteral("stale");
    EXPECT_EQ(
        choose(
            w, QStringLiteral("QL7X"), [](TDeviceChoices &dialog) { dialog.close(); }, choice),
        -1);
    EXPECT_EQ(choice.name, "");
    EXPECT_EQ(choice.fileName, "");
    EXPECT_EQ(choice.displayName, "");
}

TEST(ImageComboBox, ItemsAsHighAsTheirPictures)
{
    TImageComboBox combo;
    EXPECT_EQ(combo.ItemHeight(), 16);
    QImage picture(75, 50, QImage::Format_ARGB32);
    picture.fill(Qt::red);
    combo.SetImages({picture}, QSize(75, 50));
    combo.AddItem(QStringLiteral("One"), 0, 7);
    // There is just one picture, so index 3 has none: the item is still added and keeps its data
    // 8, but gets no icon.
    combo.AddItem(QStringLiteral("None"), 3, 8);
    EXPECT_EQ(combo.ItemHeight(), 50);
    EXPECT_EQ(combo.iconSize(), QSize(75, 50));
    EXPECT_FALSE(combo.itemIcon(0).isNull());
    EXPECT_TRUE(combo.itemIcon(1).isNull());
    EXPECT_EQ(combo.itemData(1).toInt(), 8);
    EXPECT_EQ(combo.itemData(0, Qt::SizeHintRole).toSize().height(), 50);
}
