/*
 * Keeps a script engine's variables, their storage and its scopes for the language code built on
 * it. Each variable lives in a list under its name's number; its table row follows later from the
 * pending changes, when the table is asked for or too many have piled up. A variable holds an
 * address in the script's storage, or a handle for an open array or table, so it must be released
 * before it is removed, or what it held is lost. Values are read and written by type through
 * bytesAt, which checks the address. Errors travel through the reporter to ShowError.
 */
#include "interp/engine/BasicInterpreter.h"

#include "interp/run/NumericOps.h"
#include "interp/scan/Keywords.h"
#include "interp/scan/ScannerText.h"
#include "interp/tables/TypeIds.h"

#include "platform/MessageBox.h"

#include <QtEndian>
#include <cstdlib>
#include <cstring>

namespace interp {

namespace {

// Changes the variable table may wait for before it catches up.
constexpr size_t maxPendingRows = 4096;

// Puts the scope in the upper 32 bits and the name's number in the lower: scope 2 and name 5 give
// 0x200000005. A variable thus has one pending entry, and a later change overwrites an earlier
// one.
uint64_t pendingKey(int32_t scope, uint32_t nameId)
{
    return (uint64_t(uint32_t(scope)) << 32) | nameId;
}

} // namespace

EAbortTerp::EAbortTerp()
    : EVmrException(QStringLiteral("Operation aborted"))
{
}

TVariable TVariable::FromRow(TRowView row)
{
    TVariable v;
    v.Scope = row.get(TVARIABLE::Scope);
    v.VarName = row.get(TVARIABLE::VarName);
    v.TypeId = row.get(TVARIABLE::TypeId);
    v.Data = row.get(TVARIABLE::Data);
    v.IsArray = row.get(TVARIABLE::IsArray) != 0;
    v.LowBound = row.get(TVARIABLE::LowBound);
    v.HighBound = row.get(TVARIABLE::HighBound);
    v.IsOpenArray = row.get(TVARIABLE::IsOpenArray) != 0;
    v.IsConstant = row.get(TVARIABLE::IsConstant) != 0;
    v.IsTable = row.get(TVARIABLE::IsTable) != 0;
    v.IsParam = row.get(TVARIABLE::IsParam) != 0;
    v.Slot = row.get(TVARIABLE::IsSlot) != 0;
    return v;
}

void TVariable::ToRow(TRowView row) const
{
    row.set(TVARIABLE::Scope, Scope);
    row.set(TVARIABLE::VarName, VarName);
    row.set(TVARIABLE::TypeId, TypeId);
    row.set(TVARIABLE::Data, Data);
    row.set(TVARIABLE::IsArray, IsArray);
    row.set(TVARIABLE::LowBound, LowBound);
    row.set(TVARIABLE::HighBound, HighBound);
    row.set(TVARIABLE::IsOpenArray, IsOpenArray);
    row.set(TVARIABLE::IsConstant, IsConstant);
    row.set(TVARIABLE::IsTable, IsTable);
    row.set(TVARIABLE::IsParam, IsParam);
    row.set(TVARIABLE::IsSlot, Slot);
}

TBasicInterpreter::TBasicInterpreter()
    : m_slots(m_memory)
    , m_lines(m_code)
{
    m_typeTokens.AttachTo(m_types);
    m_typeNames.AttachTo(m_types);
    m_memberNames.AttachTo(m_members);
    PostBuiltInTypes(m_types);
    PostKeywords(m_commands);
    m_errors.SetHandler([this](const std::string &text) {
        // The message is kept before it is shown, so an OnError handler can already read it
        // through ErrorMessage().
        m_errorMessage = text;
        ShowError(text);
    });
}

TBasicInterpreter::~TBasicInterpreter() = default;

void TBasicInterpreter::RegisterPlugIns()
{
    const TFlagRaised registering(m_registeringPlugIns);
    // One plug-in registers its types, then its constants, then its routines, before the next one
    // starts. A plug-in's constants and routines can therefore count on its own types and on those
    // of plug-ins earlier in the list.
    for (THyperTerpPlugIn *plugIn : m_plugIns) {
        plugIn->RegisterTypes();
        plugIn->RegisterConstants();
        plugIn->RegisterProcs();
    }
}

void TBasicInterpreter::ReportError(int number, std::string_view detail)
{
    m_errors.ReportError(number, detail, currentTokenText());
}

void TBasicInterpreter::ReportErrorText(const std::string &text)
{
    m_errors.ReportErrorText(text);
}

void TBasicInterpreter::ShowError(const std::string &text)
{
    if (Events.OnError) {
        Events.OnError(text);
        return;
    }
    TMessageBox::warning(nullptr, QStringLiteral("HyperTerp Error"), QString::fromLatin1(text));
    std::exit(100);
}

uint32_t TBasicInterpreter::TypeSize(uint16_t typeId)
{
    switch (typeId) {
    case ty::Pointer:
    case ty::PChar:
    case ty::PCharAlias:
    case ty::Integer:
    case ty::LongInt:
        return 4;
    case ty::String:
        // The size of a STRING inside a record or array. One that stands alone gets a byte more
        // from newValue.
        return 255;
    case ty::Real:
        return 8;
    case ty::Word:
    case ty::Bool:
        return 2;
    case ty::Byte:
    case ty::Char:
    case ty::Boolean:
        return 1;
    case ty::Text:
        return 460;
    default:
        return m_types.FindType(typeId) ? m_types.Row().get(TTYPES::TypeSize) : 0;
    }
}

bool TBasicInterpreter::findVariable(int32_t scope, std::string_view name, TVariable &found)
{
    // Find gives a negative number for a name that has none, and such a name can have no variable.
    const int32_t id = m_nameIds.Find(name);
    return id >= 0 && findVariable(scope, uint32_t(id), found);
}

bool TBasicInterpreter::findVariable(int32_t scope, uint32_t nameId, TVariable &found) const
{
    const TVariable *variable = variableAt(scope, nameId);
    if (variable)
        found = *variable;
    return variable != nullptr;
}

const TVariable *TBasicInterpreter::variableAt(int32_t scope, uint32_t nameId) const
{
    if (nameId >= m_variablesByName.size())
        return nullptr;
    const std::vector<TVariable> &variables = m_variablesByName[nameId];
    // The newest first: a routine's own scope is the one most asked for.
    for (auto v = variables.rbegin(); v != variables.rend(); ++v) {
        if (v->Scope == scope)
            return &*v;
    }
    return nullptr;
}

uint32_t TBasicInterpreter::postVariable(const TVariable &variable)
{
    // As the table keeps it.
    if (variable.VarName.size() > size_t(TVARIABLE::VarName.capacity)) {
        TVariable stored = variable;
        stored.VarName.resize(size_t(TVARIABLE::VarName.capacity));
        // The name is cut before it gets its number, so that the number belongs to the name as
        // stored and long names alike up to the cut share one variable.
        const uint32_t id = m_nameIds.Intern(stored.VarName);
        postVariable(stored, id);
        return id;
    }
    const uint32_t id = m_nameIds.Intern(variable.VarName);
    postVariable(variable, id);
    return id;
}

// Notes the change for the table, then replaces the variable of the same scope in place or adds it
// at the end. What a replaced variable held is not released here; that is up to the caller.
void TBasicInterpreter::postVariable(const TVariable &stored, uint32_t id)
{
    TPendingRow &pending = m_pendingRows[pendingKey(stored.Scope, id)];
    pending.Posted = true;
    pending.Variable = stored;
    // Change 4097 brings the table up to date and empties the map, so pending must not be used
    // after this.
    if (m_pendingRows.size() > maxPendingRows)
        syncVariableTable();
    if (id >= m_variablesByName.size())
        m_variablesByName.resize(size_t(id) + 1);
    std::vector<TVariable> &variables = m_variablesByName[id];
    for (TVariable &v : variables) {
        if (v.Scope == stored.Scope) {
            v = stored;
            return;
        }
    }
    variables.push_back(stored);
}

void TBasicInterpreter::removeVariable(int32_t scope, std::string_view name)
{
    const int32_t id = m_nameIds.Find(name);
    // A name without a number was never posted.
    if (id < 0)
        return;
    TPendingRow &pending = m_pendingRows[pendingKey(scope, uint32_t(id))];
    pending.Posted = false;
    pending.Variable.Scope = scope;
    pending.Variable.VarName = cutTo(name, TVARIABLE::VarName.capacity);
    if (m_pendingRows.size() > maxPendingRows)
        syncVariableTable();
    if (size_t(id) >= m_variablesByName.size())
        return;
    std::vector<TVariable> &variables = m_variablesByName[size_t(id)];
    for (auto v = variables.begin(); v != variables.end(); ++v) {
        if (v->Scope == scope) {
            variables.erase(v);
            return;
        }
    }
}

void TBasicInterpreter::removeVariable(int32_t scope, uint32_t nameId)
{
    if (nameId >= m_variablesByName.size())
        return;
    std::vector<TVariable> &variables = m_variablesByName[nameId];
    for (auto v = variables.begin(); v != variables.end(); ++v) {
        if (v->Scope == scope) {
            // The table removes its row by name, so the name is copied into the pending entry
            // before erase destroys the variable that holds it.
            TPendingRow &pending = m_pendingRows[pendingKey(scope, nameId)];
            pending.Posted = false;
            pending.Variable.Scope = scope;
            pending.Variable.VarName = v->VarName;
            variables.erase(v);
            if (m_pendingRows.size() > maxPendingRows)
                syncVariableTable();
            return;
        }
    }
}

// Each variable has one entry with its last change, so the map's lack of order does no harm. A
// local posted and removed since the last call costs one removal and is never written to the
// table.
void TBasicInterpreter::syncVariableTable()
{
    for (const auto &[key, pending] : m_pendingRows) {
        if (pending.Posted) {
            pending.Variable.ToRow(m_variables.Row());
            m_variables.Post();
        } else {
            m_variables.RemoveVar(pending.Variable.Scope, pending.Variable.VarName);
        }
    }
    m_pendingRows.clear();
}

void TBasicInterpreter::clearVariables()
{
    // The lists by name hold every variable; bringing the table up to them first would sort in
    // rows only to drop them.
    for (std::vector<TVariable> &variables : m_variablesByName) {
        for (const TVariable &variable : variables)
            releaseVariable(variable);
        variables.clear();
    }
    // Pending changes go as well; left in place, the next sync would post rows for variables whose
    // storage has just been released.
    m_pendingRows.clear();
    m_variables.Clear();
    m_staleConstants.clear();
}

void TBasicInterpreter::releaseScriptVariables()
{
    m_staleConstants.clear();
    for (uint32_t id = 0; id < m_variablesByName.size(); ++id) {
        std::vector<TVariable> &variables = m_variablesByName[id];
        // Runs backwards because removeVariable erases from this very list: the entries still to
        // be visited keep their places.
        for (size_t i = variables.size(); i-- > 0;) {
            const TVariable &variable = variables[i];
            if (variable.IsConstant && variable.Scope == TVARIABLE::globalScope) {
                // The outer loop goes up through the name numbers and a name has one global at
                // most, so the list comes out ascending without duplicates, as the binary search
                // in registeredGlobal needs.
                m_staleConstants.push_back(id);
                continue;
            }
            releaseVariable(variable);
            removeVariable(variable.Scope, id);
        }
    }
}

// What is still listed was not registered again by this load, since registeredGlobal takes a name
// off the list when it meets it. Call it after registration has ended, or constants yet to be
// registered would be lost.
void TBasicInterpreter::releaseStaleConstants()
{
    for (uint32_t id : m_staleConstants) {
        if (const TVariable *constant = variableAt(TVARIABLE::globalScope, id)) {
            releaseVariable(*constant);
            removeVariable(TVARIABLE::globalScope, id);
        }
    }
    m_staleConstants.clear();
}

const TVariable *TBasicInterpreter::registeredGlobal(
    std::string_view upperName, uint16_t constantType)
{
    const int32_t id = m_nameIds.Find(upperName);
    if (id < 0)
        return nullptr;
    const TVariable *known = variableAt(TVARIABLE::globalScope, uint32_t(id));
    const auto stale
        = std::lower_bound(m_staleConstants.begin(), m_staleConstants.end(), uint32_t(id));
    // A global that is not on the list belongs to the present load and is handed back whatever its
    // type.
    if (!known || stale == m_staleConstants.end() || *stale != uint32_t(id))
        return known;
    // Off the list, the constant outlives releaseStaleConstants. If its type differs, say INTEGER
    // before and REAL now, its storage has the wrong size, so it is released and null tells the
    // caller to make a new one.
    m_staleConstants.erase(stale);
    if (known->TypeId == constantType)
        return known;
    releaseVariable(*known);
    removeVariable(TVARIABLE::globalScope, uint32_t(id));
    return nullptr;
}

// Turns a script address into a host pointer once the storage has accepted all size bytes from it.
// A bad address, such as one a script worked out itself, ends in an exception instead of a stray
// read or write.
uint8_t *TBasicInterpreter::bytesAt(uint32_t address, uint32_t size)
{
    uint8_t *bytes = m_memory.Bytes(address, size);
    if (!bytes)
        throw EScriptMemory(
            QStringLiteral("Script value at %1 lies outside the script's storage").arg(address));
    return bytes;
}

uint32_t TBasicInterpreter::numberSize(uint16_t type)
{
    switch (type) {
    case ty::Real:
        return 8;
    case ty::Integer:
    case ty::LongInt:
        return 4;
    case ty::Word:
        return 2;
    case ty::Byte:
        return 1;
    default:
        return 0;
    }
}

double TBasicInterpreter::readNumber(uint16_t type, uint32_t address)
{
    const uint32_t size = numberSize(type);
    // A type that holds no number reads as 0 without its address being looked at.
    return size == 0 ? 0 : numberAt(type, bytesAt(address, size));
}

void TBasicInterpreter::storeNumber(uint16_t type, uint32_t address, double value)
{
    const uint32_t size = numberSize(type);
    if (size != 0)
        storeNumberAt(type, bytesAt(address, size), value);
}

TText TBasicInterpreter::readText(uint16_t type, uint32_t address, bool slot)
{
    if (type == ty::String) {
        const uint32_t room = std::min<uint32_t>(m_memory.Available(address), slot ? 255 : 256);
        const uint8_t *text = bytesAt(address, room);
        // The length byte is held to the room there is: in a slot of 255 bytes, a length byte of
        // 255 still yields 254 characters.
        return std::string(
            reinterpret_cast<const char *>(text + 1), std::min<size_t>(text[0], size_t(room) - 1));
    }
    if (type == ty::Char)
        return std::string(1, char(*bytesAt(address, 1)));
    if (!ty::IsPChar(type) || address == 0)
        return std::nullopt;
    // A PCHAR takes two steps: the cell at the address holds the address of the text. A cell of 0
    // gives no text at all, which differs from an empty one.
    const uint32_t textAddress = readPointer(address);
    if (textAddress == 0)
        return std::nullopt;
    const uint32_t room = m_memory.Available(textAddress);
    const auto *text = reinterpret_cast<const char *>(bytesAt(textAddress, room));
    // The search for the closing zero stops at the end of the room, so a text without one cannot
    // lead the read beyond it.
    return std::string(text, strnlen(text, room));
}

bool TBasicInterpreter::storeText(uint16_t type, uint32_t address, const TText &text, bool slot)
{
    const std::string_view value = text ? std::string_view(*text) : std::string_view();
    if (type == ty::String) {
        // A slot inside a record or array has 255 bytes: its length and 254 characters.
        const size_t room = std::min<size_t>(m_memory.Available(address), slot ? 255 : 256);
        const size_t length = std::min(value.size(), std::min(room - 1, maxShortString));
        uint8_t *bytes = bytesAt(address, uint32_t(length) + 1);
        bytes[0] = uint8_t(length);
        std::memcpy(bytes + 1, value.data(), length);
        return true;
    }
    if (type == ty::Char) {
        if (value.size() != 1)
            return false;
        *bytesAt(address, 1) = uint8_t(value[0]);
        return true;
    }
    if (!ty::IsPChar(type))
        return true;
    // The old text can go first because the new one is a copy outside the script's storage; giving
    // a PCHAR its own text back therefore works. Without a text the cell becomes 0, while an empty
    // text still gets one byte of its own.
    m_memory.Free(readPointer(address));
    uint32_t textAddress = 0;
    if (text) {
        textAddress = allocate(uint32_t(value.size()) + 1);
        std::memcpy(bytesAt(textAddress, uint32_t(value.size()) + 1), value.data(), value.size());
    }
    storePointer(address, textAddress);
    return true;
}

uint8_t TBasicInterpreter::readTruth(uint16_t type, uint32_t address)
{
    // A BOOL counts as true for any value but 0 in its two bytes and is brought down to 1; the
    // other truth types give their byte as it stands.
    if (type == ty::Bool)
        return qFromLittleEndian<uint16_t>(bytesAt(address, 2)) != 0 ? 1 : 0;
    return *bytesAt(address, 1);
}

void TBasicInterpreter::storeTruth(uint16_t type, uint32_t address, uint8_t truth)
{
    if (type == ty::Bool)
        qToLittleEndian<uint16_t>(truth ? 0xFFFF : 0, bytesAt(address, 2));
    else
        *bytesAt(address, 1) = truth;
}

uint32_t TBasicInterpreter::readPointer(uint32_t address)
{
    return qFromLittleEndian<uint32_t>(bytesAt(address, 4));
}

void TBasicInterpreter::storePointer(uint32_t address, uint32_t value)
{
    qToLittleEndian(value, bytesAt(address, 4));
}

uint32_t TBasicInterpreter::newValue(uint16_t type)
{
    // A lone STRING needs more than its TypeSize, for the length byte and 255 characters. An
    // unknown type, whose size is 0, still asks for one byte.
    return allocate(type == ty::String ? ty::stringStorage : std::max<uint32_t>(TypeSize(type), 1));
}

void TBasicInterpreter::freeValue(uint16_t type, uint32_t address)
{
    if (address == 0)
        return;
    // The text goes before its cell, since the cell holds the only address by which it is found
    // here.
    if (ty::IsPChar(type))
        m_memory.Free(readPointer(address));
    if (type == ty::Text)
        closeFile(address);
    m_memory.Free(address);
}

void TBasicInterpreter::closeFile(uint32_t address)
{
    // A file its variable left open closes with it, before the storage can be used again.
    if (m_textFiles)
        m_textFiles->Release(address);
}

// The order of the tests matters. For an open array or a table Data is a handle, not an address,
// so both are dealt with before anything is freed by address. Any other parameter frees nothing.
void TBasicInterpreter::releaseVariable(const TVariable &variable)
{
    if (variable.IsOpenArray) {
        freeOpenArray(variable.Data, variable.TypeId);
        return;
    }
    if (variable.IsTable) {
        if (m_tableVariables)
            m_tableVariables->ReleaseTable(variable.Data);
        return;
    }
    if (variable.IsParam)
        return;
    if (!variable.IsArray) {
        freeValue(variable.TypeId, variable.Data);
        return;
    }
    if (variable.TypeId == ty::Text) {
        // Counted in 64 bits, since the span of two 32-bit bounds may not fit in 32. Bounds 3 to 5
        // give three files, at Data, Data + 460 and Data + 920.
        const int64_t count = int64_t(variable.HighBound) - variable.LowBound + 1;
        for (int64_t i = 0; i < count; ++i)
            closeFile(variable.Data + uint32_t(i) * TypeSize(ty::Text));
    }
    // The elements of a fixed array share one block, so a single call frees them.
    m_memory.Free(variable.Data);
}

// A handle is the place in the list plus one, which leaves 0 to mean no array. The handle freed
// last is used again first, so the list grows only when none is free.
uint32_t TBasicInterpreter::newOpenArray()
{
    auto table = std::make_unique<TOPENARRAY>();
    if (!m_freeOpenArrays.empty()) {
        const uint32_t handle = m_freeOpenArrays.back();
        m_freeOpenArrays.pop_back();
        m_openArrays[handle - 1] = std::move(table);
        return handle;
    }
    m_openArrays.push_back(std::move(table));
    return uint32_t(m_openArrays.size());
}

TOPENARRAY *TBasicInterpreter::OpenArray(uint32_t handle)
{
    if (handle == 0 || handle > m_openArrays.size())
        return nullptr;
    return m_openArrays[handle - 1].get();
}

void TBasicInterpreter::freeOpenArray(uint32_t handle, uint16_t elementType)
{
    TOPENARRAY *elements = OpenArray(handle);
    if (!elements)
        return;
    // The elements' own storage is freed while their rows can still be read; dropping the table
    // first would lose the addresses.
    for (int i = 0; elements->ReadRow(i); ++i)
        freeValue(elementType, elements->Row().get(TOPENARRAY::ElementData));
    // The emptied place makes a second call for this handle return early, so the handle cannot get
    // onto the free list twice.
    m_openArrays[handle - 1].reset();
    m_freeOpenArrays.push_back(handle);
}

void TBasicInterpreter::PushScope(const std::string &name)
{
    TScope scope;
    scope.Name = name.substr(0, 32);
    // These two marks are what PopScope returns to, so the scope must be pushed before its first
    // local is added or its first loop opened.
    scope.LoopDepth = m_loopDepth;
    scope.FirstLocal = m_localIds.size();
    m_scopes.push_back(std::move(scope));
}

void TBasicInterpreter::PopScope()
{
    if (m_scopes.empty())
        return;
    TScope &scope = m_scopes.back();
    // The locals are looked up at the current m_scopeLevel, so the caller must not change the
    // level until the scope is popped. A local already removed is passed over.
    for (size_t i = scope.FirstLocal; i < m_localIds.size(); ++i) {
        TVariable local;
        if (findVariable(m_scopeLevel, m_localIds[i], local)) {
            releaseVariable(local);
            removeVariable(m_scopeLevel, m_localIds[i]);
        }
    }
    m_localIds.resize(std::min(m_localIds.size(), scope.FirstLocal));
    // Loops the routine left open (a RETURN from inside one) end with it.
    while (m_loopDepth > scope.LoopDepth)
        removeLoop(m_loopDepth--);
    // Comes last because scope refers to the element dropped here.
    m_scopes.pop_back();
}

} // namespace interp
