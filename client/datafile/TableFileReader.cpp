/*
 * Turns the lines of a table-format file into records and each record into one array-format line.
 * open() reads past the header and learns from its last line which value columns hold time stamps;
 * readRecord() parses a line against that pattern, and writeRecord() formats what readRecord()
 * left behind. The values are views into the line reader's buffer, not copies, so a record has to
 * be written before the next one is read.
 */
#include "client/datafile/TableFileReader.h"

#include "platform/Windows1252.h"

#include <charconv>

namespace {

constexpr int headerLines = 4;

// The token up to the next comma (or the end), and text moved past that comma. Tokens are split
// at every comma; quotes do not protect one.
std::string_view takeToken(std::string_view &text, bool &more)
{
    // Without a comma the whole text is the token and nothing is left. The flag more tells an
    // empty last token from the end: "a," gives "a" with more true, then an empty token with more
    // false.
    const size_t comma = text.find(',');
    more = comma != std::string_view::npos;
    const std::string_view token = text.substr(0, comma);
    text.remove_prefix(more ? comma + 1 : text.size());
    return token;
}

// A quoted token loses its first and last character, whatever they are.
std::string_view unquote(std::string_view token)
{
    return token.size() < 2 ? std::string_view() : token.substr(1, token.size() - 2);
}

// Setting bit 0x20 folds ASCII letters to lower case, so the marker matches in either case, but
// only with its quotes.
bool isEmbeddedMarker(std::string_view token)
{
    return token.size() == 5 && token[0] == '"' && (token[1] | 0x20) == 't'
        && (token[2] | 0x20) == 'm' && ((token[3] | 0x20) == 'x' || (token[3] | 0x20) == 'n')
        && token[4] == '"';
}

void appendNumber(std::string &out, long long value)
{
    // The longest value has 19 digits and a sign, so 24 characters suffice and the error code of
    // to_chars needs no check.
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    out.append(digits, size_t(end - digits));
}

// 905 for 09:05, 5 for 00:05: the hour, then the minute with two digits, which as a number is
// hour * 100 + minute.
int hourMinute(int hour, int minute)
{
    return hour * 100 + minute;
}

class TFieldJoiner
{
public:
    explicit TFieldJoiner(std::string &out)
        : out(out)
    {
    }
    // The comma is written before the caller appends its text, so a field left empty still keeps
    // its place in the line.
    std::string &field()
    {
        if (!first)
            out += ',';
        first = false;
        return out;
    }
    void number(long long value) { appendNumber(field(), value); }

private:
    std::string &out;
    bool first = true;
};

} // namespace

TTableFileReader::TTableFileReader(const QString &fileName, const TCustomCSVOptions &options)
    : m_reader(fileName)
    , m_options(options)
{
}

bool TTableFileReader::open()
{
    if (!m_reader.open()) {
        m_error = m_reader.errorString();
        return false;
    }
    // After four lines line() still holds the fourth, which the column loop below reads. A file
    // that ends sooner leaves m_embedded empty, and the next readRecord() meets the end again.
    for (int line = 1; line <= headerLines; ++line) {
        switch (m_reader.next()) {
        case TLineReader::TResult::End:
            return true;
        case TLineReader::TResult::Error:
            m_error = m_reader.errorString();
            return false;
        case TLineReader::TResult::Line:
            break;
        }
    }
    std::string_view processing = m_reader.line();
    bool more = true;
    for (int column = 0; more; ++column) {
        const std::string_view token = takeToken(processing, more);
        // The time stamp and the record number get no entry, so index 0 of m_embedded is the third
        // column. Processing fields "TS","RN","Avg","TMx" give false, true.
        if (column < 2)
            continue;
        m_embedded.push_back(isEmbeddedMarker(token));
        m_anyEmbedded = m_anyEmbedded || m_embedded.back();
    }
    return true;
}

TTableFileReader::TRead TTableFileReader::failed(TRead read, const QString &error)
{
    m_error = error;
    return read;
}

TTableFileReader::TRead TTableFileReader::notATimeStamp(std::string_view text)
{
    // A whole line may stand where a time stamp should: show only its start.
    text = text.substr(0, 64);
    return failed(TRead::BadLine,
        QStringLiteral("Line %1: '%2' is not a valid date and time")
            .arg(m_reader.lineNumber())
            .arg(Windows1252::toUnicode(QByteArray(text.data(), qsizetype(text.size())))));
}

TTableFileReader::TRead TTableFileReader::readRecord()
{
    switch (m_reader.next()) {
    case TLineReader::TResult::End:
        return TRead::End;
    case TLineReader::TResult::Error:
        return failed(TRead::Error, m_reader.errorString());
    case TLineReader::TResult::Line:
        break;
    }
    std::string_view rest = m_reader.line();
    // A blank last line is the end of the file, not a record.
    if (rest.empty() && m_reader.consumed() >= m_reader.size())
        return TRead::End;
    bool more = false;
    const std::string_view stampText = unquote(takeToken(rest, more));
    const auto stamp = TTableTimeStamp::parse(stampText);
    if (!stamp)
        return notATimeStamp(stampText);
    m_stamp = *stamp;
    // The record number is read past and dropped. A line that holds a time stamp alone is still a
    // record, with no values.
    if (more)
        takeToken(rest, more);
    m_values = more ? rest : std::string_view();
    // When embedded stamps are passed on as text they are not parsed, so an unreadable one does
    // not make the line bad.
    if (!m_anyEmbedded || !convertsEmbedded())
        return TRead::Record;

    m_embeddedStamps.clear();
    std::string_view values = m_values;
    more = !values.empty();
    // The header's columns drive this loop, so a record that passes has exactly one parsed stamp
    // per marked column, which writeRecord() counts on. It works on a copy of the view because
    // writeRecord() splits m_values again.
    for (const bool embedded : m_embedded) {
        const std::string_view token = more ? takeToken(values, more) : std::string_view();
        if (!embedded)
            continue;
        const std::string_view text = unquote(token);
        const auto embeddedStamp = TTableTimeStamp::parse(text);
        if (!embeddedStamp)
            return notATimeStamp(text);
        m_embeddedStamps.push_back(*embeddedStamp);
    }
    return TRead::Record;
}

void TTableFileReader::writeRecord(std::string &out) const
{
    // Midnight may count as the end of the day before, and then year and day must both come from
    // that day: 2024-01-01 00:00:00 is written as 2023, 365, 2400.
    const bool midnightAs2400 = m_options.midnight_is_2400 && m_stamp.isMidnight();
    const TTableTimeStamp day = midnightAs2400 ? m_stamp.previousDay() : m_stamp;
    TFieldJoiner fields(out);
    if (m_options.include_array_id)
        fields.number(m_options.array_id_mask);
    if (m_options.timestamp_year)
        fields.number(day.year);
    if (m_options.timestamp_julian_day)
        fields.number(day.dayOfYear());
    if (m_options.timestamp_hour_min)
        fields.number(
            midnightAs2400 ? hourMinute(24, 0) : hourMinute(m_stamp.hour, m_stamp.minute));
    if (m_options.timestamp_seconds)
        fields.number(m_stamp.second);

    std::string_view values = m_values;
    bool more = !values.empty();
    size_t embeddedIndex = 0;
    // The line gets the header's number of value columns whatever the record holds: with three
    // unmarked columns, the values "1,2" become "1,2," and a fourth value would be left out.
    for (const bool embedded : m_embedded) {
        const std::string_view token = more ? takeToken(values, more) : std::string_view();
        std::string &field = fields.field();
        if (!embedded || !convertsEmbedded()) {
            field.append(token);
            continue;
        }
        // This index moves only at marked columns, in the order in which readRecord() stored the
        // stamps.
        const TTableTimeStamp &at = m_embeddedStamps[embeddedIndex++];
        if (m_options.embedded_hour_min)
            appendNumber(field, hourMinute(at.hour, at.minute));
        // One marked column can become two fields, 09:05:30 giving 905,30. The comma is added by
        // hand because field() was called once for the column; with both options off the field
        // stays empty.
        if (m_options.embedded_hour_min && m_options.embedded_seconds)
            field += ',';
        if (m_options.embedded_seconds)
            appendNumber(field, at.second);
    }
    out += "\r\n";
}
