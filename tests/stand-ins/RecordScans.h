#pragma once
// What a record of a program's table should hold, worked out from the scans of its interval as
// the logger showed them (its public table, or a table of its input locations): a total their sum,
// an average their mean, a maximum or minimum their extreme, a wind vector's direction the mean
// of their unit vectors.
#include "stand-ins/commserver/world/SimLogger.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <numeric>
#include <vector>

namespace recordscans {

enum class TProcess { Total, Average, Maximum, Minimum, VectorAverage };

// The table the logger shows the program's values in: its public table, or else one of its input
// locations made for the purpose.
inline QString shownValues(commserver::TSimLogger &logger, const commserver::TSimProgramData &data)
{
    if (logger.table(QStringLiteral("Public")))
        return QStringLiteral("Public");
    logger.setInputLocationTables({{QStringLiteral("Locations"), data.locations}});
    return QStringLiteral("Locations");
}

// What the variable held after each scan of the record's interval.
inline std::vector<double> scansOf(const commserver::TSimLogger &logger, const QString &shown,
    const QString &variable, qint64 stamp, qint64 interval, qint64 scan)
{
    std::vector<double> scans;
    for (qint64 at = stamp - interval + scan; at <= stamp; at += scan)
        scans.push_back(logger.read(shown, variable, {}, 1, at).values.value(0).toDouble());
    return scans;
}

// The record of the table stamped then, by its fields' names; for a table of arrays, the record
// of the array with the id.
struct TFoundRecord
{
    commserver::TSimRecord record;
    QStringList fields;

    QVariant operator[](const QString &name) const
    {
        const qsizetype index = fields.indexOf(name);
        EXPECT_GE(index, 0) << name.toStdString();
        return record.values.value(index).value(0);
    }
};

inline TFoundRecord recordAt(const commserver::TSimLogger &logger,
    const commserver::TSimTable &table, qint64 stamp, quint32 arrayId = 0)
{
    QStringList fields;
    for (quint32 number = commserver::TSimLogger::firstRecordFrom(table, stamp);; ++number) {
        const commserver::TSimRecord record = logger.record(table, number);
        EXPECT_EQ(record.timeStamp, stamp);
        if (record.timeStamp != stamp)
            return {};
        if (table.arrays.isEmpty()) {
            for (const commserver::TSimField &field : table.fields)
                fields.append(field.name);
            return {record, fields};
        }
        if (record.values.value(0).value(0).toUInt() != arrayId)
            continue;
        fields.append(QStringLiteral("ArrayID"));
        for (const commserver::TSimArray &array : table.arrays)
            if (array.id == arrayId)
                for (const commserver::TSimField &field : array.fields)
                    fields.append(field.name);
        return {record, fields};
    }
}

// The record's value is what the process makes of the scans. The scans are shown to a thousandth,
// the record processes what was measured.
inline void expectProcessed(TProcess process, double recorded, const std::vector<double> &scans)
{
    ASSERT_FALSE(scans.empty());
    const double sum = std::accumulate(scans.begin(), scans.end(), 0.0);
    switch (process) {
    case TProcess::Total:
        EXPECT_NEAR(recorded, sum, 0.0005 * double(scans.size()) + 0.001);
        break;
    case TProcess::Average:
        EXPECT_NEAR(recorded, sum / double(scans.size()), 0.001);
        break;
    case TProcess::Maximum:
        EXPECT_NEAR(recorded, *std::max_element(scans.begin(), scans.end()), 0.001);
        break;
    case TProcess::Minimum:
        EXPECT_NEAR(recorded, *std::min_element(scans.begin(), scans.end()), 0.001);
        break;
    case TProcess::VectorAverage: {
        constexpr double Radian = std::numbers::pi / 180;
        double east = 0, north = 0;
        for (const double direction : scans) {
            east += std::sin(direction * Radian);
            north += std::cos(direction * Radian);
        }
        EXPECT_NEAR(std::remainder(recorded - std::atan2(east, north) / Radian, 360.0), 0, 0.01);
        break;
    }
    }
}

} // namespace recordscans
