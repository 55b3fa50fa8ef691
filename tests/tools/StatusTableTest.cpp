// The status table viewer against the stand-in server: the fields shown and hidden (kept in the
// caller's settings file), values kept current, sorting, saving, the viewer inside a tab of
// another window, and values written through the value editor with their confirmations and
// refusals.
#include "tests/client/StandInFixture.h"

#include "client/collector/DataCollector.h"
#include "controls/ProgramStyle.h"
#include "platform/IniFile.h"
#include "platform/MessageBox.h"
#include "tests/support/OnScreen.h"
#include "tools/status/FormStatusFields.h"
#include "tools/status/FormStatusTable.h"
#include "tools/status/ViewValueDialog.h"

#include <QFile>
#include <QListWidget>
#include <QScrollBar>
#include <QTabWidget>
#include <QTreeWidget>

namespace {

const QString Station = QStringLiteral("QL95_Field");

class StatusTableTest : public StandInFixture
{
protected:
    void SetUp() override
    {
        StandInFixture::SetUp();
        connection->Connect();
        ASSERT_TRUE(waitFor([&] { return connection->GetConnected(); }));
        TMessageBox::AnswerHook = [this](const TMessageBox::Request &request) {
            messages.append(request.text);
            return answer;
        };
    }
    void TearDown() override
    {
        TMessageBox::AnswerHook = nullptr;
        form.reset();
        StandInFixture::TearDown();
    }

    // Without a settings file the viewer counts every field as hidden.
    void open(TIniFile *file = nullptr)
    {
        form.emplace();
        form->Execute(&*connection, Station, file ? file : &ini);
        ASSERT_TRUE(waitFor([&] { return value("StationName") == Station; }, 10000));
    }

    QString value(const QString &field) const
    {
        for (const auto &[name, text] : form->Rows())
            if (name == field)
                return text;
        return QStringLiteral("<none>");
    }

    // Applies a value as the value editor does and waits for the station's answer.
    void apply(const QString &field, const QString &text)
    {
        messages.clear();
        form->ViewValueDialog().OnValueSet(nullptr, "Status", field, text);
        ASSERT_TRUE(waitFor([&] { return form->lvStatus->isEnabled(); }));
    }

    TempDir folder;
    TIniFile ini {folder.file("station.ini")};
    std::optional<TFormStatusTable> form;
    QStringList messages;
    QMessageBox::StandardButton answer = QMessageBox::Yes;
};

TEST_F(StatusTableTest, FirstUseShowsEveryFieldWithWholeNumbersInFull)
{
    open();
    const QStringList shown = form->ShownFields();
    EXPECT_EQ(shown.first(), "RecNum");
    EXPECT_TRUE(shown.contains("StationName"));
    EXPECT_TRUE(shown.contains("LowPowerMode"));
    EXPECT_FALSE(shown.contains("FileMark", Qt::CaseInsensitive));
    EXPECT_EQ(shown,
        QString(form->DataCollector().GetExpandedFields(Station, "Status"))
            .split("\r\n", Qt::SkipEmptyParts)
            .mid(1));
    // Ten digits, not rounded to seven: a card of 2 GB.
    server.state().storageFreeSpace(Station, {{"CRD", 1999982784}});
    ASSERT_TRUE(waitFor([&] { return value("CardBytesFree") == "1999982784"; }));
    EXPECT_FALSE(value("CardBytesFree").contains('e'));
    EXPECT_EQ(value("RS232Baudrate"), "115200");
    EXPECT_EQ(value("LowPowerMode"), "False");
    EXPECT_TRUE(form->Collecting());
}

// On a display under a window manager without a desktop theme, as the programs draw it: the
// thumb stands where the rows shown are, at the end of its track for the last rows.
TEST_F(StatusTableTest, TheThumbFollowsTheRowsOnTheDisplay)
{
    if (!OnScreen::inside())
        return OnScreen::runCurrentTest();
    applyProgramStyle();
    open();
    form->resize(395, 300);
    ASSERT_TRUE(OnScreen::showAndWait(&*form));
    QScrollBar *bar = form->lvStatus->verticalScrollBar();
    ASSERT_TRUE(waitFor([&] { return bar->maximum() > 0; }));
    const std::pair<const char *, std::function<void()>> places[] = {
        {"first rows", [&] { form->lvStatus->scrollToTop(); }},
        {"middle", [&] { bar->setValue(bar->maximum() / 2); }},
        {"last rows", [&] { form->lvStatus->scrollToBottom(); }},
    };
    for (const auto &[place, scroll] : places) {
        scroll();
        const std::optional<double> thumb = OnScreen::thumbPosition(bar);
        ASSERT_TRUE(thumb) << place;
        EXPECT_NEAR(*thumb, OnScreen::valuePosition(bar), 0.1) << place;
    }
    EXPECT_EQ(bar->value(), bar->maximum());
}

TEST_F(StatusTableTest, HiddenFieldsAreKeptInTheSettingsFile)
{
    ini.writeInteger("Status", "NumFields", 2);
    open();
    const QStringList all = form->DataCollector()
                                .GetExpandedFields(Station, "Status")
                                .split("\r\n", Qt::SkipEmptyParts);
    // "NumFields" without "Field_" keys hides the table's first fields.
    EXPECT_EQ(form->ShownFields(), all.mid(2));

    form->SelectFields();
    EXPECT_FALSE(form->isEnabled());
    TFormStatusFields &chooser = form->FormStatusFields();
    ASSERT_TRUE(chooser.isVisible());
    // Without "FileMark".
    EXPECT_EQ(chooser.lbFields->count(), all.size() - 1);
    EXPECT_FALSE(chooser.lbFields->item(0)->isSelected());
    EXPECT_TRUE(chooser.lbFields->item(1)->isSelected());
    chooser.lbFields->clearSelection();
    for (const char *name : {"StationName", "MemoryFree", "LowPowerMode"})
        chooser.lbFields->findItems(name, Qt::MatchExactly).first()->setSelected(true);
    chooser.OK();
    EXPECT_TRUE(form->isEnabled());
    EXPECT_EQ(form->ShownFields(), (QStringList {"StationName", "MemoryFree", "LowPowerMode"}));
    EXPECT_EQ(ini.readInteger("Status", "NumFields"), all.size() - 3);
    EXPECT_EQ(ini.readString("Status", "Field_0"), "FileMark");
    EXPECT_EQ(ini.readString("Status", "Field_1"), "RecNum");

    // The choice holds for the next opening.
    form->close();
    open();
    EXPECT_EQ(form->ShownFields(), (QStringList {"StationName", "MemoryFree", "LowPowerMode"}));
}

TEST_F(StatusTableTest, TheThirdClickOnTheNameColumnRestoresTheChosenOrder)
{
    open();
    const QStringList chosen = form->ShownFields();
    QStringList sorted = chosen;
    std::sort(sorted.begin(), sorted.end(),
        [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    form->SortByColumn(0);
    EXPECT_EQ(form->ShownFields(), sorted);
    form->SortByColumn(0);
    EXPECT_EQ(form->ShownFields(), sorted);
    // Clicks on the value column in between do not count.
    form->SortByColumn(1);
    form->SortByColumn(1);
    form->SortByColumn(0);
    EXPECT_EQ(form->ShownFields(), chosen);
}

TEST_F(StatusTableTest, SavesTheListAsTextOrCommaSeparated)
{
    open();
    const QString text = folder.file("status.txt");
    ASSERT_TRUE(form->SaveList(text, false));
    QFile file(text);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().split('\n');
    EXPECT_EQ(lines[0], QString("Field Name").leftJustified(35).toLatin1() + "Data Value\r");
    EXPECT_EQ(lines[1], QByteArray(49, '-') + '\r');
    EXPECT_TRUE(
        lines.contains(QString("StationName").leftJustified(35).toLatin1() + "QL95_Field\r"));

    const QString csv = folder.file("status.csv");
    ASSERT_TRUE(form->SaveList(csv, true));
    QFile csvFile(csv);
    ASSERT_TRUE(csvFile.open(QIODevice::ReadOnly));
    const QByteArray saved = csvFile.readAll();
    EXPECT_TRUE(saved.startsWith("Field Name,Data Value\r\n" + QByteArray(49, '-') + "\r\n"));
    EXPECT_TRUE(saved.contains("\r\nStationName,QL95_Field\r\n"));

    EXPECT_FALSE(form->SaveList(folder.file("missing/status.txt"), false));
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith("Unable to write to the file "));
}

TEST_F(StatusTableTest, OpenedAgainForAnotherStationShowsThatStationsValues)
{
    open();
    form->Execute(&*connection, "QL60_Ridge", &ini);
    ASSERT_TRUE(waitFor([&] { return value("StationName") == "QL60_Ridge"; }, 10000));
    EXPECT_TRUE(form->Collecting());
    // The first station's values no longer come in.
    server.state().advanceClock(commserver::TSimClock::Second);
    runEventsFor(200);
    EXPECT_EQ(value("StationName"), "QL60_Ridge");
}

TEST_F(StatusTableTest, WorksInsideATabOfAnotherWindow)
{
    QTabWidget window;
    auto *viewer = new TFormStatusTable;
    window.addTab(new QWidget, "Summary");
    window.addTab(viewer, "Status Table");
    window.show();
    window.setCurrentIndex(1);
    viewer->Execute(&*connection, Station, &ini);
    EXPECT_FALSE(viewer->isWindow());
    ASSERT_TRUE(waitFor([&] { return viewer->Rows().size() > 5 && viewer->Collecting(); }));
    // Another tab coming to the front keeps the values coming.
    window.setCurrentIndex(0);
    EXPECT_TRUE(viewer->Collecting());
    EXPECT_TRUE(viewer->Showing());
}

TEST_F(StatusTableTest, AStationWithoutStatusTableCannotChooseFields)
{
    form.emplace();
    form->Execute(&*connection, "NoSuchStation", nullptr);
    form->SelectFields();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0],
        "No Status table was found in the table definitions.\nPlease update the table "
        "definitions for \"NoSuchStation\".");
    EXPECT_TRUE(form->isEnabled());
}

// Each field kind travels as its type holds it; the settings that can cut the link or lose data
// ask first, and every refusal names the field.
TEST_F(StatusTableTest, ValuesAreWrittenByTheFieldsKind)
{
    open();
    const struct
    {
        const char *field;
        const char *value;
        QMessageBox::StandardButton answer;
        // The texts shown, in order, joined by " | ".
        const char *shown;
        // The row afterwards; empty when not checked.
        const char *after;
    } cases[] = {
        {"StationName", "Ridge2", QMessageBox::Yes, "", "Ridge2"},
        {"LowPowerMode", "TRUE", QMessageBox::Yes, "", "True"},
        {"LowPowerMode", "1", QMessageBox::Yes, "", "False"},
        // Beyond a 4-byte float's exact range.
        {"USRDriveSize", "16777217", QMessageBox::Yes,
            "Changing the USR drive size will cause the program to be recompiled.\nAll data "
            "contained on the CPU will be lost.\n\nAre you sure that you wish to proceed?",
            "16777217"},
        {"RS232Baudrate", "9600", QMessageBox::No,
            "Changing the baud rate may cause communication\nproblems with you datalogger.\n\nAre "
            "you sure that you wish to proceed?",
            "115200"},
        {"RS232Baudrate", "1000", QMessageBox::Yes,
            "Changing the baud rate may cause communication\nproblems with you datalogger.\n\nAre "
            "you sure that you wish to proceed? | Failed to set the value for RS232Baudrate. The "
            "specified data type cannot be translated.",
            "115200"},
        {"CardBytesFree", "5", QMessageBox::Yes,
            "Failed to set the value for CardBytesFree. This field cannot be changed by the user.",
            ""},
        {"StationName(40)", "x", QMessageBox::Yes,
            "Failed to set the value for StationName(40). The specified array index was not "
            "valid.",
            ""},
        {"MemoryFree", "lots", QMessageBox::Yes,
            "Failed to set the value for MemoryFree. The value \"lots\" is not a number.", ""},
        // A field without a definition: nothing is sent and nothing is said.
        {"NoSuchField", "1", QMessageBox::Yes, "", ""},
        {"NoSuchField(2)", "true", QMessageBox::Yes, "", ""},
        {"SecurityCode", "1234", QMessageBox::Yes,
            "Changing the security code may cause communication\nproblems with your "
            "datalogger.\n\nAre you sure that you wish to proceed?",
            "1234"},
        {"LowPowerMode", "true", QMessageBox::Yes,
            "Failed to set the value for LowPowerMode. Permission was denied by the station.",
            "False"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.field) + " = " + c.value);
        answer = c.answer;
        apply(c.field, c.value);
        // A refusal by the station arrives after the request went out.
        const QString expected = QString::fromUtf8(c.shown);
        ASSERT_TRUE(waitFor([&] { return messages.join(" | ") == expected; }))
            << messages.join(" | ").toStdString();
        if (*c.after) {
            ASSERT_TRUE(waitFor([&] { return value(c.field) == c.after; }))
                << value(c.field).toStdString();
        }
    }
}

TEST_F(StatusTableTest, ANewPacketAddressCutsTheLinkAfterConfirmation)
{
    open();
    apply("ZorvikAddress(1)", "7");
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith("Changing the Zorvik address will cause the communication"));
    apply("LowPowerMode", "true");
    ASSERT_TRUE(waitFor([&] { return messages.size() == 1 && messages[0].contains("link"); }));
    EXPECT_EQ(messages[0],
        "Failed to set the value for LowPowerMode. The communication link has failed.");
}

} // namespace
