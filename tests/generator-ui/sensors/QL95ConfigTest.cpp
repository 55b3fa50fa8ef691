/*
 * Drives the QL95X card dialog and the multiplexer dialog through their real widgets and checks
 * what Execute hands back. Small card and device files are written into the fixture's bin folder,
 * a zero-delay timer is queued, and Execute then shows the dialog until the queued work presses a
 * button. Slots count from 1 while grid rows, the configuration array and the card tree count from
 * 0, so the helpers convert slot to row. Existing cards reach the card dialog either from the
 * settings file or from the datalogger's Cards, depending on the fromSettings flag.
 */
#include "generator-ui/sensors/QL95Config.h"
#include "generator-ui/sensors/MuxSelection.h"
#include "generator-ui/shell/ImageComboBox.h"
#include "platform/IniFile.h"
#include "tests/generator-ui/MainFixture.h"

#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QTreeWidget>

#include <functional>

// Shared setup and helpers for both dialogs. The helpers that take a slot number subtract 1 to get
// the grid row and read column 1, where the module's text and colour are held.
class HardwareDialogs : public MainFixture
{
protected:
    void SetUp() override
    {
        create();
        openProgram(QStringLiteral("QL95X.DLF"));
        // Questions are answered Yes unless a test calls recordMessages again; the texts asked are
        // compared through messages.
        recordMessages(QMessageBox::Yes);
    }

    // Lines are joined with CRLF and the last one is terminated too. A failed open ends just this
    // helper, not the calling test, because ASSERT_TRUE returns from the function it stands in.
    void write(const QString &name, const QStringList &lines)
    {
        QFile file(dir.file(QStringLiteral("bin/")) + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(lines.join("\r\n").toLatin1() + "\r\n");
    }

    // The tests rely on the order these give in the tree: node 0 is 7423 Analog In, node 1 is 7428
    // Counter. C.CRD has no ShortName and gets no node. A.CRD writes its device as "74 23", yet
    // the dialog shows the 7423 of its first line.
    void writeCards()
    {
        write("A.CRD", {"7423", "[CardFile]", "ShortName=Analog In", "Device=74 23"});
        write("B.CRD", {"7428", "[CardFile]", "ShortName=Counter", "Device=7428"});
        write("C.CRD", {"7400", "[CardFile]", "Device=7400"});
    }

    // Runs the dialog, doing what the test asks while it shows, then pressing the button.
    int runConfig(TQL95Config &dialog, bool fromSettings, TQL95Configuration &configuration,
        const std::function<void()> &work, QPushButton *TQL95Config::*button = &TQL95Config::BtnOK)
    {
        // Must be queued before Execute, which does not return until a button is pressed.
        // Capturing by reference is sound for the same reason: the arguments outlive the timer's
        // call. Without the click at the end the test would hang.
        QTimer::singleShot(0, &dialog, [&] {
            work();
            (dialog.*button)->click();
        });
        return dialog.Execute(*datalogger, configuration, fromSettings);
    }

    static QString module(const TQL95Config &dialog, int slot)
    {
        // Needs an item in the cell even for an empty slot, whose text is then ""; item() returns
        // null for a cell without one.
        return dialog.CardGrid->item(slot - 1, 1)->text();
    }
    static QColor colour(const TQL95Config &dialog, int slot)
    {
        return dialog.CardGrid->item(slot - 1, 1)->foreground().color();
    }
    static void selectNode(TQL95Config &dialog, int node)
    {
        dialog.tvCards->setCurrentItem(dialog.tvCards->topLevelItem(node));
    }
    // Sends one left-button event to the centre of the slot's module cell, shifted dx pixels
    // sideways. It goes to the viewport because a table receives its mouse input there, and
    // visualItemRect gives viewport coordinates. On release no button is reported as still held.
    static void mouse(TQL95Config &dialog, QEvent::Type type, int slot, int dx = 0)
    {
        QWidget *viewport = dialog.CardGrid->viewport();
        const QRect cell = dialog.CardGrid->visualItemRect(dialog.CardGrid->item(slot - 1, 1));
        const QPointF at = cell.center() + QPoint(dx, 0);
        QMouseEvent event(type, at, viewport->mapToGlobal(at), Qt::LeftButton,
            type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &event);
    }
    static void drag(TQL95Config &dialog, int from, int to)
    {
        mouse(dialog, QEvent::MouseButtonPress, from);
        // The first move stays near the pressed cell but exceeds the drag threshold: with a start
        // distance of 10 it goes 12 pixels. The second move then reaches the target before the
        // release.
        mouse(dialog, QEvent::MouseMove, from, QApplication::startDragDistance() + 2);
        mouse(dialog, QEvent::MouseMove, to);
        mouse(dialog, QEvent::MouseButtonRelease, to);
    }
};

TEST_F(HardwareDialogs, NewConfigurationFromTheSettingsFile)
{
    writeCards();
    TIniFile &settings = main->Session().IniFile();
    // Fields are model, name, slot and card file. This entry fills slot 5, so it comes back in
    // configuration[4].
    settings.writeString("QL95Config", "C1", "7423,Analog In,5,A.CRD");
    // Three entries that must be dropped: slot 13 is past the last slot, 12; "four" is no number;
    // and the last has too few fields.
    settings.writeString("QL95Config", "C2", "7428,Counter,13,B.CRD");
    settings.writeString("QL95Config", "C3", "7428,Counter,four,B.CRD");
    settings.writeString("QL95Config", "C4", "7428");
    // Doubled commas do not shift the fields: the entry still reads as model 7428, slot 7.
    settings.writeString("QL95Config", "C9", "7428,,Counter,,7,B.CRD");
    // A valid entry under C10 is not taken, so slot 8 stays empty.
    settings.writeString("QL95Config", "C10", "7428,Counter,8,B.CRD");
    TQL95Config dialog(main.get());
    TQL95Configuration configuration;
    QStringList nodes;
    QStringList shown;
    ASSERT_EQ(runConfig(dialog, true, configuration,
                  [&] {
                      for (int node = 0; node < dialog.tvCards->topLevelItemCount(); ++node)
                          nodes << dialog.tvCards->topLevelItem(node)->text(0);
                      for (int slot = 1; slot <= 12; ++slot)
                          shown << module(dialog, slot);
                      // Red marks a card that is new in this dialog, green one already installed.
                      // Cards from the settings count as new, hence Installed is false below.
                      EXPECT_EQ(colour(dialog, 5), QColor(255, 0, 0));
                      // Slots 1 to 3 hold the fixed modules, so 4 is the first that can take a
                      // card.
                      EXPECT_EQ(dialog.CurrentSlot(), 4);
                  }),
        0);
    EXPECT_EQ(nodes, (QStringList {"7423 Analog In", "7428 Counter"}));
    EXPECT_EQ(shown,
        (QStringList {"7426 Power Supply", "7461 CPU", "7586 A/D Amplifier", "", "7423 Analog In",
            "", "7428 Counter", "", "", "", "", ""}));
    EXPECT_EQ(configuration[4].SlotNumber, 5);
    EXPECT_EQ(configuration[4].CardFile, "A.CRD");
    EXPECT_FALSE(configuration[4].Installed);
    EXPECT_EQ(configuration[6].Model, "7428");
    // SlotNumber 0 marks an empty slot in the result.
    EXPECT_EQ(configuration[7].SlotNumber, 0);
}

TEST_F(HardwareDialogs, PlacingReplacingAndRemovingCards)
{
    writeCards();
    datalogger->Cards = QStringList {"7423,Analog In,4,A.CRD"};
    TQL95Config dialog(main.get());
    TQL95Configuration configuration;
    // A marker value: Cancel returns -1 and must leave the caller's configuration as it was.
    configuration[0].Model = "untouched";
    EXPECT_EQ(runConfig(
                  dialog, false, configuration, [] {}, &TQL95Config::BtnCancel),
        -1);
    EXPECT_EQ(configuration[0].Model, "untouched");

    ASSERT_EQ(runConfig(dialog, false, configuration,
                  [&] {
                      // The installed card stays where it is; the fixed modules take nothing.
                      EXPECT_EQ(colour(dialog, 4), QColor(0, 128, 0));
                      EXPECT_FALSE(dialog.BtnAdd->isEnabled());
                      EXPECT_FALSE(dialog.BtnRemove->isEnabled());
                      for (int slot : {1, 3, 4})
                          EXPECT_FALSE(dialog.CanPlace(slot)) << slot;
                      selectNode(dialog, 1);
                      EXPECT_FALSE(dialog.PlaceSelectedCard(2));
                      EXPECT_FALSE(dialog.PlaceSelectedCard(4));
                      // Nor does the Delete key take it, nor a fixed module.
                      for (int row : {3, 0}) {
                          // Rows 3 and 0 are slot 4, the installed card, and slot 1, a fixed
                          // module.
                          dialog.CardGrid->setCurrentCell(row, 0);
                          QKeyEvent press(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
                          QApplication::sendEvent(dialog.CardGrid, &press);
                      }
                      EXPECT_EQ(module(dialog, 4), "7423 Analog In");
                      EXPECT_EQ(module(dialog, 1), "7426 Power Supply");

                      // "->" places and moves on to the next slot.
                      dialog.CardGrid->setCurrentCell(5, 0);
                      ASSERT_TRUE(dialog.BtnAdd->isEnabled());
                      dialog.BtnAdd->click();
                      EXPECT_EQ(module(dialog, 6), "7428 Counter");
                      EXPECT_EQ(dialog.CurrentSlot(), 7);

                      // Replacing asks first; No keeps the card.
                      recordMessages(QMessageBox::No);
                      selectNode(dialog, 0);
                      EXPECT_FALSE(dialog.PlaceSelectedCard(6));
                      EXPECT_EQ(
                          messages, QStringList {"Replace 7428 Counter with 7423 Analog In?"});
                      recordMessages(QMessageBox::Yes);
                      EXPECT_TRUE(dialog.PlaceSelectedCard(6));
                      EXPECT_EQ(module(dialog, 6), "7423 Analog In");
                      EXPECT_EQ(colour(dialog, 6), QColor(255, 0, 0));

                      selectNode(dialog, 1);
                      dialog.PlaceSelectedCard(12);
                      // Row 11 is slot 12, the last one. After "->" the current slot has nowhere
                      // to move on to and stays at 12, so Remove then acts on the card there.
                      dialog.CardGrid->setCurrentCell(11, 0);
                      dialog.BtnAdd->click();
                      EXPECT_EQ(dialog.CurrentSlot(), 12);
                      ASSERT_TRUE(dialog.BtnRemove->isEnabled());
                      dialog.BtnRemove->click();
                      EXPECT_EQ(module(dialog, 12), "");
                  }),
        0);
    EXPECT_TRUE(configuration[3].Installed);
    EXPECT_EQ(configuration[5].ShortName, "Analog In");
    EXPECT_EQ(configuration[11].SlotNumber, 0);
}

TEST_F(HardwareDialogs, DraggingNewCardsBetweenSlots)
{
    writeCards();
    datalogger->Cards = QStringList {"7423,Analog In,4,A.CRD"};
    TQL95Config dialog(main.get());
    TQL95Configuration configuration;
    ASSERT_EQ(runConfig(dialog, false, configuration,
                  [&] {
                      selectNode(dialog, 1);
                      dialog.PlaceSelectedCard(5);
                      selectNode(dialog, 0);
                      dialog.PlaceSelectedCard(6);

                      // An installed card does not move, and nothing lands on a fixed module.
                      drag(dialog, 4, 8);
                      drag(dialog, 5, 2);
                      EXPECT_EQ(module(dialog, 8), "");
                      EXPECT_EQ(module(dialog, 5), "7428 Counter");

                      drag(dialog, 5, 9);
                      EXPECT_EQ(module(dialog, 5), "");
                      EXPECT_EQ(module(dialog, 9), "7428 Counter");
                      EXPECT_EQ(dialog.CurrentSlot(), 9);

                      // Onto another new card: asked, and the source slot is left empty.
                      drag(dialog, 6, 9);
                      EXPECT_EQ(
                          messages, QStringList {"Replace 7428 Counter with 7423 Analog In?"});
                      EXPECT_EQ(module(dialog, 6), "");
                      EXPECT_EQ(module(dialog, 9), "7423 Analog In");
                  }),
        0);
    EXPECT_EQ(configuration[8].SlotNumber, 9);
    EXPECT_EQ(configuration[8].CardFile, "A.CRD");
    // The installed card is part of the result too, still in slot 4 after the attempt to drag it
    // to 8.
    EXPECT_EQ(configuration[3].SlotNumber, 4);
}

TEST_F(HardwareDialogs, DeviceModelsOncePerNameSorted)
{
    // Writes a device file whose name serves as model, long name and short name, so files differ
    // just in file name, name and the dataloggers they list.
    const auto device = [&](const QString &file, const QString &name, const QString &loggers) {
        write(file,
            {name, "[MuxFile]", "BriskletVersion=2.0", "LongName=" + name, "ShortName=" + name,
                "DataLoggers=" + loggers, "Device=" + name, "ImageFile=none.png"});
    };
    TMuxSelection dialog(main.get());
    // Reads the list while the dialog shows, before the press closes it; items may be null when a
    // run does not need the list.
    const auto run = [&](const std::function<void()> &press, QStringList *items = nullptr) {
        QTimer::singleShot(0, &dialog, [&] {
            for (int item = 0; items && item < dialog.Multiplexers->count(); ++item)
                *items << dialog.Multiplexers->itemText(item);
            press();
        });
        return dialog.Execute(*datalogger);
    };
    // No device files exist yet, so even OK yields an empty string. The files written next are
    // found by the same dialog object, so the list is built anew when it runs.
    EXPECT_EQ(run([&] { dialog.OKBtn->click(); }), "");

    // RX16 comes from two files but is listed once. AM25T names no datalogger and is still
    // offered, while Other names a different one and is left out. Sorting puts AM25T first, which
    // is what OK returns when nothing else is picked.
    device("Z.MUX", "RX16", "QL95X");
    device("Y.MUX", "RX16", "QL95X");
    device("X.MUX", "AM25T", "");
    device("W.MUX", "Other", "QL7X");
    QStringList items;
    EXPECT_EQ(run([&] { dialog.OKBtn->click(); }, &items), "AM25T");
    EXPECT_EQ(items, (QStringList {"AM25T", "RX16"}));
    EXPECT_EQ(run([&] { dialog.CancelBtn->click(); }), "");
    EXPECT_EQ(run([&] {
        dialog.Multiplexers->setCurrentIndex(1);
        dialog.OKBtn->click();
    }),
        "RX16");
}
