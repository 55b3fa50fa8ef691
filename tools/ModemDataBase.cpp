/*
 * Shows the server's modem list in a modal form and sends the user's changes back through
 * ModemSettings. Prepare notes the wanted name in currentModem and connects; a list that arrives
 * rebuilds the rows, finds currentModem again by name and copies that entry into the edit fields.
 * A change in a field sets editing, from which UpdateControls derives the buttons' state. Save,
 * New and Delete send a request and leave the rows alone, and CloseOnUpdate carries an OK over to
 * the next list.
 */
#include "tools/ModemDataBase.h"

#include "tools/NamedWidgets.h"

#include "client/modem/ModemSettings.h"
#include "controls/StringLoader.h"
#include "controls/ValueWithoutEvent.h"
#include "platform/CommonDialogs.h"
#include "platform/MessageBox.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace {

const QString TextGroup = QStringLiteral("ModemDataBase");
// The entry fallen back on when currentModem is not in the list. It is compared as it stands, so
// its spelling has to match the name in the server's list.
const QString DefaultModem = QStringLiteral("<default modem>");
// The server lets only users of this access level or above change its modem list.
constexpr quint32 ChangeAccessLevel = 4000;
// Holds a bool on each list item, written while the list is filled and read by the delegate and by
// selectedIsCustom.
constexpr int CustomRole = Qt::UserRole;

// User-defined names are blue, system-defined ones in the window's text colour; selected, they
// turn yellow and white.
class TModemNameDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        // The base class fills the option from the index first, so a foreground colour from the
        // model cannot replace the ones set below. The option belongs to one item, which leaves
        // the list's own palette as it was.
        QStyledItemDelegate::initStyleOption(option, index);
        const bool custom = index.data(CustomRole).toBool();
        if (custom)
            option->palette.setColor(QPalette::Text, Qt::blue);
        option->palette.setColor(QPalette::HighlightedText, custom ? Qt::yellow : Qt::white);
    }
};

// The button is made without a parent and gets one when the form's layout takes it in. Text and
// hint are read as Latin-1.
QPushButton *button(const char *name, const char *text, const char *hint = nullptr)
{
    auto *made = named(new QPushButton(QLatin1String(text)), name);
    if (hint)
        made->setToolTip(QLatin1String(hint));
    return made;
}

QLineEdit *edit(const char *name, int helpContext)
{
    auto *made = named(new QLineEdit, name);
    made->setProperty("HelpContext", helpContext);
    return made;
}

} // namespace

TFormModemDataBase::TFormModemDataBase(QWidget *parent)
    : TVmrForm(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , lbModems(new QListWidget)
    , BtnNew(button("BtnNew", "&New", "Add a New Custom Entry"))
    , BtnDelete(button("BtnDelete", "&Delete", "Delete a Custom Entry"))
    , gbSettings(new QGroupBox(QStringLiteral("Modem Settings")))
    , editModemName(edit("editModemName", 1123))
    , EditReset(edit("EditReset", 1121))
    , EditInit(edit("EditInit", 1122))
    , BtnSave(button("BtnSave", "&Save", "Save Changes"))
    , BtnCancel(button("BtnCancel", "&Cancel", "Discard Changes"))
    , BtnOK(button("BtnOK", "&OK"))
    , BtnHelp(button("BtnHelp", "&Help"))
    , ModemSettings(new TModemSettings(this))
{
    setObjectName(TextGroup);
    setWindowTitle(QStringLiteral("Modem Database"));
    setProperty("HelpContext", 1130);
    lbModems->setObjectName(QStringLiteral("lbModems"));
    lbModems->setProperty("HelpContext", 1120);
    lbModems->setItemDelegate(new TModemNameDelegate(lbModems));
    lbModems->setMinimumSize(207, 259);
    gbSettings->setObjectName(QStringLiteral("gbSettings"));
    // The name is the key by which Save and deleteClicked tell the server which entry is meant, so
    // it is shown but cannot be edited. UpdateControls does not enable it either.
    editModemName->setReadOnly(true);
    editModemName->setEnabled(false);
    BtnOK->setDefault(true);
    BtnHelp->setProperty("HelpContext", 2130);

    auto *fields = new QGridLayout(gbSettings);
    fields->addWidget(namedLabel("LblModem", "Modem Name", editModemName), 0, 0);
    fields->addWidget(editModemName, 1, 0, 1, 2);
    fields->addWidget(namedLabel("LblReset", "Reset String", EditReset), 2, 0);
    fields->addWidget(EditReset, 3, 0, 1, 2);
    fields->addWidget(namedLabel("LblInit", "Initialization String", EditInit), 4, 0);
    fields->addWidget(EditInit, 5, 0, 1, 2);
    // The empty row 6 takes up the spare height, which keeps Save and Cancel at the bottom of the
    // group.
    fields->setRowStretch(6, 1);
    auto *changes = new QHBoxLayout;
    changes->addStretch();
    changes->addWidget(BtnSave);
    changes->addWidget(BtnCancel);
    fields->addLayout(changes, 7, 0, 1, 2);
    fields->setColumnStretch(1, 1);

    QLabel *black = namedLabel("LblBlack", "Black modem names are system-defined and read-only.");
    QLabel *blue = namedLabel("LblBlue", "Blue modem names are user-defined and changeable.");
    QPalette bluePalette = blue->palette();
    bluePalette.setColor(QPalette::WindowText, Qt::blue);
    blue->setPalette(bluePalette);
    QPalette blackPalette = black->palette();
    blackPalette.setColor(QPalette::WindowText, Qt::black);
    black->setPalette(blackPalette);
    black->setWordWrap(true);
    blue->setWordWrap(true);

    auto *listButtons = new QHBoxLayout;
    listButtons->addWidget(BtnNew);
    listButtons->addWidget(BtnDelete);
    auto *left = new QVBoxLayout;
    left->addWidget(lbModems, 1);
    left->addLayout(listButtons);
    auto *right = new QVBoxLayout;
    right->addWidget(gbSettings, 1);
    right->addWidget(black);
    right->addWidget(blue);
    auto *columns = new QHBoxLayout;
    columns->addLayout(left);
    columns->addLayout(right, 1);
    auto *bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(BtnOK);
    bottom->addWidget(BtnHelp);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(columns, 1);
    layout->addLayout(bottom);
    resize(512, 344);

    // textChanged also fires for text set by code. ShowSelected therefore writes through
    // ValueWithoutEvent; otherwise merely showing a modem would count as an edit.
    for (QLineEdit *changed : {editModemName, EditReset, EditInit})
        connect(changed, &QLineEdit::textChanged, this, &TFormModemDataBase::EditChange);
    connect(lbModems, &QListWidget::currentRowChanged, this, &TFormModemDataBase::listClicked);
    connect(BtnOK, &QPushButton::clicked, this, &TFormModemDataBase::okClicked);
    connect(BtnNew, &QPushButton::clicked, this, &TFormModemDataBase::newClicked);
    connect(BtnDelete, &QPushButton::clicked, this, &TFormModemDataBase::deleteClicked);
    connect(BtnSave, &QPushButton::clicked, this, &TFormModemDataBase::Save);
    connect(BtnCancel, &QPushButton::clicked, this, &TFormModemDataBase::cancelClicked);
    connect(BtnHelp, &QPushButton::clicked, this, [this] { HelpShowContext(2130); });
    ModemSettings->SetAutoConnect(true);
    // The callbacks are in place before Prepare connects, so the first list already finds its
    // receiver.
    ModemSettings->OnModemListAvailable = [this](QObject *) { ModemListAvailable(); };
    // The level passed in is not used, as UpdateControls asks ModemSettings for it.
    ModemSettings->OnAnnounceAccessLevel = [this](QObject *, quint32) { UpdateControls(); };
    ModemSettings->OnError = [this](QObject *, int, const QString &message) {
        // A refused save must not close the dialog on some later, unrelated update.
        CloseOnUpdate = false;
        TMessageBox::show(this, {QMessageBox::NoIcon, windowTitle(), message});
    };
    fillForm(this);
    // With no list yet there is no current item, so Delete, Save, Cancel and both string fields
    // start out disabled.
    UpdateControls();
}

QString TFormModemDataBase::text(const char *key, const char *defaultText) const
{
    return getStr(QLatin1String(key), TextGroup, QLatin1String(defaultText));
}

void TFormModemDataBase::Prepare(TServerConnection *connection, const QString &modemName)
{
    editing = false;
    CloseOnUpdate = false;
    // Has to be set before Connect, because the arriving list is searched for this name.
    currentModem = modemName;
    ModemSettings->SetServerConnection(connection);
    ModemSettings->Connect();
}

// Returns the dialog code of exec. currentModem follows the selected row, so it holds a choice
// after a rejected dialog too.
int TFormModemDataBase::Execute(TServerConnection *connection, const QString &modemName)
{
    Prepare(connection, modemName);
    return exec();
}

void TFormModemDataBase::ModemListAvailable()
{
    // Refilling is no choice of the user's.
    const QSignalBlocker refilling(lbModems);
    lbModems->clear();
    // The position in this list, the row and the index given to GetModemInfo are one and the same
    // number. Sorting or filtering the rows would attach the wrong details to a name.
    const QStringList names
        = ModemSettings->GetModemList().split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    for (int i = 0; i < names.size(); ++i) {
        auto *item = new QListWidgetItem(names[i], lbModems);
        // A name whose details have not arrived is shown as the server's own.
        try {
            item->setData(CustomRole, ModemSettings->GetModemInfo(i).Custom());
        } catch (const ERangeError &) {
            item->setData(CustomRole, false);
        }
    }
    // With the names "<default modem>", "A", "B", a currentModem of "B" gives row 2. A name not
    // there, such as "C", becomes "<default modem>" and row 0; if that is missing as well the row
    // is -1 and ShowSelected clears currentModem.
    int chosen = int(names.indexOf(currentModem));
    if (chosen < 0) {
        currentModem = DefaultModem;
        chosen = int(names.indexOf(currentModem));
    }
    ValueWithoutEvent::setItemIndex(lbModems, chosen);
    // Called directly, since the blocked list does not report its new row.
    ShowSelected();
    if (CloseOnUpdate)
        accept();
}

// Makes the current row the chosen modem and loads its strings into the fields, which ends an
// edit. editing is cleared first so that UpdateControls, at the end, sets the buttons for a plain
// view.
void TFormModemDataBase::ShowSelected()
{
    editing = false;
    const int row = lbModems->currentRow();
    if (row < 0) {
        currentModem.clear();
    } else {
        currentModem = lbModems->item(row)->text();
        try {
            const TModemInfo &info = ModemSettings->GetModemInfo(row);
            ValueWithoutEvent::setText(editModemName, info.TypeName());
            ValueWithoutEvent::setText(EditReset, info.Reset());
            ValueWithoutEvent::setText(EditInit, info.Init());
        } catch (const ERangeError &) {
            ValueWithoutEvent::setText(editModemName, currentModem);
        }
    }
    UpdateControls();
}

// Uses the flag stored when the list was filled, so it needs no lookup that could throw
// ERangeError. Without a current item the answer is false.
bool TFormModemDataBase::selectedIsCustom() const
{
    const QListWidgetItem *item = lbModems->currentItem();
    return item && item->data(CustomRole).toBool();
}

void TFormModemDataBase::UpdateControls()
{
    // New depends on the access level but not on the selection, as it changes no existing entry;
    // the other controls also need a user-defined one. A level of exactly 4000 is enough, 3999 is
    // not. During an edit New and Delete go off while Save and Cancel come on.
    const bool custom = selectedIsCustom();
    const bool allowed = ModemSettings->Accesslevel() >= ChangeAccessLevel;
    BtnNew->setEnabled(!editing && allowed);
    BtnDelete->setEnabled(custom && allowed && !editing);
    EditReset->setEnabled(custom && allowed);
    EditInit->setEnabled(custom && allowed);
    BtnSave->setEnabled(editing && custom && allowed);
    BtnCancel->setEnabled(editing && custom && allowed);
}

void TFormModemDataBase::EditChange()
{
    editing = true;
    UpdateControls();
}

// An answer other than Yes counts as no.
bool TFormModemDataBase::saveQuestion()
{
    return TMessageBox::question(this, text("STR_ModemDatabase", "Modem Database"),
               text("STR_SaveChanges", "Save modem changes?"))
        == QMessageBox::Yes;
}

// Only sends the request. editing stays set here and is cleared by ShowSelected, at the latest
// when the new list arrives; a refusal comes through OnError.
void TFormModemDataBase::Save()
{
    ModemSettings->ChangeModem(editModemName->text(), EditReset->text(), EditInit->text());
}

void TFormModemDataBase::listClicked()
{
    // The list already stands on the new row while the fields still hold the previous modem. Save
    // takes the name from the field for that reason, and it must run before ShowSelected
    // overwrites the fields. Answering no drops the edit.
    if (editing && saveQuestion())
        Save();
    ShowSelected();
}

void TFormModemDataBase::okClicked()
{
    if (!editing) {
        accept();
        return;
    }
    if (saveQuestion()) {
        // The dialog closes once the server has sent the list with the change.
        CloseOnUpdate = true;
        Save();
        return;
    }
    // Declining to save still closes the dialog, and the edit is dropped.
    accept();
}

void TFormModemDataBase::newClicked()
{
    const QStringList names
        = ModemSettings->GetModemList().split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    // Names that differ only in case count as the same here, although the list finds its selection
    // by exact spelling.
    const auto taken
        = [&](const QString &name) { return names.contains(name, Qt::CaseInsensitive); };
    QString name = QStringLiteral("New Modem");
    // Proposes the first free name: with "New Modem" and "New Modem1" taken, the loop stops at
    // "New Modem2".
    for (int suffix = 1; taken(name); ++suffix)
        name = QStringLiteral("New Modem%1").arg(suffix);
    // Asks until the name is free or the user cancels. A blank answer is asked again without a
    // message, a taken one after a message, and the last answer is the next proposal. Blanks
    // around a name are kept.
    for (;;) {
        const std::optional<QString> answer = TCommonDialogs::getText(this,
            {text("STR_NewModem", "New Modem"),
                text("STR_EnterName", "Enter a name for the new modem."), name});
        if (!answer)
            return;
        name = *answer;
        if (name.trimmed().isEmpty())
            continue;
        if (!taken(name))
            break;
        TMessageBox::show(this,
            {QMessageBox::NoIcon, windowTitle(),
                text("STR_AlreadyUsed", "%s is already used.").replace(QLatin1String("%s"), name)
                    + QStringLiteral("\r\n")
                    + text("STR_DifferentName", "Please choose a different name.")});
    }
    // No row has this name yet; setting it now lets the refilled list select the new entry.
    currentModem = name;
    // The new entry starts with the strings now in the fields, which makes it a copy of the
    // selected modem.
    ModemSettings->AddModem(name, EditReset->text(), EditInit->text());
}

// The row stays until the server sends its list again. The deleted name is then no longer found,
// and the selection falls back to the default entry.
void TFormModemDataBase::deleteClicked()
{
    const QString name = editModemName->text();
    if (TMessageBox::question(this, windowTitle(),
            text("STR_Delete", "Are you sure you wish to delete %s?")
                .replace(QLatin1String("%s"), name))
        == QMessageBox::Yes)
        ModemSettings->DeleteModem(name);
}

void TFormModemDataBase::cancelClicked()
{
    editing = false;
    // Discards the typed text by loading the entry again from ModemSettings.
    ShowSelected();
}

void TModemDataBaseDialog::Execute(TServerConnection *connection, QString &modemName)
{
    TFormModemDataBase form(qobject_cast<QWidget *>(parent()));
    form.Execute(connection, modemName);
    // Copied back however the dialog was closed, so the caller's name can change without an OK.
    modemName = form.currentModem;
}
