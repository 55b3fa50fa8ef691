// A fast data table fed an arbitrary extended definition, then a field update and records read
// field by field from what is left, as a form reads advised records.
#include "app/monitor/DataTable.h"
#include "messaging/wire/VmrStream.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    TVmrStream msg(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    TDataTable table(QStringLiteral("T"), 1);
    table.LoadDefinitions(msg, true);
    table.LoadDefinitions(msg, false);
    table.GetExpandedFieldNames();
    for (int record = 0; record < 4 && msg.remaining() > 0; ++record)
        for (const auto &field : table.Fields())
            field->ReadText(msg);
    return 0;
}
