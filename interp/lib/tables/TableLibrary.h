#pragma once
// The TABLE variables of scripts and their commands: writeRecord, setKeysFromRecord,
// readRecord, deleteRecord, recordExists, forEachRecord, loadTable and saveTable. Each TABLE
// variable holds a handle of one of this library's tables.
#include "interp/engine/BasicInterpreter.h"
#include "interp/lib/tables/DynaTable.h"

#include <map>
#include <memory>

namespace interp {

class TTableLibrary : public THyperTerpPlugIn, public TTableVariables
{
public:
    void RegisterCommands() override;
    // Becomes where the engine's TABLE variables come from.
    void Added() override;

    uint32_t CreateTable(uint16_t recordType) override;
    void ReleaseTable(uint32_t handle) override;
    // The table of a handle; null for one this library did not give out or has released.
    TDynaTable *Table(uint32_t handle);

private:
    std::map<uint32_t, std::unique_ptr<TDynaTable>> m_tables;
    uint32_t m_lastHandle = 0;
};

} // namespace interp
