#pragma once
// Which time columns and which array identifier the lines of one converted table file get, when
// table-format data is written as array-format lines.
#include <QtGlobal>

struct TCustomCSVOptions
{
    bool timestamp_seconds = true;
    bool timestamp_hour_min = true;
    bool timestamp_julian_day = true;
    bool timestamp_year = true;
    bool midnight_is_2400 = false;
    // Time stamps inside a record (maximum and minimum times) as one string.
    bool embedded_as_string = false;
    bool embedded_seconds = true;
    bool embedded_hour_min = true;
    bool include_array_id = true;
    quint32 array_id_mask = 101;
};
