#pragma once
// Where two sibling programs are installed. The main window sets the two paths, shows the dialog
// modally and takes them back on OK.
#include <QDialog>

class QLineEdit;
class QPushButton;

class TFormPaths : public QDialog
{
    Q_OBJECT
public:
    explicit TFormPaths(QWidget *parent = nullptr);

    QString GlassinePath;
    QString CalventPath;

    QLineEdit *EditGlassine;
    QPushButton *BtnGlassine;
    QLineEdit *EditCalvent;
    QPushButton *BtnCalvent;

    // Asks for the program's file; true, with path changed, when the user chose one.
    static bool selectApplicationPath(QWidget *parent, const QString &name, QString &path);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void browse(const QString &name, QLineEdit *edit);
    void BtnOKClick();
};
