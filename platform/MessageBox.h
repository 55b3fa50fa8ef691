#pragma once
// Every message box of the programs goes through here, so that tests can answer it without a
// display: while AnswerHook is set, it receives what would have been shown and returns the button
// "pressed"; nothing is shown. Tests set it before the code under test runs and clear it after.
#include <QMessageBox>
#include <QString>

#include <functional>

class TMessageBox
{
public:
    struct Request
    {
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QString title;
        QString text;
        QMessageBox::StandardButtons buttons = QMessageBox::Ok;
        QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
    };

    static inline std::function<QMessageBox::StandardButton(const Request &)> AnswerHook;

    // Shows the box modally (or asks the hook) and returns the button chosen.
    static QMessageBox::StandardButton show(QWidget *parent, const Request &request);

    static QMessageBox::StandardButton information(QWidget *parent, const QString &title,
        const QString &text, QMessageBox::StandardButtons buttons = QMessageBox::Ok);
    static QMessageBox::StandardButton warning(QWidget *parent, const QString &title,
        const QString &text, QMessageBox::StandardButtons buttons = QMessageBox::Ok);
    static QMessageBox::StandardButton critical(QWidget *parent, const QString &title,
        const QString &text, QMessageBox::StandardButtons buttons = QMessageBox::Ok);
    static QMessageBox::StandardButton question(QWidget *parent, const QString &title,
        const QString &text,
        QMessageBox::StandardButtons buttons = QMessageBox::Yes | QMessageBox::No);

    // The Windows message box, for code and scripts that speak its flags and results: a button
    // set (MB_OK ... MB_RETRYCANCEL), an icon (MB_ICONHAND ... MB_ICONASTERISK) and a default
    // button (MB_DEFBUTTON1 ... 3) combined with '|'; the result is an ID... value.
    static int messageBox(
        QWidget *parent, const QString &text, const QString &caption, unsigned flags);

    static constexpr unsigned MB_OK = 0x0, MB_OKCANCEL = 0x1, MB_ABORTRETRYIGNORE = 0x2,
                              MB_YESNOCANCEL = 0x3, MB_YESNO = 0x4, MB_RETRYCANCEL = 0x5;
    static constexpr unsigned MB_ICONHAND = 0x10, MB_ICONQUESTION = 0x20, MB_ICONEXCLAMATION = 0x30,
                              MB_ICONASTERISK = 0x40;
    static constexpr unsigned MB_DEFBUTTON1 = 0x0, MB_DEFBUTTON2 = 0x100, MB_DEFBUTTON3 = 0x200;
    static constexpr int IDOK = 1, IDCANCEL = 2, IDABORT = 3, IDRETRY = 4, IDIGNORE = 5, IDYES = 6,
                         IDNO = 7;
};
