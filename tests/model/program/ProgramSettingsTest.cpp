// The lines the program's settings write, in the array-based and the table-driven form.
#include "model/program/ProgramSettings.h"
#include "model/devices/DeviceModel.h"
#include "model/program/ProgramSaver.h"
#include "tests/model/SessionFixture.h"

#include <QBuffer>
#include <QDomDocument>

// Checks what the security codes, the logger ID and the power-up setting write, and how they take
// new values from a dialog. Writers and dialogs look up the device model through the session's
// current model name, so a test sets that name first; the array-based or table-driven form follows
// from a flag or from the writer called. Output lands in a memory buffer and is compared byte for
// byte, while complaints collect in the window's message list. The dialog tests swap in a window
// that answers by itself and keeps what it was shown.
class ProgramSettings : public SessionFixture
{
protected:
    void SetUp() override { start(); }
};

TEST_F(ProgramSettings, LinesOfEachFormAndModel)
{
    const struct
    {
        const char *model;
        bool tableDriven;
        // Levels 1 to 3. A single-code model writes the third one alone, after a flag that tells
        // whether it is set: "17" gives 1:1 and 2:17, "0000" gives 1:0 and 2:0000.
        const char *locks[3];
        // The value 3 writes no line at all; 0 and 2 do.
        int powerUp;
        // An ID of 0 or below writes nothing, as the case with -4 shows.
        int id;
        // In the array form the security and ID blocks end with an empty line, the power-up block
        // does not.
        const char *lines;
    } cases[] = {
        {"QL7X", false, {"0000", "0000", "0000"}, 3, 0,
            "MODE 12\r\n1:0000\r\n2:0000\r\n3:0000\r\n\r\n"},
        {"QL5TD/QL5ZV", true, {"1234", "0000", "0000"}, 2, 0, "*C1234,0000,0000\r\n*D10,2\r\n"},
        {"QL7X", false, {"1", "2", "3"}, 0, 5,
            "MODE 12\r\n1:1\r\n2:2\r\n3:3\r\n\r\nMODE 13\r\n13:8\r\n8:5\r\n\r\n"
            "MODE 13\r\n13:10\r\n10:0\r\n"},
        {"QL5", true, {"1", "2", "3"}, 3, 7, "*C1,2,3\r\n*D8,7\r\n"},
        {"ql3", false, {"9", "9", "17"}, 3, -4, "MODE 12\r\n1:1\r\n2:17\r\n\r\n"},
        {"QL3", false, {"9", "9", "0000"}, 3, 0, "MODE 12\r\n1:0\r\n2:0000\r\n\r\n"},
        {"QL2X", true, {"", "", "12"}, 3, 0, "*C1,12\r\n"},
        // Older files may hold codes that are no number: the datalogger would refuse them.
        {"QL2X", true, {"", "", "ab"}, 3, 0, "*C0,0000\r\n"},
        {"QL5", true, {"12a", "", "3"}, 3, 0, "*C0000,0000,3\r\n"},
        // Only the two single-code models write the single code.
        {"QL2XV", true, {"1", "2", "3"}, 3, 0, "*C1,2,3\r\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.model);
        // The writers take no model argument, so the name must be in place before they run. The
        // lower-case "ql3" shows that the look-up ignores case.
        session->DeviceModels().CurrentName = QLatin1String(c.model);
        TProgramSecurity security;
        security.Lock_1 = QLatin1String(c.locks[0]);
        security.Lock_2 = QLatin1String(c.locks[1]);
        security.Lock_3 = QLatin1String(c.locks[2]);
        TProgramPowerUp powerUp;
        powerUp.SetPowerUp(c.powerUp);
        TProgramID id;
        id.SetID(c.id);
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        EXPECT_TRUE(security.WriteCode(buffer, c.tableDriven));
        // In the generators' order: security codes, ID, power-up.
        if (c.tableDriven) {
            EXPECT_TRUE(id.WriteTableBasedCode(buffer));
            EXPECT_TRUE(powerUp.WriteTableBasedCode(buffer));
        } else {
            EXPECT_TRUE(id.WriteArrayBasedCode(buffer));
            EXPECT_TRUE(powerUp.WriteArrayBasedCode(buffer));
        }
        // One comparison covers the three writers, so a block that is missing, doubled or out of
        // order fails here.
        EXPECT_EQ(buffer.data(), QByteArray(c.lines));
        security.Reset();
        EXPECT_EQ(security.Lock_1 + security.Lock_2 + security.Lock_3, "000000000000");
    }
    // The messages add up over the cases: "ab" at level 3 for QL2X, then "12a" at level 1 and the
    // empty code at level 2 for QL5. The empty codes of QL2X raise none, because that model does
    // not write them.
    ASSERT_EQ(window.messages.size(), 3);
    EXPECT_EQ(window.messages[0],
        "The security code of level 3 (\"ab\") is not a number; 0000 is written in its place.");
    EXPECT_TRUE(window.messages[2].startsWith("The security code of level 2 (\"\")"));
}

TEST_F(ProgramSettings, AWriteErrorIsShownAndTheWriterReturns)
{
    // Never opened, so each write to it fails.
    QBuffer closed;
    TProgramPowerUp powerUp;
    // Any value but 3 would do: with 3 there would be no line to write and hence no error.
    powerUp.SetPowerUp(1);
    EXPECT_FALSE(powerUp.WriteTableBasedCode(closed));
    EXPECT_FALSE(TProgramSecurity().WriteCode(closed, true));
    // One message for each failed writer, not one for each value it had to write.
    ASSERT_EQ(window.messages.size(), 2);
    EXPECT_TRUE(window.messages[0].endsWith("(Error:  101)")) << window.messages[0].toStdString();
}

// A window whose settings dialogs answer as the test says.
class AnsweringWindow : public TRecordingWindow
{
public:
    bool ExecuteSecurityDialog(TSecurityRequest &request) override
    {
        // Copied before the codes are overwritten, so that a test can see what the dialog was
        // offered.
        shown = request;
        // The answer is filled in even when ok is false; that lets a test prove that the caller
        // drops the codes of a cancelled dialog.
        request.codes = entered;
        return ok;
    }
    bool ExecutePowerUpDialog(int &value) override
    {
        shownValue = value;
        value = entered[0].toInt();
        return ok;
    }
    bool ExecuteLoggerIDDialog(int &value) override { return ExecutePowerUpDialog(value); }

    bool ok = true;
    std::array<QString, 3> entered;
    TSecurityRequest shown;
    // Starts at -1 so that a dialog that was never shown can be told from one shown with 0.
    int shownValue = -1;
};

class ProgramSettingsDialogs : public ProgramSettings
{
protected:
    void SetUp() override
    {
        // The session is used on the next line, so it has to be started before the window is
        // replaced.
        start();
        session->SetWindow(&answering);
    }
    AnsweringWindow answering;
};

TEST_F(ProgramSettingsDialogs, EachModelGetsItsSecurityDialog)
{
    const struct
    {
        const char *model;
        const char *caption;
        bool singleCode;
        bool extraLines;
        const char *level3Line2;
    } cases[] = {
        {"QL3", "QL3 Program Security", true, false, ""},
        {"QL2XV", "QL2X Program Security", true, false, ""},
        {"QL4", "QL4 Program Security", false, false,
            "*7, *8, *9, *B, and all telecommunication commands"},
        {"QL9X", "QL9X Program Security", false, false,
            "*4, *5, *6, *7, *8, *9, *B; and all telecommunications commands except A, L, N,"},
        {"QL7T", "QL7T Program Security", false, false, "*5, *6, *7, *9, *B"},
        {"QL5TD/QL5ZV", "QL5TD/QL5ZV Program Security", false, true, ""},
        {"QL1", "", false, false, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.model);
        // The request is built from the name passed in, not from the session's current model. An
        // empty caption, as for QL1, means that the model has no dialog.
        const TSecurityRequest request = TProgramSecurity::RequestFor(QLatin1String(c.model));
        EXPECT_EQ(request.caption, QLatin1String(c.caption));
        EXPECT_EQ(request.singleCode, c.singleCode);
        EXPECT_EQ(request.extraLines, c.extraLines);
        EXPECT_EQ(request.levelLines[2][1], QLatin1String(c.level3Line2));
    }
    const TSecurityRequest tableDriven = TProgramSecurity::RequestFor("QL9XTD/QL9XZV");
    EXPECT_EQ(tableDriven.levelLines[0][2], "settings)");
    EXPECT_EQ(tableDriven.levelLines[2][0],
        "non-zero security code blocks all modes except *C (security)");
}

TEST_F(ProgramSettingsDialogs, OKStoresTheCodesAndTellsWhetherOneChanged)
{
    TProgramSecurity security;
    security.Lock_1 = "12";
    session->DeviceModels().CurrentName = "QL7X";
    answering.entered = {"0012", "0000", "0000"};
    // The codes are compared as numbers: "12" and "0012" count as unchanged, yet the new spelling
    // is stored.
    EXPECT_FALSE(security.PrepareDialog());
    EXPECT_EQ(answering.shown.codes[0], "12");
    EXPECT_EQ(security.Lock_1, "0012");
    answering.entered = {"0012", "00345", "0"};
    EXPECT_TRUE(security.PrepareDialog());
    // A code is cut to its first four characters, so "00345" becomes "0034".
    EXPECT_EQ(security.Lock_2, "0034");
    answering.ok = false;
    answering.entered = {"9", "9", "9"};
    EXPECT_FALSE(security.PrepareDialog());
    EXPECT_EQ(security.Lock_1 + security.Lock_2, "00120034");
    // The single-code dialog edits code 3 only.
    session->DeviceModels().CurrentName = "QL3";
    answering.ok = true;
    answering.entered = {"", "", "17"};
    EXPECT_TRUE(security.PrepareDialog());
    EXPECT_EQ(security.Lock_1 + ' ' + security.Lock_3, "0012 17");
    // A model without a dialog shows none.
    session->DeviceModels().CurrentName = "QL1";
    // Clears the earlier request; otherwise its caption would still be there and the check below
    // would prove nothing.
    answering.shown = {};
    EXPECT_FALSE(security.PrepareDialog());
    EXPECT_TRUE(answering.shown.caption.isEmpty());
}

TEST_F(ProgramSettingsDialogs, PowerUpAndIDAreStoredOnlyAfterOK)
{
    TProgramPowerUp powerUp;
    TProgramID id;
    answering.entered = {"2", "", ""};
    EXPECT_TRUE(powerUp.Edit());
    EXPECT_EQ(answering.shownValue, 3);
    EXPECT_EQ(powerUp.PowerUp, 2);
    EXPECT_TRUE(id.Edit());
    EXPECT_EQ(id.ID, 2);
    answering.ok = false;
    answering.entered = {"1", "", ""};
    EXPECT_FALSE(powerUp.Edit());
    EXPECT_FALSE(id.Edit());
    // Both values in one number: 2 * 10 + 2 is 22 only if neither cancelled dialog stored its 1.
    EXPECT_EQ(powerUp.PowerUp * 10 + id.ID, 22);
}
