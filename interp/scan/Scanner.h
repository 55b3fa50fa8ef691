#pragma once
// The lexical scanner of the script language: it reads the current source line from the
// current column and turns it into tokens, moving on to later lines by itself. Naming a word
// (keyword, routine, variable, type) and reporting errors belong to the engine behind it.
#include "interp/scan/ScannerText.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace interp {

class TScanner
{
public:
    // What the scanner needs of the engine that runs it.
    class TEngine
    {
    public:
        virtual ~TEngine() = default;
        // The text of a stored source line; false when the line does not exist.
        virtual bool SourceLine(int32_t lineNo, std::string &text) = 0;
        // Changes whenever a line's text is stored anew; 0 asks the scanner to read the text.
        virtual uint64_t LineStamp(int32_t) const { return 0; }
        virtual int32_t LastLine() const = 0;
        // While an error is pending every token is the abort token.
        virtual bool ErrorPending() const = 0;
        virtual void ReportError(int number, std::string_view detail) = 0;
        // The token code of a word read in capitals.
        virtual int ClassifyWord(const std::string &word) = 0;
        // The code of a keyword, whose meaning never changes; -1 for other words.
        virtual int KeywordCode(const std::string &) const { return -1; }
        // A number that names the word from now on (-1 for none yet), handed back with it.
        virtual int32_t NameId(const std::string &) const { return -1; }
        // The token code of a word known to be no keyword.
        virtual int ClassifyName(const std::string &word, int32_t) { return ClassifyWord(word); }
        // The scanner read on into the next line by itself (not during a look-ahead).
        virtual void LineEntered() = 0;
    };

    explicit TScanner(TEngine &engine);

    // Reads the next token; the code and its text are then current.
    int NextToken() { return read(true); }
    // Reads the next token as NextToken does, but a word read before that is no keyword (nor a
    // dotted name, whose naming can fail) comes back as UnknownName without being named: for
    // passing over code that is not run.
    int PassToken() { return read(false); }
    // Reads the next token only from what earlier reads left in the cache: a word that is no
    // keyword comes back as UnknownName with its name number (-1 for none), unnamed.
    // Nothing is reported; -1 where no token was read before (or a remark never ends).
    int NextCachedToken(int32_t &nameId);
    // The code of the next token when earlier reads left it in the cache, a word named as
    // NextToken names it (a dotted name, whose naming can fail, excepted); -1 otherwise. The
    // position, token and text stay as they are, and nothing is reported or announced.
    int PeekCachedToken();
    // Makes a line current from a column on (1-based); a missing line reads as empty.
    void MoveTo(int32_t lineNo, int column);
    // Returns to a position read before; the line's text is kept when the line is current.
    void Reposition(int32_t lineNo, int column);
    // A text that is no stored line, made current at column 1 under a line number of its own.
    void UseText(int32_t lineNo, std::string_view text);

    int32_t Line() const { return m_line; }
    int Column() const { return m_column; }
    int Token() const { return m_token; }
    const std::string &TokenText() const { return m_tokenText; }
    std::string_view LineText() const { return m_lineText; }
    void SetToken(int token) { m_token = token; }
    void SetTokenText(const std::string &text) { m_tokenText = text; }
    void SetTokenText(std::string &&text) { m_tokenText = std::move(text); }
    std::string TakeTokenText() { return std::move(m_tokenText); }
    // During a look-ahead lines entered are not announced.
    void SetLookAhead(bool lookAhead) { m_lookAhead = lookAhead; }

private:
    // The tokens read before from a line, by the column each starts at (a token lies on one
    // line); tokens with an error are not kept. Words keep their text, and are
    // named anew each time, since names change meaning while a script runs.
    struct TCachedToken
    {
        int token;
        bool isWord;
        int keyword;
        int32_t nameId;
        int endColumn;
        std::string text;
        // A dotted name, whose naming can fail.
        bool dotted;
    };
    struct TLineTokens
    {
        std::string text;
        uint64_t stamp = 0;
        std::array<int16_t, 258> byColumn;
        // By column, the first column from there on that holds no blank, so that moving to the
        // next token reads no text; 0 where the line is too long to have one.
        std::array<uint8_t, 258> nonBlank;
        std::vector<TCachedToken> tokens;
    };
    // Lines up to this number are found by number; others (texts read outside the script)
    // share a map that starts again when it grows beyond the bound.
    static constexpr int32_t maxIndexedLine = 1 << 16;
    static constexpr size_t maxOtherLines = 64;

    int read(bool nameWords);
    TCachedToken *cachedAt(int column);
    static TCachedToken *cachedAt(TLineTokens &entry, int column);
    // Advances the column over tabs and blanks.
    void skipBlanks();
    // The entry of a later line when its tokens are cached for its current text; else null.
    TLineTokens *keptEntry(int32_t lineNo);
    // Makes a cached token's text and end current.
    void take(const TCachedToken &token);
    // A word's name number, asked for until the name has one.
    int32_t nameIdOf(TCachedToken &token);
    TLineTokens &cacheEntry(int32_t lineNo);
    // Makes the entry's text current; its tokens go when the text differs.
    void useEntry(TLineTokens &entry, std::string_view text, uint64_t stamp);
    // Reads the token at the column without naming a word; isWord tells that the text is one.
    int lex(bool &isWord);
    enum class TSkip { Token, End, OpenRemark };
    // Moves past blanks, line ends and remarks.
    TSkip skipToToken();
    bool skipToTokenOrReport();
    bool nextLine();
    int readString(char quote);
    int readNumber();
    int readOperator();
    int readPunctuation(char c);
    bool more() const { return size_t(m_column) <= m_lineText.size(); }
    char at(int column) const
    {
        return size_t(column) <= m_lineText.size() ? m_lineText[size_t(column) - 1] : '\0';
    }

    TEngine &m_engine;
    int32_t m_line = 0;
    int m_column = 1;
    // The current line's text, held by its cache entry.
    std::string_view m_lineText;
    std::string m_fetched;
    int m_token = 0;
    std::string m_tokenText;
    bool m_lookAhead = false;
    std::vector<std::unique_ptr<TLineTokens>> m_cacheByLine;
    std::unordered_map<int32_t, std::unique_ptr<TLineTokens>> m_otherLines;
    TLineTokens *m_lineTokens = nullptr;
};

} // namespace interp
