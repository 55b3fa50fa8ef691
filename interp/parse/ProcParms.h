#pragma once
// What a host routine receives: its arguments as typed parameters, each naming where its value
// lives in the script's storage, and the parameter its result goes into. The accessors convert
// between the parameter's type and the asked one as the interface defines, and refuse others.
#include "interp/run/ResultSlots.h"

#include "messaging/core/VmrException.h"

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace interp {

// Misuse of a parameter by a host routine.
class EParameterError : public EVmrException
{
public:
    using EVmrException::EVmrException;
};

class TParameter
{
public:
    // An unused place, until a parameter is put there.
    TParameter() = default;
    // A slot is a STRING inside a record or fixed array: its 255 bytes hold 254 characters.
    TParameter(TScriptMemory &memory, uint32_t data, uint16_t type, bool byRef, bool readOnly,
        bool isOpenArray, bool slot = false);

    uint32_t GetData() const { return m_data; }
    uint16_t ParamType() const { return m_type; }
    bool ByRef() const { return m_byRef; }
    bool ReadOnly() const { return m_readOnly; }
    bool IsOpenArray() const { return m_isOpenArray; }
    void SetTypeAndData(uint16_t type, uint32_t data);

    bool GetAsBoolean() const;
    void SetAsBoolean(bool value);
    uint8_t GetAsByte() const;
    void SetAsByte(uint8_t value);
    int32_t GetAsInteger() const;
    void SetAsInteger(int32_t value);
    int32_t GetAsLongint() const { return GetAsInteger(); }
    void SetAsLongint(int32_t value) { SetAsInteger(value); }
    uint16_t GetAsWord() const;
    void SetAsWord(uint16_t value);
    double GetAsReal() const;
    void SetAsReal(double value);
    std::string GetAsString() const;
    // The same text where it is stored, good until the script's storage changes: reading a
    // text argument copies nothing.
    std::string_view GetAsStringView() const;
    void SetAsString(std::string_view value);
    char GetAsChar() const;
    void SetAsChar(char value);

private:
    [[noreturn]] void badType() const;
    void checkWritable() const;
    // The value's bytes; a parameter whose data lies outside the script's storage is refused.
    uint8_t *bytes(uint32_t address, uint32_t size) const;
    uint8_t *value(uint32_t size) const { return bytes(m_data, size); }
    uint32_t pcharText() const;

    TScriptMemory *m_memory = nullptr;
    uint32_t m_data = 0;
    uint16_t m_type = 0;
    bool m_byRef = false;
    bool m_readOnly = false;
    bool m_isOpenArray = false;
    uint32_t m_stringRoom = 0;
};

class TProcParms
{
public:
    TProcParms(TScriptMemory &memory, const TResultSlots &resultSlots);

    int Count() const { return m_count; }
    void AddParameter(uint32_t data, uint16_t type, bool byRef, bool readOnly, bool isOpenArray,
        bool slot = false);
    // From 1 to Count.
    TParameter &GetParameter(int index);
    // Points Result at the result slot of the type; types without a slot leave it unchanged.
    void SetResultType(uint16_t type);
    TParameter &Result() { return m_result; }

    bool Ok = true;
    std::string ErrorText;

private:
    // A call of a few parameters, the common one, keeps them here and allocates nothing.
    static constexpr int inlineCount = 4;

    TScriptMemory &m_memory;
    const TResultSlots &m_slots;
    int m_count = 0;
    std::array<TParameter, inlineCount> m_first;
    std::vector<TParameter> m_more;
    TParameter m_result;
};

} // namespace interp
