// The wizard's pages of the communication path and the datalogger's own link settings: how they
// are set up, how the server's defaults fill them, their checks, and how they become the path.
#include "tools/wizard/FormZephWizard.h"

#include "client/modem/ModemSettings.h"
#include "client/netmap/VmrNetworkMap.h"
#include "client/settings/DeviceSettings.h"
#include "client/summary/PathSummary.h"
#include "controls/ValueWithoutEvent.h"
#include "controls/VmrBaudRatePicker.h"
#include "controls/VmrDateTimePicker.h"
#include "controls/VmrIntervalPicker.h"
#include "controls/VmrNumberEdit.h"
#include "messaging/wire/VmrMsg.h"
#include "messaging/wire/VmrTypes.h"
#include "platform/IniFile.h"
#include "platform/MessageBox.h"
#include "tools/ModemDataBase.h"
#include "tools/NamedWidgets.h"
#include "tools/wizard/WizardTexts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QTableWidget>
#include <QTextEdit>
#include <QVBoxLayout>

namespace {

// Counts repeaters, not grid rows. The grid also has a heading row, so a full grid has 13 rows.
// The limit is written out again in the text of addRepeater's warning, so a change here needs that
// text changed too.
constexpr int MaxRepeaters = 12;
const QString Tag = QStringLiteral("Tag");

// Makes the label without a name. Callers that need to find or translate the label pass the result
// through named(), while the help texts of the settings rows stay unnamed.
QLabel *wrapped(const QString &text)
{
    return wrappedLabel("", text);
}

// Makes a field for whole numbers from 0 to maximum. Its Tag starts at 0, which isSet reads as
// "not chosen yet", so a default from the server may still fill the field.
TVmrNumberEdit *numberEdit(const char *name, double maximum)
{
    auto *edit = named(new TVmrNumberEdit, name);
    edit->setAllowFloat(false);
    edit->setMinValue(0);
    edit->setMaxValue(maximum);
    edit->setProperty("Tag", 0);
    return edit;
}

// The maximum is in milliseconds whatever units the picker shows: 59000 with tuSecond allows up to
// 59 seconds. maxInterval() hands out the picker's own interval object, so the limit is set by
// changing that object in place.
TVmrIntervalPicker *intervalPicker(const char *name, TTimeUnit from, TTimeUnit to, qint64 maximum)
{
    auto *picker = named(new TVmrIntervalPicker, name);
    picker->setMinTimeUnit(from);
    picker->setMaxTimeUnit(to);
    picker->maxInterval().SetInterval(maximum);
    picker->setProperty("Tag", 0);
    return picker;
}

// Keeps only the characters a phone number is dialled with.
QRegularExpressionValidator *phoneValidator(QObject *parent)
{
    // The validator matches the whole text, so a single character outside the set, such as a
    // letter, a plus sign or a bracket, makes the entry invalid. Empty text does match;
    // checkPathPage is what refuses a missing number.
    return new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[0-9 #*,\\-]*")), parent);
}

// Drops every key but digits and the editing keys from a repeater cell.
class TDigitsOnly : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress) {
            const QString text = static_cast<QKeyEvent *>(event)->text();
            // Returning true swallows the key. Arrow keys carry no text, and Backspace, Tab and
            // Enter carry control characters that are not printable, so those pass on. A letter, a
            // minus sign or a space is printable and no digit, and is dropped.
            if (!text.isEmpty() && text.at(0).isPrint() && !text.at(0).isDigit())
                return true;
        }
        return QObject::eventFilter(watched, event);
    }
};

// The connection types whose chain starts at a serial port of the server's computer.
bool usesComPort(TComType type)
{
    // ComPathToGUI and GUItoComPath both ask this, so the port is loaded and stored for the same
    // types. For ctIP and ctTAPI the path's ComPort is left as it was.
    return type == ctDirect || type == ctRW2 || type == ctRW7 || type == ctPhoneModem
        || type == ctMx4;
}

} // namespace

// Builds the controls of one page, keeps them in the form's members and returns the page.
// wirePathPages and resetPathControls reach across the pages without checking for null, so each
// page must have been built before either runs. A number with no case of its own gives the summary
// page.
QWidget *TFormZephWizard::buildPathPages(int number)
{
    switch (number) {
    case pgIntro: {
        LblWelcome = named(new QLabel(QStringLiteral("Welcome to PX700.")), "LblWelcome");
        QFont big = LblWelcome->font();
        big.setPointSize(big.pointSize() + 4);
        big.setBold(true);
        LblWelcome->setFont(big);
        LblEditMode = named(
            wrapped(QStringLiteral("You are currently in Edit mode.  To jump to a specific screen, "
                                   "click the progress headings to the left.")),
            "LblEditMode");
        return wizardPage("TSIntro",
            {LblWelcome,
                named(wrapped(QStringLiteral(
                          "The ZephSetup wizard will guide you through the process of setting up "
                          "your datalogger.  Follow the instructions given and use the Previous "
                          "and Next buttons below to navigate through the wizard.")),
                    "LblIntro1"),
                named(new QLabel(QStringLiteral("Click Next to continue.")), "LblIntro2"),
                LblEditMode});
    }
    case pgTypeAndName: {
        ListBoxLgrType = named(new QListWidget, "ListBoxLgrType");
        ListBoxLgrType->setViewMode(QListView::IconMode);
        ListBoxLgrType->setIconSize(QSize(48, 36));
        ListBoxLgrType->setGridSize(QSize(120, 70));
        // Icon mode would by default let the user drag the entries about. Static movement keeps
        // them in their grid, and Adjust below lays them out again when the list changes size.
        ListBoxLgrType->setMovement(QListView::Static);
        ListBoxLgrType->setResizeMode(QListView::Adjust);
        EditName = named(new QLineEdit, "EditName");
        // The name names the station's settings file: no character a path or a file name
        // reserves, typed or pasted.
        EditName->setValidator(new QRegularExpressionValidator(
            QRegularExpression(QStringLiteral("[^\"*./:<>?\\\\^|]*")), EditName));
        auto *nameRow = new QWidget;
        auto *form = new QFormLayout(nameRow);
        form->addRow(namedLabel("LblName", "Datalogger Name:", EditName), EditName);
        return wizardPage("TSTypeAndName",
            {named(new QLabel(QStringLiteral("Select the datalogger type:")), "LblLgrType"),
                ListBoxLgrType, nameRow});
    }
    case pgConnection:
        ListBoxConnection = named(new QListWidget, "ListBoxConnection");
        LblConnectionExplain = named(wrapped(QString()), "LblConnectionExplain");
        return wizardPage("TabSheetComm",
            {named(new QLabel(QStringLiteral("Select the connection type:")), "LblConnType"),
                ListBoxConnection, LblConnectionExplain});
    case pgComPort: {
        GroupBoxComPort
            = named(new QGroupBox(QStringLiteral("COM Port Selection")), "GroupBoxComPort");
        LblComPortText = named(wrapped(QString()), "LblComPortText");
        cbComports = named(new QComboBox, "cbComports");
        // Editable, so a port that the server's list does not hold can still be typed.
        // checkPathPage asks just that the text is not empty.
        cbComports->setEditable(true);
        intpickDelayComms = intervalPicker("intpickDelayComms", tuSecond, tuSecond, 59000);
        intpickDelayComms->setCaptions(tuSecond, QStringLiteral("seconds"));
        // The delay controls sit in a widget of their own so that setupPathPage can hide them
        // together for connections other than ctDirect.
        DelayRow = named(new QWidget, "DelayRow");
        auto *delay = new QVBoxLayout(DelayRow);
        delay->addWidget(
            named(new QLabel(QStringLiteral("COM Port Communication Delay:")), "LblDelayComms"));
        delay->addWidget(intpickDelayComms);
        delay->addWidget(named(
            wrapped(QStringLiteral("If using an IF5 device, you may need to have a delay before "
                                   "communication is attempted on the COM port.  This will allow "
                                   "the PC to load the appropriate drivers. (2 to 4 seconds "
                                   "should be enough)")),
            "LblDelayHelp"));
        auto *group = new QVBoxLayout(GroupBoxComPort);
        group->addWidget(LblComPortText);
        group->addWidget(cbComports);
        return wizardPage("TabSheet2", {GroupBoxComPort, DelayRow});
    }
    case pgPhoneModem:
        RBTapi = named(
            new QRadioButton(QStringLiteral("Use modem installed in Windows. (TAPI)")), "RBTapi");
        RbVmrModem
            = named(new QRadioButton(QStringLiteral("Use modem from VMR List.")), "RbVmrModem");
        return wizardPage("TabSheet3", {RBTapi, RbVmrModem});
    case pgTapiLine:
        ListBoxTapiLines = named(new QListWidget, "ListBoxTapiLines");
        ListBoxTapiLines->setProperty("Tag", 0);
        return wizardPage("TabSheetTapiLine",
            {named(new QLabel(QStringLiteral("Select the phone modem:")), "LblTapiLine"),
                ListBoxTapiLines});
    case pgTapiSettings: {
        EditTapiNumber = named(new QLineEdit, "EditTapiNumber");
        EditTapiNumber->setValidator(phoneValidator(EditTapiNumber));
        ChkBoxTapiDialing = named(
            new QCheckBox(QStringLiteral("Use Windows Dialing Properties")), "ChkBoxTapiDialing");
        CbCountries = named(new QComboBox, "CbCountries");
        EditAreaCode = named(new QLineEdit, "EditAreaCode");
        EditDialString = named(new QLineEdit, "EditDialString");
        // Read only because the text is worked out: setupTapiControls either copies the phone
        // number here or asks for a translation, whose answer arrives through
        // OnDialingStringTranslated.
        EditDialString->setReadOnly(true);
        intpickTapiExtraResp
            = intervalPicker("intpickTapiExtraResp", tuMillisecond, tuDay, 61367296);
        for (QObject *control : std::initializer_list<QObject *> {
                 EditTapiNumber, ChkBoxTapiDialing, CbCountries, EditAreaCode})
            control->setProperty("Tag", 0);
        auto *fields = new QWidget;
        auto *form = new QFormLayout(fields);
        form->addRow(namedLabel("LblTapiNumber", "Phone Number:", EditTapiNumber), EditTapiNumber);
        form->addRow(ChkBoxTapiDialing);
        form->addRow(namedLabel("LblCountry", "Country:", CbCountries), CbCountries);
        form->addRow(namedLabel("LblAreaCode", "Area Code:", EditAreaCode), EditAreaCode);
        form->addRow(namedLabel("LblDialString", "Dial String:", EditDialString), EditDialString);
        form->addRow(namedLabel("LblTapiExtraResp", "Extra Response Time:", intpickTapiExtraResp),
            intpickTapiExtraResp);
        auto *help = named(new QPushButton(QStringLiteral("&Voice Modem Help")), "BtnVoiceHelp1");
        help->setProperty("HelpContext", 2013);
        connect(help, &QPushButton::clicked, this, [this] { HelpShowContext(2013); });
        return wizardPage("TabSheetTapiSettings", {fields, help});
    }
    case pgVmrPhone: {
        ListBoxModems = named(new QListWidget, "ListBoxModems");
        ListBoxModems->setProperty("Tag", 0);
        EditVMRNumber = named(new QLineEdit, "EditVMRNumber");
        EditVMRNumber->setValidator(phoneValidator(EditVMRNumber));
        EditVMRNumber->setProperty("Tag", 0);
        IntPickModemExtraResp
            = intervalPicker("IntPickModemExtraResp", tuMillisecond, tuDay, 61367296);
        BtnEditModems
            = named(new QPushButton(QStringLiteral("Edit Modem Database")), "BtnEditModems");
        auto *help = named(new QPushButton(QStringLiteral("&Voice Modem Help")), "BtnVoiceHelp2");
        help->setProperty("HelpContext", 2013);
        connect(help, &QPushButton::clicked, this, [this] { HelpShowContext(2013); });
        auto *fields = new QWidget;
        auto *form = new QFormLayout(fields);
        form->addRow(namedLabel("LblModems", "Phone Modem:", ListBoxModems), ListBoxModems);
        form->addRow(namedLabel("LblVMRNumber", "Phone Number:", EditVMRNumber), EditVMRNumber);
        form->addRow(namedLabel("LblModemExtraResp", "Extra Response Time:", IntPickModemExtraResp),
            IntPickModemExtraResp);
        return wizardPage("TabSheet10", {fields, BtnEditModems, help});
    }
    case pgIPPort:
        EditIPAddress = named(new QLineEdit, "EditIPAddress");
        EditIPAddress->setProperty("Tag", 0);
        return wizardPage("TabSheet4",
            {named(new QLabel(QStringLiteral("IP Address:")), "LblIPAddress"), EditIPAddress,
                named(wrapped(QStringLiteral(
                          "The address and port are entered in the format XXX.XXX.XXX:YYYY, "
                          "where the Xs represent the IP network number and the Ys represent "
                          "the port number.")),
                    "LblIPHelp")});
    case pgRW2: {
        // Row 0 and column 0 are ordinary cells that serve as headings, which is why the table's
        // own headers are hidden below. Repeater n is in row n with its address in column 1, so
        // two rows mean one repeater.
        StringGridRepeaters = named(new QTableWidget(2, 2), "StringGridRepeaters");
        StringGridRepeaters->horizontalHeader()->hide();
        StringGridRepeaters->verticalHeader()->hide();
        StringGridRepeaters->setProperty("Tag", 0);
        StringGridRepeaters->installEventFilter(new TDigitsOnly(StringGridRepeaters));
        BtnAddRepeater = named(new QPushButton(QStringLiteral("Add")), "BtnAddRepeater");
        BtnDeleteRepeater = named(new QPushButton(QStringLiteral("Delete")), "BtnDeleteRepeater");
        auto *buttons = new QWidget;
        auto *row = new QHBoxLayout(buttons);
        row->addWidget(BtnAddRepeater);
        row->addWidget(BtnDeleteRepeater);
        row->addStretch();
        return wizardPage("TabSheet5", {StringGridRepeaters, buttons});
    }
    case pgRW7: {
        NumEditNetworkAddr = numberEdit("NumEditNetworkAddr", 63);
        NumEditRadioAddr = numberEdit("NumEditRadioAddr", 1023);
        auto *fields = new QWidget;
        auto *form = new QFormLayout(fields);
        form->addRow(namedLabel("LblNetworkAddr", "Network Address:", NumEditNetworkAddr),
            NumEditNetworkAddr);
        form->addRow(
            namedLabel("LblRadioAddr", "Radio Address:", NumEditRadioAddr), NumEditRadioAddr);
        return wizardPage("TabSheet6", {fields});
    }
    case pgMX4: {
        NumEditMx4Addr = numberEdit("NumEditMx4Addr", 254);
        auto *fields = new QWidget;
        auto *form = new QFormLayout(fields);
        form->addRow(namedLabel("LblMx4Addr", "MX4 Address:", NumEditMx4Addr), NumEditMx4Addr);
        return wizardPage("TabSheet7", {fields});
    }
    case pgSettings: {
        GroupBoxSettings
            = named(new QGroupBox(QStringLiteral("Datalogger Settings")), "GroupBoxSettings");
        VmrBaudRatePicker = named(new TVmrBaudRatePicker, "VmrBaudRatePicker");
        VmrBaudRatePicker->setProperty("Tag", 0);
        NumEditZorvikID = numberEdit("NumEditZorvikID", 3999);
        NumEditSecurityCode = numberEdit("NumEditSecurityCode", 0);
        VmrIntPickExtraRespTime
            = intervalPicker("VmrIntPickExtraRespTime", tuSecond, tuSecond, 10000);
        // The limit is 30 days, or 2,592,000,000 milliseconds. That is more than a signed 32-bit
        // number holds, hence the LL, but it still fits the quint32 into which GUItoComPath casts
        // the interval.
        VmrIntPickMaxTime = intervalPicker("VmrIntPickMaxTime", tuMinute, tuDay, 30LL * 86400000);
        LblBaudRateHelp = named(wrapped(QString()), "LblBaudRateHelp");
        // One line of the settings group. The names must begin with "Row", since three methods
        // find the lines by that prefix, and they must match the names in the table at the end of
        // defaultSettingsArrived, which shows them.
        struct TRow
        {
            const char *name, *caption;
            QWidget *control;
            QLabel *help;
        };
        const TRow rows[] = {
            {"RowBaudRate", "Baud Rate:", VmrBaudRatePicker, LblBaudRateHelp},
            {"RowZorvikID", "Zorvik Address:", NumEditZorvikID,
                wrapped(QStringLiteral("The Zorvik address of the datalogger."))},
            {"RowSecurityCode", "Security Code:", NumEditSecurityCode,
                wrapped(QStringLiteral("The security code set in the datalogger; 0 for none."))},
            {"RowExtraResp", "Extra Response Time:", VmrIntPickExtraRespTime,
                wrapped(QStringLiteral(
                    "Additional time to wait for the datalogger's response on slow links."))},
            {"RowMaxTime", "Maximum Time On-line:", VmrIntPickMaxTime,
                wrapped(
                    QStringLiteral("The longest time a connection stays open; 0 for no limit."))},
        };
        // Each help text goes under its row, where it has the group's width to wrap in: beside
        // the control it was left a sliver of a small window and was cut.
        auto *group = new QVBoxLayout(GroupBoxSettings);
        for (const TRow &row : rows) {
            auto *line = named(new QWidget, row.name);
            auto *layout = new QGridLayout(line);
            layout->setContentsMargins(0, 0, 0, 0);
            layout->setVerticalSpacing(2);
            auto *label = new QLabel(QLatin1String(row.caption));
            label->setBuddy(row.control);
            label->setFixedWidth(140);
            row.control->setFixedWidth(150);
            layout->addWidget(label, 0, 0);
            // The label goes into the layout first and the control second. setupPathPage takes
            // item 1 of this layout to set the focus, so another widget put in before the control
            // would get the focus in its place.
            layout->addWidget(row.control, 0, 1, Qt::AlignLeft);
            row.help->setIndent(12);
            layout->addWidget(row.help, 1, 0, 1, 2);
            layout->setColumnStretch(1, 1);
            group->addWidget(line);
            // Each row starts hidden. defaultSettingsArrived shows it once the answer for the
            // logger's own type names the setting, so the user sees just the settings that apply
            // to this logger.
            line->hide();
        }
        // A window smaller still scrolls the page rather than cutting it.
        auto *scroll = named(new QScrollArea, "ScrollBoxSettings");
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidget(wizardPage("TabSheetSettings", {GroupBoxSettings}));
        return scroll;
    }
    default:
        RichEditSummary = named(new QTextEdit, "RichEditSummary");
        RichEditSummary->setReadOnly(true);
        return wizardPage("TSSummary", {RichEditSummary});
    }
}

// Marks a value as chosen by the user, or loaded from an existing station, so that defaults
// arriving later from the server leave it alone. resetPathControls takes the marks off again.
void TFormZephWizard::markSet(QObject *control)
{
    control->setProperty("Tag", 1);
}

// A control that never got a Tag gives an invalid variant, whose toInt() is 0, so it counts as not
// set and a default may fill it.
bool TFormZephWizard::isSet(const QObject *control)
{
    return control->property("Tag").toInt() == 1;
}

// Connects the controls and the settings objects to the form. What the user does marks a control
// as set, while values written by code go through ValueWithoutEvent so that they neither count as
// a choice nor start these handlers. It runs once the pages are built, as it uses controls of
// several pages.
void TFormZephWizard::wirePathPages()
{
    connect(ListBoxLgrType, &QListWidget::itemClicked, this, &TFormZephWizard::lgrTypeClicked);
    connect(EditName, &QLineEdit::textEdited, this, &TFormZephWizard::nameEdited);
    // Choosing a connection runs the whole page setup again: the list is rebuilt, the explanation
    // changed and the defaults asked for. The rebuild clears the list and deletes the clicked
    // item, so the lambda takes no item and the choice is carried over by its text.
    connect(ListBoxConnection, &QListWidget::itemClicked, this,
        [this] { setupPathPage(pgConnection); });
    // Both radio buttons stand behind the same entry of the connection list. Switching them
    // changes what GetGUIComType answers without a click in that list, so the defaults have to be
    // asked for again here.
    connect(RBTapi, &QRadioButton::toggled, this, [this] { loadDefaultSettings(); });

    // OnChange passes the control that changed, so this one handler serves all the pickers and
    // number fields below.
    const auto setting = [this](QObject *control) { markSet(control); };
    for (TVmrIntervalPicker *picker :
        {intpickDelayComms, VmrIntPickExtraRespTime, VmrIntPickMaxTime})
        picker->OnChange = setting;
    for (TVmrNumberEdit *edit : {NumEditNetworkAddr, NumEditRadioAddr, NumEditMx4Addr,
             NumEditZorvikID, NumEditSecurityCode})
        edit->OnChange = setting;
    VmrBaudRatePicker->OnChange = setting;
    // itemClicked comes from the mouse and not from setCurrentItem. A line selected by code, from
    // a default or as a fallback, therefore stays unmarked and may still be replaced.
    connect(
        ListBoxTapiLines, &QListWidget::itemClicked, this, [this] { markSet(ListBoxTapiLines); });
    connect(ListBoxModems, &QListWidget::itemClicked, this, [this] { markSet(ListBoxModems); });
    connect(EditIPAddress, &QLineEdit::textEdited, this, [this] { markSet(EditIPAddress); });

    const auto tapiSetting = [this](QObject *control) {
        markSet(control);
        // The phone number exists once for the user but has a field on each of the two modem
        // pages. Typing in one copies it to the other and marks both, so switching between TAPI
        // and a modem from the list keeps the number.
        if (control == EditTapiNumber) {
            ValueWithoutEvent::setText(EditVMRNumber, EditTapiNumber->text());
            markSet(EditVMRNumber);
        }
        setupTapiControls();
    };
    connect(EditTapiNumber, &QLineEdit::textEdited, this,
        [tapiSetting, this] { tapiSetting(EditTapiNumber); });
    connect(ChkBoxTapiDialing, &QCheckBox::toggled, this,
        [tapiSetting, this] { tapiSetting(ChkBoxTapiDialing); });
    connect(CbCountries, &QComboBox::activated, this,
        [tapiSetting, this] { tapiSetting(CbCountries); });
    connect(EditAreaCode, &QLineEdit::textEdited, this,
        [tapiSetting, this] { tapiSetting(EditAreaCode); });
    // The other direction of the same copy. The dial string is not refreshed here, because
    // setupPathPage works it out when the TAPI settings page is set up.
    connect(EditVMRNumber, &QLineEdit::textEdited, this, [this] {
        ValueWithoutEvent::setText(EditTapiNumber, EditVMRNumber->text());
        markSet(EditVMRNumber);
        markSet(EditTapiNumber);
    });
    // The two extra response times mirror each other like the phone numbers. Both are marked,
    // since defaultSettingsArrived tests just IntPickModemExtraResp before it fills the pair;
    // without that mark a time set on the TAPI page would be overwritten.
    const auto phoneExtra = [this](TVmrIntervalPicker *changed, TVmrIntervalPicker *other) {
        markSet(changed);
        markSet(other);
        ValueWithoutEvent::setInterval(other, changed->getInterval());
    };
    intpickTapiExtraResp->OnChange = [this, phoneExtra](QObject *) {
        phoneExtra(intpickTapiExtraResp, IntPickModemExtraResp);
    };
    IntPickModemExtraResp->OnChange = [this, phoneExtra](QObject *) {
        phoneExtra(IntPickModemExtraResp, intpickTapiExtraResp);
    };

    connect(BtnAddRepeater, &QPushButton::clicked, this, &TFormZephWizard::addRepeater);
    connect(BtnDeleteRepeater, &QPushButton::clicked, this, &TFormZephWizard::deleteRepeater);
    // Column 0 holds the row labels and an empty address is allowed while editing. With 300 typed,
    // the warning appears and the cell becomes 255; that change calls this handler again, which
    // then returns at once because 255 is below 256.
    connect(StringGridRepeaters, &QTableWidget::itemChanged, this, [this](QTableWidgetItem *item) {
        if (item->column() != 1 || item->text().isEmpty() || item->text().toInt() < 256)
            return;
        TMessageBox::warning(this, windowTitle(),
            wizText("STR_RFAddrRange", "RF Addresses must be between 0 and 255."));
        item->setText(QStringLiteral("255"));
    });
    // The modem is remembered by name and looked up again after the dialog. A pointer to the item
    // could be dead by then, since the handlers for the modem list and for deleted modems below
    // delete items of this list.
    connect(BtnEditModems, &QPushButton::clicked, this, [this] {
        if (!ListBoxModems->currentItem())
            return;
        QString name = ListBoxModems->currentItem()->text();
        TModemDataBaseDialog dialog;
        dialog.Execute(FServerConnection, name);
        const auto found = ListBoxModems->findItems(name, Qt::MatchExactly);
        if (!found.isEmpty())
            ListBoxModems->setCurrentItem(found.first());
    });

    // clear() would also empty the edit text, so the port shown is kept and put back. It returns
    // even if the new list lacks it, which the editable box allows.
    FDeviceSettings->OnComPortsAvailable = [this](QObject *) {
        const QString shown = cbComports->currentText();
        cbComports->clear();
        cbComports->addItems(FDeviceSettings->GetComPorts());
        ValueWithoutEvent::setText(cbComports, shown);
    };
    // The lines come as one text parted by line breaks; skipping empty parts keeps a trailing
    // break from making a blank entry. The chosen line is found again by its name, and if it is
    // gone no line is current until setupPathPage takes the first.
    FDeviceSettings->OnTapiLinesChanged = [this](QObject *) {
        const QString chosen
            = ListBoxTapiLines->currentItem() ? ListBoxTapiLines->currentItem()->text() : QString();
        ListBoxTapiLines->clear();
        ListBoxTapiLines->addItems(
            FDeviceSettings->TapiLines().split(QStringLiteral("\r\n"), Qt::SkipEmptyParts));
        const auto found = ListBoxTapiLines->findItems(chosen, Qt::MatchExactly);
        if (!found.isEmpty())
            ListBoxTapiLines->setCurrentItem(found.first());
    };
    // Each entry reads name=code, for instance "Canada=1". setupTapiControls and GUItoComPath cut
    // the name off at the equals sign, and defaultSettingsArrived builds the same form to find an
    // entry. The entries keep the order of FDeviceSettings, because ComPathToGUI uses that
    // object's index as the row of this box.
    FDeviceSettings->OnCountriesAvailable = [this](QObject *) {
        CbCountries->clear();
        for (int i = 0; i < FDeviceSettings->CountryCount(); ++i) {
            const TGXDtapiCountryCode country = FDeviceSettings->GetCountry(i);
            CbCountries->addItem(
                country.countryName + QLatin1Char('=') + QString::number(country.countryCode));
        }
        CbCountries->setCurrentIndex(CbCountries->count() > 0 ? 0 : -1);
    };
    FDeviceSettings->OnDialingStringTranslated
        = [this](QObject *, const QString &text) { EditDialString->setText(text); };
    FDeviceSettings->OnDefaultSettings
        = [this](QObject *, TDeviceTypeId type, quint32 outcome, TVmrMsg *msg) {
              defaultSettingsArrived(type, outcome, msg);
          };
    FDeviceSettings->OnSettingsError
        = [this](QObject *, const QString &, const QString &, const QString &text, int, int) {
              TMessageBox::critical(this, windowTitle(), text);
          };
    // Settings can arrive for many devices and at any time. The summary is written again just when
    // it is on the screen and the device belongs to this station's chain; otherwise opening the
    // page writes it anyway.
    FDeviceSettings->OnDeviceSettings = [this](QObject *, const QString &device, bool) {
        if (!FStationName.isEmpty()
            && FNetMapManipulator->isDeviceInLoggerChain(device, FStationName)
            && activePage() == pgSummary)
            writeSummary();
    };
    // The access level may become known after the path was loaded into the controls, so they are
    // enabled or disabled again when it comes. Device names are compared without regard to case.
    FDeviceSettings->OnDeviceAccessLevel = [this](QObject *, const QString &device, quint32) {
        if (FTask == cpChange && device.compare(FStationName, Qt::CaseInsensitive) == 0)
            setPathControlsEnabled();
    };
    // The first modem serves as a fallback without being marked. If the path already names a
    // modem, ComPathToGUI may have run while the list was empty and found nothing, so the path is
    // loaded again now that the names are there. This writes all of the path's values into the
    // controls, not just the modem.
    FModemSettings->OnModemListAvailable = [this](QObject *) {
        ListBoxModems->clear();
        ListBoxModems->addItems(
            FModemSettings->GetModemList().split(QStringLiteral("\r\n"), Qt::SkipEmptyParts));
        if (ListBoxModems->count() > 0)
            ValueWithoutEvent::setItemIndex(ListBoxModems, 0);
        if (!FNetMapManipulator->ComPath().Modem.isEmpty())
            ComPathToGUI(FNetMapManipulator->ComPath());
    };
    FModemSettings->OnModemAdded = [this](QObject *, const QString &name) {
        ListBoxModems->addItem(name);
        if (!ListBoxModems->currentItem())
            ValueWithoutEvent::setItemIndex(ListBoxModems, 0);
    };
    // Deleting an item takes it out of its list widget. findItems returned a list of its own, so
    // deleting inside the loop does not disturb the iteration.
    FModemSettings->OnModemDeleted = [this](QObject *, const QString &name) {
        for (QListWidgetItem *item : ListBoxModems->findItems(name, Qt::MatchExactly))
            delete item;
    };
}

// Returns the pages to an empty state for another station. The values are written first and the
// marks removed after them, so nothing set here looks like a choice and the server's defaults can
// fill every control again.
void TFormZephWizard::resetPathControls()
{
    ListBoxConnection->clearSelection();
    // GetGUIComType looks at both the current item and whether it is selected, so the current row
    // is dropped along with the selection.
    ListBoxConnection->setCurrentRow(-1);
    ValueWithoutEvent::setText(cbComports, QString());
    ValueWithoutEvent::setInterval(intpickDelayComms, 0);
    ValueWithoutEvent::setChecked(RbVmrModem, true);
    ListBoxTapiLines->setCurrentRow(-1);
    for (QLineEdit *edit : {EditTapiNumber, EditAreaCode, EditVMRNumber, EditIPAddress})
        ValueWithoutEvent::setText(edit, QString());
    ValueWithoutEvent::setInterval(intpickTapiExtraResp, 0);
    ValueWithoutEvent::setInterval(IntPickModemExtraResp, 0);
    // Two rows are the heading and one repeater. The fresh item replaces the one in row 1, which
    // clears an address left from before, and labelRepeaterRows then writes the labels again.
    StringGridRepeaters->setRowCount(2);
    StringGridRepeaters->setItem(1, 1, new QTableWidgetItem);
    labelRepeaterRows();
    for (TVmrNumberEdit *edit :
        {NumEditNetworkAddr, NumEditRadioAddr, NumEditMx4Addr, NumEditSecurityCode})
        ValueWithoutEvent::setValue(edit, 0);
    // Starts at 1 and not at 0, because checkZorvikAddress refuses 0.
    ValueWithoutEvent::setValue(NumEditZorvikID, 1);
    ValueWithoutEvent::setBaudRate(VmrBaudRatePicker, 9600);
    ValueWithoutEvent::setInterval(VmrIntPickExtraRespTime, 0);
    ValueWithoutEvent::setInterval(VmrIntPickMaxTime, 0);
    RichEditSummary->clear();
    // Goes through all children of the form, so the marks of other pages' controls are cleared
    // too. Objects without a Tag are left without one.
    for (QObject *control : findChildren<QObject *>())
        if (control->property("Tag").isValid())
            control->setProperty("Tag", 0);
    for (QWidget *row : GroupBoxSettings->findChildren<QWidget *>(QRegularExpression("^Row")))
        row->hide();
    ApplicableSettingSet.clear();
    // With no types asked for, answers still on their way for the former station fail the test at
    // the top of defaultSettingsArrived and are dropped.
    defaultTypesAsked.clear();
}

// Writes the heading row and the "RF Remote n" labels, and gives every row an address item. The
// other repeater methods use item(row, 1) without a null check, so this must run after each change
// of the row count that adds rows. Addresses already entered are kept.
void TFormZephWizard::labelRepeaterRows()
{
    const QString remote = wizText("STR_RFRemote", "RF Remote ");
    const auto cell = [this](int row, int column, const QString &text) {
        QTableWidgetItem *item = StringGridRepeaters->item(row, column);
        if (!item) {
            item = new QTableWidgetItem;
            StringGridRepeaters->setItem(row, column, item);
        }
        // Blocks itemChanged while a label is written, so that the address check in wirePathPages
        // runs for addresses and not for labels.
        const QSignalBlocker blocker(StringGridRepeaters);
        item->setText(text);
        // With just ItemIsEnabled left, heading and label cells can be neither edited nor
        // selected.
        if (column == 0 || row == 0)
            item->setFlags(Qt::ItemIsEnabled);
    };
    cell(0, 0, remote);
    cell(0, 1, wizText("STR_RFAddress", "RF Address"));
    for (int row = 1; row < StringGridRepeaters->rowCount(); ++row) {
        cell(row, 0, remote + QString::number(row));
        if (!StringGridRepeaters->item(row, 1))
            StringGridRepeaters->setItem(row, 1, new QTableWidgetItem);
    }
}

void TFormZephWizard::addRepeater()
{
    // rowCount includes the heading. With 12 rows there are 11 repeaters and one more fits; with
    // 13 rows there are 12 repeaters and the user is warned.
    if (StringGridRepeaters->rowCount() > MaxRepeaters) {
        TMessageBox::warning(this, windowTitle(),
            wizText("STR_MaxRepeaters", "A maximum of 12 RF repeaters are allowed"));
    } else {
        // The old row count is also the index of the new row, which lets the cursor go straight to
        // the new address cell once labelRepeaterRows has created it.
        const int row = StringGridRepeaters->rowCount();
        StringGridRepeaters->setRowCount(row + 1);
        labelRepeaterRows();
        StringGridRepeaters->setCurrentCell(row, 1);
    }
    StringGridRepeaters->setFocus();
}

// Moves the addresses below the chosen row up by one and drops the last row, so the numbered
// labels stay in order. With 10, 20 and 30 and row 2 current, row 2 takes 30 and row 3 goes,
// leaving 10 and 30.
void TFormZephWizard::deleteRepeater()
{
    // currentRow is -1 without a current cell and 0 on the heading; both are taken as the first
    // repeater.
    const int selected = qMax(1, StringGridRepeaters->currentRow());
    const int last = StringGridRepeaters->rowCount() - 1;
    const QSignalBlocker blocker(StringGridRepeaters);
    for (int row = selected; row < last; ++row)
        StringGridRepeaters->item(row, 1)->setText(StringGridRepeaters->item(row + 1, 1)->text());
    StringGridRepeaters->item(last, 1)->setText(QString());
    // The last remaining repeater is emptied but its row stays, so the grid keeps at least the
    // heading and one address row, which checkRepeaters counts on.
    if (last > 1)
        StringGridRepeaters->setRowCount(last);
    labelRepeaterRows();
    StringGridRepeaters->setFocus();
}

// Gives the connection type that the controls stand for, and is what the other methods ask for it.
// The list has one entry for phone modems; RBTapi decides whether that means ctTAPI or
// ctPhoneModem. Callers must expect ctUndefined while nothing is selected.
TComType TFormZephWizard::GetGUIComType() const
{
    if (FDirectConnectOnly)
        return ctDirect;
    const QListWidgetItem *item = ListBoxConnection->currentItem();
    if (!item || !item->isSelected())
        return ctUndefined;
    const TComType type = StrToComType(item->text());
    if (type == ctPhoneModem || type == ctTAPI)
        return RBTapi->isChecked() ? ctTAPI : ctPhoneModem;
    return type;
}

// Offers the connection types that the server's device relations allow for the chosen logger type.
// Without a logger type or without relations the list stays as it is. The user's choice survives
// if the new list still has it.
void TFormZephWizard::rebuildConnectionList()
{
    const TDeviceRelationMap *relations = FNetworkMap->DeviceRelationMap();
    if (FLgrType == ldiNull || !relations)
        return;
    std::bitset<64> parents = relations->GetParentDeviceList(FLgrType);
    // A Zorvik logger hangs below a Zorvik port and not directly below the link. What matters is
    // therefore where such a port can hang, so the parents of both kinds of port are joined and
    // replace the logger's own.
    if (TTessaroDevice::IsZorvikLogger(FLgrType))
        parents = relations->GetParentDeviceList(ldiZorvikPort)
            | relations->GetParentDeviceList(ldiZorvikPortHD);
    // Kept as text, because clear() deletes the items.
    const QString chosen
        = ListBoxConnection->currentItem() && ListBoxConnection->currentItem()->isSelected()
        ? ListBoxConnection->currentItem()->text()
        : QString();
    const QSignalBlocker blocker(ListBoxConnection);
    ListBoxConnection->clear();
    const QList<QPair<TComType, QList<TDeviceTypeId>>> entries {
        {ctDirect, {ldiComPort}},
        {ctPhoneModem, {ldiPHModemPass, ldiTapiRemote}},
        {ctIP, {ldiIPComPort}},
        {ctRW2, {ldiRW2Pass}},
        {ctRW7, {ldiRW7Remote}},
        {ctMx4, {ldiMX4Pass}},
    };
    // A type is offered as soon as one of its parent types is possible. The break keeps "phone
    // modem" from being added twice when both ldiPHModemPass and ldiTapiRemote are allowed. test()
    // throws for a number of 64 or more, so the device types listed here must stay below that.
    for (const auto &[type, parentTypes] : entries)
        for (TDeviceTypeId parent : parentTypes)
            if (parents.test(size_t(parent))) {
                ListBoxConnection->addItem(ComTypeToStr(type));
                break;
            }
    // No entry may become current by accident, since GetGUIComType would take it as the choice.
    // The former choice is set again just if it was found.
    ListBoxConnection->setCurrentRow(-1);
    const auto found = ListBoxConnection->findItems(chosen, Qt::MatchExactly);
    if (!chosen.isEmpty() && !found.isEmpty())
        ListBoxConnection->setCurrentItem(found.first());
}

// Prepares a page from the choices made so far: texts, enabled controls and the focus. It can run
// more than once for the same page, as it does for each click in the connection list.
void TFormZephWizard::setupPathPage(int number)
{
    switch (number) {
    case pgTypeAndName:
        EditName->setFocus();
        break;
    case pgConnection: {
        // The list is rebuilt before the type is read, because the rebuild can drop a choice that
        // the logger type no longer allows. The explanation and the defaults then follow the type
        // that is left.
        rebuildConnectionList();
        const TComType type = GetGUIComType();
        QString explanation = ComTypeToExplain(type);
        if (type == ctRW7)
            explanation += QStringLiteral("\r\n\r\n")
                + wizText("STR_SuggestDirect",
                    "Note: Only use this option if connecting to multiple dataloggers, at least "
                    "one of which is a Non-Zorvik Datalogger.  Otherwise, select Direct Connect.");
        LblConnectionExplain->setText(explanation);
        loadDefaultSettings();
        break;
    }
    case pgComPort: {
        const TComType type = GetGUIComType();
        DelayRow->setVisible(type == ctDirect);
        struct TText
        {
            const char *textKey, *text, *headingKey, *heading;
        };
        // The texts for a direct connection stand unless one of the types below replaces them.
        // Each text comes with its key for wizText and the English wording.
        TText texts {"STR_ComPortDirectText",
            "Select the computer's COM Port where the datalogger is attached.",
            "STR_ComPortDirectHeading", "COM Port Selection"};
        if (type == ctRW2)
            texts = {"STR_ComPortRFText",
                "Select the computer's COM Port where the RF Base is attached.",
                "STR_ComPortRFHeading", "RF Base COM Port Selection"};
        else if (type == ctRW7)
            texts = {"STR_ComPortRW7Text",
                "Select the computer's COM Port where the RW7XX is attached.",
                "STR_ComPortRW7Heading", "RW7XX COM Port Selection"};
        else if (type == ctPhoneModem || type == ctTAPI)
            texts = {"STR_ComPortPhoneText",
                "Select the computer's COM Port where the phone modem is attached.",
                "STR_ComPortPhoneHeading", "Phone Modem COM Port Selection"};
        else if (type == ctMx4)
            texts = {"STR_ComPortMX4Text",
                "Select the computer's COM Port where the MX4 Base is attached.",
                "STR_ComPortMX4Heading", "MX4 Base COM Port Selection"};
        LblComPortText->setText(wizText(texts.textKey, texts.text));
        GroupBoxComPort->setTitle(wizText(texts.headingKey, texts.heading));
        cbComports->setFocus();
        // With direct connections only, GetGUIComType needs no choice on the connection page,
        // whose setup otherwise asks for the defaults. They are asked for here instead.
        if (FDirectConnectOnly)
            loadDefaultSettings();
        break;
    }
    case pgPhoneModem:
        // Without a TAPI line there is nothing to choose on the TAPI pages, so the option is
        // disabled, and if it was checked the choice moves to the modem list. GetGUIComType then
        // no longer answers ctTAPI.
        if (ListBoxTapiLines->count() == 0) {
            RBTapi->setEnabled(false);
            if (RBTapi->isChecked())
                RbVmrModem->setChecked(true);
        } else {
            RBTapi->setEnabled(true);
        }
        (RBTapi->isChecked() ? RBTapi : RbVmrModem)->setFocus();
        break;
    case pgTapiLine:
        if (ListBoxTapiLines->count() > 0 && !ListBoxTapiLines->currentItem())
            ListBoxTapiLines->setCurrentRow(0);
        ListBoxTapiLines->setFocus();
        break;
    case pgTapiSettings:
        setupTapiControls();
        EditTapiNumber->setFocus();
        break;
    case pgVmrPhone:
    case pgIPPort:
    case pgRW2:
    case pgRW7:
    case pgMX4: {
        // The array is indexed by the distance from pgVmrPhone, so these five page numbers must
        // follow one another in exactly this order. pgRW2, for example, is two further on and
        // gives StringGridRepeaters.
        QWidget *const first[] = {
            EditVMRNumber, EditIPAddress, StringGridRepeaters, NumEditNetworkAddr, NumEditMx4Addr};
        first[number - pgVmrPhone]->setFocus();
        break;
    }
    case pgSettings:
        LblBaudRateHelp->setText(
            wizText("STR_BaudRateHelp",
                "Enter the baud rate that will be used in communicating with the datalogger. ")
            + (FLgrType == ldiQL1
                    ? wizText("STR_BaudRateHelp_QL1",
                        "Note: If using RW7As in a transparent mode, set the baud rate here and "
                        "in the radio to 38,400 bps.")
                    : wizText("STR_BaudRateHelp_IF3A",
                        "Note: The max baud rate for IF3A interfaces is 19,200 bps.  The max for "
                        "IF9 is 38,400 bps.")));
        // Puts the focus in the first setting that applies to this logger. isVisibleTo tells
        // whether the row would show if the group did, so the test also works before the page is
        // on the screen.
        for (QWidget *row : GroupBoxSettings->findChildren<QWidget *>(
                 QRegularExpression("^Row"), Qt::FindDirectChildrenOnly))
            if (row->isVisibleTo(GroupBoxSettings)) {
                row->layout()->itemAt(1)->widget()->setFocus();
                break;
            }
        break;
    case pgSummary:
        writeSummary();
        break;
    default:
        break;
    }
}

// Works out the dial string. Without the Windows dialing properties it is the number as typed, and
// country and area code are disabled. With them the translation is asked for with the chosen line,
// country code, area code and number, and EditDialString keeps its old text until the answer
// comes.
void TFormZephWizard::setupTapiControls()
{
    const bool dialing = ChkBoxTapiDialing->isChecked();
    CbCountries->setEnabled(dialing);
    EditAreaCode->setEnabled(dialing);
    if (!dialing) {
        EditDialString->setText(EditTapiNumber->text());
        return;
    }
    // The box shows name=code, and the lookup needs just the part before the equals sign.
    const QString country = CbCountries->currentText();
    const TGXDtapiCountryCode code = FDeviceSettings->GetCountry(
        FDeviceSettings->GetCountryIndex(country.section(QLatin1Char('='), 0, 0)));
    FDeviceSettings->TranslateDialingString(
        ListBoxTapiLines->currentItem() ? ListBoxTapiLines->currentItem()->text() : QString(),
        code.countryCode, EditAreaCode->text(), EditTapiNumber->text());
}

// The baud list follows the chain's devices; that is no choice of the user's.
void TFormZephWizard::setBaudMask(TBaudRateSet mask)
{
    // The handler is taken off the picker while the mask changes. Left on, it could mark the
    // picker as set, and the default baud rate in defaultSettingsArrived would then be passed
    // over.
    const auto handler = std::exchange(VmrBaudRatePicker->OnChange, nullptr);
    VmrBaudRatePicker->SetBaudMask(mask);
    VmrBaudRatePicker->OnChange = handler;
}

// Asks the server for the defaults of each device of the chain the chosen connection makes,
// the logger's own last, so the nearest device's answer decides.
void TFormZephWizard::loadDefaultSettings()
{
    // Starts again from all rates the logger itself can use. Each answer with a baud setting then
    // narrows the mask further, so without this reset the limits of a connection chosen earlier
    // would remain.
    setBaudMask(TVmrBaudRatePicker::getDeviceBaudMask(FLgrType));
    const TComType type = GetGUIComType();
    if (type == ctUndefined)
        return;
    // What applies and which rows show depends on the answer for the logger in its new chain, so
    // both are cleared until that answer arrives.
    ApplicableSettingSet.clear();
    for (QWidget *row : GroupBoxSettings->findChildren<QWidget *>(
             QRegularExpression("^Row"), Qt::FindDirectChildrenOnly))
        row->hide();
    QList<TDeviceTypeId> chain;
    defaultTypesAsked.clear();
    // Asks about the device at the front of the chain; the devices after it are the ones it hangs
    // below. The type is noted so that defaultSettingsArrived accepts the answer.
    const auto ask = [&] {
        defaultTypesAsked.append(chain.first());
        FDeviceSettings->listDefaultSettings(chain);
    };
    const auto add = [&](TDeviceTypeId device) {
        chain.append(device);
        ask();
    };
    const auto first = [&](TDeviceTypeId device) {
        chain.prepend(device);
        ask();
    };
    // Each chain is built from the computer outwards, with one question per step. For ctRW2 these
    // are {ldiComPort}, {ldiRW2, ldiComPort} and {ldiRW2Pass, ldiRW2, ldiComPort}, followed by the
    // logger in front of them.
    switch (type) {
    case ctDirect:
        add(ldiComPort);
        break;
    case ctIP:
        add(ldiIPComPort);
        break;
    case ctRW2:
        add(ldiComPort);
        first(ldiRW2);
        first(ldiRW2Pass);
        break;
    case ctRW7:
        add(ldiComPort);
        first(ldiRW7);
        first(ldiRW7Remote);
        break;
    case ctPhoneModem:
    case ctTAPI: {
        const TDeviceRelationMap *relations = FNetworkMap->DeviceRelationMap();
        // Both kinds of phone connection are asked about whichever is chosen, since their pages
        // share fields. The TAPI chain is asked for if the server supports such ports, then
        // cleared so that the modem's chain starts empty at the COM port. The logger's own
        // question therefore uses the modem's chain.
        if (relations && relations->GetSupportedDevices().test(ldiTapiPort)) {
            add(ldiTapiPort);
            first(ldiTapiRemote);
            chain.clear();
        }
        add(ldiComPort);
        first(ldiPHModem);
        break;
    }
    case ctMx4:
        add(ldiComPort);
        first(ldiMX4);
        first(ldiMX4Pass);
        break;
    default:
        break;
    }
    // The port goes in front of the link and behind the logger, so a Zorvik logger on a direct
    // connection is asked for as {FLgrType, ldiZorvikPort, ldiComPort}.
    if (TTessaroDevice::IsZorvikLogger(FLgrType))
        first(ldiZorvikPort);
    first(FLgrType);
}

// Reads each setting within the size the answer gives it, so a short or odd value never takes
// bytes of the next.
void TFormZephWizard::defaultSettingsArrived(TDeviceTypeId type, quint32 outcome, TVmrMsg *msg)
{
    // Answers that report anything but 1, or that belong to a type not asked for since the last
    // reset or change of connection, are dropped.
    if (outcome != 1 || !defaultTypesAsked.contains(type))
        return;
    const bool forLogger = isApplicableToLogger(type);
    const quint32 count = msg->readUInt31();
    for (quint32 i = 0; i < count && !msg->overrun(); ++i) {
        const quint32 id = msg->readUInt31();
        // An entry whose flag is not 1 has neither a size nor a value after it, so the next thing
        // in the message is the next id.
        if (msg->readUInt31() != 1)
            continue;
        const qint32 size = msg->readInt4();
        // With an impossible size there is no telling where the next entry starts, so reading ends
        // here. What came before it stays applied.
        if (size < 0 || size > msg->remaining())
            break;
        TVmrStream value(msg->readRaw(size));
        // Collects the ids that the logger's own answer names. The set decides which rows are
        // shown and is passed on to the summary.
        if (forLogger && id <= 103)
            ApplicableSettingSet.insert(int(id));
        const auto unset = [](QObject *control) { return !isSet(control); };
        switch (id) {
        case 2:
            if (forLogger && unset(VmrIntPickMaxTime))
                ValueWithoutEvent::setInterval(VmrIntPickMaxTime, value.readUInt4());
            // The id was put into the set just above; without the option for the maximum time it
            // is taken out again, so neither the row nor the summary counts it.
            if (!FIncludeMaxTimeOnline)
                ApplicableSettingSet.remove(2);
            break;
        case 4: {
            // Read once, because two places may want it: the logger's answer fills the
            // datalogger's own extra time, while an answer for the modem or the TAPI port fills
            // the two phone fields, which mirror each other.
            const quint32 ms = value.readUInt4();
            if (forLogger && unset(VmrIntPickExtraRespTime))
                ValueWithoutEvent::setInterval(VmrIntPickExtraRespTime, ms);
            if ((type == ldiPHModem || type == ldiTapiPort) && unset(IntPickModemExtraResp)) {
                ValueWithoutEvent::setInterval(IntPickModemExtraResp, ms);
                ValueWithoutEvent::setInterval(intpickTapiExtraResp, ms);
            }
            break;
        }
        // The schedule's parts must be read in this order. The readInt8 result is dropped and is
        // read just to reach the interval. All reads come before the first control is set, so a
        // value that is too short changes nothing.
        case 5: {
            const bool enabled = value.readBool();
            value.readInt8();
            const quint32 interval = value.readUInt4();
            const quint32 primary = value.readUInt4();
            const quint32 retries = value.readUInt31();
            const quint32 secondary = value.readUInt4();
            if (value.overrun())
                break;
            if (unset(ChkBoxSchedule))
                ValueWithoutEvent::setChecked(ChkBoxSchedule, enabled);
            // The base time is not taken from the answer: an untouched schedule starts from
            // midnight of the current day.
            if (unset(BasePicker))
                ValueWithoutEvent::setVmrTime(
                    BasePicker, DateTimeToVmrTime(QDateTime(QDate::currentDate(), QTime(0, 0))));
            if (unset(NormalIntervalPicker))
                ValueWithoutEvent::setInterval(NormalIntervalPicker, interval);
            if (unset(PrimaryIntervalPicker))
                ValueWithoutEvent::setInterval(PrimaryIntervalPicker, primary);
            if (unset(NumEditRetries))
                ValueWithoutEvent::setValue(NumEditRetries, retries);
            if (unset(SecondaryIntervalPicker))
                ValueWithoutEvent::setInterval(SecondaryIntervalPicker, secondary);
            break;
        }
        case 6:
            if (forLogger && unset(NumEditSecurityCode))
                ValueWithoutEvent::setText(NumEditSecurityCode, value.readAsciiString());
            break;
        case 12:
            if (type == ldiMX4Pass && unset(NumEditMx4Addr))
                ValueWithoutEvent::setValue(NumEditMx4Addr, value.readByte());
            break;
        // The same id names a COM port for ldiComPort and a phone line for ldiTapiPort. A name
        // that the matching list does not hold leaves the control as it is.
        case 15: {
            const QString name = value.readAsciiString();
            if (type == ldiComPort && unset(cbComports) && cbComports->findText(name) >= 0)
                ValueWithoutEvent::setText(cbComports, name);
            const auto lines = ListBoxTapiLines->findItems(name, Qt::MatchExactly);
            if (type == ldiTapiPort && unset(ListBoxTapiLines) && !lines.isEmpty())
                ListBoxTapiLines->setCurrentItem(lines.first());
            break;
        }
        case 25: {
            const auto modems
                = ListBoxModems->findItems(value.readUnicodeString(), Qt::MatchExactly);
            if (unset(ListBoxModems) && !modems.isEmpty())
                ListBoxModems->setCurrentItem(modems.first());
            break;
        }
        case 55:
            if (forLogger && unset(NumEditZorvikID))
                ValueWithoutEvent::setValue(NumEditZorvikID, value.readUint2());
            break;
        case 63:
            if (unset(ChkBoxTapiDialing))
                ValueWithoutEvent::setChecked(ChkBoxTapiDialing, value.readBool());
            break;
        case 64: {
            // The code comes before the name in the value but after it in the box's entries, so it
            // is read first and the entry is then put together as name=code.
            const quint32 code = value.readUInt31();
            const QString item = value.readAsciiString() + QLatin1Char('=') + QString::number(code);
            if (unset(CbCountries) && CbCountries->findText(item) >= 0)
                ValueWithoutEvent::setItemIndex(CbCountries, CbCountries->findText(item));
            break;
        }
        case 65:
            if (unset(EditAreaCode))
                ValueWithoutEvent::setText(EditAreaCode, value.readAsciiString());
            break;
        case 67:
            if (unset(ChkBoxSecondary))
                ValueWithoutEvent::setChecked(ChkBoxSecondary, value.readBool());
            break;
        case 70: {
            const quint32 rate = value.readUInt4();
            // Every device that answers narrows the list of rates, not just the logger: a rate
            // stays on offer if all of them can use it. The rate to preselect comes from the
            // logger's answer alone.
            setBaudMask(
                VmrBaudRatePicker->BaudMask() & TVmrBaudRatePicker::getDeviceBaudMask(type));
            if (forLogger && unset(VmrBaudRatePicker)) {
                // For these three logger types the preselected rate is 115200 whatever rate the
                // answer holds.
                const bool fast = FLgrType == ldiQL60 || FLgrType == ldiQL80 || FLgrType == ldiQL40;
                ValueWithoutEvent::setBaudRate(VmrBaudRatePicker, fast ? 115200 : int(rate));
            }
            break;
        }
        case 73:
            if (unset(NumEditNetworkAddr))
                ValueWithoutEvent::setValue(NumEditNetworkAddr, value.readByte());
            break;
        case 74:
            if (unset(NumEditRadioAddr))
                ValueWithoutEvent::setValue(NumEditRadioAddr, value.readUint2());
            break;
        case 85:
            // For any connection but a direct one the delay row is hidden, so a delay entered
            // earlier gives way to the default. With ctDirect a delay that was set is kept.
            if (unset(intpickDelayComms) || GetGUIComType() != ctDirect)
                ValueWithoutEvent::setInterval(intpickDelayComms, value.readUInt4());
            break;
        default:
            break;
        }
    }
    if (!forLogger)
        return;
    // Ties the setting ids to the row names given in buildPathPages. Rows are shown here and
    // hidden in loadDefaultSettings and resetPathControls, so a new row needs an entry in this
    // list to appear at all.
    const QList<QPair<int, const char *>> rows {{70, "RowBaudRate"}, {55, "RowZorvikID"},
        {6, "RowSecurityCode"}, {4, "RowExtraResp"}, {2, "RowMaxTime"}};
    for (const auto &[id, name] : rows)
        if (ApplicableSettingSet.contains(id) && (id != 2 || FIncludeMaxTimeOnline))
            GroupBoxSettings->findChild<QWidget *>(QLatin1String(name))->show();
}

// The control's parent is its row widget. Asking whether the row shows within the group, and not
// on the screen, lets the checks run while another page is open.
bool TFormZephWizard::settingRowVisible(QWidget *control) const
{
    return control->parentWidget()->isVisibleTo(GroupBoxSettings);
}

// Gives the text key and the English text of the first fault found, or a pair of empty strings if
// the name can be used. It touches no control; the caller looks up whether the name is in use and
// says whether that matters.
QPair<QString, QString> TFormZephWizard::stationNameFault(
    const QString &name, bool checkInUse, bool inUse)
{
    if (name.isEmpty())
        return {QStringLiteral("STR_EnterName"), QStringLiteral("Enter a datalogger name.")};
    if (checkInUse && inUse)
        return {QStringLiteral("STR_NameAlreadyUsed"),
            QStringLiteral("The datalogger name entered is already in use.")};
    if (name.startsWith(QLatin1Char(' ')))
        return {QStringLiteral("STR_NameNoSpace"),
            QStringLiteral("The datalogger name cannot begin with a space.")};
    bool number = false;
    // Refuses names such as COM3 or com12, where the rest after the first three letters is a whole
    // number. "Company" and "COM3 North" pass, because toInt fails on their rest.
    if (name.startsWith(QStringLiteral("COM"), Qt::CaseInsensitive))
        name.mid(3).toInt(&number);
    if (number)
        return {
            QStringLiteral("STR_NameNoCOM"), QStringLiteral("The datalogger name cannot be COM#")};
    // These are the same characters that the validator of EditName in buildPathPages keeps out, so
    // the two sets must change together. The test here also covers a name that did not come
    // through that field.
    static const QRegularExpression reserved(QStringLiteral("[\"*./:<>?\\\\^|]"));
    if (name.contains(reserved))
        return {QStringLiteral("STR_NameReserved"),
            QStringLiteral("The datalogger name cannot hold any of the characters \" * . / : < > "
                           "? \\ ^ |")};
    return {};
}

// Tells whether a page is filled in well enough to go on. With showMessages false it can be asked
// quietly, for most faults without a message. Pages that need no input pass.
bool TFormZephWizard::checkPathPage(int number, bool showMessages)
{
    // Returns false in every case, which lets the checks below read as "condition or fail". With
    // always set, the message appears even during a quiet check.
    const auto fail = [&](const char *key, const char *text, bool always = false) {
        if (showMessages || always)
            TMessageBox::warning(this, windowTitle(), wizText(key, text));
        return false;
    };
    switch (number) {
    case pgTypeAndName: {
        if (!ListBoxLgrType->currentItem() || !ListBoxLgrType->currentItem()->isSelected())
            return fail("STR_SelectLoggerType", "Select a datalogger type.");
        // While EditName can be edited the name is meant for a station still to be made, so one
        // that is already in the network map is refused. ApplyNewConnection disables the field,
        // and from then on finding the station there is no fault.
        const auto [key, text] = stationNameFault(FStationName, EditName->isEnabled(),
            FNetworkMap->GetDevice(FStationName, true) != nullptr);
        if (key.isEmpty())
            return true;
        if (showMessages)
            TMessageBox::warning(
                this, windowTitle(), getStr(key, QStringLiteral("ZephWizardForm"), text));
        return false;
    }
    case pgConnection:
        return GetGUIComType() != ctUndefined
            || fail("STR_SelectConnType", "Select the connection type.");
    case pgComPort:
        return !cbComports->currentText().isEmpty() || fail("STR_EnterCOMPort", "Enter a COM Port");
    case pgPhoneModem:
        return RBTapi->isChecked() || RbVmrModem->isChecked()
            || fail("STR_SelectModemSetup", "Select a modem setup.");
    case pgTapiLine:
        return ListBoxTapiLines->currentItem()
            || fail("STR_SelectPhoneModem", "Select the phone modem type.");
    case pgTapiSettings:
        return !EditTapiNumber->text().isEmpty()
            || fail("STR_EnterPhoneNumber", "Enter the phone number.");
    case pgVmrPhone:
        if (!ListBoxModems->currentItem())
            return fail("STR_SelectPhoneModem", "Select the phone modem type.");
        return !EditVMRNumber->text().isEmpty()
            || fail("STR_EnterPhoneNumber", "Enter the phone number.");
    case pgIPPort:
        return !EditIPAddress->text().isEmpty() || fail("STR_EnterIPAddr", "Enter the IP address.");
    case pgRW2:
        return checkRepeaters(showMessages);
    case pgRW7:
        if (NumEditNetworkAddr->text().isEmpty())
            return fail("STR_EnterNetworkAddr", "Enter the network address.");
        if (NumEditRadioAddr->text().isEmpty())
            return fail("STR_EnterRadioAddr", "Enter the radio address.");
        return checkRW7(showMessages);
    case pgMX4:
        if (NumEditMx4Addr->text().isEmpty())
            return fail("STR_EnterMX4Addr", "Enter the MX4 Address.", true);
        return checkMX4(showMessages);
    case pgSettings:
        if (!checkZorvikAddress(showMessages))
            return false;
        // An empty code is refused, but 0 is accepted, as the help text on the page gives it the
        // meaning of no code.
        return !NumEditSecurityCode->text().isEmpty()
            || fail("STR_EnterSecurityCode", "Enter a datalogger security code.");
    default:
        return true;
    }
}

// Asks whether to keep a duplicate address; the answer is kept for the station, so Yes asks no
// more.
bool TFormZephWizard::duplicateWarning(const QString &key, const QString &text, bool showMessages)
{
    // A quiet check cannot ask, so a duplicate counts as a fault until the user has answered Yes
    // once.
    if (!showMessages)
        return false;
    const bool yes
        = TMessageBox::warning(this, windowTitle(), text, QMessageBox::Yes | QMessageBox::No)
        == QMessageBox::Yes;
    // Yes stores false under the key, and warns() then lets the check pass without a search. No
    // stores true, so the question comes again.
    if (IniFileLgr)
        IniFileLgr->writeBool(QStringLiteral("ZephWizard"), key, !yes);
    return yes;
}

namespace {

// Asks whether the user still wants to be warned. Without a settings file, or without the key in
// it, the answer is yes.
bool warns(TIniFile *file, const char *key)
{
    return !file || file->readBool(QStringLiteral("ZephWizard"), QLatin1String(key), true);
}

} // namespace

bool TFormZephWizard::checkZorvikAddress(bool showMessages)
{
    // A hidden row means that the logger has no such setting, so its address is not checked.
    if (!settingRowVisible(NumEditZorvikID))
        return true;
    if (NumEditZorvikID->text().isEmpty()) {
        TMessageBox::warning(this, windowTitle(),
            wizText("STR_EnterZorvikAddr", "Enter the datalogger's Zorvik address."));
        return false;
    }
    const quint32 address = quint32(qRound(NumEditZorvikID->Value()));
    if (address == 0) {
        TMessageBox::warning(this, windowTitle(),
            wizText("STR_0isInvalidZorvikAddr",
                "0 is an invalid Zorvik Address.\r\nEnter the datalogger's Zorvik address."));
        return false;
    }
    if (!warns(IniFileLgr.get(), "WarnDuplicateZorvik"))
        return true;
    // Looks for another Zorvik logger with the same address. The station itself is skipped by
    // name, since it would otherwise clash with its own stored address. The question is asked for
    // the first match, and its answer settles the check.
    for (int i = 0; i < FNetworkMap->Count(); ++i) {
        const TNetMapDevice *device = FNetworkMap->GetItem(i);
        if (!TTessaroDevice::IsZorvikLogger(device->DeviceType)
            || device->name.compare(FStationName, Qt::CaseInsensitive) == 0
            || FDeviceSettings->GetZorvikNodeIdentifier(device->name) != address)
            continue;
        return duplicateWarning(QStringLiteral("WarnDuplicateZorvik"),
            wizText("STR_ZorvikUsed",
                "The Zorvik Address specified is already used by %s.\r\n"
                "Are you sure you wish to use the same Zorvik Address?")
                .replace(QStringLiteral("%s"), device->name),
            showMessages);
    }
    return true;
}

bool TFormZephWizard::checkMX4(bool showMessages)
{
    if (!warns(IniFileLgr.get(), "WarnDuplicateMX4"))
        return true;
    const quint32 address = quint32(qRound(NumEditMx4Addr->Value()));
    // A station already in the map has its own MX4 device as parent, which naturally carries the
    // station's address. It is kept here so that the loop can leave it out; for a new station both
    // stay null and every match counts.
    const TNetMapDevice *station = FNetworkMap->GetDevice(FStationName, true);
    const TNetMapDevice *parent = station ? FNetworkMap->GetDeviceParent(FStationName) : nullptr;
    for (int i = 0; i < FNetworkMap->Count(); ++i) {
        const TNetMapDevice *device = FNetworkMap->GetItem(i);
        if (device->DeviceType != ldiMX4Pass
            || FDeviceSettings->GetSwitchId(device->name) != address)
            continue;
        if (station && parent && parent->DevObjID == device->DevObjID)
            continue;
        return duplicateWarning(QStringLiteral("WarnDuplicateMX4"),
            wizText("STR_MX4Used",
                "The MX4 Address specified is already in use.\r\n"
                "Are you sure you wish to use the same MX4 address?"),
            showMessages);
    }
    return true;
}

bool TFormZephWizard::checkRW7(bool showMessages)
{
    if (!warns(IniFileLgr.get(), "WarnDuplicateRW7"))
        return true;
    const TNetMapDevice *station = FNetworkMap->GetDevice(FStationName, true);
    const TNetMapDevice *own = station ? FNetworkMap->GetDeviceParent(FStationName) : nullptr;
    // Between a Zorvik logger and its radio lies the Zorvik port, so the radio device is one level
    // higher than for other loggers.
    if (own && TTessaroDevice::IsZorvikLogger(FLgrType))
        own = FNetworkMap->GetDeviceParent(own->name);
    const quint32 network = quint32(qRound(NumEditNetworkAddr->Value()));
    const quint32 radio = quint32(qRound(NumEditRadioAddr->Value()));
    for (int i = 0; i < FNetworkMap->Count(); ++i) {
        const TNetMapDevice *device = FNetworkMap->GetItem(i);
        // Both numbers must match for a clash: network 5 with radio 10 does not collide with
        // network 5 and radio 11.
        if (device->DeviceType != ldiRW7Remote
            || FDeviceSettings->GetRW7NetworkId(device->name) != network
            || FDeviceSettings->GetRW7RadioId(device->name) != radio)
            continue;
        if (station && own && own->DevObjID == device->DevObjID)
            continue;
        return duplicateWarning(QStringLiteral("WarnDuplicateRW7"),
            wizText("STR_RW7Used",
                "The Entered network and radio addresses are already in use.\r\n"
                "Are you sure you wish to use the same addresses?"),
            showMessages);
    }
    return true;
}

bool TFormZephWizard::checkRepeaters(bool showMessages)
{
    const int rows = StringGridRepeaters->rowCount();
    const auto address = [this](int row) { return StringGridRepeaters->item(row, 1)->text(); };
    // The first repeater is always required, but with more rows the last may stay empty. With two
    // rows row 1 is tested; with four rows, rows 1 and 2 are tested and row 3 may be blank.
    // GUItoComPath leaves that blank row out.
    for (int row = 1; row < qMax(2, rows - 1); ++row)
        if (address(row).isEmpty()) {
            if (showMessages)
                TMessageBox::warning(this, windowTitle(),
                    wizText("STR_EnterRFAddr", "Enter An RF address for %s.")
                        .replace(QStringLiteral("%s"), StringGridRepeaters->item(row, 0)->text()));
            return false;
        }
    // The last address entered belongs to the radio at the logger's end of the chain. That one is
    // compared with the other stations' radios; the repeaters before it may be shared.
    QString closest;
    for (int row = 1; row < rows; ++row)
        if (!address(row).isEmpty())
            closest = address(row);
    if (warns(IniFileLgr.get(), "WarnDuplicateRFAddress")) {
        for (int i = 0; i < FNetworkMap->Count(); ++i) {
            const TNetMapDevice *device = FNetworkMap->GetItem(i);
            if (!TTessaroDevice::IsALogger(device->DeviceType)
                || device->name.compare(FStationName, Qt::CaseInsensitive) == 0)
                continue;
            const TNetMapDevice *parent = FNetworkMap->GetDeviceParent(device->name);
            if (!parent || parent->DeviceType != ldiRW2Pass
                || FDeviceSettings->GetSwitchId(parent->name) != closest.toUInt())
                continue;
            // No ends the check. After Yes the search stops at this first match, but the test for
            // repeated addresses below still follows.
            if (!duplicateWarning(QStringLiteral("WarnDuplicateRFAddress"),
                    wizText("STR_RFUsed",
                        "The RF Address %d is already in use by %s.\r\n"
                        "Are you sure you wish to use the same RF address?")
                        .replace(QStringLiteral("%d"), closest)
                        .replace(QStringLiteral("%s"), device->name),
                    showMessages))
                return false;
            break;
        }
    }
    // Within one path each address may occur once. The blank last row causes no clash, since the
    // loop above has made sure that no earlier row is blank.
    QStringList seen;
    for (int row = 1; row < rows; ++row) {
        if (seen.contains(address(row))) {
            if (showMessages)
                TMessageBox::warning(this, windowTitle(),
                    wizText("STR_RFUsedMakeUnique",
                        "Duplicate RF Repeater addresses were entered.\r\n"
                        "Modify the RF Repeater addresses so they are all unique."));
            return false;
        }
        seen.append(address(row));
    }
    return true;
}

// Loads a path into the controls, the reverse of GUItoComPath. When an existing station is being
// changed, the loaded controls are marked as set so that the server's defaults do not replace the
// station's own values. For a new station they stay unmarked and defaults may still overwrite
// them.
void TFormZephWizard::ComPathToGUI(const TComPath &path)
{
    const TComType type = path.ComType;
    const bool edit = FTask == cpChange;
    const auto loaded = [&](QObject *control) {
        if (edit)
            markSet(control);
    };
    rebuildConnectionList();
    // The list has no entry for ctTAPI. It is shown as the phone modem entry, and the radio button
    // set below keeps the two apart. The list is rebuilt first, so that the entry can be found.
    const QString entry = ComTypeToStr(type == ctTAPI ? ctPhoneModem : type);
    const auto found = ListBoxConnection->findItems(entry, Qt::MatchExactly);
    if (type != ctUndefined && !found.isEmpty())
        ListBoxConnection->setCurrentItem(found.first());
    ValueWithoutEvent::setChecked(type == ctTAPI ? RBTapi : RbVmrModem, true);
    // A rate of 0 means that the path has none, and the picker keeps what it shows.
    if (path.BaudRate > 0)
        ValueWithoutEvent::setBaudRate(VmrBaudRatePicker, int(path.BaudRate));
    ValueWithoutEvent::setValue(NumEditZorvikID, path.ZorvikID);
    ValueWithoutEvent::setText(NumEditSecurityCode, path.SecurityCode);
    ValueWithoutEvent::setInterval(VmrIntPickExtraRespTime, path.ExtraResponseTime);
    ValueWithoutEvent::setInterval(VmrIntPickMaxTime, path.MaxTimeOnline);
    for (QObject *control : std::initializer_list<QObject *> {VmrBaudRatePicker, NumEditZorvikID,
             NumEditSecurityCode, VmrIntPickExtraRespTime, VmrIntPickMaxTime})
        loaded(control);
    if (usesComPort(type)) {
        ValueWithoutEvent::setText(cbComports, path.ComPort);
        ValueWithoutEvent::setInterval(intpickDelayComms, path.delayCommsAfterOpen);
        loaded(cbComports);
        loaded(intpickDelayComms);
    }
    switch (type) {
    case ctIP:
        ValueWithoutEvent::setText(EditIPAddress, path.IPAddress);
        loaded(EditIPAddress);
        break;
    case ctRW2: {
        const QSignalBlocker blocker(StringGridRepeaters);
        // One row per repeater and one for the heading: three repeaters give four rows, and an
        // empty list still gives two, so there is a cell to type in. labelRepeaterRows must come
        // before the addresses, because it creates their items.
        StringGridRepeaters->setRowCount(int(qMax<qsizetype>(1, path.RFRepeaterList.size())) + 1);
        labelRepeaterRows();
        for (qsizetype i = 0; i < path.RFRepeaterList.size(); ++i)
            StringGridRepeaters->item(int(i) + 1, 1)->setText(path.RFRepeaterList[i]);
        loaded(StringGridRepeaters);
        break;
    }
    case ctRW7:
        ValueWithoutEvent::setValue(NumEditNetworkAddr, path.RW7NetworkID);
        ValueWithoutEvent::setValue(NumEditRadioAddr, path.RW7RadioID);
        loaded(NumEditNetworkAddr);
        loaded(NumEditRadioAddr);
        break;
    case ctPhoneModem: {
        // If the modem list has not arrived yet, nothing is found and the selection stays.
        // OnModemListAvailable calls this method again once the names are there.
        const auto modems = ListBoxModems->findItems(path.Modem, Qt::MatchExactly);
        if (!modems.isEmpty())
            ListBoxModems->setCurrentItem(modems.first());
        ValueWithoutEvent::setText(EditVMRNumber, path.PhoneNum);
        ValueWithoutEvent::setText(EditTapiNumber, path.PhoneNum);
        ValueWithoutEvent::setInterval(IntPickModemExtraResp, path.PhoneExtraRespTime);
        for (QObject *control : std::initializer_list<QObject *> {
                 ListBoxModems, EditVMRNumber, EditTapiNumber, IntPickModemExtraResp})
            loaded(control);
        break;
    }
    case ctTAPI: {
        const auto lines = ListBoxTapiLines->findItems(path.TapiLine, Qt::MatchExactly);
        if (!lines.isEmpty())
            ListBoxTapiLines->setCurrentItem(lines.first());
        ValueWithoutEvent::setText(EditVMRNumber, path.PhoneNum);
        ValueWithoutEvent::setText(EditTapiNumber, path.PhoneNum);
        ValueWithoutEvent::setChecked(ChkBoxTapiDialing, path.UseTapiDialing);
        // The index in FDeviceSettings is also the row in the box, as OnCountriesAvailable adds
        // the countries in that order. An unknown country leaves the box as it is.
        const int country = FDeviceSettings->GetCountryIndex(path.TapiCountry.countryName);
        if (country >= 0)
            ValueWithoutEvent::setItemIndex(CbCountries, country);
        ValueWithoutEvent::setText(EditAreaCode, path.TapiAreaCode);
        ValueWithoutEvent::setInterval(intpickTapiExtraResp, path.PhoneExtraRespTime);
        for (QObject *control :
            std::initializer_list<QObject *> {ChkBoxTapiDialing, ListBoxTapiLines, EditVMRNumber,
                EditTapiNumber, EditAreaCode, CbCountries, intpickTapiExtraResp})
            loaded(control);
        break;
    }
    case ctMx4:
        ValueWithoutEvent::setValue(NumEditMx4Addr, path.MX4Address);
        loaded(NumEditMx4Addr);
        break;
    default:
        break;
    }
    if (edit)
        setPathControlsEnabled();
}

// Only a user with the rights to change the station's path may change its shape.
void TFormZephWizard::setPathControlsEnabled()
{
    // UnknownNumber is tested apart, so a level that has not been learned yet does not count as a
    // high one. Until it is known the controls stay disabled, and OnDeviceAccessLevel runs this
    // again when it arrives.
    const bool allowed = FDeviceSettings->getAccessLevel(FStationName) >= 4000
        && FDeviceSettings->getAccessLevel(FStationName) != TDeviceSettings::UnknownNumber;
    for (QWidget *control : std::initializer_list<QWidget *> {ListBoxConnection, cbComports,
             intpickDelayComms, StringGridRepeaters, BtnAddRepeater, BtnDeleteRepeater})
        control->setEnabled(allowed);
}

// Writes the controls into the path. The settings common to all connections are always written; of
// the rest, just the fields of the chosen type are, and the others keep what the path held. The
// caller is expected to have passed the pages' checks, since nothing is tested here.
void TFormZephWizard::GUItoComPath(TComPath &path) const
{
    const TComType type = GetGUIComType();
    path.ComType = type;
    path.BaudRate = quint32(VmrBaudRatePicker->GetBaudRate());
    path.ZorvikID = quint32(qRound(NumEditZorvikID->Value()));
    path.SecurityCode = NumEditSecurityCode->text();
    path.ExtraResponseTime = quint32(VmrIntPickExtraRespTime->getInterval());
    path.MaxTimeOnline = quint32(VmrIntPickMaxTime->getInterval());
    path.delayCommsAfterOpen = quint32(intpickDelayComms->getInterval());
    path.TableDefsPolicy = FAutoUpdateTableDefs ? 2 : 1;
    if (usesComPort(type))
        path.ComPort = cbComports->currentText();
    switch (type) {
    case ctIP:
        path.IPAddress = EditIPAddress->text();
        break;
    case ctRW2:
        path.RFRepeaterList.clear();
        // Goes from the last row up and puts each address in front, so the list ends up in the
        // grid's order from the top. Blank rows are skipped: 10, 20 and an empty row give a list
        // of 10 and 20.
        for (int row = StringGridRepeaters->rowCount() - 1; row >= 1; --row)
            if (!StringGridRepeaters->item(row, 1)->text().isEmpty())
                path.RFRepeaterList.prepend(StringGridRepeaters->item(row, 1)->text());
        break;
    case ctRW7:
        path.RW7NetworkID = quint32(qRound(NumEditNetworkAddr->Value()));
        path.RW7RadioID = quint32(qRound(NumEditRadioAddr->Value()));
        break;
    case ctPhoneModem:
        path.Modem
            = ListBoxModems->currentItem() ? ListBoxModems->currentItem()->text() : QString();
        path.PhoneNum = EditVMRNumber->text();
        path.PhoneExtraRespTime = quint32(IntPickModemExtraResp->getInterval());
        break;
    case ctTAPI:
        path.TapiLine
            = ListBoxTapiLines->currentItem() ? ListBoxTapiLines->currentItem()->text() : QString();
        path.PhoneNum = EditTapiNumber->text();
        path.PhoneExtraRespTime = quint32(intpickTapiExtraResp->getInterval());
        path.UseTapiDialing = ChkBoxTapiDialing->isChecked();
        // Stores the whole country record, name and code, found again by the name in front of the
        // equals sign.
        path.TapiCountry = FDeviceSettings->GetCountry(FDeviceSettings->GetCountryIndex(
            CbCountries->currentText().section(QLatin1Char('='), 0, 0)));
        path.TapiAreaCode = EditAreaCode->text();
        break;
    case ctMx4:
        path.MX4Address = quint32(qRound(NumEditMx4Addr->Value()));
        break;
    default:
        break;
    }
}

// Carries the controls over to an existing station. Station name, type and path must be filled in
// between BeginUpdate and EndUpdate, and the window is disabled first so that no input changes the
// controls in the meantime.
void TFormZephWizard::ApplyNewConnection()
{
    setEnabled(false);
    setCursor(Qt::WaitCursor);
    ListBoxLgrType->setEnabled(false);
    EditName->setEnabled(false);
    Disconnect();
    startWait(QStringLiteral("apply"));
    FNetMapManipulator->BeginUpdate(FStationName, cpChange);
    FNetMapManipulator->ComPath().StationName = FStationName;
    FNetMapManipulator->ComPath().StationType = FLgrType;
    GUItoComPath(FNetMapManipulator->ComPath());
    FNetMapManipulator->EndUpdate();
    // The path may hold another station name after EndUpdate. The form takes it over, because its
    // later lookups of the station go by FStationName.
    if (FNetMapManipulator->ComPath().StationName != FStationName)
        setStationName(FNetMapManipulator->ComPath().StationName);
}

void TFormZephWizard::writeSummary()
{
    // Passes a copy, so whatever the call does with the set, ApplicableSettingSet still holds what
    // the logger's answer named.
    QSet<int> settings = ApplicableSettingSet;
    FNetMapManipulator->summarizePath(RichEditSummary, FStationName, settings, true, false, true,
        {ctPhoneToRW2, ctTAPIToRW2}, QString(), false, true);
}
