// The script API's routine table: every declaration text is accepted as it stands, in order.
#include "tests/model/ScriptApiFixture.h"

#include <QRegularExpression>

TEST_F(ScriptApiFixture, EveryRoutineIsRegisteredInOrder)
{
    const auto &table = kzPlugin::ScriptApiRoutines();
    ASSERT_EQ(table.size(), 122u);
    const QRegularExpression name(QStringLiteral("^(procedure|function)\\s+(\\w+)"));
    QStringList names;
    for (const auto &routine : table)
        names << name.match(QLatin1String(routine.declaration)).captured(2);
    EXPECT_EQ(names.first(), "Alias");
    EXPECT_EQ(names.at(31), "GetSlotNumber");
    EXPECT_EQ(names.last(), "getRefIndex");
    EXPECT_EQ(names.removeDuplicates(), 0);
}

TEST_F(ScriptApiFixture, DeclarationsWithCommasOrOddEndingsTakeTheirParameters)
{
    // "CommitFloat(Handle:string,x:real)" has two parameters, GetSlotNumber's text ends in ":".
    const QStringList script {"VAR S : STRING ENDVAR", "CommitFloat('gain', 1.5)",
        "S := GetSlotNumber('Wire')"};
    EXPECT_NE(allocate(script), 5) << window.messages.join('\n').toStdString();
}
