#pragma once
// The in-place editor of a datalogger's name: a borderless box laid over the datalogger's button.
// Enter, or clicking elsewhere, commits the name; Escape leaves it as it was. Characters that a
// datalogger's name cannot hold are refused with a beep.
#include "messaging/proxies/VmrEvent.h"

#include <QWidget>

class QAbstractButton;
class QLineEdit;
class QValidator;

class TNameEdit : public QWidget
{
    Q_OBJECT
public:
    explicit TNameEdit(QWidget *parent = nullptr);

    // The characters refused in a name.
    static const QString RefusedCharacters;
    // Keeps them out of an edit, pasted ones too.
    static QValidator *nameValidator(QObject *parent);

    // Lays the editor over the button (its left edge, width and bottom edge), puts the button's
    // caption into the box with all of it selected and shows the editor without waiting.
    void showOver(QAbstractButton *button, const QString &name);

    // The name being edited.
    QString Currentname;
    QLineEdit *EditBox;
    // old name, new name: the user committed a changed name.
    TVmrEvent<const QString &, const QString &> OnRename;

protected:
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool cancel = false;
    bool Closing = false;
};
