#pragma once
// A whole-number field's validator that takes no group separator: the field is read as plain
// digits, and "1.00" would read as no number at all, which the dialogs take as 0.
#include <QIntValidator>

class TIntegerValidator : public QIntValidator
{
public:
    TIntegerValidator(int bottom, int top, QObject *parent)
        : QIntValidator(bottom, top, parent)
    {
        QLocale plain = locale();
        plain.setNumberOptions(plain.numberOptions() | QLocale::RejectGroupSeparator);
        setLocale(plain);
    }
};
