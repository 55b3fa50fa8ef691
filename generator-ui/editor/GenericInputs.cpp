/*
 * Runs the modal editor of a sensor, an output or another measurement, either to fill in its
 * values or, in custom sensor mode, to design the sensor itself. Execute takes a snapshot, builds
 * the form from the measurement's attributes and runs the dialog; leaving without OK or a
 * successful save restores the snapshot. Edits run the measurement's scripts, with m_scriptRunning
 * keeping those runs from nesting. The buttons that keep the result first validate, then store the
 * fields, then accept. Measurement and ScriptDevice are set only while Execute runs, and many
 * methods test them for that reason.
 */
#include "generator-ui/editor/GenericInputs.h"

#include "controls/ValueWithoutEvent.h"
#include "generator-ui/editor/AttributeControls.h"
#include "generator-ui/editor/FormEditAttribute.h"
#include "generator-ui/editor/RowsBox.h"
#include "generator-ui/shell/GridHelpers.h"
#include "generator-ui/shell/MainNameCheck.h"
#include "model/Kzmisc.h"
#include "model/devices/Datalogger.h"
#include "model/measurements/ArrayAttribute.h"
#include "model/measurements/EditableAttribute.h"
#include "model/measurements/MeasurementSnapshot.h"
#include "model/measurements/Output.h"
#include "model/measurements/Sensor.h"
#include "model/program/Program.h"
#include "model/scriptapi/KzSession.h"
#include "model/scriptapi/Kzscript.h"
#include "platform/CommonDialogs.h"
#include "platform/MessageBox.h"
#include "platform/Paths.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <climits>

namespace {

constexpr int commentsHeight = 150;
constexpr int narrowestForm = 480;
constexpr int minimumFieldHeight = 100;
constexpr int customHelpContext = 30100;
const QString userSensorExtension = QStringLiteral("KZU");

QString Q(const QString &text)
{
    return QLatin1Char('"') + text + QLatin1Char('"');
}

// Folders compare without case, whichever way their separators and trailing "/" are written.
bool SameFolder(const QString &a, const QString &b)
{
    return QDir::cleanPath(a).compare(QDir::cleanPath(b), Qt::CaseInsensitive) == 0;
}

// The lowest and highest edges of the rows.
TControlBounds RowBounds(const std::vector<TEditableAttribute *> &rows)
{
    // The start values let the first row decide, except that Left can never exceed 320. Without
    // rows the result keeps these values.
    TControlBounds all {TControlFactory::controlLeft, INT_MAX, 0, 0};
    for (TEditableAttribute *attribute : rows) {
        TControlBounds row {0, INT_MAX, 0, 0};
        attribute->GetControlBounds(row);
        // A row without controls must not count: the Left of 0 it starts from could pull the
        // common edge to 0.
        if (!attribute->HasControls())
            continue;
        all.Left = std::min(all.Left, row.Left);
        all.Right = std::max(all.Right, row.Right);
        all.Top = std::min(all.Top, row.Top);
        all.Bottom = std::max(all.Bottom, row.Bottom);
    }
    return all;
}

// The rows move by one common distance, so their positions relative to each other are kept.
void ShiftRows(const std::vector<TEditableAttribute *> &rows, int distance)
{
    for (TEditableAttribute *attribute : rows)
        attribute->ShiftControls(distance);
}

} // namespace

TGenericInputs::TGenericInputs(QWidget *parent)
    : TVmrForm(parent)
    , ScrollBox(new QScrollArea(this))
    , BevelTop(new QFrame(this))
    , PnlBottom(new QWidget(this))
    , PnlBackBottom(new QWidget(this))
    , FormEditAttribute(new TFormEditAttribute(this))
    , m_rows(new QWidget)
    , m_host(std::make_unique<TWidgetEditorHost>(m_rows))
{
    setObjectName(QStringLiteral("GenericInputs"));
    // The scroll area now owns m_rows. Its size is not managed by the area, so LayoutForm sets it.
    ScrollBox->setWidget(m_rows);
    ScrollBox->setWidgetResizable(false);
    ScrollBox->setFrameShape(QFrame::NoFrame);
    ScrollBox->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ScrollBox->setMinimumHeight(50);
    // Wheel events reach the viewport before the scroll area handles them, so the filter sits
    // there.
    ScrollBox->viewport()->installEventFilter(this);

    // These fields are made once and live as long as the dialog; BuildForm only fills them and
    // shows or hides them, unlike the attribute rows, which are rebuilt.
    LblLongName = new QLabel(QStringLiteral("Long Name"), m_rows);
    EditLongName = new QLineEdit(m_rows);
    LblShortName = new QLabel(QStringLiteral("ShortName"), m_rows);
    EditShortName = new QLineEdit(m_rows);
    cbImage = new QCheckBox(QStringLiteral("Image"), m_rows);
    EditImage = new QLineEdit(m_rows);
    BtnImage = new QPushButton(QStringLiteral("..."), m_rows);
    BtnImage->setToolTip(QStringLiteral("Click to Select Image"));
    cbRepsEnabled = new QCheckBox(QStringLiteral("Allow Reps"), m_rows);
    // The name rows stand at fixed places above the attribute rows.
    const int labelWidth = 90;
    const int editLeft = TFormEditAttribute::firstTop + labelWidth;
    const int editWidth = 300;
    int top = TFormEditAttribute::firstTop;
    // Each row takes its edit's height plus 6: with edits 22 high the rows stand at 12, 40 and 68,
    // and the reps box at 96.
    for (auto [label, edit] : {std::pair<QWidget *, QWidget *> {LblLongName, EditLongName},
             {LblShortName, EditShortName}, {cbImage, EditImage}}) {
        edit->setGeometry(editLeft, top, editWidth, edit->sizeHint().height());
        label->setGeometry(TFormEditAttribute::firstTop, top, labelWidth, edit->height());
        top += edit->height() + 6;
    }
    BtnImage->setGeometry(editLeft + editWidth + 4, EditImage->y(), 28, EditImage->height());
    cbRepsEnabled->setGeometry(
        TFormEditAttribute::firstTop, top, labelWidth, cbRepsEnabled->sizeHint().height());

    BevelTop->setFrameShape(QFrame::HLine);
    BevelTop->setFrameShadow(QFrame::Sunken);
    PnlBottom->setAutoFillBackground(true);
    QPalette white = PnlBottom->palette();
    white.setColor(QPalette::Window, Qt::white);
    PnlBottom->setPalette(white);
    PnlBottom->setFixedHeight(commentsHeight);
    ImgSensor = new QLabel(PnlBottom);
    BevelImage = new QFrame(PnlBottom);
    BevelImage->setFrameShape(QFrame::VLine);
    BevelImage->setFixedWidth(2);
    memoComments = new QPlainTextEdit(PnlBottom);
    memoComments->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memoComments->setFrameShape(QFrame::NoFrame);
    auto *bottom = new QHBoxLayout(PnlBottom);
    bottom->setContentsMargins(0, 0, 0, 0);
    bottom->setSpacing(5);
    bottom->addWidget(ImgSensor);
    bottom->addWidget(BevelImage);
    bottom->addWidget(memoComments, 1);

    PnlBackBottom->setFixedHeight(TFormEditAttribute::buttonPanelHeight);
    BtnSaveAs = new QPushButton(QStringLiteral("Save As..."), PnlBackBottom);
    BtnSave = new QPushButton(QStringLiteral("Save"), PnlBackBottom);
    BtnOK = new QPushButton(QStringLiteral("OK"), PnlBackBottom);
    BtnCancel = new QPushButton(QStringLiteral("Cancel"), PnlBackBottom);
    BtnHelp = new QPushButton(QStringLiteral("Help"), PnlBackBottom);
    auto *buttons = new QHBoxLayout(PnlBackBottom);
    buttons->setContentsMargins(8, 0, 8, 0);
    buttons->setSpacing(8);
    buttons->addStretch();
    for (QPushButton *button : {BtnSaveAs, BtnSave, BtnOK, BtnCancel, BtnHelp})
        buttons->addWidget(button);
    BtnOK->setDefault(true);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(ScrollBox, 1);
    layout->addWidget(BevelTop);
    layout->addWidget(PnlBottom);
    layout->addWidget(PnlBackBottom);

    connect(BtnOK, &QPushButton::clicked, this, &TGenericInputs::BtnOKClick);
    connect(BtnCancel, &QPushButton::clicked, this, &TGenericInputs::reject);
    connect(BtnSave, &QPushButton::clicked, this, &TGenericInputs::BtnSaveClick);
    connect(BtnSaveAs, &QPushButton::clicked, this, &TGenericInputs::BtnSaveAsClick);
    connect(BtnImage, &QPushButton::clicked, this, &TGenericInputs::BtnImageClick);
    connect(BtnHelp, &QPushButton::clicked, this, [this] {
        HelpShowContext(
            CustomSensorMode ? customHelpContext : (Measurement ? Measurement->HelpContext : 0));
    });
    connect(cbImage, &QCheckBox::toggled, this, [this](bool checked) {
        EditImage->setEnabled(checked);
        BtnImage->setEnabled(checked);
        RefreshImage();
    });
    connect(EditImage, &QLineEdit::textChanged, this, &TGenericInputs::RefreshImage);
    // The name is stored while it is being typed so that the window title can follow; the snapshot
    // in Execute undoes this on Cancel.
    connect(EditLongName, &QLineEdit::textChanged, this, [this](const QString &text) {
        if (!Measurement)
            return;
        Measurement->SetLongName(text);
        UpdateCaption();
    });
}

TGenericInputs::~TGenericInputs()
{
    // This has rows to remove only while Measurement is set: once Execute has returned,
    // ShownAttributes gives an empty list.
    DestroyRows();
}

bool TGenericInputs::Execute(TMeasurementBase &measurement)
{
    TKzSession &kz = TKzSession::Instance();
    Measurement = &measurement;
    auto *sensor = dynamic_cast<TSensor *>(&measurement);
    // A sensor brings its own device, and an output uses the current datalogger. Any other
    // measurement gets none, which turns its scripts off in this dialog.
    ScriptDevice = sensor
        ? sensor->Device
        : (dynamic_cast<TOutput *>(&measurement) ? kz.CurrentDatalogger : nullptr);
    if (QWidget *owner = parentWidget())
        setFont(owner->window()->font());
    memoComments->setPlainText(kz.ReadFileComments(measurement.FileName).join(QLatin1Char('\n')));
    // The snapshot has to come before BuildForm, because laying out the form already runs the
    // UserChange script, which may alter the measurement.
    TMeasurementSnapshot snapshot(measurement);
    // The session knows this dialog from before the first script run until the dialog closes.
    kz.SensorEditor = this;
    BuildForm();
    const bool ok = exec() == QDialog::Accepted;
    kz.SensorEditor = nullptr;
    // The rows are found through Measurement, so they must go before it is cleared.
    DestroyRows();
    // The scripts stored as the user typed; what the user threw away goes.
    if (!ok)
        snapshot.Restore();
    Measurement = nullptr;
    ScriptDevice = nullptr;
    return ok;
}

void TGenericInputs::EnableAttribute(const QString &handle, bool enabled)
{
    if (!Measurement)
        return;
    // A handle that matches no attribute is ignored.
    if (TAttribute *attribute = Measurement->Attributes.FindByHandle(handle))
        attribute->SetEnabled(enabled);
}

void TGenericInputs::UpdateCaption()
{
    setWindowTitle(Measurement->LeafName() + QStringLiteral(" (Version: ")
        + Measurement->FileVersion + QLatin1Char(')'));
}

// Picks the attributes that get a row, in the measurement's order. Silent ones are left out in
// both modes; those hidden from the user appear only while a custom sensor is designed. Without a
// measurement the list is empty.
std::vector<TEditableAttribute *> TGenericInputs::ShownAttributes() const
{
    std::vector<TEditableAttribute *> shown;
    for (int i = 0; Measurement && i < Measurement->Attributes.Count(); ++i) {
        auto *attribute = dynamic_cast<TEditableAttribute *>(Measurement->Attributes.GetItem(i));
        if (attribute && !attribute->GetSilent() && (CustomSensorMode || !attribute->UserHidden))
            shown.push_back(attribute);
    }
    return shown;
}

// Narrows the shown rows to those whose fields are validated and stored. Outside custom mode both
// lists are the same, since hidden attributes are not shown there.
std::vector<TEditableAttribute *> TGenericInputs::EditedAttributes() const
{
    std::vector<TEditableAttribute *> edited = ShownAttributes();
    std::erase_if(
        edited, [](const TEditableAttribute *attribute) { return attribute->UserHidden; });
    return edited;
}

void TGenericInputs::DestroyRows()
{
    for (TEditableAttribute *attribute : ShownAttributes())
        attribute->DestroyControls();
}

// Fills the whole form from the measurement, both at opening and again after an attribute's
// options were changed. Anything typed but not yet stored would be lost, which is why
// EditAttribute stores the fields first.
void TGenericInputs::BuildForm()
{
    UpdateCaption();
    const bool custom = CustomSensorMode;
    for (QWidget *control : std::initializer_list<QWidget *> {
             LblLongName, EditLongName, LblShortName, EditShortName, cbImage, EditImage, BtnImage})
        control->setVisible(custom);
    memoComments->setReadOnly(!custom);
    bool repsEnabled = true;
    cbRepsEnabled->setVisible(
        custom && Kzmisc::ReadRepsSettings(Measurement->FileName, repsEnabled) > 0);
    if (custom) {
        auto *sensor = dynamic_cast<TSensor *>(Measurement);
        // Filled without signals, because the change handlers would write the name back into the
        // measurement and reload the picture for each field. RefreshImage is called once below
        // instead, and the image fields are enabled by hand.
        ValueWithoutEvent::setText(EditLongName, Measurement->LongName());
        ValueWithoutEvent::setText(EditShortName, Measurement->ShortName);
        ValueWithoutEvent::setChecked(cbImage, !Measurement->ImageFilename.isEmpty());
        ValueWithoutEvent::setText(EditImage, Measurement->ImageFilename);
        EditImage->setEnabled(cbImage->isChecked());
        BtnImage->setEnabled(cbImage->isChecked());
        cbRepsEnabled->setChecked(sensor && sensor->UserRepsEnabled);
    }
    BtnSaveAs->setVisible(custom);
    // Save writes over the sensor's own file, so it is offered only for user sensor files; others
    // can only be saved under a new name.
    BtnSave->setVisible(custom && Kzmisc::IsUserSensorFile(Measurement->FileName));
    BtnOK->setVisible(!custom);
    BtnOK->setDefault(!custom);
    // Enter triggers Save As in custom mode, where OK is hidden, and OK otherwise.
    BtnSaveAs->setDefault(custom);
    RefreshImage();
    BuildAttributeRows();
    FocusFirstField();
}

void TGenericInputs::FocusFirstField()
{
    // A button that had the focus when the dialog last closed (Cancel) would keep it and take
    // Enter from the default button: each opening starts on the first field instead.
    QWidget *first = CustomSensorMode ? BtnSaveAs : BtnOK;
    // The focus chain is a ring, so the walk ends when it comes back to m_rows. Visibility is
    // asked relative to m_rows because the dialog itself is not yet on screen at its first layout.
    // If no field qualifies, the default button gets the focus.
    for (QWidget *next = m_rows->nextInFocusChain(); next && next != m_rows;
         next = next->nextInFocusChain()) {
        if (m_rows->isAncestorOf(next) && next->isEnabled() && next->isVisibleTo(m_rows)
            && (next->focusPolicy() & Qt::TabFocus)) {
            first = next;
            break;
        }
    }
    first->setFocus(Qt::OtherFocusReason);
}

void TGenericInputs::BuildAttributeRows()
{
    // Hiding a modal dialog would end it: the rows are rebuilt unpainted instead.
    setUpdatesEnabled(false);
    // The old rows must be gone before the extent is measured, or the new ones would start below
    // them.
    DestroyRows();
    ScrollBox->verticalScrollBar()->setValue(0);
    int right = 0;
    int top = 0;
    Kzmisc::ControlsExtent(m_rows, right, top);
    top += TFormEditAttribute::firstTop;
    m_host->Custom = CustomSensorMode;
    m_host->LoggerModel = TKzSession::Instance().CurrentDatalogger
        ? TKzSession::Instance().CurrentDatalogger->Name
        : QString();
    // Value changes run the general script, unit changes run the procedure named after the unit,
    // and the row's button opens the options dialog. Assigning a handler replaces the earlier one,
    // so rebuilding does not add a second call.
    const auto bind = [this](TEditableAttribute *attribute) {
        attribute->OnValueChange = [this](TEditableAttribute *changed) { RunUserChange(changed); };
        attribute->OnUnitsChange
            = [this](TEditableAttribute *changed) { RunNameProcedure(changed); };
        attribute->OnEditClick = [this](TEditableAttribute *clicked) { EditAttribute(clicked); };
    };
    const std::vector<TEditableAttribute *> rows = ShownAttributes();
    for (TEditableAttribute *attribute : rows) {
        attribute->CreateControls(*m_host);
        // The new controls do not know the attribute's state yet, so setting it to its present
        // value passes it on to them.
        attribute->SetEnabled(attribute->GetEnabled());
        attribute->PlaceControls(top);
        bind(attribute);
        // The aliases of an array need the same handlers, or edits to them would start no script.
        if (auto *array = dynamic_cast<TArrayAttribute *>(attribute)) {
            for (const auto &alias : array->AliasList())
                bind(alias.get());
        }
    }
    // Brings the leftmost row edge to x 0, so a Left of 262 shifts the rows by -262. The form's
    // width is then measured without that empty margin, and LayoutForm centres the rows
    // afterwards.
    ShiftRows(rows, -RowBounds(rows).Left);
    LayoutForm();
    setUpdatesEnabled(true);
}

// Sizes the window to the rows, the optional comments panel and the buttons, then centres the rows
// in it and the window on the screen. It ends with a script run, so the rows must be complete
// before it is called.
void TGenericInputs::LayoutForm()
{
    int width = 0;
    int height = 0;
    Kzmisc::ControlsExtent(m_rows, width, height);
    // The full extent is kept apart from height, which may be cut below: m_rows keeps room for all
    // fields even when the window is made to show fewer.
    const int extent = height;
    width = std::max(width + 24, narrowestForm);
    height = std::max(height, minimumFieldHeight);
    // The default output table shows its fields up to its start.
    auto *sensor = dynamic_cast<TSensor *>(Measurement);
    if (sensor && sensor->IsDefaultOutputTable()) {
        auto *start = dynamic_cast<TEditableAttribute *>(
            Measurement->Attributes.FindByHandle(QStringLiteral("start")));
        TControlBounds bounds {0, INT_MAX, 0, 0};
        if (start)
            start->GetControlBounds(bounds);
        height = bounds.Bottom;
    }
    m_rows->resize(width, std::max(extent, height) + TFormEditAttribute::firstTop);

    // The comments panel, picture included, appears only when there is comment text.
    const bool comments = !memoComments->toPlainText().isEmpty();
    BevelTop->setVisible(comments);
    PnlBottom->setVisible(comments);
    // The height needed under the rows: 38 for the buttons and, with comments, 150 more plus the
    // separating line.
    const int below = TFormEditAttribute::buttonPanelHeight
        + (comments ? BevelTop->sizeHint().height() + commentsHeight : 0);
    QList<QWidget *> controls;
    // Only direct children that would show are passed on, so the hidden name fields of the normal
    // mode do not count.
    for (QWidget *control : m_rows->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        if (control->isVisibleTo(m_rows))
            controls << control;
    }
    const TRowsBoxSize size
        = FitRowsBox(*ScrollBox, controls, width, height + TFormEditAttribute::firstTop, below);
    resize(size.clientWidth, size.clientHeight);

    const std::vector<TEditableAttribute *> rows = ShownAttributes();
    const TControlBounds bounds = RowBounds(rows);
    // Only the attribute rows are centred; the name fields above them keep their fixed places.
    ShiftRows(rows,
        CentringShift(size.clientWidth - size.verticalBar, bounds.Left, bounds.Right,
            TFormEditAttribute::firstTop));
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    move(screen.center() - rect().center());
    // Cleared here too, because RunUserChange returns before touching it when there is no device.
    LastChangedHandle.clear();
    // Runs the script once with no changed attribute, so that the fresh rows start in the state it
    // would give them.
    RunUserChange(nullptr);
}

void TGenericInputs::resizeEvent(QResizeEvent *event)
{
    TVmrForm::resizeEvent(event);
    // The picture's area is a share of the panel's width, so it has to be drawn again at each new
    // size.
    DrawImage();
}

bool TGenericInputs::eventFilter(QObject *watched, QEvent *event)
{
    // The wheel scrolls the rows even over a field or list that would take it.
    if (watched == ScrollBox->viewport() && event->type() == QEvent::Wheel) {
        QScrollBar *bar = ScrollBox->verticalScrollBar();
        // One notch of a common wheel reports 120, which moves the rows by 30 pixels; a positive
        // value scrolls up.
        bar->setValue(bar->value() - static_cast<QWheelEvent *>(event)->angleDelta().y() / 4);
        return true;
    }
    return TVmrForm::eventFilter(watched, event);
}

// Runs the measurement's UserChange script after an edit, or after a layout when the attribute is
// null. A value the script sets may raise the change event again, and m_scriptRunning makes that
// nested call return at once instead of recursing.
void TGenericInputs::RunUserChange(TEditableAttribute *attribute)
{
    if (!ScriptDevice || !Measurement || m_scriptRunning)
        return;
    // Set before the run, so that it names the changed attribute while the script is working.
    LastChangedHandle = attribute ? attribute->Handle : QString();
    m_scriptRunning = true;
    Kzscript::RunMeasurementScript(QStringLiteral("UserChange"), ScriptDevice, *Measurement, false);
    m_scriptRunning = false;
}

// Runs the procedure whose name is made from the attribute's handle and its present edit text.
// Only the two classes below supply such a text; for others nothing is run. It shares the nesting
// guard with RunUserChange, so neither can start inside the other.
void TGenericInputs::RunNameProcedure(TEditableAttribute *attribute)
{
    if (!ScriptDevice || !Measurement || m_scriptRunning)
        return;
    QString unit;
    if (auto *variable = dynamic_cast<TVariableAttribute *>(attribute))
        unit = variable->GetEditText();
    else if (auto *block = dynamic_cast<TRepBlockArrayAttribute *>(attribute))
        unit = block->GetEditText();
    else
        return;
    m_scriptRunning = true;
    // A missing procedure is no error: the runner reports only what a run did wrong.
    Kzscript::RunMeasurementScript(
        Kzscript::UnitProcedureName(attribute->Handle, unit), ScriptDevice, *Measurement, true);
    m_scriptRunning = false;
}

void TGenericInputs::EditAttribute(TEditableAttribute *attribute)
{
    // The rows may be rebuilt from the measurement below, so what the user typed is stored first,
    // without validation.
    StoreValues();
    if (!FormEditAttribute->Execute(attribute))
        return;
    // The row's button is still handling its click: the rows are rebuilt once it returned.
    QTimer::singleShot(0, this, [this] {
        // The dialog may have closed before the timer fires, and then there is nothing left to
        // rebuild.
        if (Measurement)
            BuildForm();
    });
}

// Checks the fields from simple to broad: each value alone, then the script's view of them
// together, then result names against the rest of the program. The first failure ends it and keeps
// the dialog open. Custom mode stops after the first stage.
bool TGenericInputs::ValidateValues()
{
    for (TEditableAttribute *attribute : EditedAttributes()) {
        // A custom sensor is a design: its user picks choices and references when adding it,
        // yet a number that would not read back is refused here too.
        const int kind = attribute->FieldKind();
        if (CustomSensorMode && kind != 6 && kind != 7)
            continue;
        QString message;
        if (!attribute->Validate(message, 255)) {
            TMessageBox::critical(this, windowTitle(), message);
            return false;
        }
    }
    if (CustomSensorMode)
        return true;
    // Fields that must agree with each other are the script's to judge ("ValidateFields"): a run
    // that fails has said why, and the dialog stays open.
    if (ScriptDevice && Measurement && !m_scriptRunning) {
        m_scriptRunning = true;
        const int state = Kzscript::RunMeasurementScript(
            QStringLiteral("ValidateFields"), ScriptDevice, *Measurement, true);
        m_scriptRunning = false;
        // A measurement without a ValidateFields procedure passes: only a run that was started and
        // did not finish properly counts as a failure.
        if (state != Kzscript::Ran && state != Kzscript::NothingToRun)
            return false;
    }
    if (!dynamic_cast<TSensor *>(Measurement))
        return true;
    // A sensor's result takes no name another measurement or a calculation's result holds, as in
    // the grid: references renamed after the edit could no longer tell the two apart, and a
    // calculation would write over what the sensor measures.
    std::vector<TEditableAttribute::TTypedName> names;
    for (TEditableAttribute *attribute : EditedAttributes())
        attribute->AddTypedNames(names);
    // The result is turned round: a refusal means the values are not valid.
    return !MainNameCheck::RefuseTakenNames(names);
}

// Copies the fields into the measurement without checking them, so callers that keep the result
// run ValidateValues first. The texts of the custom fields are cut to 255 characters.
void TGenericInputs::StoreValues()
{
    if (CustomSensorMode) {
        Measurement->SetLongName(EditLongName->text().left(255));
        Measurement->ShortName = EditShortName->text().left(255);
        // Clearing the tick box stores an empty file name, even though the edit field still shows
        // the old one.
        Measurement->ImageFilename = cbImage->isChecked() ? EditImage->text().left(255) : QString();
        if (auto *sensor = dynamic_cast<TSensor *>(Measurement))
            sensor->UserRepsEnabled = cbRepsEnabled->isChecked();
    }
    for (TEditableAttribute *attribute : EditedAttributes())
        attribute->StoreFromControls();
}

void TGenericInputs::BtnOKClick()
{
    if (!ValidateValues())
        return;
    StoreValues();
    // The program counts as modified after any OK, whether or not a value differs from before.
    if (TKzSession::Instance().CurrentProgram)
        TKzSession::Instance().CurrentProgram->Modified = true;
    accept();
}

void TGenericInputs::BtnSaveClick()
{
    if (!ValidateValues())
        return;
    StoreValues();
    // If writing fails, the dialog stays open with the values already stored in the measurement;
    // Cancel still takes them back through the snapshot.
    if (SaveUserFile(Kzmisc::DataFilePath(Measurement->FileName)))
        accept();
}

void TGenericInputs::BtnSaveAsClick()
{
    // The name is tested first, so a duplicate is reported before any field is validated or a file
    // is asked for.
    if (!IsLongNameUnique() || !ValidateValues())
        return;
    StoreValues();
    const QString file = ChooseUserSensorFile(Measurement->FileName);
    // An empty name means the user cancelled or the folder could not be made; the dialog then
    // stays open.
    if (!file.isEmpty() && SaveUserFile(file))
        accept();
}

bool TGenericInputs::SaveUserFile(const QString &fileName)
{
    QString error;
    if (Measurement->SaveAsUserFile(fileName, memoComments->toPlainText(), error))
        return true;
    TMessageBox::critical(this, windowTitle(), error);
    return false;
}

bool TGenericInputs::IsLongNameUnique()
{
    // Without a tree there is nothing to compare with, and the name is accepted.
    if (!AvailableSensors)
        return true;
    const QString wanted = EditLongName->text();
    bool used = false;
    // A node's path leaves out the two top levels: the device and the kind of file.
    const std::function<void(QTreeWidgetItem *, int, const QString &)> walk
        = [&](QTreeWidgetItem *node, int depth, const QString &path) {
              // Under "Device" and "Kind", a node "Probe" inside "Air" has the path "Air\Probe".
              // Inner nodes are compared as well as leaves, so a name equal to a folder's path
              // also counts as used.
              const QString own = depth < 2 ? QString()
                  : path.isEmpty()          ? node->text(0)
                                            : path + QLatin1Char('\\') + node->text(0);
              if (depth >= 2 && own.compare(wanted, Qt::CaseInsensitive) == 0)
                  used = true;
              // Both loops stop as soon as a match is found.
              for (int i = 0; i < node->childCount() && !used; ++i)
                  walk(node->child(i), depth + 1, own);
          };
    for (int i = 0; i < AvailableSensors->topLevelItemCount() && !used; ++i)
        walk(AvailableSensors->topLevelItem(i), 0, QString());
    if (used) {
        TMessageBox::information(this, windowTitle(),
            QStringLiteral(
                "The LongName chosen is already in use.\r\nPlease enter a new long name."));
    }
    return !used;
}

// Asks where to save and repeats until the choice is acceptable or the user cancels. An empty
// result stands for a cancel and for a folder that could not be made.
QString TGenericInputs::ChooseUserSensorFile(const QString &name)
{
    const QString folder = Kzmisc::UserSensorFolder();
    if (!Paths::ensureFolder(folder))
        return {};
    // The name is joined straight to the folder, so the folder has to end in a separator.
    const QString base = folder + QFileInfo(name).completeBaseName() + QLatin1Char('_');
    int n = 1;
    // Proposes the first free number: for "probe.abc", when "probe_1.KZU" exists, the proposal is
    // "probe_2.KZU".
    while (QFileInfo::exists(base + QString::number(n) + QStringLiteral(".KZU")))
        ++n;
    QString proposed = base + QString::number(n) + QStringLiteral(".KZU");
    for (;;) {
        const QString file = TCommonDialogs::getSaveFileName(this, QStringLiteral("Save As"),
            proposed, QStringLiteral("Brisklet User SensorFiles (*.KZU)"));
        if (file.isEmpty())
            return {};
        // After a refusal the file dialog opens again on the user's last choice, not on the first
        // proposal.
        proposed = file;
        const QFileInfo chosen(file);
        if (!SameFolder(chosen.absolutePath(), folder)) {
            TMessageBox::information(this, windowTitle(),
                QStringLiteral("The file must be saved into ") + QDir::toNativeSeparators(folder));
        } else if (chosen.suffix().compare(userSensorExtension, Qt::CaseInsensitive) != 0) {
            TMessageBox::information(
                this, windowTitle(), QStringLiteral("The file extension must be .KZU"));
        } else if (!chosen.exists()
            || TMessageBox::warning(this, windowTitle(), QStringLiteral("Replace ") + file + '?',
                   QMessageBox::Yes | QMessageBox::No)
                == QMessageBox::Yes) {
            return file;
        }
    }
}

// Lets the user pick a picture that lies directly in the user or default image folder; subfolders
// do not match. One from elsewhere is accepted only by copying it into the user folder, and the
// copy's path is what is returned. Declining the copy, or a failed one, leads back to the file
// dialog.
QString TGenericInputs::ChooseImage(const QString &name)
{
    const QString userFolder = Kzmisc::UserImageFolder();
    if (!Paths::ensureFolder(userFolder))
        return {};
    const QString defaultFolder = Kzmisc::DefaultImageFolder();
    QString current = name.isEmpty() ? userFolder : name;
    for (;;) {
        const QString file = TCommonDialogs::getOpenFileName(this, QStringLiteral("Image"), current,
            QStringLiteral("All (*.png *.gif *.jpg *.jpeg *.bmp);;Portable Network Graphics "
                           "(*.png);;JPEG Image File (*.jpg);;JPEG Image File (*.jpeg);;Bitmaps "
                           "(*.bmp)"));
        if (file.isEmpty())
            return {};
        // Reopens the dialog at the last picked file when the loop goes round again.
        current = file;
        const QFileInfo chosen(file);
        if (SameFolder(chosen.absolutePath(), userFolder)
            || SameFolder(chosen.absolutePath(), defaultFolder))
            return file;
        const QString text = QStringLiteral("The image must be in the user image folder ")
            + Q(userFolder) + QStringLiteral("\r\nor be part of Brisklet's default images ")
            + Q(defaultFolder) + QStringLiteral("\r\nCopy ") + Q(file) + QStringLiteral(" to ")
            + Q(userFolder) + QStringLiteral(" ?");
        if (TMessageBox::question(this, windowTitle(), text) != QMessageBox::Yes)
            continue;
        const QString target = userFolder + chosen.fileName();
        // QFile::copy never replaces a file: one of that name stays as it is.
        if (QFile::copy(file, target))
            return target;
        TMessageBox::critical(this, windowTitle(),
            QStringLiteral("Failed to copy ") + file + QStringLiteral(" to ") + target);
    }
}

void TGenericInputs::BtnImageClick()
{
    const QString file = ChooseImage(Measurement->ImageFilename);
    if (file.isEmpty())
        return;
    Measurement->ImageFilename = file;
    // Changing the text raises textChanged, which loads the new picture through RefreshImage.
    EditImage->setText(file);
}

void TGenericInputs::RefreshImage()
{
    if (!Measurement)
        return;
    // In custom mode the picture follows the fields, so a path shows while it is still being typed
    // and before it is stored.
    if (CustomSensorMode)
        LoadImage(cbImage->isChecked() ? EditImage->text() : QString());
    else
        LoadImage(Measurement->ImageFilename);
}

void TGenericInputs::LoadImage(const QString &path)
{
    // Emptied first, so a missing or unreadable file leaves no earlier picture behind. The label
    // and its dividing line are hidden in that case.
    Picture = QPixmap();
    const bool shown = !path.isEmpty() && QFileInfo(path).isFile() && Picture.load(path);
    ImgSensor->setVisible(shown);
    BevelImage->setVisible(shown);
    DrawImage();
}

void TGenericInputs::DrawImage()
{
    // isHidden is used because isVisible would be false for every child until the dialog itself is
    // shown.
    if (ImgSensor->isHidden() || Picture.isNull())
        return;
    // Two ninths of the panel's width, divided first in whole numbers: 900 gives 200, while 480
    // gives 106.
    const QSize area(PnlBottom->width() / 9 * 2, PnlBottom->height());
    ImgSensor->setFixedWidth(std::max(1, area.width()));
    // Pictures are shrunk to fit, never enlarged.
    const double scale = std::min(
        {1.0, double(area.width()) / Picture.width(), double(area.height()) / Picture.height()});
    const QSize size(qRound(Picture.width() * scale), qRound(Picture.height() * scale));
    // At least one pixel each way, since a pixmap without size is null and cannot be painted on.
    QPixmap drawn(area.expandedTo(QSize(1, 1)));
    drawn.fill(Qt::white);
    QPainter painter(&drawn);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawPixmap(QRect(QPoint(std::max(0, (area.width() - size.width()) / 2),
                                 std::max(0, (area.height() - size.height()) / 2)),
                           size),
        Picture);
    ImgSensor->setPixmap(drawn);
}
