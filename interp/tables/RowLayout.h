#pragma once
// Fixed-size row records of the interpreter's tables, as byte images in the layout that table
// files store: little-endian numbers at fixed offsets and length-prefixed short strings. A
// field names its type and offset; a row view reads and writes fields of one row buffer.
// Reference fields hold 4-byte handles that the table's user hands out, never addresses.
#include <QtEndian>
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string_view>

namespace interp {

struct Int32Field
{
    int offset;
};
struct WordField
{
    int offset;
};
struct ByteField
{
    int offset;
};
struct DoubleField
{
    int offset;
};
struct HandleField
{
    int offset;
};
// A short string of at most `capacity` characters in capacity + 1 bytes, the first its length.
struct TextField
{
    int offset;
    int capacity;
};

// One part of a table's key, compared as its field type says.
struct KeyPart
{
    enum Kind : uint8_t { Int32, Word, Byte, Text };
    constexpr KeyPart(Int32Field f)
        : kind(Int32)
        , offset(f.offset)
    {
    }
    constexpr KeyPart(WordField f)
        : kind(Word)
        , offset(f.offset)
    {
    }
    constexpr KeyPart(ByteField f)
        : kind(Byte)
        , offset(f.offset)
    {
    }
    constexpr KeyPart(TextField f)
        : kind(Text)
        , offset(f.offset)
        , capacity(f.capacity)
    {
    }
    Kind kind;
    int offset;
    int capacity = 0;
};

// Every row begins with its group, the first key part of every table.
inline constexpr Int32Field Group {0};

// Cuts a text to a field's capacity.
inline std::string_view cutTo(std::string_view text, int capacity)
{
    return text.substr(0, std::min<size_t>(text.size(), size_t(capacity)));
}

class TRowView
{
public:
    explicit TRowView(uint8_t *data)
        : m_data(data)
    {
    }
    uint8_t *data() const { return m_data; }

    int32_t get(Int32Field f) const { return qFromLittleEndian<int32_t>(m_data + f.offset); }
    uint16_t get(WordField f) const { return qFromLittleEndian<uint16_t>(m_data + f.offset); }
    uint8_t get(ByteField f) const { return m_data[f.offset]; }
    double get(DoubleField f) const { return qFromLittleEndian<double>(m_data + f.offset); }
    uint32_t get(HandleField f) const { return qFromLittleEndian<uint32_t>(m_data + f.offset); }
    // A stored length beyond the capacity (a damaged row) reads as the capacity.
    std::string_view get(TextField f) const
    {
        const char *text = reinterpret_cast<const char *>(m_data + f.offset);
        return {text + 1, std::min<size_t>(uint8_t(text[0]), size_t(f.capacity))};
    }

    void set(Int32Field f, int32_t v) { qToLittleEndian(v, m_data + f.offset); }
    void set(WordField f, uint16_t v) { qToLittleEndian(v, m_data + f.offset); }
    void set(ByteField f, uint8_t v) { m_data[f.offset] = v; }
    void set(DoubleField f, double v) { qToLittleEndian(v, m_data + f.offset); }
    void set(HandleField f, uint32_t v) { qToLittleEndian(v, m_data + f.offset); }
    // Cuts the text to the capacity and zeroes the unused bytes, so equal rows are equal bytes.
    void set(TextField f, std::string_view v)
    {
        v = cutTo(v, f.capacity);
        uint8_t *field = m_data + f.offset;
        field[0] = uint8_t(v.size());
        // An empty view may have no data at all, which memcpy must not be given.
        if (!v.empty())
            std::memcpy(field + 1, v.data(), v.size());
        std::memset(field + 1 + v.size(), 0, size_t(f.capacity) - v.size());
    }

private:
    uint8_t *m_data;
};

// -1, 0 or 1 as a is below, equal to or above b.
template<typename T> int compareNumbers(T a, T b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

// Compares two rows part by part: Int32 signed, Word and Byte unsigned, texts byte by byte by
// unsigned code over the shorter length, then the shorter first.
int compareRows(const uint8_t *a, const uint8_t *b, std::initializer_list<KeyPart> key);

// True when every text field's length fits its capacity, so the row can be read safely.
bool textsFit(const uint8_t *row, std::initializer_list<TextField> texts);

} // namespace interp
