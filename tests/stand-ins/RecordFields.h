#pragma once
// What a logger's record holds of a field, found by the field's name as the tests read records.
#include "stand-ins/commserver/world/SimLogger.h"

#include <QString>
#include <QVariantList>
#include <gtest/gtest.h>

// The record's elements of the table's field of that name; none, and a failure of the test, when
// the table has no such field.
inline QVariantList recordField(
    const commserver::TSimTable &table, const commserver::TSimRecord &record, const QString &name)
{
    for (qsizetype i = 0; i < table.fields.size(); ++i)
        if (table.fields[i].name == name)
            return record.values[i];
    ADD_FAILURE() << "no field " << name.toStdString();
    return {};
}
