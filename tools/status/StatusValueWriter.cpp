/*
 * Sends one edited value to a station's table, or tells the user why it could not. Write splits
 * the field text into name and subscript, looks up the field's definition and sends the value as a
 * boolean, a text or a number by its type. The numeric path parses first and then asks for
 * confirmation where WarningFor has a text for the name. A failed parse, a conversion error and an
 * unsent value end in refuse, while FailureText words a numeric result code for its caller.
 * Nothing is remembered between calls except the collector and the parent for the message boxes.
 */
#include "tools/status/StatusValueWriter.h"

#include "client/collector/DataCollector.h"
#include "controls/StringLoader.h"
#include "platform/MessageBox.h"
#include "tools/status/StatusTableTexts.h"

#include <QLocale>

#include <cmath>

namespace {

// The system's texts break lines with CR alone; a message box wants LF.
QString shown(QString message)
{
    return message.replace(QLatin1Char('\r'), QLatin1Char('\n'));
}

// Fields with these type codes are sent as true or false. Any other code except Characters takes
// the numeric path.
bool isBoolean(quint32 type)
{
    return type == 10 || type == 17 || type == 30 || type == 31;
}

// Fields of this type are sent as text, without parsing.
constexpr quint32 Characters = 11;

} // namespace

TStatusValueWriter::TStatusValueWriter(TDataCollector &collector, QWidget *parent)
    : collector(collector)
    , parent(parent)
{
}

// The first match wins. Two names are compared whole and without regard to case; the other three
// are case-sensitive searches within the name, so "PakBusSecurity" would match but "security"
// would not.
TStatusValueWriter::TWarning TStatusValueWriter::WarningFor(const QString &name)
{
    if (name.compare(QLatin1String("ZorvikAddress"), Qt::CaseInsensitive) == 0)
        return {QStringLiteral("CHANGEADDRESS"),
            statusTableText("CHANGEADDRESS",
                "Changing the Zorvik address will cause the communication with the\rdatalogger "
                "to fail. Any changes to the Zorvik address will also have\rto be changed in the "
                "communication path for that datalogger.\r\rAre you sure the you wish to "
                "proceed?")};
    if (name.contains(QLatin1String("Security")))
        return {QStringLiteral("CHANGESECURITY"),
            statusTableText("CHANGESECURITY",
                "Changing the security code may cause communication\rproblems with your "
                "datalogger.\r\rAre you sure that you wish to proceed?")};
    if (name.contains(QLatin1String("Baudrate")))
        return {QStringLiteral("CHANGEBAUDRATE"),
            statusTableText("CHANGEBAUDRATE",
                "Changing the baud rate may cause communication\rproblems with you "
                "datalogger.\r\rAre you sure that you wish to proceed?")};
    if (name.contains(QLatin1String("USRDriveSize")))
        return {QStringLiteral("CHANGEUSRDRIVE"),
            statusTableText("CHANGEUSRDRIVE",
                "Changing the USR drive size will cause the program to be recompiled.\rAll data "
                "contained on the CPU will be lost.\r\rAre you sure that you wish to proceed?")};
    if (name.compare(QLatin1String("ZorvikNodes"), Qt::CaseInsensitive) == 0)
        return {QStringLiteral("CHANGENODES"),
            statusTableText("CHANGENODES",
                "Changing the ZorvikNodes fields will cause the program to be recompiled.\rAll "
                "data contained on the CPU will be lost.\r\rAre you sure that you wish to "
                "proceed?")};
    // The empty key tells confirmed() to go ahead without a question.
    return {};
}

QString TStatusValueWriter::FailureText(const QString &fieldText, int code)
{
    struct Detail
    {
        int code;
        const char *key;
        const char *def;
    };
    static const Detail details[] = {
        {2, "CANNOTBESET", "This field cannot be changed by the user."},
        {3, "INVALIDTABLE", "The specified table name was incorrect."},
        {4, "INVALIDFIELD", "The specified field name was incorrect."},
        {5, "TYPECANNOTBESET", "The specified data type cannot be translated."},
        {6, "COMMSFAILED", "The communication link has failed."},
        {7, "COMMSDISABLED", "Communications are disabled."},
        {8, "PERMISSIONDENIED", "Permission was denied by the station."},
        {9, "INVALIDTRANSNUM", "The transaction number was not valid."},
        {10, "INVALIDDATATYPE", "The specified data type was not valid."},
        {11, "INVALIDINDEX", "The specified array index was not valid."},
        {12, "INVALIDTABLEDEFS", "Table definitions are out of date."},
    };
    QString message = statusTableText("FAILEDTOSET", "Failed to set the value for ") + fieldText
        + QLatin1String(". ");
    // The codes in the table are distinct, so at most one detail is added; an unlisted code leaves
    // the sentence with the field name alone.
    for (const Detail &detail : details)
        if (detail.code == code)
            message += statusTableText(detail.key, detail.def);
    return message;
}

void TStatusValueWriter::refuse(const QString &fieldText, const QString &detail) const
{
    TMessageBox::warning(parent, QString(),
        shown(statusTableText("FAILEDTOSET", "Failed to set the value for ") + fieldText
            + QLatin1String(". ") + detail));
}

// With an empty key the test ends before a box is opened. Any answer other than Yes counts as a
// refusal.
bool TStatusValueWriter::confirmed(const QString &name) const
{
    const TWarning warning = WarningFor(name);
    return warning.key.isEmpty()
        || TMessageBox::question(
               parent, statusTableText("CONFIRMACTION", "Confirm Action"), shown(warning.text))
        == QMessageBox::Yes;
}

bool TStatusValueWriter::Write(
    const QString &station, const QString &table, const QString &fieldText, const QString &value)
{
    QString name = fieldText;
    // A field text without parentheses addresses subscript 0.
    QString subscript = QStringLiteral("0");
    const qsizetype open = fieldText.indexOf(QLatin1Char('('));
    if (open >= 0) {
        name = fieldText.left(open);
        const qsizetype close = fieldText.indexOf(QLatin1Char(')'), open);
        // For "Volts(12)" open is 5 and close is 8, so two characters from position 6 give "12".
        // Without a closing parenthesis the length -1 takes the rest: "Volts(3" gives "3".
        subscript = fieldText.mid(open + 1, close < 0 ? -1 : close - open - 1);
    }
    // The rows come from the table definitions: a field without one is a row whose definitions
    // went away meanwhile (a new program), with no type to send the value as. It is dropped,
    // without a message.
    const std::shared_ptr<TField> field = collector.GetField(station, table, name);
    if (!field)
        return false;
    bool sent = false;
    try {
        // Any text other than "true", compared without case or outer spaces, is sent as false; "1"
        // is false too.
        if (isBoolean(field->FDataType)) {
            sent = collector.SetVariable(station, table, name, subscript,
                value.trimmed().compare(QLatin1String("true"), Qt::CaseInsensitive) == 0);
        } else if (field->FDataType == Characters) {
            // Text goes out untrimmed and with the whole field text, so a subscript stays part of
            // the name here instead of being passed separately.
            sent = collector.SetVariable(station, table, fieldText, value);
        } else {
            // Parsed as a double, which holds every 32-bit integer exactly; the collector writes
            // it in the field's own type.
            // Written as the window shows numbers, or with a decimal point.
            bool ok = false;
            // The locale's reading comes first and decides when both would work: under German
            // "1,5" is 1.5 and "1.234" is 1234. The C reading is tried when the first fails.
            double number = QLocale().toDouble(value.trimmed(), &ok);
            if (!ok)
                number = QLocale::c().toDouble(value.trimmed(), &ok);
            // The finite check is needed because "inf" and "nan" parse successfully.
            if (!ok || !std::isfinite(number)) {
                refuse(fieldText,
                    statusTableText("NOTANUMBER", "The value \"%1\" is not a number.")
                        .arg(value.trimmed()));
                return false;
            }
            // Asked after parsing, so the user does not confirm a value that cannot be sent. The
            // name has lost its subscript by now, which lets "ZorvikNodes(2)" match the whole-name
            // comparison.
            if (!confirmed(name))
                return false;
            sent = collector.SetVariable(station, table, name, subscript, number);
        }
    } catch (const EDataCollectorConvert &error) {
        // Returning here keeps the user from getting the not-connected message as well.
        refuse(fieldText, error.message());
        return false;
    }
    if (!sent)
        refuse(fieldText, statusTableText("NOTCONNECTED", "The station cannot be reached now."));
    return sent;
}
