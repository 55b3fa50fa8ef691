// One data cell: values formatted by their type and the user's locale, decimal places and
// precision, Boolean texts, line breaks, server times, and the high and low alarms.
#include "app/monitor/VmrDataCell.h"
#include "messaging/wire/VmrTypes.h"
#include "platform/ServerTime.h"

#include <QFontMetricsF>
#include <QImage>
#include <QLocale>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

class DataCellTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        saved = QLocale();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        cell.resize(151, 20);
        cell.OnAlarm = [this](TVmrDataCell *, TAlarmType state) { alarms.append(state); };
    }
    void TearDown() override { QLocale::setDefault(saved); }

    QLocale saved;
    TVmrDataCell cell;
    QList<TAlarmType> alarms;
};

} // namespace

TEST_F(DataCellTest, ValuesAreFormattedByTheirType)
{
    qint64 noon = 0;
    vmrSetTimeComponents(&noon, 2026, 6, 1, 12, 30, 15, 250000000);
    struct Case
    {
        const char *what;
        QVariant value;
        quint16 type;
        QString text;
        int digits = 2;
        int precision = 7;
    };
    const QList<Case> cases {
        {"a 32-bit integer with separators", QVariant(1234567), cvtInteger, "1,234,567"},
        {"an unsigned 8-bit integer", QVariant::fromValue<quint8>(200), cvtByte, "200"},
        {"a 16-bit integer", QVariant::fromValue<qint16>(-1234), cvtSmallInt, "-1,234"},
        {"a double by its decimals", QVariant(1234.5678), cvtDouble, "1,234.57"},
        {"a single with three decimals", QVariant::fromValue(2.5f), cvtSingle, "2.500", 3},
        {"digits beyond the precision", QVariant(1.23456789), cvtDouble, "1.2346000", 7, 5},
        {"nine integer digits", QVariant(123456789.0), cvtDouble, "1.234568E+08"},
        {"a Boolean", QVariant(true), cvtBoolean, "true"},
        {"a text", QVariant(QStringLiteral("Field site")), cvtString, "Field site"},
        {"an unknown type", QVariant::fromValue<quint64>(5), cvtUnknown, ""},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.what);
        cell.ResetDataCell();
        cell.SetValueDigits(test.digits);
        cell.SetValuePrecision(test.precision);
        cell.SetDataValue(test.value);
        EXPECT_EQ(cell.DataType(), test.type);
        EXPECT_EQ(cell.DataCaption(), test.text);
        EXPECT_TRUE(cell.valueSet());
    }

    // A server time shows as the locale's short date and the time; its type stays.
    cell.ResetDataCell();
    cell.SetDataValue(QVariant::fromValue(noon));
    EXPECT_EQ(cell.DataType(), cvtInt64);
    EXPECT_EQ(cell.DataCaption(), "6/1/26 12:30:15");
    cell.SetShowDates(false);
    EXPECT_EQ(cell.DataCaption(), "12:30:15");
    cell.SetShowMilliseconds(true);
    cell.SetDataValue(QVariant::fromValue(noon));
    EXPECT_EQ(cell.DataCaption(), "12:30:15.250");
}

TEST_F(DataCellTest, TextsKeepTheirLineBreaksOutsideTheCell)
{
    cell.TableName = "Public";
    cell.FieldName = "Note";
    cell.SetDataValue(QStringLiteral("first\r\nsecond"));
    EXPECT_EQ(cell.ShownText(), "first  second");
    EXPECT_EQ(cell.DataCaption(), "first\r\nsecond");
    EXPECT_EQ(cell.toolTip(), "Public.Note: first\r\nsecond");
    cell.SetDataValue(QString());
    EXPECT_EQ(cell.toolTip(), "Public.Note");
    cell.ResetDataCell();
    cell.SetDataValue(QStringLiteral("x"));
    EXPECT_EQ(cell.toolTip(), "");
}

TEST_F(DataCellTest, DecimalPlacesReshowANumberUntilTheNextArrives)
{
    cell.SetDataValue(42);
    EXPECT_EQ(cell.DataCaption(), "42");
    cell.SetValueDigits(3);
    EXPECT_EQ(cell.DataCaption(), "42.000");
    cell.SetValueDigits(11);
    EXPECT_EQ(cell.ValueDigits(), 3);
    cell.SetValuePrecision(16);
    EXPECT_EQ(cell.ValuePrecision(), 7);
    cell.SetDataValue(43);
    EXPECT_EQ(cell.DataCaption(), "43");

    cell.SetDataValue(true);
    cell.SetBooleanTrueString("On");
    EXPECT_EQ(cell.DataCaption(), "On");
    cell.SetBooleanFalseString("Off");
    EXPECT_EQ(cell.DataCaption(), "On");
}

TEST_F(DataCellTest, AlarmsColourTheValueAndReportEachStateChange)
{
    cell.SetAlarmEnabled(true);
    const QColor normal = cell.DataColor();
    struct Step
    {
        double value;
        QColor background;
        QList<TAlarmType> alarms;
    };
    const QList<Step> steps {
        {150, Qt::red, {atHigh}},
        {150, Qt::red, {atHigh, atHigh}},
        {50, normal, {atHigh, atHigh, atNone}},
        {60, normal, {atHigh, atHigh, atNone}},
        {std::numeric_limits<double>::quiet_NaN(), normal, {atHigh, atHigh, atNone}},
        {-5, QColor(0, 255, 0), {atHigh, atHigh, atNone, atLow}},
        {std::numeric_limits<double>::quiet_NaN(), QColor(0, 255, 0),
            {atHigh, atHigh, atNone, atLow}},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.value);
        cell.SetDataValue(step.value);
        EXPECT_EQ(cell.DataBackground(), step.background);
        EXPECT_EQ(alarms, step.alarms);
    }

    // A hand-set value's silver goes with the next value.
    cell.SetDataColor(TVmrDataCell::Silver);
    cell.SetDataValue(50.0);
    EXPECT_EQ(cell.DataColor(), normal);
}

// A value too wide for its part of the cell loses decimals, down to none, and beyond that is cut
// on the right with a mark: its leading digits always show.
TEST_F(DataCellTest, AWideValueIsNeverCutOnTheLeft)
{
    const QLocale locale;
    for (int digits : {5, 6}) {
        for (double value : {15.645, 0.249, -1234.5678, 123456.789}) {
            for (int dataWidth : {120, 60, 45, 35, 25, 15}) {
                SCOPED_TRACE(QStringLiteral("%1 at %2 decimals in %3 pixels")
                                 .arg(value)
                                 .arg(digits)
                                 .arg(dataWidth)
                                 .toStdString());
                cell.ResetDataCell();
                cell.SetDataWidth(dataWidth);
                cell.SetValueDigits(digits);
                cell.SetDataValue(value);
                const QString text = cell.PaintedText();
                const QFontMetrics metrics = cell.fontMetrics();
                // The value part, inside the cell's bevel, less the margins its text keeps.
                const int room = dataWidth - 1 - 2 * TVmrDataCell::ValueMargin;
                const auto fits = [&](const QString &shown) {
                    return metrics.horizontalAdvance(shown) <= room;
                };
                EXPECT_TRUE(fits(text)) << text.toStdString();
                if (text.endsWith(QChar(0x2026))) {
                    EXPECT_FALSE(fits(FormatCellNumber(value, 7, 0)));
                    EXPECT_TRUE(FormatCellNumber(value, 7, 0).startsWith(text.chopped(1)))
                        << text.toStdString();
                    continue;
                }
                // As many decimals as fit, the value rounded to them.
                const qsizetype point = text.indexOf(locale.decimalPoint());
                const int shownDigits = point < 0 ? 0 : int(text.size() - point - 1);
                EXPECT_EQ(text, FormatCellNumber(value, 7, shownDigits));
                EXPECT_TRUE(
                    shownDigits == digits || !fits(FormatCellNumber(value, 7, shownDigits + 1)))
                    << text.toStdString();
                if (fits(cell.ShownText())) {
                    EXPECT_EQ(text, cell.ShownText());
                }
            }
        }
    }

    // Any other value is cut on the right as well.
    const QString site = QStringLiteral("Field site");
    cell.ResetDataCell();
    cell.SetDataWidth(25);
    cell.SetDataValue(site);
    EXPECT_TRUE(cell.PaintedText().endsWith(QChar(0x2026))) << cell.PaintedText().toStdString();
    EXPECT_TRUE(site.startsWith(cell.PaintedText().chopped(1)));
}

// Where the whole number fits but no decimal does, the whole number shows, whatever the widths
// of its digits come to between two pixels.
TEST_F(DataCellTest, TheNarrowestValuePartShowsTheWholeNumber)
{
    const struct
    {
        double value;
        QString whole;
        QString oneDecimal;
    } cases[] = {
        {12.49, "12", "12.5"},
        {2.036, "2", "2.0"},
        {0.206, "0", "0.2"},
    };
    for (int height : {14, 16, 18, 20, 22, 24}) {
        cell.resize(151, height);
        // The cell's font follows its height once it is set again.
        cell.ResetDataCell();
        const QFontMetricsF metrics(cell.font());
        for (const auto &c : cases) {
            const int narrowest = int(std::ceil(metrics.horizontalAdvance(c.whole)));
            const int decimal = int(std::ceil(metrics.horizontalAdvance(c.oneDecimal)));
            for (int room = narrowest; room <= decimal; ++room) {
                SCOPED_TRACE(QStringLiteral("%1 in %2 pixels at %3 pixels high")
                                 .arg(c.value)
                                 .arg(room)
                                 .arg(height)
                                 .toStdString());
                cell.ResetDataCell();
                cell.SetDataWidth(room + 1 + 2 * TVmrDataCell::ValueMargin);
                cell.SetDataValue(c.value);
                EXPECT_EQ(cell.PaintedText(), room < decimal ? c.whole : c.oneDecimal);
            }
        }
    }
}
// However small the cell, a value that is there paints: at least the mark of a cut text, and
// beyond its room it is cut on the right, never a digit on its left.
TEST_F(DataCellTest, APresentValueNeverPaintsBlankNorCutOnItsLeft)
{
    for (int height = 8; height <= 20; ++height) {
        for (int dataWidth = 8; dataWidth <= 30; ++dataWidth) {
            for (double value : {12.29, 9.09, -0.5}) {
                SCOPED_TRACE(QStringLiteral("%1 in %2 pixels at %3 pixels high")
                                 .arg(value)
                                 .arg(dataWidth)
                                 .arg(height)
                                 .toStdString());
                cell.resize(151, height);
                cell.ResetDataCell();
                cell.SetDataWidth(dataWidth);
                const QImage empty = cell.grab().toImage();
                cell.SetDataValue(value);
                const QImage shown = cell.grab().toImage();
                // The first column the value inks.
                int inked = -1;
                for (int x = 0; x < shown.width() && inked < 0; ++x)
                    for (int y = 0; y < shown.height() && inked < 0; ++y)
                        if (shown.pixel(x, y) != empty.pixel(x, y))
                            inked = x;
                EXPECT_GE(inked, 0) << "nothing painted of " << cell.PaintedText().toStdString();
                // Nothing left of the margin the value part keeps before its text.
                if (inked >= 0) {
                    EXPECT_GE(inked, cell.width() - dataWidth + TVmrDataCell::ValueMargin)
                        << cell.PaintedText().toStdString();
                }
            }
        }
    }
}
