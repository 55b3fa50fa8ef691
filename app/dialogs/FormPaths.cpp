/*
 * Lets the user edit two program paths on working copies. Showing the dialog loads the public
 * strings into the fields, typing and browsing change the fields, and OK writes them back before
 * the dialog closes. The caller must therefore set the strings before showing it. The file choice
 * itself is static, so it can be used without this dialog.
 */
#include "app/dialogs/FormPaths.h"

#include "controls/StringLoader.h"
#include "platform/CommonDialogs.h"
#include "tools/NamedWidgets.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TFormPaths::TFormPaths(QWidget *parent)
    : QDialog(parent)
    , EditGlassine(named(new QLineEdit, "EditGlassine"))
    , BtnGlassine(named(new QPushButton(QStringLiteral("...")), "BtnGlassine"))
    , EditCalvent(named(new QLineEdit, "EditCalvent"))
    , BtnCalvent(named(new QPushButton(QStringLiteral("...")), "BtnCalvent"))
{
    setObjectName(QStringLiteral("FormPaths"));
    setWindowTitle(QStringLiteral("Application Paths"));
    for (QPushButton *button : {BtnGlassine, BtnCalvent})
        button->setFixedWidth(button->fontMetrics().horizontalAdvance(QStringLiteral("...")) + 24);
    EditGlassine->setMinimumWidth(320);
    auto *grid = new QGridLayout;
    grid->addWidget(namedLabel("LblGlassine", "Glassine", EditGlassine), 0, 0);
    grid->addWidget(EditGlassine, 0, 1);
    grid->addWidget(BtnGlassine, 0, 2);
    grid->addWidget(namedLabel("LblCalvent", "Calvent", EditCalvent), 1, 0);
    grid->addWidget(EditCalvent, 1, 1);
    grid->addWidget(BtnCalvent, 1, 2);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(namedLabel("LblSelect", "Select the Paths of the applications and click OK"));
    layout->addLayout(grid);
    layout->addWidget(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    // OK goes through BtnOKClick rather than straight to accept, because the fields must be copied
    // before the caller sees the accepted result.
    connect(buttons, &QDialogButtonBox::accepted, this, &TFormPaths::BtnOKClick);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(BtnGlassine, &QPushButton::clicked, this,
        [this] { browse(QStringLiteral("Glassine"), EditGlassine); });
    connect(BtnCalvent, &QPushButton::clicked, this,
        [this] { browse(QStringLiteral("Calvent"), EditCalvent); });
    fillForm(this);
}

void TFormPaths::showEvent(QShowEvent *event)
{
    // Reloading at each showing discards what was typed in an earlier round that ended with
    // Cancel.
    EditGlassine->setText(GlassinePath);
    EditCalvent->setText(CalventPath);
    QDialog::showEvent(event);
}

void TFormPaths::browse(const QString &name, QLineEdit *edit)
{
    // The fields change only on OK, so Cancel leaves them even after browsing.
    QString path = edit->text();
    if (selectApplicationPath(this, name, path))
        edit->setText(path);
}

// The path goes in as the starting point for the choice and comes out changed on success. An empty
// answer counts as no choice, and the path then keeps its old value.
bool TFormPaths::selectApplicationPath(QWidget *parent, const QString &name, QString &path)
{
    const QString chosen = TCommonDialogs::getOpenProgramName(
        parent, QStringLiteral("Find ") + name + QStringLiteral(" application"), path);
    if (chosen.isEmpty())
        return false;
    path = chosen;
    return true;
}

void TFormPaths::BtnOKClick()
{
    // The texts are taken as typed, so an empty field gives an empty path.
    GlassinePath = EditGlassine->text();
    CalventPath = EditCalvent->text();
    accept();
}
