// Rules that depend on the datalogger model: how numbers are shortened and which scan intervals
// a model takes.
#include "model/ExactDecimal.h"
#include "model/Kzmisc.h"
#include "model/devices/Datalogger.h"
#include "model/devices/DeviceModel.h"
#include "model/scriptapi/KzSession.h"

namespace Kzmisc {

namespace {

// One line of a model's scan-interval table, tried top to bottom.
struct TScanRule
{
    // Below, Above and AtMost compare with low alone, Between includes both its ends, and
    // Otherwise reads no limit.
    enum Test { Below, Above, Between, AtMost, Otherwise } test;
    const char *low;
    const char *high;
    // Between: the value must be a multiple of this, else notDivisible.
    const char *divisor;
    // The code returned when the rule applies; for Between, when the value is also a multiple of
    // the divisor.
    int result;
    int notDivisible;
};

struct TScanRules
{
    // Compared whole with the datalogger's name, so a name with a slash is one model.
    QStringList models;
    QList<TScanRule> rules;
};

const QList<TScanRules> &scanRules()
{
    using R = TScanRule;
    // Order matters within a group, as the first rule that applies decides. Values between two
    // ranges fall through to a later rule: for QL4, 31.9 lies above 31.875 and below 32.0, so
    // AtMost gives 134, and only values over 8191 reach Otherwise.
    static const QList<TScanRules> table = {
        {{"QL7", "QL7T", "QL7X", "QL7XTD/QL7XZV", "QL5", "QL5TD/QL5ZV"},
            {{R::Below, "0.015625", nullptr, nullptr, 129, 0},
                {R::Between, "0.015625", "0.984375", "0.015625", 0, 130},
                {R::Between, "1.0", "31.875", "0.125", 0, 131},
                {R::Between, "32.0", "8191.0", "1.0", 0, 132},
                {R::Above, "8191", nullptr, nullptr, 133, 0},
                {R::Otherwise, nullptr, nullptr, nullptr, 134, 0}}},
        {{"QL4"},
            {{R::Below, "0.125", nullptr, nullptr, 135, 0},
                {R::Between, "0.125", "31.875", "0.125", 0, 131},
                {R::Between, "32.0", "8191.0", "1.0", 0, 132},
                {R::AtMost, "8191", nullptr, nullptr, 134, 0},
                {R::Otherwise, nullptr, nullptr, nullptr, 133, 0}}},
        {{"QL3", "QL2X"},
            {{R::Below, "0.0125", nullptr, nullptr, 141, 0},
                {R::Above, "6553.0", nullptr, nullptr, 143, 0},
                {R::Between, "0.0125", "0.0875", "0.0125", 0, 142},
                {R::Between, "0.1", "6553.0", "0.1", 0, 139},
                {R::Otherwise, nullptr, nullptr, nullptr, 134, 0}}},
        {{"QL9X", "QL9XTD/QL9XZV"},
            {{R::Below, "0.01", nullptr, nullptr, 137, 0},
                {R::Between, "0.01", "0.99", "0.01", 0, 138},
                {R::Between, "1.0", "6553.5", "0.10", 0, 139},
                {R::AtMost, "6553.5", nullptr, nullptr, 134, 0},
                {R::Otherwise, nullptr, nullptr, nullptr, 140, 0}}},
    };
    return table;
}

TExactDecimal decimal(const char *text)
{
    // The text must be a valid number, because the parse result is used without a test. Rules
    // therefore must fill in each limit that their test reads. Exact decimals are needed because a
    // step such as 0.1 has no exact double.
    return *TExactDecimal::FromText(QLatin1String(text));
}

// The result of the first rule that applies.
int applyRules(const QList<TScanRule> &rules, const TExactDecimal &value)
{
    for (const TScanRule &rule : rules) {
        switch (rule.test) {
        case TScanRule::Below:
            if (value < decimal(rule.low))
                return rule.result;
            break;
        case TScanRule::Above:
            if (value > decimal(rule.low))
                return rule.result;
            break;
        case TScanRule::AtMost:
            if (value <= decimal(rule.low))
                return rule.result;
            break;
        case TScanRule::Between:
            // A value inside the range is settled here, whether or not it fits the step: for QL7,
            // 1.3 is in 1.0 to 31.875 but is no multiple of 0.125, which gives 131.
            if (value >= decimal(rule.low) && value <= decimal(rule.high))
                return value.IsDivisibleBy(decimal(rule.divisor)) ? rule.result : rule.notDivisible;
            break;
        case TScanRule::Otherwise:
            return rule.result;
        }
    }
    return 0;
}

// Other models: the range of the chosen unit that the definition file gives, when it gives one.
int checkDefinedRange(const QString &interval, int unitsIndex, const TDatalogger &datalogger,
    QString &lowest, QString &highest)
{
    bool isNumber = false;
    // A double is enough here, since only a range is checked and no step.
    const double value = QString(interval).remove(QLatin1Char(' ')).toDouble(&isNumber);
    if (!isNumber)
        return 6;
    if (datalogger.ValidScanIntervals.isEmpty())
        return 0;
    // The units are separated by commas and the two limits by "|": from "1|60,1|30", index 1 takes
    // "1|30", and an interval of 45 returns 144 with the limits "1" and "30".
    const QString entry
        = datalogger.ValidScanIntervals.section(QLatin1Char(','), unitsIndex, unitsIndex);
    const QString low = entry.section(QLatin1Char('|'), 0, 0);
    const QString high = entry.section(QLatin1Char('|'), 1, 1);
    bool lowOk = false;
    bool highOk = false;
    const double lowValue = low.trimmed().toDouble(&lowOk);
    const double highValue = high.trimmed().toDouble(&highOk);
    // A unit whose limits are missing or not numeric counts as unrestricted.
    if (!lowOk || !highOk)
        return 0;
    if (value >= lowValue && value <= highValue)
        return 0;
    lowest = low;
    highest = high;
    return 144;
}

} // namespace

// Writes the number with surplus decimals, drops trailing zeros and then cuts, without rounding
// again, what exceeds the model's width. Digits before the point are not cut, so a large number
// can stay longer than the width.
QString FormatLoggerNumber(double value)
{
    const QString model = TKzSession::Instance().DeviceModels().CurrentName;
    int width = model == QLatin1String("QL3") || model == QLatin1String("QL2X") ? 7 : 8;
    QString text = QString::number(value, 'f', width - 1).trimmed();
    if (text.contains(QLatin1Char('.'))) {
        while (text.endsWith(QLatin1Char('0')))
            text.chop(1);
        // Keeps one digit after the point: 5 becomes "5.0".
        if (text.endsWith(QLatin1Char('.')))
            text.append(QLatin1Char('0'));
    }
    if (text.size() > width && text.contains(QLatin1Char('.'))) {
        // A text that is too long is cut to one less than the width, while one that just fits
        // keeps all its characters. At width 8, 3.14159265 is first written "3.1415927" and ends
        // as "3.14159".
        --width;
        while (text.size() > width && !text.endsWith(QLatin1Char('.')))
            text.chop(1);
    }
    return text;
}

int ValidateScanInterval(const QString &interval, int unitsIndex, const TDatalogger &datalogger,
    QString &lowest, QString &highest)
{
    // Cleared first, so the limits are filled only when the result is 144.
    lowest.clear();
    highest.clear();
    const std::optional<TExactDecimal> value = TExactDecimal::FromText(interval);
    if (!value)
        return 6;
    // Tested before the tables, whose Below rules would otherwise catch zero with a code of their
    // own.
    if (value->IsZero())
        return 145;
    for (const TScanRules &group : scanRules()) {
        // A model in the table is judged by its rules alone; the range in its definition is not
        // looked at.
        if (group.models.contains(datalogger.Name, Qt::CaseInsensitive))
            return applyRules(group.rules, *value);
    }
    return checkDefinedRange(interval, unitsIndex, datalogger, lowest, highest);
}

} // namespace Kzmisc
