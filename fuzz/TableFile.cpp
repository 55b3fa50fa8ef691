// Hostile table files: the first byte picks a table of the interpreter's symbol-table family,
// the rest is read as that table's file, then walked, searched and written out again.
#include "interp/scan/SourceTables.h"
#include "interp/tables/FieldTables.h"
#include "interp/tables/TypeTables.h"
#include "interp/tables/VariableTables.h"

#include <QBuffer>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace {

// The remainder folds any byte onto a table: 0 and 14 both give TCODE, while 13 and 27 reach the
// default, TTYPES.
std::unique_ptr<interp::TSymbolTable> tableFor(uint8_t choice)
{
    using namespace interp;
    switch (choice % 14) {
    case 0:
        return std::make_unique<TCODE>();
    case 1:
        return std::make_unique<TLABELS>();
    case 2:
        return std::make_unique<TPROCPARM>();
    case 3:
        return std::make_unique<TCOMMAND>();
    case 4:
        return std::make_unique<TPROCS>();
    case 5:
        return std::make_unique<TMODULES>();
    case 6:
        return std::make_unique<TVARIABLE>();
    case 7:
        return std::make_unique<TLOCALNAME>();
    case 8:
        return std::make_unique<TLOOP>();
    case 9:
        return std::make_unique<TOPENARRAY>();
    case 10:
        return std::make_unique<TTYPEMEMBERS>();
    case 11:
        return std::make_unique<TTABLEFLDS>();
    case 12:
        return std::make_unique<TTABLEKEYS>();
    default:
        return std::make_unique<TTYPES>();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace interp;
    if (size == 0)
        return 0;
    // Declared before the indexes, so on return it is destroyed after them.
    auto table = tableFor(data[0]);
    // Types are read through their indexes as the interpreter keeps them.
    TTOKINDEX tokens;
    TNAMEINDEX names;
    // Null for a table that is not a TTYPES; the indexes then stay unattached and their lookups
    // below are skipped.
    auto *types = dynamic_cast<TTYPES *>(table.get());
    if (types) {
        tokens.AttachTo(*types);
        names.AttachTo(*types);
    }
    // A single input byte leaves an empty file, which is still loaded.
    QByteArray bytes(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    // The buffer reads this array in place, so the array has to outlive it.
    QBuffer file(&bytes);
    file.open(QIODevice::ReadOnly);
    table->LoadFromDevice(file);
    const int count = table->RowCount();
    // ReadRow returning false ends the walk, so the loop does not depend on the row count.
    for (int i = 0; table->ReadRow(i); ++i) {
        table->Find();
        if (types) {
            tokens.FindToken(types->Row().get(TTYPES::TokenCode));
            names.FindName(types->Row().get(TTYPES::TypeName));
        }
    }
    // The cursor walk and the shift run only if loading left at least one row; the row loops
    // before and after need no such guard.
    if (count > 0) {
        table->Reset();
        table->Advance();
        while (!table->AtEnd())
            table->Advance();
        table->Shift();
    }
    QByteArray saved;
    QBuffer out(&saved);
    out.open(QIODevice::WriteOnly);
    // Rows are written to memory, so no file is left behind by a run.
    for (int i = 0; table->ReadRow(i); ++i)
        table->WriteRow(out);
    table->Clear();
    return 0;
}
