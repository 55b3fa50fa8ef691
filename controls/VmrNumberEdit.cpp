/*
 * Keeps three things in step: the number, the text on display and the last accepted text. Values
 * set by code go through setValue, which adjusts them and rewrites the text, while typing is
 * screened first by key and then as a whole text in userEdited. A refused edit ends in
 * reportError, which puts the last accepted text back and leaves the number as it was.
 */
#include "controls/VmrNumberEdit.h"

#include "controls/StringLoader.h"

#include <QApplication>
#include <QKeyEvent>

#include <cmath>

TVmrNumberEdit::TVmrNumberEdit(QWidget *parent)
    : QLineEdit(parent)
{
    // textEdited fires for the user's edits but not for QLineEdit::setText, so showText and
    // reportError can rewrite the text without coming back into userEdited.
    connect(this, &QLineEdit::textEdited, this, &TVmrNumberEdit::userEdited);
    setValue(0);
}

QString TVmrNumberEdit::FloatToStr(double value)
{
    QString text = QString::number(value, 'g', 15);
    const qsizetype e = text.indexOf(u'e');
    if (e < 0)
        return text;
    // Qt writes "1e+20" and "1e-05" where the system writes "1E20" and "1E-5".
    const QString mantissa = text.left(e);
    // toInt drops the plus sign and leading zeros: "+20" gives 20 and "-05" gives -5.
    const int exponent = QStringView(text).mid(e + 1).toInt();
    return mantissa + u'E' + QString::number(exponent);
}

void TVmrNumberEdit::showText(const QString &text)
{
    OldText = text;
    QLineEdit::setText(text);
    if (OnChange)
        OnChange(this);
}

void TVmrNumberEdit::setValue(double v)
{
    FValue = v;
    if (FAllowFloat) {
        if (FValue > FMaxValue)
            FValue = FMaxValue;
    } else {
        FValue = std::trunc(FValue);
    }
    showText(FloatToStr(FValue));
    if (OnValueChange)
        OnValueChange(this, FValue);
}

void TVmrNumberEdit::setText(const QString &text)
{
    bool ok = false;
    const double value = text.toDouble(&ok);
    setValue(ok && std::isfinite(value) ? value : 0);
}

void TVmrNumberEdit::StringLoaderFill(const QString &group, int)
{
    setText(getStr(objectName() + QStringLiteral(".ID_Text"), group, getText()));
}

void TVmrNumberEdit::setMaxValue(double x)
{
    // The limits push each other so that minimum <= maximum holds: with a minimum of 0, a new
    // maximum of -5 makes both -5, and a current value of 3 then becomes -5.
    FMaxValue = FAllowFloat ? x : std::trunc(x);
    if (FMaxValue < FMinValue)
        FMinValue = FMaxValue;
    if (FValue > FMaxValue)
        setValue(FMaxValue);
}

void TVmrNumberEdit::setMinValue(double x)
{
    FMinValue = FAllowFloat ? x : std::trunc(x);
    if (FMinValue > FMaxValue)
        FMaxValue = FMinValue;
    if (FValue < FMinValue)
        setValue(FMinValue);
}

void TVmrNumberEdit::setAllowFloat(bool b)
{
    FAllowFloat = b;
    if (!b)
        setValue(std::trunc(FValue));
}

void TVmrNumberEdit::keyPressEvent(QKeyEvent *event)
{
    const QString text = event->text();
    if (text == u".") {
        if (!FAllowFloat || QLineEdit::text().contains(u'.'))
            return reportError(FloatNotAllowed);
    } else if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (OnEnterPressed)
            OnEnterPressed(this);
        // Enter ends here and is not passed to QLineEdit, so returnPressed is not emitted.
        return;
    } else if (text == u" " || text == u"+") {
        return reportError(InvalidKey);
    }
    QLineEdit::keyPressEvent(event);
}

void TVmrNumberEdit::userEdited(const QString &text)
{
    if (inError)
        return;
    // An empty field or a lone minus is the start of a number, so it is accepted and counts as 0
    // without a range check.
    if (text.isEmpty() || text == u"-") {
        FValue = 0;
        OldText = text;
    } else {
        bool ok = false;
        const double value = text.toDouble(&ok);
        if (!ok || !std::isfinite(value) || text.trimmed() != text)
            return reportError(InvalidKey);
        if (!FAllowFloat && value != std::trunc(value))
            return reportError(FloatNotAllowed);
        if (value > FMaxValue)
            return reportError(AboveMaximum);
        if (value < FMinValue)
            return reportError(BelowMinimum);
        FValue = value;
        OldText = text;
    }
    // Typing fires OnChange alone; OnValueChange comes from setValue.
    if (OnChange)
        OnChange(this);
}

void TVmrNumberEdit::reportError(quint32 code)
{
    inError = true;
    // Read before setText, which moves the caret to the end.
    const int caret = cursorPosition();
    QLineEdit::setText(OldText);
    QString message;
    switch (code) {
    case FloatNotAllowed:
        message = QStringLiteral("Floating point value not allowed.");
        break;
    case AboveMaximum:
        message = QStringLiteral("Value must be less than %1.").arg(FloatToStr(FMaxValue));
        break;
    case BelowMinimum:
        message = QStringLiteral("Value must be greater than %1.").arg(FloatToStr(FMinValue));
        break;
    default:
        message = QStringLiteral("Invalid Key Pressed.");
        break;
    }
    setCursorPosition(std::min<int>(caret, OldText.size()));
    inError = false;
    if (FBeepOnError)
        QApplication::beep();
    if (OnKeyError)
        OnKeyError(this, code, message);
}
