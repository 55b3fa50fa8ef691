// The lines the program's settings write, in the array-based and the table-driven form.
#include "model/ProgramSettings.h"
#include "model/DeviceModel.h"
#include "model/ProgramSaver.h"
#include "tests/model/SessionFixture.h"

#include <QBuffer>
#include <QDomDocument>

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
        const char *locks[3];
        int powerUp;
        int id;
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
        {"QL2X", true, {"", "", "ab"}, 3, 0, "*C0,ab\r\n"},
        // Only the two single-code models write the single code.
        {"QL2XV", true, {"1", "2", "3"}, 3, 0, "*C1,2,3\r\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.model);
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
        security.WriteCode(buffer, c.tableDriven);
        // In the generators' order: security codes, ID, power-up.
        if (c.tableDriven) {
            id.WriteTableBasedCode(buffer);
            powerUp.WriteTableBasedCode(buffer);
        } else {
            id.WriteArrayBasedCode(buffer);
            powerUp.WriteArrayBasedCode(buffer);
        }
        EXPECT_EQ(buffer.data(), QByteArray(c.lines));
        security.Reset();
        EXPECT_EQ(security.Lock_1 + security.Lock_2 + security.Lock_3, "000000000000");
    }
    EXPECT_TRUE(window.messages.isEmpty());
}

TEST_F(ProgramSettings, AWriteErrorIsShownAndTheWriterReturns)
{
    QBuffer closed;
    TProgramPowerUp powerUp;
    powerUp.SetPowerUp(1);
    powerUp.WriteTableBasedCode(closed);
    TProgramSecurity().WriteCode(closed, true);
    ASSERT_EQ(window.messages.size(), 2);
    EXPECT_TRUE(window.messages[0].endsWith("(Error:  101)")) << window.messages[0].toStdString();
}
