/*
 * Edits the generator's options on a copy in the controls: Execute loads them from the session,
 * runs the dialog and writes them back only after OK, so Cancel leaves the session as it was. It
 * reports through rebuildTree whether the working folder or sensor editing changed. The font is
 * the exception: it is not stored here, and the caller reads it from FontName after Execute
 * returns true.
 */
#include "generator-ui/dialogs/FormOptions.h"

#include "controls/DirectoryDialog.h"
#include "generator-ui/dialogs/Fonts.h"
#include "model/Kzmisc.h"
#include "model/scriptapi/KzSession.h"

#include <QCheckBox>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

bool sameFolder(const QString &one, const QString &other)
{
    // Cleaning drops a trailing slash and dot segments, so C:/data/ and C:/data/./ both equal
    // C:/data; case still counts.
    return QDir::cleanPath(one) == QDir::cleanPath(other);
}

} // namespace

TFormOptions::TFormOptions(QWidget *parent)
    : TButtonDialog(QStringLiteral("FormOptions"), QStringLiteral("Options"), 306, parent)
    , EditWorkDir(new QLineEdit(this))
    , BtnWorkDir(new QPushButton(QStringLiteral("..."), this))
    , cbSendProgram(new QCheckBox(QStringLiteral("Ask to Send Program On Finish"), this))
    , cbSensorEditing(new QCheckBox(QStringLiteral("Enable Creation of Custom Sensor Files"), this))
    , DirectoryDialog(new TDirectoryDialog(this))
{
    cbFont = new TFontList(*this, this);
    HelpBtn->setText(QStringLiteral("Options Help"));
    EditWorkDir->setObjectName(QStringLiteral("EditWorkDir"));
    // The path can be changed only through the folder button, so OK has no typed text to check.
    EditWorkDir->setReadOnly(true);
    EditWorkDir->setMaxLength(255);
    EditWorkDir->setMinimumWidth(320);
    BtnWorkDir->setObjectName(QStringLiteral("BtnWorkDir"));
    BtnWorkDir->setFixedWidth(
        BtnWorkDir->fontMetrics().horizontalAdvance(QStringLiteral("...")) + 16);
    cbSendProgram->setObjectName(QStringLiteral("cbSendProgram"));
    cbSensorEditing->setObjectName(QStringLiteral("cbSensorEditing"));
    DirectoryDialog->Caption = QStringLiteral("Select Working Directory");

    auto *standard = new QGroupBox(QStringLiteral("Standard"), this);
    auto *grid = new QGridLayout(standard);
    grid->addWidget(new QLabel(QStringLiteral("Font"), standard), 0, 0);
    grid->addWidget(cbFont, 0, 1, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Working Directory"), standard), 1, 0);
    grid->addWidget(EditWorkDir, 1, 1);
    grid->addWidget(BtnWorkDir, 1, 2);
    grid->addWidget(cbSendProgram, 2, 0, 1, 3);
    grid->setColumnStretch(1, 1);
    auto *advanced = new QGroupBox(QStringLiteral("Advanced"), this);
    (new QVBoxLayout(advanced))->addWidget(cbSensorEditing);
    Content->addWidget(standard);
    Content->addWidget(advanced);
    connect(BtnWorkDir, &QPushButton::clicked, this, &TFormOptions::BtnWorkDirClick);
}

bool TFormOptions::Execute(const QString &fontName, bool &rebuildTree)
{
    // Cleared first so that Cancel reports no rebuild, whatever the caller passed in.
    rebuildTree = false;
    TKzSession &session = TKzSession::Instance();
    cbFont->Fill(fontName);
    EditWorkDir->setText(QDir::toNativeSeparators(session.WorkingDirectory()));
    cbSendProgram->setChecked(session.SendProgramOnFinish);
    cbSensorEditing->setChecked(session.AllowSensorEditing);
    if (!ExecuteWithOwnerFont())
        return false;
    const QString folder = QDir::fromNativeSeparators(EditWorkDir->text());
    // Compared as cleaned paths, so pressing OK on an unchanged folder neither sets it again nor
    // asks for a rebuild.
    if (!sameFolder(folder, session.WorkingDirectory())) {
        Kzmisc::SetWorkDir(folder);
        rebuildTree = true;
    }
    session.SendProgramOnFinish = cbSendProgram->isChecked();
    // Only a real change asks for a rebuild: with cbSendProgram alone altered, Execute returns
    // true and rebuildTree stays false.
    if (session.AllowSensorEditing != cbSensorEditing->isChecked()) {
        session.AllowSensorEditing = cbSensorEditing->isChecked();
        rebuildTree = true;
    }
    return true;
}

QString TFormOptions::FontName() const
{
    return cbFont->currentText();
}

void TFormOptions::BtnWorkDirClick()
{
    // Starts from the folder in the field, which may differ from the session's until OK.
    DirectoryDialog->Directory = QDir::fromNativeSeparators(EditWorkDir->text());
    // The folder dialog follows the user's last folder even when cancelled: only OK takes it.
    if (DirectoryDialog->Execute(this) && !DirectoryDialog->Directory.isEmpty())
        EditWorkDir->setText(QDir::toNativeSeparators(DirectoryDialog->Directory));
}
