/*
 * Builds the window of the calibration wizard: a stack of pages, one for each step, above a row of
 * navigation buttons. The constructor adds the pages in the order of their enum values, because a
 * page's index in the stack must equal its value. The three pages where values are typed come from
 * one function, which also fills the shared steps array with their edits, buttons and labels.
 * createButtons runs after that, since it connects the widgets and steps entries the pages made;
 * clicks then reach the form's handlers through those connections.
 */
#include "app/calibration/CalTexts.h"
#include "app/calibration/FormCal.h"
#include "app/monitor/FastData.h"
#include "client/files/FileManager.h"
#include "client/station/StationTools.h"
#include "tools/NamedWidgets.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// The label is made without a parent and gets one when it is put into a page's layout. Wrapping is
// needed because the form has a fixed width and most of these texts are longer than one line of
// it.
QLabel *wrapped(const QString &text, const char *name)
{
    auto *label = named(new QLabel(text), name);
    label->setWordWrap(true);
    return label;
}

// Read-only rather than disabled, so the value shown can still be selected and copied.
QLineEdit *shownValue(const char *name)
{
    auto *edit = named(new QLineEdit, name);
    edit->setReadOnly(true);
    return edit;
}

// The range replaces QSpinBox's own 0 to 99. Its lower end of 1 keeps a count of zero out of both
// the array element, which is thus counted from 1, and the number of scans to average.
QSpinBox *countField(const char *name)
{
    auto *spin = named(new QSpinBox, name);
    spin->setRange(1, 999999999);
    spin->setValue(1);
    return spin;
}

} // namespace

// Helpers and timers are children of the form and go with it. PageControl is made in the
// initializer list because the first addPage call already needs it.
TFormCal::TFormCal(QWidget *parent)
    : TVmrForm(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint)
    , PageControl(named(new QStackedWidget(this), "PageControl"))
    , FastData(new TFastData(this))
    , FileManager(new TFileManager(this))
    , StationTools(new TStationTools(this))
    , PollTimer(new QTimer(this))
    , ProgramTimer(new QTimer(this))
    , PauseTimer(new QTimer(this))
{
    setObjectName(QStringLiteral("CalForm"));
    setWindowTitle(QStringLiteral("Field Calibration"));
    // The wizard leaves the other windows usable while it is open.
    setModal(false);
    // Every page has to fit into this size: the window cannot be enlarged, so a longer text or
    // another row takes its room from the rest of the page.
    setFixedSize(492, 350);

    // The variable is reused for each page, so everything added up to the next addPage call
    // belongs to the sheet it returned last.
    QWidget *page = addPage(pgIntroduction, "tsIntroduction");
    page->layout()->addWidget(
        wrapped(QStringLiteral(
                    "This wizard will guide you through the process of calibrating your sensors. "
                    "First select the sensor to calibrate. You may then be asked to enter "
                    "information needed to perform the calibration. Finally you will see the "
                    "values and be able to calibrate those values."),
            "lblIntroduction"));

    page = addPage(pgSelectCal, "tsSelectCal");
    page->layout()->addWidget(
        wrapped(QStringLiteral("Select the type of calibration to perform"), "lblSelectCal"));
    // The list starts empty. A click on one of its entries enables NextButton, as createButtons
    // connects it, and the same goes for lbFields.
    lbSelectCal = named(new QListWidget, "lbSelectCal");
    page->layout()->addWidget(lbSelectCal);

    page = addPage(pgSelectField, "tsSelectField");
    page->layout()->addWidget(
        wrapped(QStringLiteral("Select the sensor to calibrate"), "lblSelectField"));
    lbFields = named(new QListWidget, "lbFields");
    page->layout()->addWidget(lbFields);

    page = addPage(pgNumReps, "tsNumReps");
    page->layout()->addWidget(wrapped(
        QStringLiteral("Please enter how many elements you wish to calibrate."), "lblNumReps"));
    auto *reps = named(new QGroupBox(QStringLiteral("Repetitions")), "rgReps");
    auto *repsLayout = new QVBoxLayout(reps);
    rbSingleElement = named(
        new QRadioButton(QStringLiteral("Calibrate a single array element")), "rbSingleElement");
    rbEntireArray
        = named(new QRadioButton(QStringLiteral("Calibrate the entire array")), "rbEntireArray");
    // One choice is set from the start, so the page can be left without a click. The two buttons
    // exclude each other once the layout has made the group box their common parent.
    rbSingleElement->setChecked(true);
    repsLayout->addWidget(rbSingleElement);
    repsLayout->addWidget(rbEntireArray);
    page->layout()->addWidget(reps);

    page = addPage(pgArrayIndex, "tsArrayIndex");
    page->layout()->addWidget(
        wrapped(QStringLiteral("Please enter the array element to calibrate"), "lblArrayIndex"));
    seArrayIndex = countField("seArrayIndex");
    page->layout()->addWidget(seArrayIndex);

    page = addPage(pgSharedFields, "tsSharedFields");
    page->layout()->addWidget(
        wrapped(QStringLiteral("These sensors may also be calibrated."), "lblSharedFields"));
    auto *memos = new QHBoxLayout;
    // Builds a caption above a read-only text box and puts the pair beside the ones before it. The
    // edit is returned for the member that keeps it; the references captured last long enough
    // because the lambda is called only inside this constructor.
    const auto memo = [&](const QString &caption, const char *labelName, const char *name) {
        auto *box = new QVBoxLayout;
        box->addWidget(named(new QLabel(caption), labelName));
        auto *edit = named(new QPlainTextEdit, name);
        edit->setReadOnly(true);
        box->addWidget(edit);
        memos->addLayout(box);
        return edit;
    };
    // The replacement turns the doubled ampersand into one, giving "Related Sensors & Aliases". A
    // QLabel reads an ampersand as a shortcut mark only when it has a buddy, and this one has
    // none, so the single one is shown.
    RelatedSensorsMemo = memo(QStringLiteral("Related Sensors && Aliases")
                                  .replace(QLatin1String("&&"), QLatin1String("&")),
        "lblRelatedSensors", "RelatedSensorsMemo");
    SharedSensorsMemo = memo(
        QStringLiteral("Shared Mode Variable Sensors"), "lblSharedSensors", "SharedSensorsMemo");
    // QLayout itself has no addLayout. The cast holds because addPage gives each sheet a
    // QVBoxLayout; it must change along with addPage. From here on the page owns the two columns
    // and their widgets.
    static_cast<QVBoxLayout *>(page->layout())->addLayout(memos);
    cbSharedFields
        = named(new QCheckBox(QStringLiteral("Include shared sensors.")), "cbSharedFields");
    // Shared sensors take part unless the user clears the box.
    cbSharedFields->setChecked(true);
    page->layout()->addWidget(cbSharedFields);

    page = addPage(pgNumScans, "tsNumScans");
    page->layout()->addWidget(
        wrapped(QStringLiteral("Select the number of scans to average"), "lblNumScans"));
    seNumScans = countField("seNumScans");
    page->layout()->addWidget(seNumScans);

    page = addPage(pgZeroCal, "tsZeroCal");
    page->layout()->addWidget(
        wrapped(QStringLiteral("Set the sensor(s) to the zero position"), "lblZeroCal"));
    // No rows yet, two columns: the name on the left, the current value on the right. Together the
    // columns take 296 of the form's 492 pixels.
    sgZeroCal = named(new QTableWidget(0, 2), "sgZeroCal");
    sgZeroCal->setHorizontalHeaderLabels(
        {calStr("FIELDNAMESTR", "Field Name"), calStr("VALUESTR", "Current Value")});
    sgZeroCal->verticalHeader()->hide();
    sgZeroCal->setColumnWidth(0, 148);
    sgZeroCal->setColumnWidth(1, 148);
    // The table only displays values; without this a double click would open a cell for typing.
    sgZeroCal->setEditTriggers(QAbstractItemView::NoEditTriggers);
    page->layout()->addWidget(sgZeroCal);
    ZeroCalButton = named(new QPushButton(QStringLiteral("Calibrate")), "ZeroCalButton");
    page->layout()->addWidget(ZeroCalButton);

    // These three must stay next to each other and in this order, because the focus handler in
    // createButtons treats all indexes from pgOffset to pgShunt as value pages.
    createValuePage(pgOffset, "tsOffset");
    createValuePage(pgTwoPoint, "tsTwoPoint");
    createValuePage(pgShunt, "tsShunt");

    page = addPage(pgFinished, "tsFinished");
    page->layout()->addWidget(wrapped(
        QStringLiteral("You have now finished the calibration of your sensor(s). Click on "
                       "\"Finish\" to close the wizard. To perform another calibration without "
                       "closing, click \"New Cal\"."),
        "lblFinished"));

    // Has to follow the last page: it connects the lists, ZeroCalButton and the button of each
    // steps entry, all of which are set while the pages are built.
    createButtons();
    wireComponents();
    fillForm(this);
}

// Appends an empty sheet to the stack, which takes ownership of it, and returns it for the caller
// to fill. The layout is aligned to the top, so a short page keeps its widgets together there
// instead of spreading them.
QWidget *TFormCal::addPage(Page page, const QString &name)
{
    auto *sheet = new QWidget;
    sheet->setObjectName(name);
    auto *layout = new QVBoxLayout(sheet);
    layout->setAlignment(Qt::AlignTop);
    // The new sheet's index will be the present count, so the first page has to have the value 0,
    // the second 1, and so on. Builds without assertions do not check this, and a page added out
    // of order would then be shown in place of another.
    Q_ASSERT(PageControl->count() == page);
    PageControl->addWidget(sheet);
    return sheet;
}

// Each case fills its own entries of steps: offset takes entry 0, two-point entries 1 and 2, shunt
// entries 3 and 4. The widgets are made first and then placed by row(), so the order of the row()
// calls is the order on the page.
QWidget *TFormCal::createValuePage(Page page, const QString &name)
{
    QWidget *sheet = addPage(page, name);
    auto *grid = new QGridLayout;
    // Puts caption, field and optional button below what the grid holds and returns the caption's
    // label, which the steps entries keep. The row number is read once before adding, because the
    // first addWidget already raises rowCount() and the field would land one row lower.
    const auto row = [&](const QString &caption, const char *labelName, QWidget *field,
                         QPushButton *button = nullptr) {
        auto *label = named(new QLabel(caption), labelName);
        label->setWordWrap(true);
        const int at = grid->rowCount();
        grid->addWidget(label, at, 0);
        grid->addWidget(field, at, 1);
        // Rows that merely show a value pass no button and leave the third column empty.
        if (button)
            grid->addWidget(button, at, 2);
        return label;
    };
    const auto value = [](const char *editName) { return named(new QLineEdit, editName); };
    const auto apply = [](const QString &caption, const char *buttonName) {
        return named(new QPushButton(caption), buttonName);
    };
    switch (page) {
    case pgOffset:
        LabelOffset = wrapped(QStringLiteral("Set the sensor to a known value for"), "LabelOffset");
        sheet->layout()->addWidget(LabelOffset);
        stSingleValue = shownValue("stSingleValue");
        OffsetEdit = value("OffsetEdit");
        OffsetButton = apply(QStringLiteral("Calibrate"), "OffsetButton");
        row(QStringLiteral("Current Value:"), "lblSingleValue", stSingleValue);
        // The row is created while the entry is being filled: row() adds it to the grid and hands
        // back its label. The edit and the button must exist by then, and the row with the current
        // value was added before so that it stands above.
        steps[0] = {OffsetEdit, OffsetButton,
            row(QStringLiteral("Enter Calibrated Value:"), "lblOffsetEdit", OffsetEdit,
                OffsetButton),
            LabelOffset, "OFFSETVALUE", "Set the sensor to a known value for ", 1, true};
        break;
    case pgTwoPoint:
        TwoPointLabel
            = wrapped(QStringLiteral("Set the sensor to two known values for"), "TwoPointLabel");
        sheet->layout()->addWidget(TwoPointLabel);
        stTwoValue = shownValue("stTwoValue");
        FirstCalValueEdit = value("FirstCalValueEdit");
        FirstApplyButton = apply(QStringLiteral("Set First Value"), "FirstApplyButton");
        SecondCalValueEdit = value("SecondCalValueEdit");
        SecondApplyButton = apply(QStringLiteral("Set Second Value"), "SecondApplyButton");
        row(QStringLiteral("Current Value:"), "lblTwoValue", stTwoValue);
        // Both entries of this page share TwoPointLabel and its text; they differ in edit, button
        // and row label.
        steps[1] = {FirstCalValueEdit, FirstApplyButton,
            row(QStringLiteral("First Calibrated Value:"), "lblFirstCalValue", FirstCalValueEdit,
                FirstApplyButton),
            TwoPointLabel, "TWOPOINTVALUE", "Set the sensor to two known values for ", 1, false};
        steps[2] = {SecondCalValueEdit, SecondApplyButton,
            row(QStringLiteral("Second Calibrated Value:"), "lblSecondCalValue", SecondCalValueEdit,
                SecondApplyButton),
            TwoPointLabel, "TWOPOINTVALUE", "Set the sensor to two known values for ", 4, false};
        // Both steps start switched off. The calls need the filled entries, so they come after the
        // two assignments.
        enableStep(steps[1], false);
        enableStep(steps[2], false);
        break;
    // Reached for pgShunt alone, as the constructor calls this function for just three pages and
    // the other two have cases of their own.
    default:
        ShuntCalFieldEdit
            = wrapped(QStringLiteral("Enter the calibration value for:"), "ShuntCalFieldEdit");
        sheet->layout()->addWidget(ShuntCalFieldEdit);
        stShuntCal = shownValue("stShuntCal");
        ShuntCalEdit1 = value("ShuntCalEdit1");
        ShuntCalButton1 = apply(QStringLiteral("Set Value"), "ShuntCalButton1");
        ShuntCalEdit2 = value("ShuntCalEdit2");
        ShuntCalButton2 = apply(QStringLiteral("Set Value"), "ShuntCalButton2");
        row(QStringLiteral("Current uStrain Value:"), "lblShuntCal", stShuntCal);
        steps[3] = {ShuntCalEdit1, ShuntCalButton1,
            row(QStringLiteral("Enter the Strain Gage Resistance (ohms): Press \"Set Value\" with "
                               "gage un-shunted"),
                "lblShuntCal1", ShuntCalEdit1, ShuntCalButton1),
            ShuntCalFieldEdit, "SHUNTFIELDTEXT", "Enter the calibration value for: ", 1, true};
        steps[4] = {ShuntCalEdit2, ShuntCalButton2,
            row(QStringLiteral("Enter the resistance of the shunt (ohms)"), "lblShuntCal2",
                ShuntCalEdit2, ShuntCalButton2),
            ShuntCalFieldEdit, "SHUNTFIELDTEXT", "Enter the calibration value for: ", 4, true};
        ShuntCalLabel = wrapped(QString(), "ShuntCalLabel");
        stRaw = shownValue("stRaw");
        stAdjusted = shownValue("stAdjusted");
        // Spans all three columns, so its text has the full width. It gets its own row between the
        // inputs and the gage factors.
        grid->addWidget(ShuntCalLabel, grid->rowCount(), 0, 1, 3);
        row(QStringLiteral("Raw Gage Factor:"), "lblRaw", stRaw);
        row(QStringLiteral("Adjusted Gage Factor:"), "lblAdjusted", stAdjusted);
        enableStep(steps[3], false);
        enableStep(steps[4], false);
        break;
    }
    // Added last, so that the label already in the sheet's layout stands above the grid. This is
    // also where the widgets in the grid get the sheet as their parent.
    static_cast<QVBoxLayout *>(sheet->layout())->addLayout(grid);
    return sheet;
}

// Adds the button row and connects the signals of the whole form. The stretch in front pushes the
// buttons to the right.
void TFormCal::createButtons()
{
    BackButton = named(new QPushButton(QStringLiteral("< &Previous")), "BackButton");
    NextButton = named(new QPushButton(calStr("NEXTSTR", "&Next >")), "NextButton");
    CancelButton = named(new QPushButton(calStr("CANCEL", "&Cancel")), "CancelButton");
    HelpButton = named(new QPushButton(QStringLiteral("Help")), "HelpButton");
    HelpButton->setProperty("HelpContext", 2050);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QPushButton *button : {BackButton, NextButton, CancelButton, HelpButton}) {
        // In a dialog, push buttons are auto-default, and Enter in an edit presses one. Switched
        // off here, Enter while typing a value does not move the wizard on, cancel it or open the
        // help.
        button->setAutoDefault(false);
        buttons->addWidget(button);
    }
    auto *layout = new QVBoxLayout(this);
    // The pages take all spare height, which keeps the buttons at the bottom whichever page is
    // shown.
    layout->addWidget(PageControl, 1);
    layout->addLayout(buttons);
    // The stack opens on its first page, which has none before it.
    BackButton->setEnabled(false);

    connect(NextButton, &QPushButton::clicked, this, &TFormCal::NextButtonClick);
    connect(BackButton, &QPushButton::clicked, this, &TFormCal::BackButtonClick);
    connect(CancelButton, &QPushButton::clicked, this, &QWidget::close);
    connect(HelpButton, &QPushButton::clicked, this, [this] { HelpShowContext(2050); });
    for (QListWidget *list : {lbSelectCal, lbFields})
        connect(list, &QListWidget::itemClicked, this, [this] { NextButton->setEnabled(true); });
    connect(ZeroCalButton, &QPushButton::clicked, this, &TFormCal::ZeroCalButtonClick);
    // step refers to the entry inside steps, not to a copy, so the handler sees whatever the entry
    // holds at the time of the click.
    for (const TValueStep &step : steps)
        connect(step.button, &QPushButton::clicked, this, [this, &step] { valueClick(step); });
    // Typed text that is no number is left alone; the spin box keeps its last value then.
    for (QSpinBox *spin : {seArrayIndex, seNumScans})
        spin->setKeyboardTracking(false);
    // Connected after the pages are in place: adding the first sheet makes it current and emits
    // this signal too.
    connect(PageControl, &QStackedWidget::currentChanged, this, [this](int page) {
        // A calibration page puts the cursor into its first edit the user may type in.
        if (page < pgOffset || page > pgShunt)
            return;
        // Entries are tried in array order, so the first of two values is preferred when both
        // edits are enabled. isAncestorOf leaves out the entries of other pages, and with no
        // enabled edit the focus stays where it was.
        for (const TValueStep &step : steps)
            if (step.edit->isEnabled() && PageControl->widget(page)->isAncestorOf(step.edit)) {
                step.edit->setFocus();
                return;
            }
    });
}
