/*
 * Turns source lines into tokens and remembers them by line and starting column, so that code run
 * repeatedly need not be lexed again. MoveTo or UseText makes a line's cache entry current; read
 * then skips blanks and remarks, takes the cached token at the column or lexes and stores one.
 * Keyword codes are kept with the token, while other words go back to the engine for their present
 * meaning. NextCachedToken and PeekCachedToken work from the cache alone, the first moving the
 * position and the second leaving it. Columns are 1-based, and the current text is a view into the
 * current entry.
 */
#include "interp/scan/Scanner.h"

#include "interp/scan/ScannerText.h"
#include "interp/scan/Tokens.h"

#include <cctype>

namespace interp {

namespace {

// The point is missing here so that a dotted name is read as one word; lex cuts a range apart
// afterwards.
const TCharSet wordDelimiters = charSet("\t ()*+,-/:;<=>[]");

bool isHexDigit(char c)
{
    // The cast matters because isxdigit is undefined for negative values, which a plain char can
    // hold.
    return std::isxdigit(static_cast<unsigned char>(c)) != 0;
}

bool isOperatorChar(char c)
{
    return c == '<' || c == '=' || c == '>';
}

// Fills the table from right to left, carrying the nearest non-blank column along. For "  IF"
// columns 1 to 3 give 3, column 4 gives 4, and column 5, just past the text, gives itself to stand
// for the line's end. It is a template because the entry type is private to TScanner and cannot be
// named here.
template<typename TEntry> void markNonBlanks(TEntry &entry)
{
    const std::string &text = entry.text;
    entry.nonBlank.fill(0);
    if (text.size() + 1 >= entry.nonBlank.size())
        return;
    size_t next = text.size() + 1;
    entry.nonBlank[next] = uint8_t(next);
    for (size_t column = text.size(); column >= 1; --column) {
        if (text[column - 1] != ' ' && text[column - 1] != '\t')
            next = column;
        entry.nonBlank[column] = uint8_t(next);
    }
}

} // namespace

TScanner::TScanner(TEngine &engine)
    : m_engine(engine)
{
}

void TScanner::MoveTo(int32_t lineNo, int column)
{
    m_line = lineNo;
    m_column = column;
    TLineTokens &entry = cacheEntry(lineNo);
    const uint64_t stamp = m_engine.LineStamp(lineNo);
    // A matching stamp saves fetching the text. A stamp of 0 does not count as a match, so such a
    // line is fetched again and useEntry compares the texts.
    if (stamp != 0 && entry.stamp == stamp) {
        m_lineTokens = &entry;
        m_lineText = entry.text;
        return;
    }
    if (!m_engine.SourceLine(lineNo, m_fetched))
        m_fetched.clear();
    useEntry(entry, m_fetched, stamp);
}

// Finds or creates the entry of a line. Entries are held by pointer, so they stay in place when
// the vector grows, and m_lineTokens and m_lineText remain valid.
TScanner::TLineTokens &TScanner::cacheEntry(int32_t lineNo)
{
    std::unique_ptr<TLineTokens> *slot = nullptr;
    if (lineNo >= 1 && lineNo <= maxIndexedLine) {
        if (size_t(lineNo) >= m_cacheByLine.size())
            m_cacheByLine.resize(size_t(lineNo) + 1);
        slot = &m_cacheByLine[size_t(lineNo)];
    } else {
        // With 65 texts held, a further line number empties the map. The current entry may be
        // among those dropped, so the pointer and the view into it are reset as well.
        if (m_otherLines.size() > maxOtherLines && !m_otherLines.count(lineNo)) {
            m_otherLines.clear();
            m_lineTokens = nullptr;
            m_lineText = {};
        }
        slot = &m_otherLines[lineNo];
    }
    // The two arrays have no initial values and must be filled here: useEntry would leave them
    // alone if the first text is empty, since it then equals the new entry's text. In byColumn, -1
    // marks a column where no token is known.
    if (!*slot) {
        *slot = std::make_unique<TLineTokens>();
        (*slot)->byColumn.fill(-1);
        markNonBlanks(**slot);
    }
    return **slot;
}

void TScanner::useEntry(TLineTokens &entry, std::string_view text, uint64_t stamp)
{
    // Tokens survive a new stamp as long as the text is the same; they hold columns and must go
    // when it differs.
    if (entry.text != text) {
        entry.text = text;
        entry.byColumn.fill(-1);
        entry.tokens.clear();
        markNonBlanks(entry);
    }
    entry.stamp = stamp;
    m_lineTokens = &entry;
    m_lineText = entry.text;
}

void TScanner::Reposition(int32_t lineNo, int column)
{
    if (lineNo != m_line)
        return MoveTo(lineNo, column);
    m_column = column;
}

void TScanner::UseText(int32_t lineNo, std::string_view text)
{
    m_line = lineNo;
    m_column = 1;
    // Stamp 0 keeps MoveTo from later taking this text for the stored line of the same number.
    useEntry(cacheEntry(lineNo), text, 0);
}

bool TScanner::nextLine()
{
    // Widened to 64 bits so that adding 1 to the largest line number cannot overflow. On false the
    // position is unchanged.
    if (int64_t(m_line) + 1 > m_engine.LastLine())
        return false;
    MoveTo(m_line + 1, 1);
    // Announced after MoveTo, so the engine already sees the new line as current.
    if (!m_lookAhead)
        m_engine.LineEntered();
    return true;
}

void TScanner::skipBlanks()
{
    if (m_lineTokens && m_column >= 1 && size_t(m_column) < m_lineTokens->nonBlank.size()) {
        const uint8_t next = m_lineTokens->nonBlank[size_t(m_column)];
        if (next != 0) {
            m_column = next;
            return;
        }
    }
    SkipBlanks(m_lineText, m_column);
}

// Stops at the first character of a token, or tells whether the source ended plainly or inside a
// remark. After a remark closes, the outer loop starts over, since blanks, line ends or another
// remark may follow.
TScanner::TSkip TScanner::skipToToken()
{
    for (;;) {
        skipBlanks();
        if (!more()) {
            if (!nextLine())
                return TSkip::End;
            continue;
        }
        if (at(m_column) != '{')
            return TSkip::Token;
        // A remark runs to the next closing brace, on this line or a later one.
        for (;;) {
            // m_column as a 0-based index is the character after the opening brace.
            const size_t close = m_lineText.find('}', size_t(m_column));
            if (close != std::string::npos) {
                // close is 0-based, so the brace stands at column close + 1 and reading goes on
                // one further: in "{x}y" close is 2 and the column becomes 4, the y.
                m_column = int(close) + 2;
                break;
            }
            if (!nextLine())
                return TSkip::OpenRemark;
            // Column 0 makes the search begin at index 0; with 1 it would miss a closing brace
            // that starts the line.
            m_column = 0;
        }
    }
}

bool TScanner::skipToTokenOrReport()
{
    const TSkip skipped = skipToToken();
    if (skipped == TSkip::OpenRemark)
        m_engine.ReportError(9, {});
    return skipped == TSkip::Token;
}

// Reads one token, from the cache if possible. A pending error is checked first, before the
// position moves.
int TScanner::read(bool nameWords)
{
    m_tokenText.clear();
    if (m_engine.ErrorPending())
        return m_token = tok::Abort;
    if (!skipToTokenOrReport())
        return m_token = tok::EndOfSource;
    if (TCachedToken *token = cachedAt(m_column)) {
        take(*token);
        if (!token->isWord)
            return m_token = token->token;
        if (token->keyword >= 0)
            return m_token = token->keyword;
        // A dotted name is named even when passing over code, so that a failure in naming it still
        // shows.
        if (!nameWords && !token->dotted)
            return m_token = tok::UnknownName;
        return m_token = m_engine.ClassifyName(m_tokenText, nameIdOf(*token));
    }
    // Noted before lex moves m_column, because the cache is keyed by where a token starts.
    const size_t column = size_t(m_column);
    bool isWord = false;
    const int token = lex(isWord);
    const int keyword = isWord ? m_engine.KeywordCode(m_tokenText) : -1;
    // A token that raised an error is left out, so reading it again reports the error again. One
    // that starts beyond the table is lexed anew each time.
    if (m_lineTokens && column < m_lineTokens->byColumn.size() && token != tok::Abort
        && !m_engine.ErrorPending()) {
        m_lineTokens->byColumn[column] = int16_t(m_lineTokens->tokens.size());
        m_lineTokens->tokens.push_back({token, isWord, keyword, -1, m_column, m_tokenText,
            isWord && m_tokenText.find('.') != std::string::npos});
    }
    if (!isWord)
        return m_token = token;
    // A first reading names the word whatever nameWords says, with -1 as its name number; the
    // number is asked for when the token is next taken from the cache.
    return m_token = keyword >= 0 ? keyword : m_engine.ClassifyName(m_tokenText, -1);
}

// Moves the position like a normal read but leaves m_token as it was. When no token is cached at
// the place reached, the position stays at that token's start, so a caller that wants to go back
// must have saved it.
int TScanner::NextCachedToken(int32_t &nameId)
{
    nameId = -1;
    m_tokenText.clear();
    const TSkip skipped = skipToToken();
    if (skipped != TSkip::Token)
        return skipped == TSkip::End ? tok::EndOfSource : -1;
    TCachedToken *token = cachedAt(m_column);
    if (!token)
        return -1;
    take(*token);
    if (!token->isWord)
        return token->token;
    if (token->keyword >= 0)
        return token->keyword;
    nameId = nameIdOf(*token);
    return tok::UnknownName;
}

// Follows the cached lines with local variables, giving up with -1 as soon as a step would need
// text to be read.
int TScanner::PeekCachedToken()
{
    if (m_engine.ErrorPending())
        return tok::Abort;
    if (!m_lineTokens)
        return -1;
    // Walks the cached entries without making another line current.
    TLineTokens *entry = m_lineTokens;
    int32_t line = m_line;
    int column = m_column;
    for (;;) {
        if (column < 1 || size_t(column) >= entry->nonBlank.size()
            || entry->nonBlank[size_t(column)] == 0)
            return -1;
        column = entry->nonBlank[size_t(column)];
        // A column within the text is a token or remark; one past the text is the line's end, and
        // the walk goes on below with the next line.
        if (size_t(column) <= entry->text.size()) {
            // A remark is left to the reading look-ahead.
            if (entry->text[size_t(column) - 1] == '{')
                return -1;
            TCachedToken *token = cachedAt(*entry, column);
            if (!token)
                return -1;
            if (!token->isWord)
                return token->token;
            if (token->keyword >= 0)
                return token->keyword;
            if (token->dotted)
                return -1;
            return m_engine.ClassifyName(token->text, nameIdOf(*token));
        }
        if (int64_t(line) + 1 > m_engine.LastLine())
            return tok::EndOfSource;
        // keptEntry neither creates nor fetches, so a later line that was not visited under its
        // present stamp ends the walk.
        entry = keptEntry(++line);
        if (!entry)
            return -1;
        column = 1;
    }
}

TScanner::TLineTokens *TScanner::keptEntry(int32_t lineNo)
{
    if (lineNo < 1 || size_t(lineNo) >= m_cacheByLine.size() || !m_cacheByLine[size_t(lineNo)])
        return nullptr;
    TLineTokens &entry = *m_cacheByLine[size_t(lineNo)];
    const uint64_t stamp = m_engine.LineStamp(lineNo);
    return stamp != 0 && entry.stamp == stamp ? &entry : nullptr;
}

TScanner::TCachedToken *TScanner::cachedAt(int column)
{
    return m_lineTokens ? cachedAt(*m_lineTokens, column) : nullptr;
}

// The result points into entry.tokens, so it is valid until a token is added to that line or its
// text changes.
TScanner::TCachedToken *TScanner::cachedAt(TLineTokens &entry, int column)
{
    if (column < 0 || size_t(column) >= entry.byColumn.size())
        return nullptr;
    const int16_t index = entry.byColumn[size_t(column)];
    return index < 0 ? nullptr : &entry.tokens[size_t(index)];
}

void TScanner::take(const TCachedToken &token)
{
    m_column = token.endColumn;
    m_tokenText = token.text;
}

int32_t TScanner::nameIdOf(TCachedToken &token)
{
    if (token.nameId < 0)
        token.nameId = m_engine.NameId(token.text);
    return token.nameId;
}

// Chooses the reader by the first character; what no other reader claims is read as a word. isWord
// is set just for words, so the caller must start it as false.
int TScanner::lex(bool &isWord)
{
    const char c = at(m_column);
    if (c == '"' || c == '\'')
        return readString(c);
    if (c == '$' || isDigit(c))
        return readNumber();
    if (c == ':' || isOperatorChar(c))
        return readOperator();
    if (c == '%' || c == '(' || c == ')' || c == '*' || c == '+' || c == ',' || c == '-' || c == '.'
        || c == '/' || c == ';' || c == '[' || c == ']' || c == '~')
        return readPunctuation(c);
    NextWord(m_lineText, m_column, m_tokenText, wordDelimiters, true);
    // A range A..B is three tokens although a point belongs to a (dotted) name.
    const size_t range = m_tokenText.find("..");
    if (range != std::string::npos) {
        // Steps back to the first point: for "A..B" read from column 1 the column goes from 5 to 2
        // and the text becomes "A".
        m_column -= int(m_tokenText.size() - range);
        m_tokenText.resize(range);
    }
    isWord = true;
    return tok::UnknownName;
}

int TScanner::readString(char quote)
{
    ++m_column;
    for (;;) {
        if (!more()) {
            m_engine.ReportError(5, {});
            return tok::Abort;
        }
        const char c = at(m_column++);
        if (c == quote) {
            // Past the line's end at gives '\0', so a closing quote may be the last character. A
            // doubled quote stands for one: 'a''b' gives a'b.
            if (at(m_column) != quote)
                return tok::StringLiteral;
            ++m_column;
        }
        // Characters beyond the limit are passed over without an error, so the closing quote is
        // still found.
        if (m_tokenText.size() < maxShortString)
            m_tokenText += c;
    }
}

int TScanner::readNumber()
{
    const bool hex = at(m_column) == '$';
    bool point = false;
    bool exponent = false;
    m_tokenText += at(m_column++);
    while (more()) {
        const char c = at(m_column);
        // Hexadecimal digits are tested before the exponent, so the E in "$1E" is a digit and the
        // token an integer.
        if (isDigit(c) || (hex && isHexDigit(c))) {
            m_tokenText += c;
            ++m_column;
        } else if (c == '.') {
            // Two points belong to a range: "1..5" ends the number at 1 and leaves the points for
            // the next read.
            if (at(m_column + 1) == '.')
                break;
            if (point || exponent) {
                m_engine.ReportError(6, {});
                return tok::Abort;
            }
            point = true;
            m_tokenText += c;
            ++m_column;
        } else if (c == 'E' || c == 'e') {
            if (exponent) {
                m_engine.ReportError(7, {});
                return tok::Abort;
            }
            exponent = true;
            m_tokenText += c;
            ++m_column;
            // A sign belongs to the number just after the E: "1E-3" is one token, while "1-3"
            // stops before the minus.
            if (more() && (at(m_column) == '+' || at(m_column) == '-'))
                m_tokenText += at(m_column++);
        } else {
            break;
        }
    }
    return point || exponent ? tok::RealLiteral : tok::IntegerLiteral;
}

// Joins a second operator character without looking at the pair first, so "=>" is error 8 although
// "= >" reads as two tokens.
int TScanner::readOperator()
{
    m_tokenText += at(m_column++);
    if (more() && isOperatorChar(at(m_column)))
        m_tokenText += at(m_column++);
    if (m_tokenText == ":")
        return tok::Colon;
    if (m_tokenText == ":=")
        return tok::Assign;
    if (m_tokenText == "=")
        return tok::Equal;
    if (m_tokenText == ">")
        return tok::Greater;
    if (m_tokenText == "<")
        return tok::Less;
    if (m_tokenText == "<>")
        return tok::NotEqual;
    if (m_tokenText == ">=")
        return tok::GreaterEqual;
    if (m_tokenText == "<=")
        return tok::LessEqual;
    // Such as "=>" or "==": no operator of the language.
    m_engine.ReportError(8, {});
    return tok::Abort;
}

// The column moves on before the switch, so the cases that look ahead see the character after c.
int TScanner::readPunctuation(char c)
{
    m_tokenText += c;
    ++m_column;
    switch (c) {
    case '%':
        return tok::Percent;
    case '(':
        return tok::OpenParen;
    case ')':
        return tok::CloseParen;
    case '*':
        return tok::Star;
    case '+':
        return tok::Plus;
    case ',':
        return tok::Comma;
    case '-':
        return tok::Minus;
    case ';':
        return tok::Semicolon;
    case '[':
        return tok::OpenBracket;
    case ']':
        return tok::CloseBracket;
    case '~':
        return tok::Tilde;
    case '.':
        if (more() && at(m_column) == '.') {
            m_tokenText += at(m_column++);
            return tok::DotDot;
        }
        // A point alone starts nothing; the run must not end as if it had succeeded.
        m_engine.ReportError(6, {});
        return tok::Abort;
    default: // '/'
        if (more() && at(m_column) == '/') {
            // The column is at the second slash, so minus 2 is the 0-based index of the first: in
            // "X//y" it is 3 and the text becomes "//y". Moving past the end sends the next read
            // to the following line.
            m_tokenText = m_lineText.substr(size_t(m_column) - 2);
            m_column = int(m_lineText.size()) + 1;
            return tok::Comment;
        }
        return tok::Slash;
    }
}

} // namespace interp
