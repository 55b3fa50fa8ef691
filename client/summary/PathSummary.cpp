/*
 * Writes a station's summary into a text edit, from the network map, connection path and device
 * settings that a TComPathReader supplies. write() builds the parts in a hidden edit, in the order
 * datalogger information, connection, settings and schedule, and then exchanges the target's
 * content if the text differs. The lines go through AddHeading, AddMidHeading or AddText to
 * appendLine, which adds at the end of the document, so the order of calls is the order on screen.
 * Captions are fetched by key with an English default, and values are put in afterwards.
 * ComTypeToExplain stands apart and needs no reader.
 */
#include "client/summary/PathSummary.h"

#include "client/netmap/NetmapDeviceList.h"
#include "client/settings/DeviceSettings.h"
#include "controls/StringLoader.h"
#include "messaging/wire/VmrTypes.h"

#include <QLocale>
#include <QTextCursor>
#include <QTextDocumentFragment>
#include <QTextEdit>

namespace {

QString text(const char *key, const char *defaultText)
{
    return getStr(
        QLatin1String(key), QStringLiteral("NetMapManipulator"), QLatin1String(defaultText));
}

// Fills the "%d" (and one "%s") places of a translated format from left to right; a translation
// with fewer places simply shows fewer values.
QString formatted(QString format, const QList<qint64> &numbers)
{
    for (qint64 number : numbers) {
        // Searching from the start works because a filled place no longer matches: "%dd %dh" with
        // 1 and 2 becomes "1d %dh", then "1d 2h".
        const qsizetype at = format.indexOf(QLatin1String("%d"));
        if (at < 0)
            break;
        format.replace(at, 2, QString::number(number));
    }
    // When there are fewer numbers than places, the places left over stay in the text as "%d".
    return format;
}

QString withText(QString format, const QString &value)
{
    const qsizetype at = format.indexOf(QLatin1String("%s"));
    // Only the first "%s" is filled; a format without one is returned unchanged and the value is
    // not shown.
    return at < 0 ? format : format.replace(at, 2, value);
}

QString intervalText(const char *key, const char *defaultText, quint32 ms)
{
    // The numbers go in by position, so a translation must keep the order days, hours, minutes,
    // seconds.
    const TIntervalParts parts = TPathSummary::parseinterval(ms);
    return formatted(text(key, defaultText),
        {qint64(parts.days), qint64(parts.hours), qint64(parts.minutes), qint64(parts.seconds)});
}

void appendLine(QTextEdit *edit, const QString &line, int points, bool bold)
{
    QTextCharFormat format;
    format.setFontPointSize(points);
    format.setFontWeight(bold ? QFont::Bold : QFont::Normal);
    QTextCursor cursor(edit->document());
    cursor.movePosition(QTextCursor::End);
    // An empty document already has a block for the first line; inserting another would leave a
    // blank line at the top. The default block format keeps a new line from taking over the
    // paragraph format of the one before.
    if (!edit->document()->isEmpty())
        cursor.insertBlock(QTextBlockFormat(), format);
    cursor.insertText(line, format);
}

} // namespace

// Keeps its own copy of the reader, so the caller's object need not outlive the summary.
TPathSummary::TPathSummary(const TComPathReader &reader)
    : FReader(reader)
{
}

void TPathSummary::AddHeading(QTextEdit *edit, const QString &line)
{
    appendLine(edit, line, 10, true);
}

void TPathSummary::AddMidHeading(QTextEdit *edit, const QString &line)
{
    appendLine(edit, QStringLiteral("  ") + line, 8, true);
}

void TPathSummary::AddText(QTextEdit *edit, const QString &line)
{
    // The indent is part of the text. An empty line therefore still holds four blanks, which is
    // how the gaps between the parts are made.
    appendLine(edit, QStringLiteral("    ") + line, 8, false);
}

TIntervalParts TPathSummary::parseinterval(quint32 ms)
{
    // Each remainder is what the larger unit left over. 93784500 ms gives 1 day, 2 hours, 3
    // minutes and 4 seconds, and the last 500 ms are lost.
    return {ms / 86400000, ms % 86400000 / 3600000, ms % 3600000 / 60000, ms % 60000 / 1000};
}

QString TPathSummary::getMaxTimeOnlineText(quint32 ms)
{
    // Seconds are left out, not rounded: 5430000 ms is 1 hour, 30 minutes and 30 seconds and shows
    // as "0d 1h 30m".
    const TIntervalParts parts = parseinterval(ms);
    return formatted(text("STR_MaxTimeOnline", "Max Time Online: %dd %dh %dm"),
        {qint64(parts.days), qint64(parts.hours), qint64(parts.minutes)});
}

// Settings and schedule depend on the connection part: for an excluded connection type none of the
// three is written and the result is false, although the datalogger information may still appear.
bool TPathSummary::write(QTextEdit *target, const QString &station, bool newSummary) const
{
    // Built aside so that the target changes once, and only when the text differs.
    QTextEdit hidden;
    // When appending, the copy starts with the target's present content, so that it can stand in
    // for the whole of it at the end.
    if (!newSummary)
        QTextCursor(hidden.document()).insertFragment(QTextDocumentFragment(target->document()));
    const TNetmapDeviceList *map = FReader.Map();
    // Without a map or an entry for the station there is no device type to show, and the
    // datalogger part is left out.
    const TNetMapDevice *logger = map ? map->GetDevice(station) : nullptr;
    if (LoggerInfo && logger) {
        AddHeading(&hidden, text("STR_LoggerInfo", "Datalogger Information"));
        AddText(&hidden, text("STR_LoggerName", "Datalogger Name: ") + station);
        AddText(&hidden,
            text("STR_LoggerType", "Datalogger Type: ")
                + TTessaroDevice::GetDeviceTypeName(logger->DeviceType));
        if (ReportStationName)
            AddText(&hidden,
                text("STR_ReportedStationName", "Reported StationName: ") + ReportedStationName);
        AddText(&hidden, QString());
    }
    // Works on a copy, so the caller's Excluded is not changed by the types added here.
    QSet<TComType> excluded = Excluded;
    excluded += {ctUndefined, ctUSChildren, ctUSMultipleHop, ctUSZorvikSiblings,
        ctUSDelayDialString, ctUSCommDisabled, ctUSParentDevice};
    TComPath path;
    FReader.getTessaroComPath(station, path);
    const bool written = !excluded.contains(path.ComType);
    if (written) {
        writeConnection(&hidden, path);
        if (SettingsPart) {
            AddText(&hidden, QString());
            writeSettings(&hidden, path);
        }
        if (Schedule) {
            AddText(&hidden, QString());
            writeSchedule(&hidden, station);
        }
    }
    // Only plain text is compared, so a difference in format alone does not refresh the target.
    // When the text is the same, the target is not touched and keeps its selection and scroll
    // position.
    if (hidden.toPlainText() != target->toPlainText()) {
        target->clear();
        QTextCursor(target->document()).insertFragment(QTextDocumentFragment(hidden.document()));
    }
    return written;
}

void TPathSummary::writeConnection(QTextEdit *edit, const TComPath &path) const
{
    AddHeading(edit, withText(text("STR_Connection", "%s Connection"), ComTypeToStr(path.ComType)));
    // These two lines are prepared ahead because several connection types share them; a type that
    // doesn't need them ignores them.
    const QString comPort = text("STR_COMPort", "COM Port: ") + path.ComPort;
    const QString phoneNumber = text("STR_PhoneNum", "Phone Number: ") + path.PhoneNum;
    // The time is in milliseconds and shown in whole seconds: 2500 gives "2s", and anything below
    // 1000 gives no line at all.
    const auto modemExtraResponse = [&] {
        if (path.PhoneExtraRespTime >= 1000)
            AddText(edit,
                formatted(text("STR_ModemExtraResp", "Modem Extra Response Time: %ds"),
                    {qint64(path.PhoneExtraRespTime / 1000)}));
    };
    switch (path.ComType) {
    case ctDirect:
    case ctRW2:
        AddText(edit, comPort);
        // A delay of zero gets no line; other values are shown as stored, without a unit.
        if (path.delayCommsAfterOpen != 0)
            AddText(edit,
                text("STR_COMPortDelay", "COM Port Communication Delay: ")
                    + QString::number(path.delayCommsAfterOpen));
        break;
    case ctIP:
        AddText(edit, text("STR_IPAddress", "IP Address: ") + path.IPAddress);
        break;
    case ctRW7:
        AddText(edit, comPort);
        AddText(
            edit, text("STR_NetAddr", "Network Address: ") + QString::number(path.RW7NetworkID));
        AddText(edit, text("STR_RadioAddr", "Radio Address: ") + QString::number(path.RW7RadioID));
        break;
    case ctPhoneModem:
    case ctPhoneToRW2:
        AddText(edit, text("STR_Modem", "Phone Modem: ") + path.Modem);
        AddText(edit, comPort);
        AddText(edit, phoneNumber);
        modemExtraResponse();
        break;
    case ctTAPI:
    case ctTAPIToRW2:
        // The TAPI line stands under the same caption as a modem's name, and no COM port is
        // written for these types.
        AddText(edit, text("STR_Modem", "Phone Modem: ") + path.TapiLine);
        AddText(edit, phoneNumber);
        modemExtraResponse();
        if (path.UseTapiDialing) {
            AddText(edit, QString());
            AddMidHeading(
                edit, text("STR_WinDialProperties", "Windows dialing properties will be used."));
            AddText(edit,
                text("STR_Country", "Country Code: ") + path.TapiCountry.countryName
                    + QStringLiteral("= ") + QString::number(path.TapiCountry.countryCode));
            AddText(edit, text("STR_AreaCode", "Area Code: ") + path.TapiAreaCode);
        }
        break;
    case ctMx4:
        AddText(edit, comPort);
        AddText(edit, text("STR_MX4Addr", "MX4 Address: ") + QString::number(path.MX4Address));
        break;
    // A type without a case of its own gets the heading and nothing more.
    default:
        break;
    }
    // Kept after the switch because the direct, phone and TAPI forms of this radio link all end
    // with the same line. Repeaters are joined in list order, as in "3, 7".
    if (path.ComType == ctRW2 || path.ComType == ctPhoneToRW2 || path.ComType == ctTAPIToRW2)
        AddText(edit,
            text("STR_RFPath", "RF Modem Path: ") + path.RFRepeaterList.join(QStringLiteral(", ")));
}

void TPathSummary::writeSettings(QTextEdit *edit, const TComPath &path) const
{
    // The heading follows the same flag that asks for the datalogger information.
    AddHeading(edit,
        LoggerInfo ? text("STR_LoggerSettings", "Datalogger Settings")
                   : text("STR_StationSettings", "Station Settings"));
    // Each line appears only if its id is in Settings. The order is fixed by the code here, as a
    // QSet has none.
    if (Settings.contains(siMaxBaudRate))
        AddText(edit, text("STR_BaudRate", "Baud Rate: ") + QString::number(path.BaudRate));
    if (Settings.contains(siZorvikNodeIdentifier))
        AddText(edit, text("STR_ZVAddr", "Zorvik Address: ") + QString::number(path.ZorvikID));
    if (Settings.contains(siSecurityCode))
        AddText(edit, text("STR_SecCode", "Security Code: ") + path.SecurityCode);
    // Milliseconds are named only when there are some: 2500 gives "2s 500ms", 3000 gives "3s".
    if (Settings.contains(siExtraRespTime)) {
        const quint32 seconds = path.ExtraResponseTime / 1000;
        const quint32 ms = path.ExtraResponseTime % 1000;
        AddText(edit,
            ms != 0
                ? formatted(text("STR_ExtraRespWms", "Extra Response Time: %ds %dms"),
                    {qint64(seconds), qint64(ms)})
                : formatted(text("STR_ExtraResp", "Extra Response Time: %ds"), {qint64(seconds)}));
    }
    if (Settings.contains(siMaxTimeOnLine))
        AddText(edit, getMaxTimeOnlineText(path.MaxTimeOnline));
}

void TPathSummary::writeSchedule(QTextEdit *edit, const QString &station) const
{
    const TDeviceSettings *settings = FReader.Settings();
    AddHeading(edit, text("STR_CollSched", "Collection Schedule"));
    const TGXDPollSched schedule
        = settings ? settings->GetCollectSchedule(station) : TGXDPollSched();
    // With collection off, this one line replaces all details of the schedule.
    if (!schedule.pollOn) {
        AddText(edit, text("STR_SchedOff", "Scheduled Collection is OFF"));
        return;
    }
    const QDateTime base = VmrTimetoDateTime(schedule.pollBase);
    const QLocale locale;
    AddText(edit,
        text("STR_BaseDate", "Base Date: ") + locale.toString(base.date(), QLocale::ShortFormat)
            + QLatin1Char(' ') + locale.toString(base.time(), QLocale::LongFormat));
    // Intervals are in milliseconds: 900000 shows as "0d 0h 15m 0s".
    AddText(edit,
        intervalText("STR_NormalSched", "Normal Schedule: %dd %dh %dm %ds", schedule.pollInt));
    AddText(edit,
        intervalText("STR_PrimRetrySched", "Primary Retry Schedule:  %dd %dh %dm %ds",
            schedule.primPollInt));
    AddText(edit,
        text("STR_PrimRetryCount", "Primary Retry Count: ")
            + QString::number(schedule.primMaxRetryCnt));
    // The secondary retry has a switch of its own, whereas the primary retry lines are written
    // whenever the schedule is on.
    if (settings->GetSecondaryCollectEnabled(station))
        AddText(edit,
            intervalText("STR_SecRetrySched", "Secondary Retry Schedule:  %dd %dh %dm %ds",
                schedule.secPollInt));
    else
        AddText(edit, text("STR_SecRetryOff", "Secondary Retry Schedule is OFF"));
}

QString ComTypeToExplain(TComType type)
{
    switch (type) {
    case ctDirect:
        // Two separately translated texts are joined with nothing between them, so the first has
        // to bring its own closing blank, as the default does.
        return text("STR_ExplainDirect",
                   "A direct connection consists of a datalogger with an RS-232 port connected to "
                   "the serial port on the computer. ")
            + text("STR_ExplainDirect2",
                "If the datalogger has only a VM I/O port, then the connection is through an "
                "appropriate interface device (e.g. IF9 9-pin cable or IF3A/IF3B Optically "
                "Isolated RS-232 Interface).");
    case ctIP:
        return text("STR_ExplainIP",
            "An IP Port connection consists of a network interface card (NIC) connected to the "
            "computer and a TCP/IP serial server devices (such as an NX1) connected to the "
            "station.");
    case ctRW2:
        return text("STR_ExplainRW2",
            "An RW2/RW5XX connection consists of an RFBase connected to a serial port on the "
            "computer and an RFRemote connected to the datalogger.");
    case ctRW7:
        return text("STR_ExplainRW7",
            "An RW7XX (Non-Zorvik) connection consists of an RW7XX connected to a serial port on "
            "the computer.");
    // Both ways of driving a modem use the same equipment, so they share one explanation.
    case ctPhoneModem:
    case ctTAPI:
        return text("STR_ExplainPhone",
            "A phone modem connection consists of a phone modem connected to the computer and a "
            "phone modem connected to the datalogger.");
    case ctPhoneToRW2:
    case ctTAPIToRW2:
        return text("STR_ExplainPhoneToRW2",
            "A Phone to RW2/RW5XX connection consists of a phone modem connected to the computer, "
            "a phone modem connected to an RFBase and an RFRemote connected to the datalogger.");
    case ctMx4:
        return text("STR_ExplainMX4",
            "An MX4 connection consists of an MX4 base connected to a serial port on the computer "
            "and an MX4 remote connected to the datalogger.");
    default:
        // A caller gets an empty string for every type not listed above.
        return {};
    }
}
