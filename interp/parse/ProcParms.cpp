/*
 * Gives a host routine typed access to its arguments and its result, which stay in the script's
 * storage in little-endian form. A parameter holds only an address and a type, so each read or
 * write resolves the address again through bytes(), and a bad address shows up on access, not when
 * the parameter is added. The accessors choose the conversion by the type, and setters refuse
 * read-only parameters; each refusal is an EParameterError. The caller adds the arguments in order
 * and sets the result type before it runs the handler.
 */
#include "interp/parse/ProcParms.h"

#include "interp/run/NumericOps.h"
#include "interp/scan/ScannerText.h"
#include "interp/tables/TypeIds.h"

#include <QtEndian>
#include <cstring>

namespace interp {

// The string room counts the length byte, so a whole STRING has 256 bytes for 255 characters and a
// slot 255 bytes for 254.
TParameter::TParameter(TScriptMemory &memory, uint32_t data, uint16_t type, bool byRef,
    bool readOnly, bool isOpenArray, bool slot)
    : m_memory(&memory)
    , m_data(data)
    , m_type(type)
    , m_byRef(byRef)
    , m_readOnly(readOnly)
    , m_isOpenArray(isOpenArray)
    , m_stringRoom(slot ? ty::stringStorage - 1 : ty::stringStorage)
{
}

// The string room stays as the constructor set it, so a parameter built as a slot remains one.
void TParameter::SetTypeAndData(uint16_t type, uint32_t data)
{
    m_type = type;
    m_data = data;
}

void TParameter::badType() const
{
    throw EParameterError(QStringLiteral("Bad Parameter Type"));
}

void TParameter::checkWritable() const
{
    if (m_readOnly)
        throw EParameterError(QStringLiteral("Can not write to a Read Only parameter"));
}

// A default-constructed parameter has no memory and is refused here like an address outside the
// storage.
uint8_t *TParameter::bytes(uint32_t address, uint32_t size) const
{
    uint8_t *found = m_memory ? m_memory->Bytes(address, size) : nullptr;
    if (!found)
        throw EParameterError(QStringLiteral("Parameter data at %1 lies outside the script's "
                                             "storage")
                                  .arg(address));
    return found;
}

// The cell holds the address of the text, not the text itself, so reaching a PCHAR's characters
// takes a second lookup.
uint32_t TParameter::pcharText() const
{
    return qFromLittleEndian<uint32_t>(value(4));
}

bool TParameter::GetAsBoolean() const
{
    if (m_type == ty::Boolean)
        return *value(1) != 0;
    if (m_type == ty::Bool)
        return qFromLittleEndian<uint16_t>(value(2)) != 0;
    badType();
}

void TParameter::SetAsBoolean(bool b)
{
    checkWritable();
    if (m_type != ty::Boolean && m_type != ty::Bool)
        badType();
    if (m_type == ty::Boolean)
        *value(1) = b ? 1 : 0;
    else
        qToLittleEndian<uint16_t>(b ? 1 : 0, value(2));
}

// Works on each integer type and keeps the low 8 bits: a WORD of 300 reads as 44.
uint8_t TParameter::GetAsByte() const
{
    return uint8_t(GetAsInteger());
}

void TParameter::SetAsByte(uint8_t b)
{
    SetAsInteger(b);
}

int32_t TParameter::GetAsInteger() const
{
    switch (m_type) {
    case ty::Integer:
    case ty::LongInt:
        return qFromLittleEndian<int32_t>(value(4));
    case ty::Word:
        return qFromLittleEndian<uint16_t>(value(2));
    case ty::Byte:
        return *value(1);
    default:
        badType();
    }
}

// Narrower types keep the low bits without an error: -1 stored in a WORD reads back as 65535, and
// 256 stored in a BYTE as 0.
void TParameter::SetAsInteger(int32_t i)
{
    checkWritable();
    switch (m_type) {
    case ty::Integer:
    case ty::LongInt:
        qToLittleEndian(i, value(4));
        break;
    case ty::Word:
        qToLittleEndian(uint16_t(i), value(2));
        break;
    case ty::Byte:
        *value(1) = uint8_t(i);
        break;
    default:
        badType();
    }
}

uint16_t TParameter::GetAsWord() const
{
    return uint16_t(GetAsInteger());
}

void TParameter::SetAsWord(uint16_t w)
{
    SetAsInteger(w);
}

double TParameter::GetAsReal() const
{
    if (m_type == ty::Real)
        return qFromLittleEndian<double>(value(8));
    return GetAsInteger();
}

void TParameter::SetAsReal(double r)
{
    // SetAsInteger makes its own read-only check, so this path needs none before it.
    if (m_type != ty::Real)
        return SetAsInteger(StoredInt32(r));
    checkWritable();
    qToLittleEndian(r, value(8));
}

std::string TParameter::GetAsString() const
{
    return std::string(GetAsStringView());
}

std::string_view TParameter::GetAsStringView() const
{
    if (m_type == ty::String) {
        const uint8_t *text = value(m_stringRoom);
        // The stored length byte is capped by the room, so a slot whose byte says 255 yields 254
        // characters and the view never runs into the next element.
        return std::string_view(
            reinterpret_cast<const char *>(text + 1), std::min<size_t>(text[0], m_stringRoom - 1));
    }
    if (ty::IsPChar(m_type)) {
        const uint32_t address = pcharText();
        // A PCHAR that was never given a buffer reads as empty text.
        if (address == 0)
            return {};
        const uint32_t available = m_memory->Available(address);
        const auto *text = reinterpret_cast<const char *>(bytes(address, available));
        // The search for the NUL stops at the end of the available bytes or at maxShortString, so
        // text without a NUL is cut there.
        return std::string_view(text, strnlen(text, std::min<size_t>(available, maxShortString)));
    }
    if (m_type == ty::Char)
        return std::string_view(reinterpret_cast<const char *>(value(1)), 1);
    badType();
}

void TParameter::SetAsString(std::string_view s)
{
    checkWritable();
    if (m_type == ty::String) {
        // Longer text is cut silently: 300 characters become 254 in a slot. The cut also keeps the
        // length within its single byte.
        s = s.substr(0, std::min<size_t>(s.size(), m_stringRoom - 1));
        uint8_t *text = value(m_stringRoom);
        text[0] = uint8_t(s.size());
        std::memcpy(text + 1, s.data(), s.size());
        return;
    }
    if (!ty::IsPChar(m_type))
        badType();
    // The text goes into the buffer the cell names, which must hold it and its NUL.
    uint8_t *text = bytes(pcharText(), uint32_t(s.size()) + 1);
    std::memcpy(text, s.data(), s.size());
    text[s.size()] = 0;
}

char TParameter::GetAsChar() const
{
    if (m_type != ty::Char)
        badType();
    return char(*value(1));
}

// A STRING takes the character as text of length 1; a PCHAR is refused, although SetAsString
// accepts it.
void TParameter::SetAsChar(char c)
{
    if (m_type == ty::String)
        return SetAsString(std::string_view(&c, 1));
    checkWritable();
    if (m_type != ty::Char)
        badType();
    *value(1) = uint8_t(c);
}

// The result starts with no type and address 0, and becomes usable once SetResultType finds a
// slot.
TProcParms::TProcParms(TScriptMemory &memory, const TResultSlots &resultSlots)
    : m_memory(memory)
    , m_slots(resultSlots)
    , m_result(memory, 0, ty::None, false, false, false)
{
}

// Adding a fifth or later parameter can move the overflow list, so references from GetParameter
// should be taken after the last one is added.
void TProcParms::AddParameter(
    uint32_t data, uint16_t type, bool byRef, bool readOnly, bool isOpenArray, bool slot)
{
    const TParameter parameter(m_memory, data, type, byRef, readOnly, isOpenArray, slot);
    if (m_count < inlineCount)
        m_first[size_t(m_count)] = parameter;
    else
        m_more.push_back(parameter);
    ++m_count;
}

TParameter &TProcParms::GetParameter(int index)
{
    if (index < 1 || index > Count())
        throw EParameterError(QStringLiteral("Parameter Index out of range"));
    // With four inline places, index 4 is m_first[3] and index 5 is m_more[0].
    return index <= inlineCount ? m_first[size_t(index) - 1]
                                : m_more[size_t(index - inlineCount) - 1];
}

void TProcParms::SetResultType(uint16_t type)
{
    const uint32_t slot = m_slots.SlotOf(type);
    if (slot != 0)
        m_result.SetTypeAndData(type, slot);
}

} // namespace interp
