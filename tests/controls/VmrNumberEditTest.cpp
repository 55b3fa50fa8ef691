/*
 * Drives a number edit through simulated keys and through its setters, and checks the text, value
 * and error codes that result. A recorder hooked to the edit's callbacks lets a test compare what
 * the edit shows with what it reported. Typed keys are judged one at a time and a bad one is
 * refused, while setValue and the limit setters adjust the number instead. The last test fills a
 * form from a translation file and looks at the controls it reaches.
 */
#include "controls/VmrNumberEdit.h"
#include "controls/VmrDateTimePicker.h"
#include "tests/controls/LanguageFiles.h"

#include <QTest>
#include <gtest/gtest.h>

namespace {

// The callbacks capture this, so a recorder must not be copied or moved, and must live as long as
// the edit can still call them.
struct Recorder
{
    explicit Recorder(TVmrNumberEdit &edit)
    {
        edit.setBeepOnError(false);
        edit.OnKeyError = [this](QObject *, quint32 code, const QString &text) {
            codes << code;
            texts << text;
        };
        edit.OnChange = [this](QObject *) { ++changes; };
        edit.OnValueChange = [this](QObject *, double value) { values << value; };
    }
    QList<quint32> codes;
    QStringList texts;
    QList<double> values;
    int changes = 0;
};

} // namespace

TEST(VmrNumberEdit, TypedInputIsAcceptedOrTakenBack)
{
    struct Case
    {
        double min;
        double max;
        bool allowFloat;
        const char *keys;
        const char *text;
        double value;
        QList<quint32> codes;
    };
    // A refused key leaves the text as it was. With -10 to 100, "-" and "-1" pass, but the next 1
    // would give -11, so code 5 is reported and "-1" stays. An empty text or a lone "-" reads as
    // 0, even where the minimum is 1.
    const Case cases[] = {
        {-10, 100, true, "-", "-", 0, {}},
        {-10, 100, true, "-7", "-7", -7, {}},
        {-10, 100, true, "-11", "-1", -1, {5}},
        {0, 63, true, "64", "6", 6, {3}},
        {0, 63, true, "63", "63", 63, {}},
        {1, 100, true, "0", "", 0, {5}},
        {0, 100, false, "1.5", "15", 15, {1}},
        {0, 100, true, "1.2.5", "1.25", 1.25, {1}},
        {0, 100, true, "1a2", "12", 12, {4}},
        {0, 100, true, "1 +2", "12", 12, {4, 4}},
        {0, 2147483647, true, "2147483648", "214748364", 214748364, {3}},
    };
    for (const Case &c : cases) {
        TVmrNumberEdit edit;
        edit.setAllowFloat(c.allowFloat);
        edit.setMaxValue(c.max);
        edit.setMinValue(c.min);
        // Empties the start text before the recorder is attached, so this Backspace is not counted
        // as a change.
        edit.selectAll();
        QTest::keyClick(&edit, Qt::Key_Backspace);
        Recorder record(edit);
        QTest::keyClicks(&edit, QString::fromLatin1(c.keys));
        EXPECT_EQ(edit.getText(), QLatin1String(c.text)) << c.keys;
        EXPECT_EQ(edit.Value(), c.value) << c.keys;
        EXPECT_EQ(record.codes, c.codes) << c.keys;
        // An accepted key gives one change and a refused one gives a code instead: "1.2.5" is five
        // keys, one refused, so four changes.
        EXPECT_EQ(record.changes, int(strlen(c.keys)) - c.codes.size()) << c.keys;
        EXPECT_TRUE(record.values.isEmpty());
    }
}

TEST(VmrNumberEdit, ErrorTextsNameTheLimits)
{
    TVmrNumberEdit edit;
    edit.setMaxValue(63);
    edit.setMinValue(1.5);
    Recorder record(edit);
    edit.selectAll();
    QTest::keyClicks(&edit, "64");
    edit.selectAll();
    QTest::keyClick(&edit, Qt::Key_Backspace);
    // Refused at once, although 1 could have grown into 1.6: the limit is checked on the text as
    // it stands after each key.
    QTest::keyClicks(&edit, "1");
    QTest::keyClicks(&edit, "x");
    EXPECT_EQ(record.texts,
        QStringList({"Value must be less than 63.", "Value must be greater than 1.5.",
            "Invalid Key Pressed."}));
}

TEST(VmrNumberEdit, SettersLimitAndTruncate)
{
    TVmrNumberEdit edit;
    EXPECT_EQ(edit.getText(), "0");
    Recorder record(edit);

    edit.setAllowFloat(false);
    // Without fractions the value is cut toward zero, so 3.7 gives 3 and -3.7 gives -3.
    edit.setValue(3.7);
    EXPECT_EQ(edit.getText(), "3");
    edit.setValue(-3.7);
    EXPECT_EQ(edit.getText(), "-3");
    edit.setAllowFloat(true);
    edit.setMaxValue(2);
    edit.setValue(3.7);
    EXPECT_EQ(edit.getText(), "2");
    edit.setMaxValue(100);
    edit.setValue(7);
    record.values.clear();
    // Lowering the maximum below the current 7 pulls the value down to 5 and reports it once.
    edit.setMaxValue(5);
    EXPECT_EQ(record.values, QList<double>({5}));
    EXPECT_EQ(edit.getText(), "5");
    // A minimum above the maximum pushes the maximum up with it, from 5 to 9, and the value
    // follows.
    edit.setMinValue(9);
    EXPECT_EQ(edit.MaxValue(), 9);
    EXPECT_EQ(edit.getText(), "9");

    edit.setText("not a number");
    EXPECT_EQ(edit.getText(), "0");
    edit.setMaxValue(1e30);
    edit.setText("1e20");
    EXPECT_EQ(edit.getText(), "1E20");
    edit.setText("0.00001");
    EXPECT_EQ(edit.getText(), "1E-5");
    edit.setText("0.0001");
    EXPECT_EQ(edit.getText(), "0.0001");
}

TEST(VmrNumberEdit, EnterIsReportedAndNotTyped)
{
    TVmrNumberEdit edit;
    int entered = 0;
    edit.OnEnterPressed = [&](QObject *sender) {
        EXPECT_EQ(sender, &edit);
        ++entered;
    };
    QTest::keyClick(&edit, Qt::Key_Return);
    QTest::keyClick(&edit, Qt::Key_Enter);
    EXPECT_EQ(entered, 2);
    EXPECT_EQ(edit.getText(), "0");
}

class SelfTranslatingControls : public LanguageFixture
{
};

TEST_F(SelfTranslatingControls, FormFillingSetsTheTranslatedValue)
{
    writeLanguage("de.str", 1031,
        group("Form1",
            {{"Count.ID_Text", "5", "7"}, {"Moment.Caption", "Start", "Beginn"},
                {"Moment.DateCaption", "", "Datum"}}));
    ASSERT_TRUE(loader->loadLanguages());
    ASSERT_TRUE(loader->setLang(1031));
    QWidget form;
    form.setObjectName("Form1");
    auto *count = new TVmrNumberEdit(&form);
    count->setObjectName("Count");
    auto *other = new TVmrNumberEdit(&form);
    other->setObjectName("Other");
    other->setValue(3);
    auto *moment = new TVmrMomentPicker(&form);
    moment->setObjectName("Moment");
    // Controls are matched by object name within the group named after the form. Other has no
    // entry and keeps its 3, and the time caption likewise keeps its default.
    fillForm(&form);
    EXPECT_EQ(count->Value(), 7);
    EXPECT_EQ(other->getText(), "3");
    EXPECT_EQ(moment->title(), "Beginn");
    EXPECT_EQ(moment->DateCaption(), "Datum");
    EXPECT_EQ(moment->TimeCaption(), "Time");
}
