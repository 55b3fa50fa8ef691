/*
 * Tests the factory that makes, sizes and lines up an editor's controls, and the field whose key
 * filter limits what can be typed. The factory puts new controls on its Parent and adds them to
 * the Controls list, which its row, bounds and shift methods then work on, so both have to be set
 * first. Most geometry tests use plain widgets of known size, so the expected positions do not
 * depend on fonts. The field tests send single keys and compare the whole text afterwards, some of
 * them under a chosen locale.
 */
#include "generator-ui/editor/ControlFactory.h"
#include "generator-ui/shell/OvcSimpleFieldX.h"
#include "generator-ui/shell/RadioGroup.h"
#include "tests/support/DefaultLocale.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

// A factory of its own on a parent of its own, counting the change events of its controls.
struct Columns
{
    QWidget parent;
    TControlFactory::TControlList controls;
    TControlFactory factory;
    int changes = 0;

    Columns()
    {
        factory.Parent = &parent;
        factory.Controls = &controls;
        // Raised by changes to the controls after they are made; the tests expect the count to
        // stay 0 while the factory fills them in.
        factory.OnChange = [this] { ++changes; };
    }
    // Runs before the members are destroyed, so the parent still exists. A deleted child takes
    // itself off its parent, which therefore does not delete it again.
    ~Columns() { qDeleteAll(controls); }

    // Makes a bare widget with a fixed size and enters it in the list, so the factory treats it
    // like a control of its own.
    QWidget *block(int x, int y, int width, int height)
    {
        auto *widget = new QWidget(&parent);
        widget->setGeometry(x, y, width, height);
        controls.append(widget);
        return widget;
    }
};

struct ControlFactoryGeometry : testing::Test, Columns
{
};

TEST_F(ControlFactoryGeometry, CreatedControlsStandInTheColumn)
{
    QLabel *label = factory.CreateLabel("Gain");
    // Labels end at a common right edge whatever their length, while entry controls begin at 320.
    EXPECT_EQ(label->x() + label->width(), TControlFactory::labelRight);
    QLineEdit *edit = factory.CreateEdit("x");
    EXPECT_EQ(edit->geometry().x(), 320);
    EXPECT_EQ(edit->width(), 300);
    EXPECT_FALSE(edit->isModified());
    TOvcSimpleFieldX *field = factory.CreateNumberField(7, "12");
    EXPECT_EQ(field->x(), 320);
    EXPECT_EQ(field->width(), 124);
    QPushButton *button = factory.CreateButton("Edit...");
    EXPECT_EQ(button->x(), 320);
    EXPECT_EQ(button->width(), 90);
    QCheckBox *box = factory.CreateCheckBox("Heated", true);
    EXPECT_TRUE(box->isChecked());
    EXPECT_EQ(box->width(), box->fontMetrics().horizontalAdvance("Heated") + 20);
    // The label counts too: five calls, five entries.
    EXPECT_EQ(controls.size(), 5);
    for (QWidget *control : std::as_const(controls))
        EXPECT_EQ(control->parentWidget(), &parent);
    EXPECT_EQ(changes, 0);
}

TEST_F(ControlFactoryGeometry, ComboBoxCountsWordsAndFitsItsWidth)
{
    // Empty words are dropped, which leaves mV and V. The last argument counts from 1, so 0
    // selects nothing and 2 below selects the second choice.
    QComboBox *none = factory.CreateComboBox("mV,,V,", 0);
    EXPECT_EQ(none->count(), 2);
    EXPECT_EQ(none->currentIndex(), -1);
    QComboBox *combo = factory.CreateComboBox("short,a much longer choice", 2);
    EXPECT_EQ(combo->currentText(), "a much longer choice");
    EXPECT_EQ(
        combo->width(), 2 * combo->fontMetrics().horizontalAdvance(combo->currentText()) + 24);
    EXPECT_EQ(changes, 0);
    // A later change of index does raise the event, unlike the selection made during creation.
    combo->setCurrentIndex(0);
    EXPECT_EQ(changes, 1);
}

TEST_F(ControlFactoryGeometry, WideningAComboMovesOnlyWhatLiesRightOfIt)
{
    QWidget *left = block(300, 0, 10, 10);
    // Begins at the same x as the combo box. Only widgets that start further right may move, so
    // this one marks the boundary.
    QWidget *same = block(320, 0, 10, 10);
    QWidget *right = block(500, 0, 10, 10);
    auto *combo = new QComboBox(&parent);
    combo->addItem("a choice of some length");
    combo->setGeometry(320, 0, 100, 20);
    controls.append(combo);
    factory.FitComboBoxWidth(combo);
    const int change = combo->width() - 100;
    // If the width did not change, the positions below would be right even if nothing had been
    // shifted.
    EXPECT_NE(change, 0);
    EXPECT_EQ(left->x(), 300);
    EXPECT_EQ(same->x(), 320);
    // Moves by exactly the change in width: a box going from 100 to 180 would take this widget
    // from 500 to 580.
    EXPECT_EQ(right->x(), 500 + change);
}

TEST_F(ControlFactoryGeometry, RowsBoundsAndShifts)
{
    struct Case
    {
        const char *name;
        std::function<void(Columns &)> run;
    };
    const Case cases[] = {
        {"label and field centred on one line",
            [](Columns &f) {
                QWidget *label = f.block(0, 0, 30, 16);
                QWidget *field = f.block(320, 0, 124, 24);
                int top = 40;
                f.factory.AlignRow(top);
                EXPECT_EQ(field->y(), 40);
                // The tallest control, 24 high, stays at the row's top and the label is centred on
                // it: 40 + (24 - 16) / 2 = 44. The next row starts 8 below the tallest one: 40 +
                // 24 + 8 = 72.
                EXPECT_EQ(label->y(), 44);
                EXPECT_EQ(top, 72);
            }},
        {"no list leaves top alone",
            [](Columns &) {
                int top = 40;
                TControlFactory::AlignRow(nullptr, top);
                EXPECT_EQ(top, 40);
            }},
        {"pair takes the higher top",
            [](Columns &f) {
                QWidget *label = f.block(0, 30, 30, 16);
                QWidget *edit = f.block(320, 12, 300, 22);
                // The value passed in is not used as the start. The pair takes the smaller of its
                // own tops, 12, so the label goes to 12 + (22 - 16) / 2 = 15 and top becomes 12 +
                // 22 + 8 = 42.
                int top = 0;
                TControlFactory::AlignLabelAndControl(label, edit, top);
                EXPECT_EQ(edit->y(), 12);
                EXPECT_EQ(label->y(), 15);
                EXPECT_EQ(top, 42);
            }},
        {"bounds never start right of 320",
            [](Columns &f) {
                f.block(400, 0, 50, 10);
                f.block(460, 0, 40, 10);
                const auto bounds = f.factory.GetBounds();
                // Left is 320 even though the first widget starts at 400. Right is the furthest
                // edge, 460 + 40 = 500.
                EXPECT_EQ(bounds.Left, 320);
                EXPECT_EQ(bounds.Right, 500);
            }},
        {"bounds of an empty list",
            [](Columns &f) {
                const auto bounds = f.factory.GetBounds();
                EXPECT_EQ(bounds.Left, 320);
                EXPECT_EQ(bounds.Right, 0);
            }},
        {"shift all",
            [](Columns &f) {
                QWidget *a = f.block(100, 0, 10, 10);
                QWidget *b = f.block(320, 0, 10, 10);
                f.factory.ShiftAll(-20);
                EXPECT_EQ(a->x(), 80);
                EXPECT_EQ(b->x(), 300);
            }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case has its own list, because widgets left over from an earlier case would count
        // in the rows and bounds.
        Columns fixture;
        c.run(fixture);
    }
}

TEST_F(ControlFactoryGeometry, RadioGroupSizedByItsTexts)
{
    TRadioGroup *group = factory.CreateRadioGroup("Mode", "Fast,,Slow", 0);
    EXPECT_EQ(group->Items(), QStringList({"Fast", "Slow"}));
    EXPECT_EQ(group->ItemIndex(), -1);
    const QFontMetrics metrics = group->fontMetrics();
    // Three lines, the caption and two choices, at one and a half times the font height: a height
    // of 16 gives 72.
    EXPECT_EQ(group->height(), std::lround(3 * metrics.height() * 1.5));
    // The caption takes part as well, since it can be wider than any of the choices.
    const int widest = std::max({metrics.horizontalAdvance("Mode"),
        metrics.horizontalAdvance("Fast"), metrics.horizontalAdvance("Slow")});
    EXPECT_EQ(group->width(), widest + 36);
    // The group's index counts from 0, unlike the factory's argument, and setting it from code
    // raises no change event.
    group->SetItemIndex(1);
    EXPECT_EQ(group->ItemIndex(), 1);
    EXPECT_EQ(changes, 0);
    group->SetItemIndex(-1);
    EXPECT_EQ(group->ItemIndex(), -1);
}

TEST_F(ControlFactoryGeometry, NumberFieldLimitsByKindAndModel)
{
    struct Case
    {
        int kind;
        const char *model;
        int maxLength;
        int digitLimit;
    };
    // The length leaves room beside the digits for the other signs: 5 digits, a minus and a point
    // make 7 for kind 6, and 4 digits and a minus make 5 for kind 7. The model matters to kind 6,
    // and its name is matched without regard to case.
    const Case cases[] = {
        {6, "QL3", 7, 5},
        {6, "ql7x", 8, 6},
        {6, "QL4", 8, 6},
        {6, "QL9X", 8, 6},
        {7, "QL7X", 5, 4},
        {9, "QL3", 9, TOvcSimpleFieldX::noDigitLimit},
        {11, "QL3", 15, TOvcSimpleFieldX::noDigitLimit},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.kind << " on " << c.model);
        // Set before the field is created, because the limits are fixed at that moment.
        factory.LoggerModel = c.model;
        TOvcSimpleFieldX *field = factory.CreateNumberField(c.kind, "");
        EXPECT_EQ(field->FieldKind, c.kind);
        EXPECT_EQ(field->MaxLength, c.maxLength);
        EXPECT_EQ(field->DigitLimit, c.digitLimit);
    }
}

// Limits bind typing: a value the model writes shows whole.
TEST_F(ControlFactoryGeometry, ModelWrittenTextShowsWhole)
{
    // These 21 characters are well over the 9 that can be typed for kind 9. QLineEdit's own
    // maximum length would cut such text when it is set, so the limit has to be applied to keys
    // only.
    const QString name = "AirTemperature_Rep_12";
    EXPECT_EQ(factory.CreateNumberField(9, name)->text(), name);
    EXPECT_EQ(factory.CreateNumberField(6, "-1234.567")->text(), "-1234.567");
}

TEST(OvcSimpleFieldX, KeyFilter)
{
    struct Case
    {
        int kind;
        const char *text;
        bool modified;
        int caret; // -1: all selected
        char key;
        const char *expected;
    };
    // Limits apply to the text as it would be after the key, so a 5 over a selected "1234" is
    // accepted. In an untouched field with the caret at the start a key replaces everything,
    // except that a minus is put in front of a number. The digit limit acts apart from the length:
    // "1.2345" has only 6 characters but already 5 digits, so a further 6 is refused. Kind 9
    // refuses a digit as the first character.
    const Case cases[] = {
        {6, "5", true, 1, '-', "5"},
        {6, "5", true, 0, '-', "-5"},
        {6, "5", true, -1, '-', "-"},
        {7, "12", true, 2, '-', "12"},
        {9, "ab", true, 0, '-', "ab"},
        {7, "1234", true, 4, '5', "1234"},
        {7, "1234", true, -1, '5', "5"},
        {7, "12", true, 2, ' ', "12"},
        {11, "a", true, 1, ' ', "a "},
        {11, "abc", false, 0, 'x', "x"},
        {6, "12.5", false, 0, '3', "3"},
        {6, "12.5", false, 0, '-', "-12.5"},
        {9, "", true, 0, '1', ""},
        {9, "ab", false, 0, '1', "ab"},
        {9, "ab", true, 2, '1', "ab1"},
        {9, "ab", true, 2, '.', "ab"},
        {6, "1.5", true, 3, '.', "1.5"},
        {7, "1", true, 1, '.', "1"},
        {11, "1.5", true, 3, '.', "1.5."},
        {7, "12", true, 2, 'a', "12"},
        {6, "-12.34", true, 6, '5', "-12.345"},
        {6, "-12.345", true, 7, '6', "-12.345"},
        {6, "1.2345", true, 6, '6', "1.2345"},
        {11, "abcdefghijklmno", true, 15, 'p', "abcdefghijklmno"},
        {11, "abcdefghijklmno", true, -1, 'p', "p"},
        {9, "abcdefghi", true, 9, 'j', "abcdefghi"},
    };
    TControlFactory factory;
    QWidget parent;
    TControlFactory::TControlList controls;
    factory.Parent = &parent;
    factory.Controls = &controls;
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message()
            << "kind " << c.kind << " \"" << c.text << "\" + '" << c.key << "' at " << c.caret);
        TOvcSimpleFieldX *field = factory.CreateNumberField(c.kind, c.text);
        // Has to follow the creation of the field, because setting the text of a QLineEdit clears
        // its modified flag.
        field->setModified(c.modified);
        if (c.caret < 0)
            field->selectAll();
        else
            field->setCursorPosition(c.caret);
        QTest::keyClick(field, c.key);
        EXPECT_EQ(field->text(), c.expected);
    }
    // Done while the parent is still alive, so that the fields leave it before it is destroyed.
    qDeleteAll(controls);
}

// A real field writes the point the model reads whatever the user's locale: the user's decimal
// separator is taken as the point, never dropped; where it is no point the key is refused.
TEST(OvcSimpleFieldX, TheUsersDecimalSeparatorIsThePoint)
{
    const QLocale german(QLocale::German, QLocale::Germany);
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    struct Case
    {
        QLocale locale;
        int kind;
        const char *text;
        bool modified;
        char key;
        const char *expected;
    };
    // A German comma becomes a point in kind 6 only when the result has a single point: "2.5"
    // refuses it, while the untouched "4.5" is replaced by ".". Kind 7 has no point and refuses
    // the key, and kind 11 keeps the comma as text.
    const Case cases[] = {
        {german, 6, "2", true, ',', "2."},
        {german, 6, "2", true, '.', "2."},
        {german, 6, "2.5", true, ',', "2.5"},
        {german, 6, "4.5", false, ',', "."},
        {german, 7, "2", true, ',', "2"},
        {german, 11, "a", true, ',', "a,"},
        {english, 6, "2", true, ',', "2"},
        {english, 6, "2", true, '.', "2."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.locale.name().toStdString() << " kind " << c.kind
                                        << " \"" << c.text << "\" + '" << c.key << "'");
        const DefaultLocale locale(c.locale);
        TOvcSimpleFieldX field;
        field.FieldKind = c.kind;
        field.setText(c.text);
        field.setModified(c.modified);
        // An edited field gets the key at the end. An untouched one gets it at the start, where a
        // key replaces the old text.
        field.setCursorPosition(c.modified ? int(field.text().size()) : 0);
        QTest::keyClick(&field, c.key);
        EXPECT_EQ(field.text(), c.expected);
    }
}

} // namespace
