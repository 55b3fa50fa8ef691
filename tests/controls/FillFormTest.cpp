/*
 * Checks how the texts of a form are replaced from language files by component name. A test writes
 * its files through the fixture, loads them and picks a language, then builds a DemoForm, which
 * creates its components with design texts and fills itself at the end of its constructor. The
 * object name of the form selects the group, and the keys join a component's object name with a
 * property, as in "Button1.Hint". Choosing another language later refills a form that already
 * exists.
 */
#include "controls/StringLoaderFillable.h"
#include "controls/VmrForm.h"
#include "tests/controls/LanguageFiles.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// A component that takes care of its own texts. It only records the call and leaves its text
// alone, so a test can tell whether the form set the text itself.
class FillableEdit : public QLineEdit, public iStringLoaderFillable
{
public:
    using QLineEdit::QLineEdit;
    void StringLoaderFill(const QString &group, int charset) override
    {
        filledGroup = group;
        filledCharset = charset;
    }
    QString filledGroup;
    int filledCharset = 0;
};

// The object name is what the language keys refer to, so every component needs one. The parent
// owns the new widget, so nothing here is deleted by hand.
template<class T> T *named(QWidget *parent, const char *name)
{
    auto *widget = new T(parent);
    widget->setObjectName(QLatin1String(name));
    return widget;
}

// A form as a screen builds it, with the design texts in English.
struct DemoForm : TVmrForm
{
    DemoForm()
    {
        // This name selects the group "FormDemo" and also serves as the component name in the key
        // of the window title, "FormDemo.Caption".
        setObjectName("FormDemo");
        setWindowTitle("Demo");
        auto *layout = new QVBoxLayout(this);
        layout->addWidget(label = named<QLabel>(this, "Label1"));
        label->setText("Design label");
        layout->addWidget(button = named<QPushButton>(this, "Button1"));
        button->setText("Design button");
        layout->addWidget(box = named<QGroupBox>(this, "Box1"));
        // The parent is the group box and not the form, so its text arrives only if the filling
        // goes down into nested widgets. Its key still belongs to the form's group.
        check = named<QCheckBox>(box, "Check1");
        check->setText("Design check");
        layout->addWidget(edit = named<QLineEdit>(this, "Edit1"));
        layout->addWidget(combo = named<QComboBox>(this, "Combo1"));
        combo->addItems({"one", "two", "three"});
        // An index other than 0, because a combo box that is emptied and filled again would fall
        // back to its first item. The test can thus see whether the selection survives.
        combo->setCurrentIndex(1);
        layout->addWidget(list = named<QListWidget>(this, "List1"));
        list->addItems({"a", "b", "c"});
        layout->addWidget(columns2 = named<QTreeWidget>(this, "Tree2"));
        columns2->setHeaderLabels({"Name", "Value"});
        layout->addWidget(columns3 = named<QTreeWidget>(this, "Tree3"));
        columns3->setHeaderLabels({"Name", "Value", "Unit"});
        layout->addWidget(tabs = named<QTabWidget>(this, "Tabs"));
        // The caption of a page is shown by the tab widget, but its key uses the object name of
        // the page, "PageGeneral".
        tabs->addTab(page = named<QWidget>(this, "PageGeneral"), "General");
        menu = named<QMenu>(this, "MenuFile");
        action = menu->addAction("Open");
        action->setObjectName("ActionOpen");
        layout->addWidget(fillable = new FillableEdit(this));
        fillable->setObjectName("Number1");
        inner = new TVmrForm(this);
        inner->setObjectName("FormInner");
        // The same object name as the label on the outer form. If filling the outer form went on
        // into the inner one, this label would wrongly get the outer form's text.
        innerLabel = named<QLabel>(inner, "Label1");
        innerLabel->setText("Inner design");
        // This has to come last: components are found by object name, so those created or named
        // after this call would keep their design texts.
        fillForm(this);
    }
    QLabel *label, *innerLabel;
    QPushButton *button;
    QGroupBox *box;
    QCheckBox *check;
    QLineEdit *edit;
    QComboBox *combo;
    QListWidget *list;
    QTreeWidget *columns2, *columns3;
    QTabWidget *tabs;
    QWidget *page;
    QMenu *menu;
    QAction *action;
    FillableEdit *fillable;
    TVmrForm *inner;
};

using FillFormTest = LanguageFixture;

TEST_F(FillFormTest, TranslatesEveryKindOfTextByComponentName)
{
    // The combo box items are separated by CR LF with one more at the end, the list items by a
    // bare LF, so both kinds of line break are covered. Tree2 and Tree3 get the same two captions,
    // but only Tree2 has two columns.
    writeLanguage("demo_de.str", 1031,
        group("FormDemo",
            {{"FormDemo.Caption", "Demo", "Vorführung"},
                {"Label1.Caption", "Design label", "Beschriftung"},
                {"Button1.Caption", "Design button", "Knopf"},
                {"Button1.Hint", "Press it", "Drücken"}, {"Box1.Caption", "Box", "Rahmen"},
                {"Check1.Caption", "Design check", "Prüfen"}, {"Edit1.Text", "", "Eingabe"},
                {"Combo1.Items.Text", "", "eins\r\nzwei\r\ndrei\r\n"},
                {"List1.Items.Text", "", "A\nB"}, {"Tree2.Columns.Captions", "", "Name\nWert"},
                {"Tree3.Columns.Captions", "", "Name\nWert"},
                {"PageGeneral.Caption", "", "Allgemein"}, {"MenuFile.Caption", "", "Datei"},
                {"ActionOpen.Caption", "", "Öffnen"}, {"ActionOpen.Hint", "", "Öffnet"},
                {"Number1.Text", "", "never"}, {"Number1.Hint", "", "Zahl"}})
            + group("FormInner", {{"Label1.Caption", "", "Innen"}}));
    ASSERT_TRUE(loader->loadLanguages());
    // The language must be active before the form is built, because the constructor does the
    // filling.
    ASSERT_TRUE(loader->setLang(1031));

    DemoForm form;
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Vorführung"));
    EXPECT_EQ(form.label->text(), QStringLiteral("Beschriftung"));
    EXPECT_EQ(form.button->text(), QStringLiteral("Knopf"));
    EXPECT_EQ(form.button->toolTip(), QStringLiteral("Drücken"));
    EXPECT_EQ(form.box->title(), QStringLiteral("Rahmen"));
    EXPECT_EQ(form.check->text(), QStringLiteral("Prüfen"));
    EXPECT_EQ(form.edit->text(), QStringLiteral("Eingabe"));
    // The text ends in a line break after "drei", yet no empty fourth item may appear.
    ASSERT_EQ(form.combo->count(), 3);
    EXPECT_EQ(form.combo->itemText(2), QStringLiteral("drei"));
    EXPECT_EQ(form.combo->currentIndex(), 1);
    // The design list had three items and the translation has two, so the items are replaced as a
    // whole and none of the old ones stays behind.
    ASSERT_EQ(form.list->count(), 2);
    EXPECT_EQ(form.list->item(1)->text(), QStringLiteral("B"));
    EXPECT_EQ(form.columns2->headerItem()->text(1), QStringLiteral("Wert"));
    // Column captions apply only when their count matches the view's columns.
    EXPECT_EQ(form.columns3->headerItem()->text(1), QStringLiteral("Value"));
    EXPECT_EQ(form.tabs->tabText(0), QStringLiteral("Allgemein"));
    EXPECT_EQ(form.menu->title(), QStringLiteral("Datei"));
    EXPECT_EQ(form.action->text(), QStringLiteral("Öffnen"));
    EXPECT_EQ(form.action->toolTip(), QStringLiteral("Öffnet"));
    // A component that fills itself gets its hint and the call, nothing else.
    EXPECT_EQ(form.fillable->toolTip(), QStringLiteral("Zahl"));
    // The file does hold a "Number1.Text", and it must be left unused for such a component.
    EXPECT_EQ(form.fillable->text(), QString());
    EXPECT_EQ(form.fillable->filledGroup, QStringLiteral("FormDemo"));
    EXPECT_EQ(form.fillable->filledCharset, 1);
    // A form on the form keeps its own group.
    EXPECT_EQ(form.innerLabel->text(), QStringLiteral("Inner design"));
}

TEST_F(FillFormTest, MissingKeysKeepTheDesignTextsAndSwitchingLanguageRefills)
{
    writeLanguage("demo_en.str", 1033, group("FormDemo", {{"Label1.Caption", "Label"}}));
    // Only the label has an entry. The button and the window title have none, so they must keep
    // their design texts instead of turning empty.
    writeLanguage("demo_de.str", 1031, group("FormDemo", {{"Label1.Caption", "Label", "Etikett"}}));
    ASSERT_TRUE(loader->loadLanguages());
    ASSERT_TRUE(loader->setLang(1031));

    DemoForm form;
    EXPECT_EQ(form.label->text(), QStringLiteral("Etikett"));
    EXPECT_EQ(form.button->text(), QStringLiteral("Design button"));
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Demo"));

    // Nothing calls fillForm() here: changing the language has to reach the open form on its own.
    ASSERT_TRUE(loader->setLang(1033));
    EXPECT_EQ(form.label->text(), QStringLiteral("Label"));
    EXPECT_EQ(form.inner->findChild<QLabel *>()->text(), QStringLiteral("Inner design"));
}

} // namespace
