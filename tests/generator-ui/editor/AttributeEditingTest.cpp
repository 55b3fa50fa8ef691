/*
 * Tests how editable attributes turn into rows of Qt controls, and how edits made there get back
 * to the attribute, its units and the input locations. A test hands an attribute to the fixture's
 * show, which makes and places its controls on a separate parent widget. It then finds those
 * widgets by type and order, sets or types text, and calls ReadControl, Validate or
 * StoreFromControls. Typed text reaches the model only through StoreFromControls, so the tests
 * check the controls and the model separately. The fixture owns the attributes and parents until
 * the test ends.
 */
#include "generator-ui/editor/AttributeControls.h"
#include "generator-ui/shell/OvcSimpleFieldX.h"
#include "generator-ui/shell/RadioGroup.h"
#include "model/measurements/ArrayAttribute.h"
#include "tests/generator-ui/editor/EditorSession.h"
#include "tests/support/DefaultLocale.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// A session with input locations, and one scroll-box stand-in per attribute shown.
class AttributeEditing : public testing::Test, protected EditorSession
{
protected:
    // Shows the attribute's row on a parent of its own.
    template<class A> A &show(std::unique_ptr<A> made, bool custom = false)
    {
        // Taken before the pointer is moved into the list below. Moving a unique_ptr leaves the
        // object where it is, so this reference, and the one returned to the test, stay valid.
        A &attribute = *made;
        auto &parent = parents.emplace_back(std::make_unique<QWidget>());
        // The host lives only for this call, while the controls made through it stay on the parent
        // and are used by the tests afterwards.
        TWidgetEditorHost host(parent.get());
        host.Custom = custom;
        attribute.CreateControls(host);
        int top = 12;
        attribute.PlaceControls(top);
        attributes.push_back(std::move(made));
        return attribute;
    }
    // Finds the parent by the attribute's address. It relies on show adding one entry to both
    // vectors per call, so that the same index in each belongs to the same row.
    QWidget &parentOf(const TEditableAttribute &attribute)
    {
        for (size_t i = 0; i < attributes.size(); ++i) {
            if (attributes[i].get() == &attribute)
                return *parents[i];
        }
        throw std::logic_error("not shown");
    }
    // Returns the index-th direct child of the given type, counted in the order of creation: for a
    // variable with a free unit, field 0 holds the name and field 1 the unit. An index past the
    // end gives nullptr, because QList::value returns a default instead of failing.
    template<class W> W *widget(const TEditableAttribute &attribute, int index = 0)
    {
        return parentOf(attribute).findChildren<W *>(Qt::FindDirectChildrenOnly).value(index);
    }

    // Sends real key events, so the field's key filter and change events take part, which setText
    // would bypass in part. The keys go in at the caret, which setText leaves at the end: "AirT"
    // followed by the key 2 becomes "AirT2".
    static void type(QWidget *field, const QString &text)
    {
        field->setFocus();
        QTest::keyClicks(field, text);
    }

    // Members are destroyed in reverse order, so the parents and the widgets on them go before the
    // attributes that made those widgets.
    std::vector<std::unique_ptr<TEditableAttribute>> attributes;
    std::vector<std::unique_ptr<QWidget>> parents;
};

// The units text decides the unit control: empty gives none, "mV" a label, "@mV" a free field
// holding mV, and "mV,&V" a choice in which & marks V as the current one.
std::unique_ptr<TVariableAttribute> variable(const QString &name, const QString &units)
{
    return std::make_unique<TVariableAttribute>("T", "Temp", name, units, "", 0);
}

TEST_F(AttributeEditing, ControlsMadeByClass)
{
    struct Case
    {
        const char *name;
        // A maker and not a finished object, because show takes ownership and a unique_ptr cannot
        // be moved out of a const table.
        std::function<std::unique_ptr<TEditableAttribute>()> make;
        bool custom;
        // The expected controls in order, parted by bars. For a field the two numbers are its kind
        // and its maximum length, so "F7/5:12" is a field of kind 7 that takes 5 characters and
        // shows 12.
        const char *row;
    };
    // The string row shows F11/20, not the F11/15 of the free unit, since the attribute's own
    // length of 20 replaces the usual limit of that kind.
    const Case cases[] = {
        {"text", [] { return std::make_unique<TTextAttribute>("H", "Heading", 0, true); }, false,
            "L:Heading"},
        {"variable", [] { return variable("AirT", ""); }, false, "L:Temp|F9/9:AirT"},
        {"variable, one unit", [] { return variable("AirT2", "mV"); }, false,
            "L:Temp|F9/9:AirT2|L:mV"},
        {"variable, free unit", [] { return variable("AirT3", "@mV"); }, false,
            "L:Temp|F9/9:AirT3|F11/15:mV"},
        {"variable, unit choice", [] { return variable("AirT4", "mV,&V"); }, false,
            "L:Temp|F9/9:AirT4|C:V"},
        {"integer", [] { return std::make_unique<TIntegerAttribute>("I", "Reps", 12, "PRM_2", 0); },
            false, "L:Reps|F7/5:12"},
        {"real", [] { return std::make_unique<TFloatAttribute>("R", "Mult", 0.1, 0); }, false,
            "L:Mult|F6/7:0.1"},
        {"string", [] { return std::make_unique<TStringAttribute>("S", "Site", "North", 20, 0); },
            false, "L:Site|F11/20:North"},
        {"boolean", [] { return std::make_unique<TBooleanAttribute>("B", "Heated", true, 0); },
            false, "X:Heated=1"},
        {"combo", [] { return std::make_unique<TComboAttribute>("C", "Mode", "Fast,&Slow", 0); },
            false, "L:Mode|C:Slow"},
        {"radio", [] { return std::make_unique<TRadioAttribute>("O", "Range", "Low,High", 0); },
            false, "R:Range"},
        {"reference, nothing to refer to",
            [] { return std::make_unique<TReferenceMemLocAttribute>("F", "Ref", "Batt", 0); },
            false, "L:Ref|C:"},
        {"custom mode adds Edit...",
            [] { return std::make_unique<TIntegerAttribute>("I", "Reps", 3, "", 0); }, true,
            "L:Reps|F7/5:3|B:Edit..."},
        {"hidden shows a label",
            [] {
                auto made = std::make_unique<TStringAttribute>("S", "Site", "North", 20, 0);
                // Has to be set before show, because the flag decides whether CreateControls makes
                // a field or just a label with the value in its text.
                made->UserHidden = true;
                return made;
            },
            true, "L:Site, value=North (hidden)|B:Edit..."},
        {"hidden variable names its units",
            [] {
                // The label names V, the choice marked by &, and not the whole list of units.
                auto made = variable("AirT5", "mV,&V");
                made->UserHidden = true;
                return made;
            },
            true, "L:Temp, Value=AirT5, Units=V (hidden)|B:Edit..."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TEditableAttribute &shown = show(c.make(), c.custom);
        EXPECT_EQ(describeRow(parentOf(shown)), c.row);
        EXPECT_TRUE(shown.HasControls());
    }
}

TEST_F(AttributeEditing, FieldKindByClassMembership)
{
    // Declared before the table so that it outlives the alias there, which was given its address.
    TArrayAttribute array("A", "Arr", "", "", "", 2, 0);
    // The kinds with limits match their plain forms, 7 for integers and 6 for reals. The two array
    // classes differ: the repeating one takes kind 9 like a variable, the plain one kind 11 like a
    // string.
    const std::pair<std::unique_ptr<TEditableAttribute>, int> cases[] = {
        {variable("X", ""), 9},
        {std::make_unique<TAliasAttribute>(&array, "A1", 1, "a", "Al", "", "", 0), 9},
        {std::make_unique<TRepBlockArrayAttribute>("P", "Rep", "", "", "", 2, 0), 9},
        {std::make_unique<TIntegerAttributeMinMax>("I", "i", 1, "", 0, 9, 0), 7},
        {std::make_unique<TFloatAttributeMinMax>("F", "f", 1, 0, 9, 0), 6},
        {std::make_unique<TStringAttribute>("S", "s", "", 5, 0), 11},
        {std::make_unique<TArrayAttribute>("A", "Arr", "", "", "", 2, 0), 11},
    };
    for (const auto &[attribute, kind] : cases)
        EXPECT_EQ(attribute->FieldKind(), kind) << attribute->ClassName();
}

TEST_F(AttributeEditing, PropertiesAreReadFromTheControlsWhileTheyExist)
{
    auto &temp = show(variable("AirT", "@mV"));
    auto &combo = show(std::make_unique<TComboAttribute>("C", "Mode", "Fast,&Slow", 0));
    auto &radio = show(std::make_unique<TRadioAttribute>("O", "Range", "Low,High", 0));
    auto &check = show(std::make_unique<TBooleanAttribute>("B", "Heated", false, 0));
    auto &text = show(std::make_unique<TTextAttribute>("H", "Heading", 0, false));
    // Both fields are typed into at the end of their text, giving "AirT2" and "mVV". Nothing is
    // stored, so the model and the controls now disagree, which is what the table below needs.
    type(widget<TOvcSimpleFieldX>(temp), "2");
    type(widget<TOvcSimpleFieldX>(temp, 1), "V");
    widget<QCheckBox>(check)->click();
    // Takes the choice away, so that the radio rows can expect index -1 and an empty option.
    widget<TRadioGroup>(radio)->SetItemIndex(-1);

    struct Case
    {
        TEditableAttribute &attribute;
        const char *name;
        const char *shown;
    };
    // An empty name reads the same as VALUE for a variable. OPTION_INDEX counts from 0, so Slow,
    // the second choice, is "1". The text attribute has no value to read and answers with its
    // heading even for an unknown name.
    const Case cases[] = {
        {temp, "", "AirT2"},
        {temp, "VALUE", "AirT2"},
        {temp, "INLOCNAME", "AirT2"},
        {temp, "UNITS", "mVV"},
        {temp, "CAPTION", ""},
        {combo, "OPTION_INDEX", "1"},
        {combo, "OPTION", "Slow"},
        {radio, "OPTION_INDEX", "-1"},
        {radio, "", ""},
        {check, "VALUE", "True"},
        {text, "ANYTHING", "Heading"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.attribute.ClassName() << " " << c.name);
        EXPECT_EQ(c.attribute.ReadControl(c.name), c.shown);
        EXPECT_EQ(c.attribute.GetProperty(c.name), c.shown);
    }
    // The model still holds what it held.
    EXPECT_EQ(temp.Value, "AirT");
    EXPECT_EQ(check.Value, "False");
    // Once the controls are gone the property comes from the model again. The typed "AirT2" was
    // never stored and is lost with the field.
    temp.DestroyControls();
    EXPECT_EQ(temp.GetProperty("INLOCNAME"), "AirT");
}

TEST_F(AttributeEditing, ArrayShowsItsAliasesAndReadsThemJoined)
{
    auto made = std::make_unique<TArrayAttribute>("A", "Arr", "Wind", "", "", 3, 0);
    // Kept because made is emptied when it is moved into show. The aliases also hold this address,
    // which the move does not change.
    TArrayAttribute &array = *made;
    array.AddAlias(std::make_unique<TAliasAttribute>(&array, "A1", 1, "Speed", "WS", "", "", 0));
    auto hiddenAlias = std::make_unique<TAliasAttribute>(&array, "A2", 2, "Dir", "WD", "", "", 0);
    // A hidden alias gets no controls here, so neither its caption Dir nor its value WD turns up
    // in the row or in the joined value.
    hiddenAlias->UserHidden = true;
    array.AddAlias(std::move(hiddenAlias));
    show(std::move(made));
    EXPECT_EQ(describeRow(parentOf(array)), "L:Speed|F9/9:WS");
    EXPECT_EQ(array.GetProperty(""), " WS ");
    // Starts at zero so that the Top of 12 proves the call sets the field: taking the smaller of
    // the old and new value would have left 0. The 12 is where show begins the row.
    TControlBounds bounds {0, 0, 0, 0};
    array.GetControlBounds(bounds);
    EXPECT_EQ(bounds.Top, 12);
    // Entry fields begin at 320, so a right edge beyond that shows that the alias's field was
    // counted and not only its label.
    EXPECT_GT(bounds.Right, 320);
    // Destroying the array's controls has to reach its aliases too. AliasAt takes the number the
    // alias was made with, here 1.
    array.DestroyControls();
    EXPECT_FALSE(array.AliasAt(1)->HasControls());
}

TEST_F(AttributeEditing, WriteControlLeavesWhatTheUserTyped)
{
    auto &count = show(std::make_unique<TIntegerAttribute>("I", "Reps", 12, "", 0));
    auto &mode = show(std::make_unique<TComboAttribute>("C", "Mode", "Fast,Slow", 0));
    auto &heated = show(std::make_unique<TBooleanAttribute>("B", "Heated", false, 0));
    int changes = 0;
    count.OnValueChange = [&](TEditableAttribute *changed) {
        EXPECT_EQ(changed, &count);
        ++changes;
    };
    // Both attributes share one handler, which expects count as the sender. An event from mode
    // would therefore fail the test even if the number of changes came out right.
    mode.OnValueChange = count.OnValueChange;
    auto *field = widget<TOvcSimpleFieldX>(count);

    // A value set by the program goes through to the untouched control, but it neither raises the
    // change event nor marks the attribute as edited by the user.
    count.SetValue("34");
    EXPECT_EQ(field->text(), "34");
    mode.SetValue("Slow");
    EXPECT_EQ(widget<QComboBox>(mode)->currentText(), "Slow");
    EXPECT_EQ(changes, 0);
    EXPECT_FALSE(count.GetUserEdited());

    // One key, one event: "34" becomes "347" and the attribute counts as edited from here on.
    type(field, "7");
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(count.GetUserEdited());
    // After a user edit the two part ways. The model takes 99 while the field keeps "347", so
    // typed text is not overwritten under the user's hands.
    count.SetValue("99");
    EXPECT_EQ(field->text(), "347");
    EXPECT_EQ(count.AsInteger({}), 99);

    // Calling WriteControl directly on a check box still sets it, although the attribute is marked
    // as edited.
    heated.UserEdited = true;
    heated.WriteControl("", "True");
    EXPECT_TRUE(widget<QCheckBox>(heated)->isChecked());
}

TEST_F(AttributeEditing, StoringARenamedResultRenamesItsLocation)
{
    // Gives the name Batt to another location first, so that the later attempt to take it has
    // something to collide with.
    locations.RequestInLoc("Batt");
    auto &temp = show(variable("AirT", "@mV"));
    const int number = locations.NumberOf("AirT");
    // NumberOf gives 0 for a name that has no location. Without a number the checks below would
    // mean nothing, so the test stops here.
    ASSERT_NE(number, 0);
    auto *name = widget<TOvcSimpleFieldX>(temp);
    name->setText("Soil");
    auto *unit = widget<TOvcSimpleFieldX>(temp, 1);
    unit->setText("kPa");
    temp.StoreFromControls();
    EXPECT_EQ(temp.Value, "Soil");
    // The location keeps its number and only its name changes. Anything that refers to it by
    // number still finds it.
    EXPECT_EQ(locations.NameOf(number), "Soil");
    // The stored units keep the leading @ that makes the unit free to edit, while GetActiveUnits
    // returns the bare unit.
    EXPECT_EQ(temp.Units, "@kPa");
    EXPECT_EQ(temp.GetActiveUnits(), "kPa");

    // Another result's name is not taken twice.
    name->setText("batt");
    temp.StoreFromControls();
    EXPECT_NE(temp.Value.toLower(), "batt");
    EXPECT_EQ(locations.NameOf(number), temp.Value);
    EXPECT_EQ(locations.NameOf(locations.NumberOf("Batt")), "Batt");

    // A reference names another sensor's result and leaves it alone.
    auto &reference = show(std::make_unique<TReferenceMemLocAttribute>("F", "Ref", "Batt", 0));
    // The combo box is empty before this, as the new item gets index 0: the location Batt alone is
    // not offered as something to refer to.
    widget<QComboBox>(reference)->addItem("Other");
    widget<QComboBox>(reference)->setCurrentIndex(0);
    reference.StoreFromControls();
    EXPECT_EQ(reference.Value, "Other");
    // OptionsIndex counts from 1, so the combo box's item 0 is stored as 1. The value 0 is left
    // for no choice.
    EXPECT_EQ(reference.OptionsIndex, 1);
    EXPECT_NE(locations.NumberOf("Batt"), 0);
}

TEST_F(AttributeEditing, AliasesAndNumbersStoreWithoutTouchingLocations)
{
    auto made = std::make_unique<TArrayAttribute>("A", "Arr", "Wind", "", "", 2, 0);
    TArrayAttribute &array = *made;
    array.AddAlias(std::make_unique<TAliasAttribute>(&array, "A1", 1, "Speed", "WS", "", "", 0));
    show(std::move(made));
    auto *alias = widget<TOvcSimpleFieldX>(array);
    // Renaming an alias changes only the alias. The array's own location Wind remains, and no
    // location called Gust comes into being.
    alias->setText("Gust");
    array.StoreFromControls();
    EXPECT_EQ(array.AliasAt(1)->Value, "Gust");
    EXPECT_NE(locations.NumberOf("Wind"), 0);
    EXPECT_EQ(locations.NumberOf("Gust"), 0);

    auto &count = show(std::make_unique<TIntegerAttribute>("I", "Reps", 12, "", 0));
    auto &real = show(std::make_unique<TFloatAttribute>("R", "Mult", 0.5, 0));
    // Set through setText because the key filter would refuse the blank. Neither "1 2" nor a lone
    // sign is a number, so storing them must leave the old 12 and 0.5 in place.
    widget<TOvcSimpleFieldX>(count)->setText("1 2");
    widget<TOvcSimpleFieldX>(real)->setText("-");
    count.StoreFromControls();
    real.StoreFromControls();
    EXPECT_EQ(count.AsInteger({}), 12);
    EXPECT_EQ(real.AsFloat({}), 0.5);
    // Shows that the refusal does not stick: the next readable text is stored. Both 0.5 and 2.25
    // are exact in binary, so they can be compared with EXPECT_EQ.
    widget<TOvcSimpleFieldX>(real)->setText("2.25");
    real.StoreFromControls();
    EXPECT_EQ(real.AsFloat({}), 2.25);
}

TEST_F(AttributeEditing, ValidateRefusesWithTheMessages)
{
    const QString required = "A value is required in this field";
    const QString format = "Invalid numeric format";
    struct Case
    {
        const char *name;
        std::function<std::unique_ptr<TEditableAttribute>()> make;
        // An empty string differs from nullptr: it clears the field, which is how the cases for
        // required values are made.
        const char *typed; // nullptr: leave the field as shown
        QString message; // empty: passes
    };
    // The same maker serves several rows. It starts from 5, a value within the limits, so a
    // refusal comes from the typed text alone.
    const auto minMax
        = [] { return std::make_unique<TIntegerAttributeMinMax>("I", "Slot", 5, "", 1, 511, 0); };
    // Limits with no exact binary form. As a float 0.3 is about 0.30000001, so mixing precisions
    // when comparing could refuse a limit typed exactly.
    const auto tenths
        = [] { return std::make_unique<TFloatAttributeMinMax>("R", "Gain", 0.2, 0.1, 0.3, 0); };
    const QString range = "Data Entry Error.  Valid Inputs:  1 to 511";
    const QString realRange = "Data Entry Error.  Valid Inputs:  0.1 to 0.3";
    // Which message appears depends on the class as well as the text. An inner blank in the field
    // with limits reports the range, while letters in the plain integer report the format. An
    // empty text is refused as required for numbers and variables but passes for a string.
    const Case cases[] = {
        {"in range", minMax, "511", {}},
        {"above", minMax, "600", range},
        {"below", minMax, "0", range},
        {"empty", minMax, "", required},
        {"inner blank", minMax, "1 2", range},
        {"plain integer letters",
            [] { return std::make_unique<TIntegerAttribute>("I", "n", 1, "", 0); }, "x1", format},
        {"lone sign", [] { return std::make_unique<TFloatAttribute>("R", "g", 1, 0); }, "-",
            format},
        {"lone point", [] { return std::make_unique<TFloatAttribute>("R", "g", 1, 0); }, ".",
            format},
        {"comma decimal", [] { return std::make_unique<TFloatAttribute>("R", "g", 1, 0); }, "1,5",
            format},
        {"real empty", [] { return std::make_unique<TFloatAttribute>("R", "g", 1, 0); }, "",
            required},
        {"upper limit exactly", tenths, "0.3", {}},
        {"lower limit exactly", tenths, ".1", {}},
        {"just above", tenths, "0.3000001", realRange},
        {"just below", tenths, "0.0999999", realRange},
        {"variable empty", [] { return variable("V1", ""); }, "", required},
        {"string empty passes",
            [] { return std::make_unique<TStringAttribute>("S", "s", "x", 5, 0); }, "", {}},
        {"combo without choice",
            [] { return std::make_unique<TComboAttribute>("C", "Mode", ",", 0); }, nullptr,
            "A selection is required"},
        {"radio without choice",
            [] {
                auto made = std::make_unique<TRadioAttribute>("O", "Mode", "a,b", 0);
                // Zero means no choice, so the group is shown with nothing selected although it
                // has two options.
                made->OptionsIndex = 0;
                return made;
            },
            nullptr, "A selection is required"},
        {"reference without choice",
            [] { return std::make_unique<TReferenceMemLocAttribute>("F", "Upstream", "X", 0); },
            nullptr, "You must select a reference for:  Upstream"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TEditableAttribute &shown = show(c.make());
        if (c.typed)
            widget<TOvcSimpleFieldX>(shown)->setText(c.typed);
        // A fresh text for each case, since a passing Validate is expected to leave the message
        // empty.
        QString message;
        EXPECT_EQ(shown.Validate(message, 255), c.message.isEmpty());
        EXPECT_EQ(message, c.message);
    }
}

// A set point typed as the user writes numbers is the number read: a German "2,5" is 2.5, never
// 25.
TEST_F(AttributeEditing, ARealIsReadAsTheUserTypedIt)
{
    const QLocale german(QLocale::German, QLocale::Germany);
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    struct Case
    {
        QLocale locale;
        const char *typed;
        const char *read; // nullptr: refused as outside the range
    };
    // Reading "2,5" without its comma would give 25, which lies within -40 to 50 and so passes
    // Validate; only the stored value shows the mistake. For "50,5" the number is 50.5, just over
    // the limit. A point is also accepted under the German locale.
    const Case cases[] = {
        {german, "2,5", "2.5"},
        {german, "10,5", "10.5"},
        {german, "-0,25", "-0.25"},
        {german, "4.5", "4.5"},
        {german, "50,5", nullptr},
        {english, "2.5", "2.5"},
        {english, "-0.25", "-0.25"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.locale.name().toStdString() + " " + c.typed);
        // Must come before show, so that the field is made, typed into and read under the locale
        // of the case.
        const DefaultLocale locale(c.locale);
        auto &setPoint = show(
            std::make_unique<TFloatAttributeMinMax>("OnBelow", "Heater on below", 2.0, -40, 50, 0));
        auto *field = widget<TOvcSimpleFieldX>(setPoint);
        // Selecting the old value lets the first key replace it; otherwise the keys would be added
        // to the end of the number already shown.
        field->selectAll();
        type(field, QLatin1String(c.typed));
        QString message;
        EXPECT_EQ(setPoint.Validate(message, 255), c.read != nullptr) << message.toStdString();
        if (!c.read)
            continue;
        setPoint.StoreFromControls();
        // The stored text has a point whichever separator was typed.
        EXPECT_EQ(setPoint.GetValue(), QLatin1String(c.read));
    }
}

TEST_F(AttributeEditing, FreeUnitRefusesTheUnitMarksAndMessagesAreCut)
{
    auto &temp = show(variable("AirT", "@mV"));
    // These marks have a meaning in the units text: a comma separates choices, & marks the current
    // one and a leading @ makes the unit free. Stored as part of a unit, they would change how the
    // text is read next time.
    for (const char *unit : {"m,s", "&V", "@V"}) {
        widget<TOvcSimpleFieldX>(temp, 1)->setText(unit);
        QString message;
        EXPECT_FALSE(temp.Validate(message, 255)) << unit;
        EXPECT_FALSE(message.isEmpty());
    }
    widget<TOvcSimpleFieldX>(temp, 1)->setText("m/s");
    QString message;
    EXPECT_TRUE(temp.Validate(message, 255));

    auto &slot = show(std::make_unique<TIntegerAttributeMinMax>("I", "Slot", 5, "", 1, 511, 0));
    widget<TOvcSimpleFieldX>(slot)->setText("");
    // The second argument is the longest message allowed: the first 7 characters of "A value is
    // required in this field" are "A value".
    EXPECT_FALSE(slot.Validate(message, 7));
    EXPECT_EQ(message, "A value");
}

TEST_F(AttributeEditing, EnablingAndTheEventsOfUnitsAndEdit)
{
    auto &temp = show(variable("AirT", "mV,V"), true);
    QStringList events;
    temp.OnValueChange = [&](TEditableAttribute *) { events << "value"; };
    temp.OnUnitsChange = [&](TEditableAttribute *) { events << "units"; };
    temp.OnEditClick = [&](TEditableAttribute *) { events << "edit"; };
    // Choosing another unit raises only the units event. It is not an edit of the value, so
    // GetUserEdited stays false below.
    widget<QComboBox>(temp)->setCurrentIndex(1);
    EXPECT_EQ(temp.GetEditText(), "V");
    widget<QPushButton>(temp)->click();
    EXPECT_EQ(events, QStringList({"units", "edit"}));
    EXPECT_FALSE(temp.GetUserEdited());

    temp.SetEnabled(false);
    // Every direct child is checked, so the label and the Edit... button must be disabled along
    // with the fields.
    for (QWidget *child : parentOf(temp).findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        EXPECT_FALSE(child->isEnabled());
    EXPECT_FALSE(temp.Enabled);

    // The button stands 8 right of the row it was added to.
    auto *combo = widget<QComboBox>(temp);
    EXPECT_EQ(widget<QPushButton>(temp)->x(), combo->x() + combo->width() + 8);
}

} // namespace
