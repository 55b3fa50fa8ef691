/*
 * Checks the attribute classes and their list: stored values, properties asked for by name, input
 * locations taken, expression lines, and saving to and loading from XML. The fixture points the
 * session at its own collection of input locations, and attributes that hold a result register
 * their names there as they are made. Names taken earlier in a test therefore decide the suffixes
 * expected later, and the order of construction matters. Most rules are given as tables of cases,
 * with the input printed when one fails. Tests that change a keyword or the import mode put it
 * back before going on to other checks.
 */
#include "model/devices/KzInLocCollection.h"
#include "model/measurements/ArrayAttribute.h"
#include "model/measurements/AttributeList.h"
#include "tests/model/DeviceFixture.h"

#include <QDomDocument>

#include <functional>

// The test framework makes a new object of this class for each test, so locations and their
// numbers do not carry over from one test to another.
class Attributes : public DeviceFixture
{
protected:
    void SetUp() override
    {
        DeviceFixture::SetUp();
        // Has to be set before a test makes attributes, as their constructors look up and add
        // locations through the session.
        session->InLocs = &inlocs;
    }
    void TearDown() override
    {
        // The collection is a member and goes with this object, so the session lets go of it
        // before the base class tears down.
        session->InLocs = nullptr;
        DeviceFixture::TearDown();
    }

    // The list's "attributes" element as text.
    static QString written(const TAttributeList &list)
    {
        QDomDocument document;
        QDomElement attributes = document.createElement(QStringLiteral("attributes"));
        document.appendChild(attributes);
        list.SaveToXml(attributes);
        // The indent is fixed at 1, so two lists with the same content give the same text and can
        // be compared as strings.
        return document.toString(1);
    }
    static void read(TAttributeList &list, const QString &text)
    {
        QDomDocument document;
        // ASSERT returns from this helper alone, which is why it is void. After a parse failure
        // the test itself goes on, with the list unfilled.
        ASSERT_TRUE(bool(document.setContent(text)));
        list.LoadFromXml(document.documentElement());
    }
    static QDomElement element(QDomDocument &document, const QString &text)
    {
        // EXPECT, since a function that returns a value cannot use ASSERT. The caller passes in
        // the document, so the document stays alive while the element is being read.
        EXPECT_TRUE(bool(document.setContent(text)));
        return document.documentElement();
    }

    TKzInLocCollection inlocs;
};

// The "&" marks the chosen word, is taken out of the stored text and gives an index counted from
// 1; with no mark the index is 1. In ",,mV,&V" the index 4 counts the two empty words, yet the
// active word is expected to be empty. A leading "@" stays stored but is left out of the answer.
TEST_F(Attributes, UnitsTakeTheMarkedChoiceAndAnswerTheActiveWord)
{
    struct Case
    {
        const char *units;
        int index;
        const char *stored;
        const char *active;
    };
    const Case cases[] = {
        {"mV,&V,kV", 2, "mV,V,kV", "V"},
        {"mV,V", 1, "mV,V", "mV"},
        {",,mV,&V", 4, ",,mV,V", ""},
        {"@Deg C", 1, "@Deg C", "Deg C"},
        {"", 1, "", ""},
    };
    for (const Case &c : cases) {
        TAttribute attribute;
        attribute.SetUnits(QLatin1String(c.units));
        EXPECT_EQ(attribute.UnitsIndex, c.index) << c.units;
        EXPECT_EQ(attribute.Units, QLatin1String(c.stored)) << c.units;
        EXPECT_EQ(attribute.GetActiveUnits(), QLatin1String(c.active)) << c.units;
    }
    TAttribute attribute;
    attribute.SetUnits(QStringLiteral("mV,&V,kV"));
    EXPECT_EQ(attribute.UnitsCount(), 3);
    attribute.SetActiveUnits(QStringLiteral("kV"));
    EXPECT_EQ(attribute.UnitsIndex, 3);
    attribute.SetActiveUnits(QStringLiteral("KV"));
    EXPECT_EQ(attribute.UnitsIndex, 3);
    // An index beyond the three words is accepted, and the active word is then empty instead of
    // the nearest one.
    attribute.SetUnitsIndex(5);
    EXPECT_EQ(attribute.GetActiveUnits(), "");
    EXPECT_EQ(attribute.GetProperty(QStringLiteral("UNITS")), "");
}

// A "+" after a listed word does not count in the comparison, but one in the output asked for
// does: "avg" matches "AVG+" and "AVG+" does not. Case and outer blanks are ignored. An empty list
// lets "ANY" through, while "-" refuses "AVG".
TEST_F(Attributes, AllowsOutputByTheValidOutputWords)
{
    struct Case
    {
        const char *valid;
        const char *output;
        bool allowed;
    };
    const Case cases[] = {
        {"AVG+, MAX", "avg", true},
        {"AVG+, MAX", " Max ", true},
        {"AVG+, MAX", "MIN", false},
        {"AVG+, MAX", "AVG+", false},
        {"-", "AVG", false},
        {"", "ANY", true},
    };
    for (const Case &c : cases) {
        TAttribute attribute;
        attribute.ValidOutPuts = QLatin1String(c.valid);
        EXPECT_EQ(attribute.AllowsOutput(QLatin1String(c.output)), c.allowed)
            << c.valid << " / " << c.output;
    }
}

TEST_F(Attributes, PropertyNamesPerClass)
{
    // Fixed numbers make the expected results below known: "7" for the scratch location, "4" for
    // the reference. With "Batt" taken, the variable made later has to become "Batt_2".
    inlocs.Insert(4, QStringLiteral("Batt"));
    inlocs.Insert(7, QStringLiteral("Scr"));
    TAttributeList list;
    // Value 3 leads to leads 5 and 6, that is 2 * 3 - 1 and 2 * 3. The next attribute holds
    // "Blue", which is no number, and answers an empty LEAD1.
    auto channel = list.Add(std::make_unique<TAttribute>(QStringLiteral("Sig"),
        QStringLiteral("SE"), QStringLiteral("3"), QString(), 1, QString(), 0));
    channel->SetUnits(QStringLiteral("mV,&V"));
    auto colour = list.Add(std::make_unique<TAttribute>(QStringLiteral("Com"),
        QStringLiteral("Ground"), QStringLiteral("Blue"), QString(), 17, QString(), 0));
    auto integer = list.Add(std::make_unique<TImmutableIntegerAttribute>(QStringLiteral("N"), 12));
    auto real = list.Add(std::make_unique<TImmutableFloatAttribute>(QStringLiteral("F"), 2.5));
    auto scratch = list.Add(
        std::make_unique<TScratchInLocAttribute>(QStringLiteral("S"), QStringLiteral("Scr")));
    auto variable = list.Add(std::make_unique<TVariableAttribute>(QStringLiteral("V"),
        QStringLiteral("Voltage"), QStringLiteral("Batt"), QString(), QString(), 0));
    auto option = list.Add(std::make_unique<TComboAttribute>(
        QStringLiteral("O"), QStringLiteral("Range"), QStringLiteral("Low,&Mid,High"), 0));
    // Finds "Batt" without regard to case, and so answers location 4, but keeps its own spelling
    // as the name.
    auto reference = list.Add(std::make_unique<TReferenceMemLocAttribute>(
        QStringLiteral("R"), QStringLiteral("Ref"), QStringLiteral("batt"), 0));
    auto array = list.Add(std::make_unique<TArrayAttribute>(QStringLiteral("A"),
        QStringLiteral("Temps"), QStringLiteral("Temp"), QString(), QString(), 3, 0));
    // Stands outside the list and works through the array it points to, so the array has to be
    // there while the element is asked.
    TArrayElementAttribute element(static_cast<TArrayAttribute *>(array), 2);

    struct Case
    {
        TAttribute *attribute;
        const char *name;
        const char *result;
    };
    // An empty name asks for the attribute's main value, which differs by class: the text for a
    // plain attribute, the location number for the scratch location, the chosen word for the
    // option. The option's OPTION_INDEX counts from 0, so "Mid" answers "1".
    const Case cases[] = {
        {channel, "CAPTION", "SE"},
        {channel, "UNITS", "V"},
        {channel, "LEAD1", "5"},
        {channel, "LEAD2", "6"},
        {channel, "VALUE", "3"},
        {colour, "LEAD1", ""},
        {colour, "", "Blue"},
        {integer, "", "12"},
        {integer, "VALUE", "12"},
        {integer, "CAPTION", ""},
        {real, "VALUE", "2.5"},
        {scratch, "", "7"},
        {scratch, "INLOCNAME", "Scr"},
        {variable, "INLOCNAME", "Batt_2"},
        {option, "OPTION_INDEX", "1"},
        {option, "OPTION", "Mid"},
        {option, "", "Mid"},
        {reference, "VALUE", "4"},
        {reference, "INLOCNAME", "batt"},
        {reference, "OPTION_INDEX", "0"},
        {array, "INLOCNAME", "Temp()"},
        {array, "BASENAME", "Temp"},
        {&element, "INLOCNAME", "Temp(2)"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(c.attribute->GetProperty(QLatin1String(c.name)), QLatin1String(c.result))
            << c.attribute->ClassName() << " " << c.name;
    }
    // The number given to "Batt_2" is not fixed by the test, so it is looked up by name.
    EXPECT_EQ(variable->GetProperty(QString()), QString::number(inlocs.NumberOf("Batt_2")));
    EXPECT_EQ(static_cast<TVariableAttribute *>(variable)->InLocAddr, inlocs.NumberOf("Batt_2"));
    EXPECT_EQ(array->AsInteger(QStringLiteral("VALUE")), inlocs.NumberOf("Temp"));
    // Read as an integer, the option counts from 1, one more than its OPTION_INDEX.
    EXPECT_EQ(option->AsInteger(QString()), 2);
    // The immutable numbers answer their value whatever property is named, even CAPTION, whose
    // text is empty.
    EXPECT_EQ(integer->AsInteger(QStringLiteral("CAPTION")), 12);
    EXPECT_EQ(real->AsFloat(QStringLiteral("CAPTION")), 2.5);
    // A text that is no number reads as 0 here and does not throw, unlike the boolean reading in
    // the next test.
    EXPECT_EQ(colour->AsInteger(QString()), 0);
    EXPECT_EQ(colour->AsFloat(QString()), 0);
}

TEST_F(Attributes, BooleansReadWordsAndNumbersAndRefuseOtherTexts)
{
    // Words are read without case, and a number is true when it is not zero, so -2 and 0.5 both
    // count as true.
    const std::pair<const char *, bool> cases[]
        = {{"true", true}, {"FALSE", false}, {"0", false}, {"-2", true}, {"0.5", true}};
    for (const auto &[text, expected] : cases) {
        TAttribute attribute(
            QStringLiteral("B"), QString(), QLatin1String(text), QString(), 0, QString(), 0);
        EXPECT_EQ(attribute.AsBoolean(QString()), expected) << text;
    }
    TAttribute maybe(
        QStringLiteral("B"), QString(), QStringLiteral("maybe"), QString(), 0, QString(), 0);
    // A text that is neither word nor number throws, so a caller must be ready for EConvertError.
    EXPECT_THROW(maybe.AsBoolean(QString()), EConvertError);

    TBooleanAttribute flag(QStringLiteral("On"), QStringLiteral("On"), true, 0);
    EXPECT_EQ(flag.Value, "True");
    // The boolean attribute stores what it is given as "True" or "False", so "0" becomes "False".
    flag.SetValue(QStringLiteral("0"));
    EXPECT_EQ(flag.Value, "False");
    // A refused text must leave the earlier value in place, as the next line checks.
    EXPECT_THROW(flag.SetValue(QStringLiteral("maybe")), EConvertError);
    EXPECT_EQ(flag.Value, "False");
}

TEST_F(Attributes, ConstructorsDeriveTheirStoredValues)
{
    // The digit count comes from the number that ends the fourth argument, in either case: "prm_2"
    // gives 2 and "PRM_4" gives 4.
    TIntegerAttribute two(QStringLiteral("I"), QStringLiteral("I"), 7, QStringLiteral("prm_2"), 3);
    TIntegerAttributeMinMax four(
        QStringLiteral("I"), QStringLiteral("I"), -7, QStringLiteral("PRM_4"), -9, 9, 0);
    EXPECT_EQ(two.DigitCount, 2);
    EXPECT_EQ(two.Value, "7");
    EXPECT_EQ(two.HelpContext, 3);
    EXPECT_EQ(four.DigitCount, 4);
    EXPECT_EQ(four.Value, "-7");
    EXPECT_EQ(four.TypeTag, 0);
    // A text that is no integer leaves the number at -7; a real integer set afterwards takes
    // effect.
    four.SetValue(QStringLiteral("x"));
    EXPECT_EQ(four.AsInteger(QString()), -7);
    four.SetInteger(5);
    EXPECT_EQ(four.GetProperty(QString()), "5");

    TFloatAttribute real(QStringLiteral("F"), QStringLiteral("F"), 1.25, 0);
    EXPECT_EQ(real.Value, "1.25");
    // The text has to be the short "0.1", without the extra digits of the nearest binary fraction.
    real.SetFloat(0.1);
    EXPECT_EQ(real.Value, "0.1");

    // The character count is held between 0 and 255: -3 is raised to 0 and 300 is lowered to 255.
    const std::pair<int, int> counts[] = {{-3, 0}, {12, 12}, {300, 255}};
    for (const auto &[given, stored] : counts) {
        TStringAttribute text(QStringLiteral("S"), QStringLiteral("S"), QString(), given, 0);
        EXPECT_EQ(text.CharCount(), stored) << given;
    }

    // The choice is kept in the index, counted from 1, and the value stays empty. A reader has to
    // go by OptionsIndex.
    TRadioAttribute radio(QStringLiteral("R"), QStringLiteral("R"), QStringLiteral("A,B,&C"), 0);
    EXPECT_EQ(radio.Options, "A,B,C");
    EXPECT_EQ(radio.OptionsIndex, 3);
    EXPECT_EQ(radio.Value, "");

    // Takes a fixed handle instead of one from the caller, so notes in a list share it; that is
    // why looking up by handle passes them over.
    TDocumentationAttribute note(QStringLiteral("Mount north"), 19);
    EXPECT_EQ(note.Handle, "_987654321");
    EXPECT_EQ(note.Value, "Mount north");
    EXPECT_EQ(note.TypeTag, 19);

    TTextAttribute label(QStringLiteral("L"), QStringLiteral("Heading"), 2, true);
    EXPECT_EQ(label.Caption, "Heading");
    EXPECT_EQ(label.alignment, 2);
    EXPECT_TRUE(label.bold);
}

TEST_F(Attributes, ResultsTakeUniqueInputLocationsAndAliasesOnlyUniqueNames)
{
    TVariableAttribute first(QStringLiteral("T"), QStringLiteral("T"), QStringLiteral("Temp"),
        QStringLiteral("C,&F"), QStringLiteral("AVG"), 0);
    // "Temp" now belongs to the first result, so the second gets the next free suffix and a
    // location of its own, flagged as new.
    TVariableAttribute second(
        QStringLiteral("T"), QStringLiteral("T"), QStringLiteral("Temp"), QString(), QString(), 0);
    EXPECT_EQ(first.Value, "Temp");
    EXPECT_EQ(first.UnitsIndex, 2);
    EXPECT_EQ(second.Value, "Temp_2");
    EXPECT_EQ(first.InLocAddr, inlocs.NumberOf("Temp"));
    EXPECT_EQ(second.InLocAddr, inlocs.NumberOf("Temp_2"));
    EXPECT_TRUE(inlocs.HasFlag(second.InLocAddr, TInloc::New));

    // With repetitions on, a result's name starts at "_1" even though "Wind" is still free.
    session->KeyWords.Reps = 3;
    TVariableAttribute repeated(
        QStringLiteral("W"), QStringLiteral("W"), QStringLiteral("Wind"), QString(), QString(), 0);
    EXPECT_EQ(repeated.Value, "Wind_1");
    // Reps is still 3 here; switching repetitions off is enough to give the plain name.
    session->KeyWords.RepsEnabled = false;
    TVariableAttribute single(
        QStringLiteral("W"), QStringLiteral("W"), QStringLiteral("Wind"), QString(), QString(), 0);
    EXPECT_EQ(single.Value, "Wind");
    // Puts the keywords back, as the repetitions would otherwise change the names expected below.
    session->KeyWords.Reset();

    TArrayAttribute array(QStringLiteral("A"), QStringLiteral("A"), QStringLiteral("Temp"),
        QString(), QString(), 4, 0);
    // "Temp" and "Temp_2" are taken, hence "Temp_3". The array has one entry, whose Reps holds the
    // number of elements and follows SetDimension.
    EXPECT_EQ(array.Value, "Temp_3");
    EXPECT_EQ(inlocs.Find(array.InLocAddr)->Reps, 4);
    array.SetDimension(6);
    EXPECT_EQ(inlocs.Find(array.InLocAddr)->Reps, 6);
    // Counted before the alias is made, to show that an alias gets a unique name, "Temp_4", but
    // adds no location and keeps address 0.
    const int count = int(inlocs.Entries().size());
    TAliasAttribute alias(&array, QStringLiteral("Air"), 1, QStringLiteral("Air"),
        QStringLiteral("Temp"), QString(), QString(), 0);
    EXPECT_EQ(alias.Value, "Temp_4");
    EXPECT_EQ(alias.InLocAddr, 0);
    EXPECT_EQ(int(inlocs.Entries().size()), count);
    EXPECT_EQ(TAliasAttribute::DefaultName(QStringLiteral("Temp"), 2), "Temp_2_Alias");

    TArrayAttribute unnamed(
        QStringLiteral("U"), QStringLiteral("U"), QString(), QString(), QString(), 2, 0);
    // With no name to register, the array takes no location and its address stays 0.
    EXPECT_EQ(unnamed.InLocAddr, 0);
    EXPECT_EQ(int(inlocs.Entries().size()), count);

    // While an old program is imported, a name already present means the same location, not a
    // clash: "temp" keeps its spelling and shares the address of "Temp" where it would otherwise
    // get a suffix.
    session->ImportingOldProgram = true;
    TVariableAttribute imported(
        QStringLiteral("T"), QStringLiteral("T"), QStringLiteral("temp"), QString(), QString(), 0);
    session->ImportingOldProgram = false;
    EXPECT_EQ(imported.Value, "temp");
    EXPECT_EQ(imported.InLocAddr, first.InLocAddr);
    EXPECT_EQ(inlocs.RefCount(first.InLocAddr), 1);
}

TEST_F(Attributes, ArraysWithAliasesAndTheirElements)
{
    TAttributeList list;
    // The list owns the array, and this pointer is good until the array is deleted from the list
    // near the end of the test.
    auto *array = static_cast<TArrayAttribute *>(
        list.Add(std::make_unique<TArrayAttribute>(QStringLiteral("Ta"), QStringLiteral("T"),
            QStringLiteral("Temp"), QStringLiteral("C,&F"), QStringLiteral("AVG"), 3, 0)));
    array->AddAlias(std::make_unique<TAliasAttribute>(array, QStringLiteral("AirH"), 2,
        QStringLiteral("Air"), QStringLiteral("AirT"), QString(), QString(), 0));
    QStringList values;
    // Adds one name per element in order, with the alias in place of the element it names, the
    // second.
    array->AddValueTo(values);
    EXPECT_EQ(values, QStringList({"Temp(1)", "AirT", "Temp(3)"}));
    EXPECT_EQ(array->DisplayValue(), "Temp(1)");
    QString name;
    EXPECT_EQ(array->FindAlias(2, name), 0);
    EXPECT_EQ(name, "AirT");
    // The return is 0 whether or not the element has an alias, so a caller has to look at the
    // name, which is emptied when there is none.
    EXPECT_EQ(array->FindAlias(3, name), 0);
    EXPECT_EQ(name, "");
    EXPECT_EQ(array->AliasAt(3), nullptr);
    // The search by handle also goes into the aliases of an array, though they are not items of
    // the list.
    EXPECT_EQ(list.FindByHandle(QStringLiteral("airh")), array->AliasAt(2));

    // Held apart from the list, so that it outlives the array and the end of the test can ask it
    // again.
    auto element = std::make_unique<TArrayElementAttribute>(array, 2);
    EXPECT_EQ(element->Handle, "Ta(2)");
    // The value names the array and index even where an alias exists; the alias shows in the
    // display value.
    EXPECT_EQ(element->GetValue(), "Temp(2)");
    EXPECT_EQ(element->DisplayValue(), "AirT");
    EXPECT_EQ(element->GetActiveUnits(), "F");
    EXPECT_EQ(element->ValidOutPuts, "AVG");
    EXPECT_EQ(TArrayElementAttribute::BaseHandle(element->Handle), "Ta");
    EXPECT_EQ(TArrayElementAttribute::BaseHandle(QStringLiteral("Ta")), "Ta");
    array->Silent = true;
    array->Enabled = false;
    // The element was made before these two were changed, so it has to ask its array at the time
    // of the call, not keep a copy.
    EXPECT_TRUE(element->GetSilent());
    EXPECT_FALSE(element->GetEnabled());
    EXPECT_TRUE(IsResult(element.get()));
    EXPECT_TRUE(IsResult(array->AliasAt(2)));
    EXPECT_FALSE(IsResult(list.Add(std::make_unique<TAttribute>())));

    // Removing the array leaves the element pointing at nothing.
    list.Delete(0);
    // The array clears the link as it goes, and the element then answers an empty value instead of
    // reading a deleted object.
    EXPECT_EQ(element->BaseArray(), nullptr);
    EXPECT_EQ(element->GetValue(), "");
}

TEST_F(Attributes, FindByHandleSkipsDocumentationAndFindsWithoutCase)
{
    TAttributeList list;
    list.Add(std::make_unique<TDocumentationAttribute>(QStringLiteral("Note"), 18));
    auto *variable = list.Add(
        std::make_unique<TImmutableStringAttribute>(QStringLiteral("Batt"), QStringLiteral("x")));
    EXPECT_EQ(list.FindByHandle(QStringLiteral("_987654321")), nullptr);
    EXPECT_EQ(list.FindByHandle(QStringLiteral("BATT")), variable);
    EXPECT_EQ(list.FindByHandle(QStringLiteral("Gone")), nullptr);
    // The list holds two items, so 2 is the first index past the end; it and -1 answer null.
    EXPECT_EQ(list.GetItem(2), nullptr);
    EXPECT_EQ(list.GetItem(-1), nullptr);
}

TEST_F(Attributes, ExpressionResultNames)
{
    // Blanks inside a name are dropped and leading "=" signs are skipped. Keywords count as whole
    // words outside quotes, so "Iffy" opens no condition and the "Then Else" in a text splits
    // nothing. Where a line has more than one result, the names are joined with commas.
    const std::pair<const char *, const char *> cases[] = {
        {"Avg T = T1 + T2", "AvgT"},
        {"==Sum=A+B", "Sum"},
        {"; Avg = A", ""},
        // A Tarbasic remark, with or without an "=".
        {"' convert T to deg F", ""},
        {"  ' T = T * 1.8 + 32", ""},
        {"= ", ""},
        // A line that assigns nothing computes no result.
        {"NoEquals", ""},
        {"PortSet(1,1)", ""},
        // The lines of a condition block assign nothing, whatever "=" their condition holds.
        {"If T > 5 And T < 30 Then", ""},
        {"  if Not T = 30 then ' T = 30", ""},
        {"ElseIf T = 5 Then", ""},
        {"Else", ""},
        {"Else If T = 5 Then", ""},
        {"EndIf", ""},
        {"End If", ""},
        // A condition on one line assigns what follows "Then" and "Else".
        {"If T = 5 Then X = 1", "X"},
        {"If T > 30 Then Stage = 1 Else Low = T", "Stage,Low"},
        {"IF T > 30 THEN PortSet(1,1) ELSE Low = 1", "Low"},
        {"If Note = \"Then Else\" Then Says = 1", "Says"},
        {"Else X = 2", "X"},
        {"Iffy = Then1 + Else2", "Iffy"},
    };
    for (const auto &[line, names] : cases) {
        TExpressionAttribute expression(QStringLiteral("E"), QLatin1String(line));
        // The attribute answers with the first result alone: for "Stage,Low" that is "Stage". An
        // empty list of names gives an empty first name.
        const QString first = QString::fromLatin1(names).section(QLatin1Char(','), 0, 0);
        EXPECT_EQ(expression.GetResultName(), first) << line;
        EXPECT_EQ(expression.DisplayValue(), first) << line;
        // The static form gives the results of both branches, in the order they stand in the line.
        EXPECT_EQ(TExpressionAttribute::ResultNamesOf(QLatin1String(line)).join(QLatin1Char(',')),
            QLatin1String(names))
            << line;
    }
}

// A remark between a line going on and the line it goes on in is passed over, of either kind;
// elsewhere a "'" remark stays a line of its own, which the Tarbasic program keeps.
TEST_F(Attributes, ExpressionLinesJoinOverARemark)
{
    // Shows each calculation as "line:text", joined by "|". JoinLines numbers from 0, so one is
    // added to show the line where the calculation starts.
    const auto joined = [](const char *text) {
        QStringList calculations;
        for (const auto &line : TExpressionAttribute::JoinLines(QString(text).split('\n')))
            calculations << QStringLiteral("%1:%2").arg(line.first + 1).arg(line.expression);
        return calculations.join(QLatin1Char('|')).toStdString();
    };
    EXPECT_EQ(joined("T = T * 1.8 _\n' note\n+ 32"), "1:T = T * 1.8 + 32");
    EXPECT_EQ(
        joined("T = T * 1.8 _\n; note\n\n  ' more\n+ 32\nX = 1"), "1:T = T * 1.8 + 32|6:X = 1");
    EXPECT_EQ(joined("' note\nT = 1\n; gone\n' kept"), "1:' note|2:T = 1|4:' kept");
}

// What a calculation reads, and what it writes, by name and array element ("name(element)").
TEST_F(Attributes, ExpressionNamesReadAndWritten)
{
    // Element 0 means that the use names no single element, and the name then stands alone.
    const auto shown = [](const TExpressionAttribute::TNameUse &use) {
        return use.element == 0 ? use.name
                                : QStringLiteral("%1(%2)").arg(use.name).arg(use.element);
    };
    // Names are listed in order of appearance, without the one assigned to. The E in "1.5E3" is
    // part of a number, while SQRT is listed like any other name. Blanks before and inside the
    // brackets are ignored. An index that is itself a name cannot be settled, so "Soil(i)" gives
    // both "Soil" and "i".
    const std::pair<const char *, const char *> cases[] = {
        {"T = T * 1.8 + 32", "T"},
        {"X = 1.5E3 * Soil(2) + Soil ( 3 ) + SQRT(Snow) + Soil(i)",
            "Soil(2),Soil(3),SQRT,Snow,Soil,i"},
        // A remark and a text read nothing.
        {"Soil10 = T * 2 ' Soil10", "T"},
        {"Note = \"Soil10 ' \" + T ' \"", "T"},
        {"; X = A", ""},
        {"' X = A", ""},
        {"NoEquals", ""},
        // A condition reads its names, as the assignments under it read theirs.
        {"If T > 30 Then T = 30", "T"},
        {"If Air = 5 Then Stage = Deep Else Low = Wet ' Soil", "Air,Deep,Wet"},
        {"ElseIf Air >= Soil(2) Then", "Air,Soil(2)"},
        {"EndIf", ""},
    };
    for (const auto &[line, read] : cases) {
        QStringList names;
        for (const auto &use : TExpressionAttribute::NamesRead(QLatin1String(line)))
            names << shown(use);
        EXPECT_EQ(names.join(QLatin1Char(',')), QLatin1String(read)) << line;
    }
    // An index that is not a number above zero is left in the name: "Soil(x)" and "Soil(0)" come
    // back whole, with element 0.
    for (const auto &[written, use] : {std::pair {"SoilVWC ( 2 )", "SoilVWC(2)"}, {"T", "T"},
             {"Soil(x)", "Soil(x)"}, {"Soil(0)", "Soil(0)"}}) {
        EXPECT_EQ(
            shown(TExpressionAttribute::NameUseOf(QLatin1String(written))), QLatin1String(use))
            << written;
    }
}

TEST_F(Attributes, ExpressionLinesTakeARenamedMeasurement)
{
    // "PanelV" becomes "Battery" wherever the line names it, and nowhere else.
    const std::pair<const char *, const char *> cases[] = {
        {"Watts = PanelV * Amps", "Watts = Battery * Amps"},
        {"panelv=PANELV+PanelV^2", "Battery=Battery+Battery^2"},
        {"Half = (PanelV)/2", "Half = (Battery)/2"},
        {"X = PanelV2 + MyPanelV + Panel_PanelV", "X = PanelV2 + MyPanelV + Panel_PanelV"},
        {"; PanelV is the panel's voltage", "; PanelV is the panel's voltage"},
        {"  ; PanelV", "  ; PanelV"},
        {"' PanelV = PanelV * 2", "' PanelV = PanelV * 2"},
        {"E = 1.5PanelV", "E = 1.5PanelV"},
        {"PanelV = PanelV + _", "Battery = Battery + _"},
        // A remark after the line and a text in double quotes name nothing.
        {"W = PanelV * 3 ' PanelV's \"x\"", "W = Battery * 3 ' PanelV's \"x\""},
        {"If PanelV > 5 Then N = \"PanelV 'high'\" Else N = PanelV",
            "If Battery > 5 Then N = \"PanelV 'high'\" Else N = Battery"},
    };
    // Makes a fresh expression for each case, so one renaming cannot affect the next. Matching
    // ignores case and takes whole words: a letter, digit or underscore joined to the name, as in
    // "PanelV2" or "1.5PanelV", keeps it from matching.
    const auto rename = [](const char *line, const char *from, const char *to) {
        TExpressionAttribute expression(QStringLiteral("E"), QLatin1String(line));
        expression.RenameName(QLatin1String(from), QLatin1String(to));
        return expression.GetValue().toStdString();
    };
    for (const auto &[line, renamed] : cases)
        EXPECT_EQ(rename(line, "PanelV", "Battery"), renamed) << line;
    // A one-letter name is no word inside a remark either.
    for (const auto &[line, renamed] : {std::pair {"R = T * 3 ' it's 5\"", "R = T * 3 ' it's 5\""},
             {"X = S * 2 ' S \"Then\"", "X = Sx * 2 ' S \"Then\""}})
        EXPECT_EQ(rename(line, "S", "Sx"), renamed) << line;
    // An array element is named with its index.
    EXPECT_EQ(rename("D = Snow(1) - Snow(2)", "Snow(1)", "Ground"), "D = Ground - Snow(2)");
}

TEST_F(Attributes, DefineConnectionRecordsAndUpdatesConnections)
{
    TAttributeList list;
    // A handle that starts with a digit is refused with code 8, and nothing is added. The calls
    // that return 0 were accepted, among them one whose handle has a blank inside.
    EXPECT_EQ(list.DefineConnection(QStringLiteral("1st"), QStringLiteral("SE"),
                  QStringLiteral("1"), QString(), 1, QString(), 0),
        8);
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.DefineConnection(QStringLiteral("a b"), QStringLiteral("Jumper"),
                  QStringLiteral("2"), QString(), 9, QString(), 0),
        0);
    EXPECT_EQ(list.DefineConnection(QStringLiteral("Sig"), QStringLiteral("SE"),
                  QStringLiteral(" 3 "), QStringLiteral("mV,&V"), 1, QStringLiteral("avg"), 5),
        0);
    TAttribute *made = list.FindByHandle(QStringLiteral("sig"));
    ASSERT_NE(made, nullptr);
    EXPECT_STREQ(made->ClassName(), "TAttribute");
    // A new connection keeps its value and output words as given, with outer blanks and lower
    // case; the update below trims the value and raises the words to capitals.
    EXPECT_EQ(made->Value, " 3 ");
    EXPECT_EQ(made->Units, "mV,V");
    EXPECT_EQ(made->UnitsIndex, 2);
    EXPECT_EQ(made->TypeTag, 1);
    EXPECT_EQ(made->ValidOutPuts, "avg");
    EXPECT_EQ(made->HelpContext, 5);

    // "SIG" matches the existing "Sig", so that attribute is changed in place and the pointer
    // taken earlier still serves.
    EXPECT_EQ(list.DefineConnection(QStringLiteral("SIG"), QStringLiteral("DIFF"),
                  QStringLiteral(" 4 "), QStringLiteral("&mV,V"), 12, QStringLiteral("max+"), 6),
        0);
    // These two are "a b" and "Sig"; the update added none.
    EXPECT_EQ(list.Count(), 2);
    EXPECT_EQ(made->Value, "4");
    EXPECT_EQ(made->Caption, "DIFF");
    EXPECT_EQ(made->UnitsIndex, 1);
    EXPECT_EQ(made->ValidOutPuts, "MAX+");
    // The type of the first definition stays, although the update passed 12.
    EXPECT_EQ(made->TypeTag, 1);
    EXPECT_EQ(made->HelpContext, 6);
}

TEST_F(Attributes, EveryClassRoundTripsThroughItsElement)
{
    // Functions rather than finished objects, so the attributes are made one by one in the loop
    // below and take their locations in list order. The checks further down use fixed positions,
    // such as 2 for the flag and 16 for the string, so a class put in the middle would shift them.
    std::vector<std::function<std::unique_ptr<TAttribute>()>> makers = {
        [] {
            auto made = std::make_unique<TAttribute>(QStringLiteral("Sig"), QStringLiteral("SE"),
                QStringLiteral("3"), QString(), 1, QStringLiteral("AVG+"), 4);
            made->SetUnits(QStringLiteral("mV,&V"));
            return made;
        },
        [] { return std::make_unique<TImmutableIntegerAttribute>(QStringLiteral("N"), 42); },
        [] {
            return std::make_unique<TFlagAttribute>(QStringLiteral("F"), QStringLiteral("Flag"), 3);
        },
        [] {
            return std::make_unique<TStar4Attribute>(
                QStringLiteral("S4"), QStringLiteral("Slot"), 2);
        },
        [] { return std::make_unique<TImmutableFloatAttribute>(QStringLiteral("R"), -1.5); },
        [] {
            return std::make_unique<TImmutableStringAttribute>(
                QStringLiteral("S"), QStringLiteral("<&> \"text\""));
        },
        [] {
            return std::make_unique<TExpressionAttribute>(
                QStringLiteral("E"), QStringLiteral("X = A * 2"));
        },
        [] {
            return std::make_unique<TScratchInLocAttribute>(
                QStringLiteral("Sc"), QStringLiteral("Scr"));
        },
        [] { return std::make_unique<TDocumentationAttribute>(QStringLiteral("Note"), 19); },
        [] {
            auto made = std::make_unique<TRefCountAttribute>();
            made->Handle = QStringLiteral("Ref1");
            return made;
        },
        [] {
            return std::make_unique<TTextAttribute>(
                QStringLiteral("L"), QStringLiteral("H"), 1, true);
        },
        [] {
            return std::make_unique<TVariableAttribute>(QStringLiteral("V"), QStringLiteral("V"),
                QStringLiteral("Batt"), QStringLiteral("&V"), QStringLiteral("AVG"), 0);
        },
        [] {
            return std::make_unique<TIntegerAttribute>(
                QStringLiteral("I"), QStringLiteral("I"), 5, QStringLiteral("PRM_2"), 0);
        },
        [] {
            return std::make_unique<TIntegerAttributeMinMax>(
                QStringLiteral("Im"), QStringLiteral("I"), 5, QString(), 1, 9, 0);
        },
        [] { return std::make_unique<TFloatAttribute>(QStringLiteral("Fl"), QString(), 0.25, 0); },
        [] {
            return std::make_unique<TFloatAttributeMinMax>(
                QStringLiteral("Fm"), QString(), 0.25, -1.5, 2.75, 0);
        },
        [] {
            return std::make_unique<TStringAttribute>(
                QStringLiteral("St"), QString(), QStringLiteral("abc"), 8, 0);
        },
        [] { return std::make_unique<TBooleanAttribute>(QStringLiteral("B"), QString(), true, 0); },
        [] {
            return std::make_unique<TComboAttribute>(
                QStringLiteral("C"), QString(), QStringLiteral("A,&B"), 0);
        },
        [] {
            return std::make_unique<TRadioAttribute>(
                QStringLiteral("Ra"), QString(), QStringLiteral("&A,B"), 0);
        },
        [] {
            return std::make_unique<TReferenceMemLocAttribute>(
                QStringLiteral("Rf"), QString(), QStringLiteral("Batt"), 0);
        },
        [] {
            auto array = std::make_unique<TArrayAttribute>(QStringLiteral("Ta"),
                QStringLiteral("T"), QStringLiteral("Temp"), QString(), QString(), 3, 0);
            // The alias gets the array's address before the array moves into the list. That holds,
            // because moving a unique_ptr does not move the object it points to.
            array->AddAlias(std::make_unique<TAliasAttribute>(array.get(), QStringLiteral("Air"), 2,
                QString(), QStringLiteral("AirT"), QString(), QString(), 0));
            return array;
        },
        [] {
            return std::make_unique<TRepBlockArrayAttribute>(QStringLiteral("Rb"),
                QStringLiteral("R"), QStringLiteral("Blk"), QString(), QString(), 2, 0);
        },
    };
    TAttributeList list;
    for (const auto &make : makers)
        list.Add(make());
    // The array is the last but one of the makers. Once the element has been added it is third
    // from the end, which is why the read list is asked for Count() - 3.
    auto *array = static_cast<TArrayAttribute *>(list.GetItem(list.Count() - 2));
    list.Add(std::make_unique<TArrayElementAttribute>(array, 3));
    const QString text = written(list);
    // Taken once the list is complete; reading it back must find the same locations again and add
    // none.
    const int locations = int(inlocs.Entries().size());

    TAttributeList back;
    read(back, text);
    // ASSERT, because the loop takes its count from the first list and asks the second for every
    // position.
    ASSERT_EQ(back.Count(), list.Count());
    for (int index = 0; index < list.Count(); ++index)
        EXPECT_STREQ(back.GetItem(index)->ClassName(), list.GetItem(index)->ClassName());
    // Saving the read list again and comparing texts covers all that is saved, without a check for
    // each field.
    EXPECT_EQ(written(back), text);
    EXPECT_EQ(int(inlocs.Entries().size()), locations);

    auto *readArray = static_cast<TArrayAttribute *>(back.GetItem(list.Count() - 3));
    ASSERT_EQ(readArray->AliasList().size(), 1u);
    // The alias has to point at the array it was read into, not at the one it was saved from.
    EXPECT_EQ(readArray->AliasAt(2)->Parent, readArray);
    EXPECT_EQ(readArray->AliasAt(2)->Value, "AirT");
    EXPECT_EQ(readArray->InLocAddr, array->InLocAddr);
    EXPECT_EQ(back.GetItem(2)->AsInteger(QString()), 3);
    EXPECT_EQ(back.GetItem(4)->AsFloat(QString()), -1.5);
    EXPECT_EQ(back.GetItem(0)->UnitsIndex, 2);
    EXPECT_EQ(static_cast<TStringAttribute *>(back.GetItem(16))->CharCount(), 8);

    auto *element = static_cast<TArrayElementAttribute *>(back.GetItem(back.Count() - 1));
    EXPECT_EQ(element->Index, 3);
    // Joins the element to its array as a loader would: "Ta(3)" is cut to "Ta", and that handle is
    // looked up in the list just read.
    element->SetBaseArray(static_cast<TArrayAttribute *>(
        back.FindByHandle(TArrayElementAttribute::BaseHandle(element->Handle))));
    EXPECT_EQ(element->BaseArray(), readArray);
    EXPECT_EQ(element->GetValue(), "Temp(3)");
}

TEST_F(Attributes, ReadingSkipsUnknownClassesAndValuesThatDoNotConvert)
{
    TAttributeList list;
    read(list,
        QStringLiteral(
            "<attributes><TGadget><Handle>G</Handle></TGadget>"
            "<tbooleanattribute><Handle>B</Handle><Value>maybe</Value></tbooleanattribute>"
            "<TStringAttribute><CharCount>900</CharCount><TypeTag>x</TypeTag>"
            "<Units>a,&amp;b</Units></TStringAttribute></attributes>"));
    // The unknown TGadget is dropped without stopping the read, and the class after it is found
    // although its tag is in lower case.
    ASSERT_EQ(list.Count(), 2);
    EXPECT_STREQ(list.GetItem(0)->ClassName(), "TBooleanAttribute");
    // Reading passes over a value that does not convert, where SetValue would throw, so one bad
    // value does not lose the rest of the list.
    EXPECT_EQ(list.GetItem(0)->Value, "");
    auto *text = static_cast<TStringAttribute *>(list.GetItem(1));
    // 900 is brought down to 255, the limit the constructor also keeps, and a type tag that is no
    // number leaves 0.
    EXPECT_EQ(text->CharCount(), 255);
    EXPECT_EQ(text->TypeTag, 0);
    EXPECT_EQ(text->Units, "a,b");
    // Units read from a file go through the same "&" marking as SetUnits: "a,&b" is stored as
    // "a,b" with index 2.
    EXPECT_EQ(text->UnitsIndex, 2);
}

TEST_F(Attributes, AFlagAttributeEnablesTheDataloggersFlag)
{
    // The file has to be there before the datalogger is created from it. Its Flags line gives the
    // logger flags 1 and 2.
    writeDefinition(QStringLiteral("QT9.DLF"),
        {QStringLiteral("QT9"), QStringLiteral("Flags=1,2"), QStringLiteral("PhysicalsBegin"),
            QStringLiteral("G1"), QStringLiteral("PHYSICALSEND"), QStringLiteral("SE,1,1,0,1")});
    auto logger = TDatalogger::CreateFromFile(QStringLiteral("QT9.DLF"));
    // The flag attribute holds just a number and reaches the logger's flag through the session, so
    // this has to be set before SetEnabled.
    session->CurrentDatalogger = logger.get();
    TFlagAttribute flag(QStringLiteral("F"), QStringLiteral("Flag"), 2);
    flag.SetEnabled(false);
    EXPECT_FALSE(logger->FindFlag(2)->Enabled);
    EXPECT_TRUE(logger->FindFlag(1)->Enabled);
    // The logger has no flag 7. The attribute itself is still switched off, and the missing flag
    // is passed over.
    TFlagAttribute none(QStringLiteral("F"), QStringLiteral("Flag"), 7);
    none.SetEnabled(false);
    EXPECT_FALSE(none.Enabled);
}

TEST_F(Attributes, SavedValuesRenameLocationsUniquely)
{
    TAttributeList list;
    // Takes "Wind" first, so that the saved values below clash with it.
    inlocs.GetOrAdd(QStringLiteral("Wind"));
    auto *variable = static_cast<TVariableAttribute *>(
        list.Add(std::make_unique<TVariableAttribute>(QStringLiteral("V"), QStringLiteral("V"),
            QStringLiteral("Batt"), QString(), QString(), 0)));
    auto *array = static_cast<TArrayAttribute *>(
        list.Add(std::make_unique<TArrayAttribute>(QStringLiteral("A"), QStringLiteral("A"),
            QStringLiteral("Temp"), QString(), QString(), 2, 0)));
    array->AddAlias(std::make_unique<TAliasAttribute>(array, QStringLiteral("Al"), 1, QString(),
        QStringLiteral("AirT"), QString(), QString(), 0));
    // Both numbers are noted before loading, to show that it renames these locations in place and
    // does not move to others.
    const quint16 batt = variable->InLocAddr;
    const quint16 temp = array->InLocAddr;

    QDomDocument document;
    variable->LoadSavedValue(element(document,
        QStringLiteral(
            "<TVariableAttribute><Handle>V</Handle><Value>Wind</Value>"
            "<InLocAddr>99</InLocAddr><UserEdited>True</UserEdited></TVariableAttribute>")));
    // "Wind" is in use, so the saved name gets a suffix. The stored address 99 is ignored, while
    // the UserEdited mark is taken over.
    EXPECT_EQ(variable->Value, "Wind_2");
    EXPECT_EQ(variable->InLocAddr, batt);
    EXPECT_TRUE(variable->UserEdited);
    EXPECT_EQ(inlocs.NameOf(batt), "Wind_2");

    // The stored location number is the saving program's: it must not reach that location.
    array->LoadSavedValue(element(document,
        QStringLiteral("<TArrayAttribute><Handle>A</Handle><Value>Soil</Value>"
                       "<InLocAddr>%1</InLocAddr><Dimension>5</Dimension>"
                       "<aliaslist><TAliasAttribute><Handle>al</Handle><Value>Wind</Value>"
                       "</TAliasAttribute></aliaslist></TArrayAttribute>")
            .arg(batt)));
    EXPECT_EQ(array->InLocAddr, temp);
    // The saved dimension reaches the array's own location; the variable's, whose number stood in
    // the saved text, keeps 1.
    EXPECT_EQ(inlocs.Find(temp)->Reps, 5);
    EXPECT_EQ(inlocs.Find(batt)->Reps, 1);
    EXPECT_EQ(array->Value, "Soil");
    EXPECT_EQ(inlocs.NameOf(temp), "Soil");
    // "Wind" and "Wind_2" are taken by now, hence the third name. The saved "al" matches the alias
    // "Al" without case and fills it, so the list of aliases still has one entry.
    EXPECT_EQ(array->AliasAt(1)->Value, "Wind_3");
    EXPECT_EQ(array->AliasList().size(), 1u);
}
