#pragma once
// A single-line edit for a number between a minimum and a maximum. Input that does not form a
// number in range is taken back at once and reported through OnKeyError and a beep.
#include "controls/StringLoaderFillable.h"

#include <QLineEdit>

#include <functional>

class TVmrNumberEdit : public QLineEdit, public iStringLoaderFillable
{
    Q_OBJECT

public:
    enum KeyError : quint32 {
        FloatNotAllowed = 1,
        AboveMaximum = 3,
        InvalidKey = 4,
        BelowMinimum = 5,
    };

    explicit TVmrNumberEdit(QWidget *parent = nullptr);

    double Value() const { return FValue; }
    double MinValue() const { return FMinValue; }
    double MaxValue() const { return FMaxValue; }
    bool AllowFloat() const { return FAllowFloat; }
    bool BeepOnError() const { return FBeepOnError; }

    // Shows the value and fires OnChange and OnValueChange. Without AllowFloat the value is
    // truncated; with it a value above the maximum becomes the maximum.
    void setValue(double v);
    // Text that is not a number counts as 0.
    void setText(const QString &text);
    QString getText() const { return QLineEdit::text(); }
    void setMaxValue(double x);
    void setMinValue(double x);
    void setAllowFloat(bool b);
    void setBeepOnError(bool b) { FBeepOnError = b; }

    // Takes the translated text of the key name + ".ID_Text" as the value.
    void StringLoaderFill(const QString &group, int charset) override;

    // Numbers as the messages and the edit show them: 15 significant digits, "1E20".
    static QString FloatToStr(double value);

    std::function<void(QObject *sender)> OnChange;
    std::function<void(QObject *sender, double newValue)> OnValueChange;
    std::function<void(QObject *sender)> OnEnterPressed;
    std::function<void(QObject *sender, quint32 code, const QString &codemsg)> OnKeyError;

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void userEdited(const QString &text);
    void reportError(quint32 code);
    void showText(const QString &text);

    double FMaxValue = 2147483647;
    double FMinValue = 0;
    double FValue = 0;
    bool FAllowFloat = true;
    bool FBeepOnError = true;
    QString OldText;
    bool inError = false;
};
