#pragma once
// A generator session over a scratch folder, with input locations for the results that the
// editor's tests show, rename and check.
#include "generator-ui/shell/OvcSimpleFieldX.h"
#include "generator-ui/shell/RadioGroup.h"
#include "model/devices/KzInLocCollection.h"
#include "model/scriptapi/KzSession.h"
#include "tests/support/TempDir.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <gtest/gtest.h>

#include <memory>

struct EditorSession
{
    EditorSession()
    {
        TKzSession::TSetup setup;
        setup.programFolder = dir.file("bin") + '/';
        setup.userDataFolder = dir.file("data") + '/';
        setup.iniFileName = dir.file("OrvaneKZWin.INI");
        setup.productVersion = "2.6";
        session = std::make_unique<TKzSession>(setup);
        session->InLocs = &locations;
    }

    TempDir dir;
    TKzInLocCollection locations;
    std::unique_ptr<TKzSession> session;
};

// The shown rows of attribute controls as "kind:text" per control, in the order made, joined by
// "|": an entry field with its kind and length, an edit, a label, a drop-down list's choice, a
// radio group's caption, a check box with its state, a button.
inline QString describeRow(const QWidget &parent)
{
    QStringList parts;
    for (QWidget *child : parent.findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        if (!child->isVisibleTo(&parent))
            continue;
        if (auto *field = qobject_cast<TOvcSimpleFieldX *>(child))
            parts << QString("F%1/%2:%3")
                         .arg(field->FieldKind)
                         .arg(field->MaxLength)
                         .arg(field->text());
        else if (auto *edit = qobject_cast<QLineEdit *>(child))
            parts << "E:" + edit->text();
        else if (auto *label = qobject_cast<QLabel *>(child))
            parts << "L:" + label->text();
        else if (auto *combo = qobject_cast<QComboBox *>(child))
            parts << "C:" + combo->currentText();
        else if (auto *group = qobject_cast<TRadioGroup *>(child))
            parts << "R:" + group->title();
        else if (auto *box = qobject_cast<QCheckBox *>(child))
            parts << QString("X:%1=%2").arg(box->text()).arg(box->isChecked());
        else if (auto *button = qobject_cast<QPushButton *>(child))
            parts << "B:" + button->text();
    }
    return parts.join('|');
}

// The shown controls that stand partly outside their parent, where no scrolling reaches them, as
// "class from left to right".
inline QStringList cutControls(const QWidget &parent)
{
    QStringList cut;
    for (QWidget *child : parent.findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        const QRect at = child->geometry();
        if (child->isVisibleTo(&parent) && !parent.rect().contains(at)) {
            cut << QString("%1 from %2 to %3")
                       .arg(child->metaObject()->className())
                       .arg(at.left())
                       .arg(at.right());
        }
    }
    return cut;
}

// The first control of that class from the editor's row whose caption (label, check box or radio
// group) reads so.
template<class W> W *rowControl(const QWidget &rows, const QString &caption)
{
    bool found = false;
    for (QWidget *child : rows.findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        if (!child->isVisibleTo(&rows))
            continue;
        const auto *label = qobject_cast<QLabel *>(child);
        const auto *box = qobject_cast<QAbstractButton *>(child);
        const auto *group = qobject_cast<TRadioGroup *>(child);
        found = found || (label && label->text() == caption) || (box && box->text() == caption)
            || (group && group->title() == caption);
        if (auto *wanted = qobject_cast<W *>(child); found && wanted)
            return wanted;
    }
    return nullptr;
}

// Types into the row's field as the user does.
inline void typeInRow(const QWidget &rows, const QString &caption, const QString &text)
{
    auto *field = rowControl<TOvcSimpleFieldX>(rows, caption);
    ASSERT_NE(field, nullptr) << caption.toStdString();
    field->setText(text);
    emit field->textEdited(text);
}
