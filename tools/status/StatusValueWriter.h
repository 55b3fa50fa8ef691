#pragma once
// How the status table viewer writes a value the user applied in the value editor: the field's
// data type decides how the value travels, settings whose change can cut the link or lose data
// ask for confirmation first, and every refusal (here or by the station) gets a message that
// names the field. A field that the table definitions do not hold is left alone, unsent and
// without a message.
#include <QString>

class QWidget;
class TDataCollector;

class TStatusValueWriter
{
public:
    TStatusValueWriter(TDataCollector &collector, QWidget *parent);

    // Sends the value of the field text (a name, possibly with a subscript in parentheses) of
    // the station's table; false when nothing was sent: the user was told why, declined to
    // confirm the change, or the field has no definition.
    bool Write(const QString &station, const QString &table, const QString &fieldText,
        const QString &value);

    // The confirmation a change of the named field needs (text key and default), or an empty key.
    struct TWarning
    {
        QString key;
        QString text;
    };
    static TWarning WarningFor(const QString &name);
    // "Failed to set the value for " the field, ". " and what the code means (nothing for a code
    // without a meaning of its own).
    static QString FailureText(const QString &fieldText, int code);

private:
    void refuse(const QString &fieldText, const QString &detail) const;
    bool confirmed(const QString &name) const;

    TDataCollector &collector;
    QWidget *parent;
};
