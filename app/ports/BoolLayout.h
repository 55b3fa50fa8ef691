#pragma once
// The grid of the ports-and-flags window by datalogger model: its size and the fields its
// positions show by default, each as "table.element" in item-index order (down the first column,
// then the next), an empty entry for a position left empty.
#include "messaging/wire/TessaroDevice.h"

#include <QStringList>

#include <functional>
#include <optional>

struct TBoolLayout
{
    int rows = 0;
    int cols = 0;
    QStringList fields;
    // The user places the fields of every position and they are kept with the labels.
    bool userPlaced = false;
};

// The element names of a field of a table, as the datalogger's definitions give them.
using TExpandField = std::function<QStringList(const QString &table, const QString &field)>;

// None for a model without ports and flags: its grid stays as it is.
std::optional<TBoolLayout> BoolLayoutFor(TDeviceTypeId type, const TExpandField &expand);

// The label a position shows by default: the field name, for the models with two flag arrays
// mapped so that both read as one list of flags.
QString DefaultBoolAlias(TDeviceTypeId type, const QString &field);
