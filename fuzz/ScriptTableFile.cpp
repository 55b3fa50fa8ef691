// Hostile table files of script TABLE variables: the first byte picks the record layout of the
// table that loads them (keys of every kind, or none), the rest is the file. The rows loaded
// are then read and looked up again.
#include "interp/lib/RunTimeError.h"
#include "interp/lib/tables/DynaTable.h"
#include "interp/tables/TypeIds.h"
#include "interp/tables/TypeTables.h"

#include <QBuffer>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace interp;
    if (size == 0)
        return 0;
    static TTYPES *types = [] {
        auto *t = new TTYPES;
        PostBuiltInTypes(*t);
        return t;
    }();
    struct TField
    {
        const char *name;
        uint16_t type;
    };
    static constexpr TField fields[]
        = {{"Name", ty::String}, {"Value", ty::Real}, {"Count", ty::Integer}, {"Flag", ty::Boolean},
            {"Small", ty::Word}, {"On", ty::Bool}, {"Letter", ty::Char}, {"Code", ty::Byte}};
    TDynaTable table;
    table.SetTypes(*types);
    const uint8_t choice = data[0];
    for (size_t i = 0; i < std::size(fields); ++i) {
        // Bits 0-3 drop fields from the end; bits 4-7 mark keys.
        if (i >= std::size(fields) - (choice & 3))
            break;
        table.AddField(fields[i].name, fields[i].type, (choice >> (4 + i % 4)) & 1);
    }
    table.AllocateBuffers();
    QByteArray bytes(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    QBuffer file(&bytes);
    file.open(QIODevice::ReadOnly);
    try {
        table.LoadFrom(file, QStringLiteral("fuzz"));
    } catch (const EInOutError &) {
    }
    for (int i = 0; table.ReadRow(i); ++i)
        table.Find();
    return 0;
}
