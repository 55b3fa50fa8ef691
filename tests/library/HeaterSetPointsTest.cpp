// The Enclosure Heater switches its port on below one temperature and off above another: set
// points the other way round would switch it on and off in every scan, so the sensor editor
// refuses them as it refuses a field's bad value, and Finish refuses a program that holds them.
#include "generator-ui/editor/GenericInputs.h"
#include "tests/generator-ui/editor/EditorSession.h"
#include "tests/library/LibraryFixture.h"

#include <QScrollArea>
#include <QTimer>

namespace library {
namespace {

QString refusal(const QString &onBelow, const QString &offAbove)
{
    return "Heater on below (" + onBelow + " deg C) must be lower than Heater off above ("
        + offAbove + " deg C): the port would switch on and off in every scan.";
}

class HeaterSetPoints : public LibraryFixture
{
};

TEST_F(HeaterSetPoints, OnBelowMustBeBelowOffAbove)
{
    ASSERT_TRUE(NewProgram(QStringLiteral("QL1 Series")));
    QString why;
    TSensor *heater = Add(
        *main->Session().CurrentDatalogger, {QStringLiteral("HEATCTRL.KZS"), {}, {}, {}}, 1, why);
    ASSERT_NE(heater, nullptr) << why.toStdString();
    const struct
    {
        const char *onBelow;
        const char *offAbove;
        bool taken;
    } cases[] = {{"30", "0", false}, {"5", "5", false}, {"-3", "4.5", true}};
    TGenericInputs *editor = main->GenericInputs;
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.onBelow) + " / " + c.offAbove);
        messages.clear();
        bool stayedOpen = false;
        QTimer::singleShot(0, editor, [&] {
            QWidget &rows = *editor->ScrollBox->widget();
            typeInRow(rows, QStringLiteral("Heater on below (deg C)"), QLatin1String(c.onBelow));
            typeInRow(rows, QStringLiteral("Heater off above (deg C)"), QLatin1String(c.offAbove));
            editor->BtnOK->click();
            stayedOpen = editor->isVisible();
            if (stayedOpen)
                editor->BtnCancel->click();
        });
        EXPECT_EQ(editor->Execute(*heater), c.taken);
        EXPECT_EQ(stayedOpen, !c.taken);
        EXPECT_EQ(messages.join(QLatin1Char('|')).toStdString(),
            c.taken ? ""
                    : refusal(QLatin1String(c.onBelow), QLatin1String(c.offAbove)).toStdString());
        EXPECT_EQ(heater->Attributes.FindByHandle(QStringLiteral("OnBelow"))->GetValue(),
            c.taken ? QLatin1String(c.onBelow) : QLatin1String("2"));
    }

    // Set points the other way round that a program already holds are refused by Finish.
    heater->Attributes.FindByHandle(QStringLiteral("OnBelow"))->SetValue(QStringLiteral("30"));
    heater->Attributes.FindByHandle(QStringLiteral("OffAbove"))->SetValue(QStringLiteral("0"));
    messages.clear();
    EXPECT_FALSE(Finish().isEmpty());
    EXPECT_TRUE(messages.contains(refusal(QStringLiteral("30.0"), QStringLiteral("0.0"))))
        << messages.join(QLatin1Char('|')).toStdString();
}

} // namespace
} // namespace library
