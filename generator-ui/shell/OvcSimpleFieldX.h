#pragma once
// The generator's entry field for attribute values: a line edit that filters the keys typed into
// it by its kind (6 real, 7 integer, 9 name, 11 free text), a digit limit and a length limit. The
// limits bind typing only: a text set from the model shows whole, and an untouched field keeps it.
// A real field writes its point as the model does, whatever the user's locale.
#include <QLineEdit>

class TOvcSimpleFieldX : public QLineEdit
{
    Q_OBJECT

public:
    enum Kind { RealField = 6, IntegerField = 7, NameField = 9, FreeTextField = 11 };
    static constexpr int defaultMaxLength = 15;
    static constexpr int noDigitLimit = -1;

    explicit TOvcSimpleFieldX(QWidget *parent = nullptr);

    int FieldKind = FreeTextField;
    // The most digits typing may bring into the field; noDigitLimit for none.
    int DigitLimit = noDigitLimit;
    // The most characters typing may bring into the field.
    int MaxLength = defaultMaxLength;

    // True when typing the key's text at the caret is taken; may clear the field first, as the
    // first key into an untouched field replaces what the model wrote.
    bool WMKeyDown(QKeyEvent *event);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    // The character a typed one brings into the field.
    QChar Taken(QChar typed) const;
    bool Accepts(QChar ch) const;
    int SelectedLength() const;
};
