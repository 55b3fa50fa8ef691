/*
 * Feeds source lines held in memory to the scanner and compares the tokens, their texts and the
 * error numbers. A fake engine supplies the lines, classifies words and records what the scanner
 * reports to it. The table tests collect a whole reading through one helper, which stops at the
 * end of source or at the abort token. The other tests call the scanner step by step, because they
 * also check positions, entered lines and peeking. Each scanner is placed with MoveTo or UseText
 * before its first reading.
 */
#include "interp/scan/Scanner.h"
#include "interp/scan/Tokens.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

using namespace interp;

// Source lines in a vector; every word is unknown except a few keywords; errors are recorded
// and, as in the engine, make every later token the abort token.
class TFakeEngine : public TScanner::TEngine
{
public:
    explicit TFakeEngine(std::vector<std::string> lines)
        : lines(std::move(lines))
    {
    }
    bool SourceLine(int32_t lineNo, std::string &text) override
    {
        // Line numbers start at 1. Zero must be refused here, since it would pass the size test
        // and then wrap around as an index.
        if (lineNo < 1 || size_t(lineNo) > lines.size())
            return false;
        text = lines[size_t(lineNo) - 1];
        return true;
    }
    int32_t LastLine() const override { return int32_t(lines.size()); }
    bool ErrorPending() const override { return !errors.empty(); }
    void ReportError(int number, std::string_view) override { errors.push_back(number); }
    int ClassifyWord(const std::string &word) override
    {
        // The scanner hands words over already in upper case, which is why comparing with IF also
        // finds a source word written as if. The log shows which words were looked up.
        words.push_back(word);
        return word == "IF" ? tok::If : tok::UnknownName;
    }
    void LineEntered() override { ++linesEntered; }

    std::vector<std::string> lines;
    std::vector<int> errors;
    std::vector<std::string> words;
    int linesEntered = 0;
};

struct TScan
{
    std::vector<int> tokens;
    std::vector<std::string> texts;
    std::vector<int> errors;
};

TScan scan(std::vector<std::string> lines)
{
    TFakeEngine engine(std::move(lines));
    TScanner scanner(engine);
    scanner.MoveTo(1, 1);
    TScan result;
    // The limit of 40 tokens keeps a scanner that never reaches an end from hanging the test.
    for (int i = 0; i < 40; ++i) {
        const int token = scanner.NextToken();
        if (token == tok::EndOfSource || token == tok::Abort) {
            // The ending token is recorded without a text, so a finished reading has one more
            // token than texts.
            result.tokens.push_back(token);
            break;
        }
        result.tokens.push_back(token);
        result.texts.push_back(scanner.TokenText());
    }
    result.errors = engine.errors;
    return result;
}

TEST(ScannerTest, TokensOfOneLine)
{
    using namespace tok;
    // The tokens, not the literal readers of the same names beside them in interp.
    using tok::IntegerLiteral;
    using tok::RealLiteral;
    // A number must look past its first dot: 1..5 is two integers around DotDot, while 3. alone is
    // a real. A doubled quote inside a string stands for one quote, and two quotes alone make an
    // empty string.
    const struct
    {
        std::string line;
        std::vector<int> tokens;
        std::vector<std::string> texts;
    } cases[] = {
        {"A..B", {UnknownName, DotDot, UnknownName, EndOfSource}, {"A", "..", "B"}},
        {"1..5", {IntegerLiteral, DotDot, IntegerLiteral, EndOfSource}, {"1", "..", "5"}},
        {"'It''s' \"say \"\"hi\"\"\"", {StringLiteral, StringLiteral, EndOfSource},
            {"It's", "say \"hi\""}},
        {"$1F 1E3 2.5e-3 7 3.",
            {IntegerLiteral, RealLiteral, RealLiteral, IntegerLiteral, RealLiteral, EndOfSource},
            {"$1F", "1E3", "2.5e-3", "7", "3."}},
        {"x// remark", {UnknownName, Comment, EndOfSource}, {"X", "// remark"}},
        {":= = <> >= <= > < :",
            {Assign, Equal, NotEqual, GreaterEqual, LessEqual, Greater, Less, Colon, EndOfSource},
            {":=", "=", "<>", ">=", "<=", ">", "<", ":"}},
        {"%()*+,-;[]~/",
            {Percent, OpenParen, CloseParen, Star, Plus, Comma, Minus, Semicolon, OpenBracket,
                CloseBracket, Tilde, Slash, EndOfSource},
            {"%", "(", ")", "*", "+", ",", "-", ";", "[", "]", "~", "/"}},
        {"if Ab.cD\xe4", {If, UnknownName, EndOfSource}, {"IF", "AB.CD\xe4"}},
        {"\t a { note }b", {UnknownName, UnknownName, EndOfSource}, {"A", "B"}},
        // A brace inside a word belongs to the word.
        {"a{b", {UnknownName, EndOfSource}, {"A{B"}},
        {"''", {StringLiteral, EndOfSource}, {""}},
    };
    for (const auto &c : cases) {
        const TScan result = scan({c.line});
        EXPECT_EQ(result.tokens, c.tokens) << c.line;
        EXPECT_EQ(result.texts, c.texts) << c.line;
        EXPECT_TRUE(result.errors.empty()) << c.line;
    }
}

TEST(ScannerTest, MalformedTextsEndWithTheirError)
{
    // The last number counts the tokens delivered before the failure: x := 1.5.2 yields x and :=,
    // so 2.
    const struct
    {
        std::string line;
        int error;
        size_t tokensBefore;
    } cases[] = {
        {"x := 1.5.2", 6, 2},
        {"1E5E", 7, 0},
        {"1.5E.2", 6, 0},
        {"s := 'open", 5, 2},
        {"y := .", 6, 2},
        {"a => b", 8, 1},
        {"a == b", 8, 1},
        {"{ never closed", 9, 0},
    };
    for (const auto &c : cases) {
        const TScan result = scan({c.line});
        EXPECT_EQ(result.errors, std::vector<int> {c.error}) << c.line;
        EXPECT_EQ(result.texts.size(), c.tokensBefore) << c.line;
        // An unclosed brace is noticed only when the lines run out, so this reading ends with
        // EndOfSource although error 9 was recorded.
        const int expectedEnd = c.error == 9 ? tok::EndOfSource : tok::Abort;
        EXPECT_EQ(result.tokens.back(), expectedEnd) << c.line;
    }
}

TEST(ScannerTest, ReadsOnIntoLaterLinesAndAcrossRemarks)
{
    TFakeEngine engine({"a {starts", "inside", "ends} b", "", "  c"});
    TScanner scanner(engine);
    scanner.MoveTo(1, 1);
    std::vector<std::string> words;
    while (scanner.NextToken() == tok::UnknownName)
        words.push_back(scanner.TokenText());
    EXPECT_EQ(words, (std::vector<std::string> {"A", "B", "C"}));
    EXPECT_EQ(scanner.Token(), tok::EndOfSource);
    EXPECT_EQ(engine.linesEntered, 4);
    EXPECT_EQ(scanner.Line(), 5);

    TScanner quiet(engine);
    quiet.SetLookAhead(true);
    quiet.MoveTo(4, 1);
    EXPECT_EQ(quiet.NextToken(), tok::UnknownName);
    EXPECT_EQ(engine.linesEntered, 4);
}

// Lines whose stamps stay, so that their tokens are kept between readings.
class TStampedEngine : public TFakeEngine
{
public:
    using TFakeEngine::TFakeEngine;
    // The stamp depends on the line number alone, so it is the same at every reading.
    uint64_t LineStamp(int32_t lineNo) const override { return uint64_t(lineNo); }
};

TEST(ScannerTest, PeeksAtKeptTokensWithoutMovingAndPassesWordsUnnamed)
{
    TStampedEngine engine({"IF a", "", "  b {x} e", "c.d"});
    TScanner scanner(engine);
    scanner.MoveTo(1, 1);
    EXPECT_EQ(scanner.PeekCachedToken(), -1) << "nothing read yet";
    // This first full reading fills the kept tokens that the peeks below depend on.
    while (scanner.NextToken() != tok::EndOfSource) { }
    const int entered = engine.linesEntered;

    scanner.MoveTo(1, 1);
    ASSERT_EQ(scanner.NextToken(), tok::If);
    engine.words.clear();
    // Each peek names its word as a reading would, and leaves the position and token alone.
    const std::vector<std::pair<int, std::vector<std::string>>> peeks {
        {tok::UnknownName, {"A"}}, // on the same line
        {tok::UnknownName, {"B"}}, // over an empty line
        {-1, {}}, // a remark is left to a reading look-ahead
        {-1, {}}, // and so is a dotted name
        {tok::EndOfSource, {}},
    };
    for (const auto &[code, named] : peeks) {
        const int32_t line = scanner.Line();
        const int column = scanner.Column();
        const std::string text = scanner.TokenText();
        EXPECT_EQ(scanner.PeekCachedToken(), code);
        EXPECT_EQ(engine.words, named);
        EXPECT_EQ(scanner.Line(), line);
        EXPECT_EQ(scanner.Column(), column);
        EXPECT_EQ(scanner.TokenText(), text);
        // A real reading moves to the next token, and its words are then cleared so that the next
        // round sees only what its peek named.
        scanner.NextToken();
        engine.words.clear();
    }
    EXPECT_EQ(engine.linesEntered, entered + 3) << "only readings enter lines";

    scanner.MoveTo(1, 1);
    engine.words.clear();
    std::vector<int> passed;
    // Passing does not classify plain words, so even IF comes back as UnknownName. The test for an
    // empty list must come before back(), and the limit of 8 ends a runaway loop.
    while (passed.size() < 8 && (passed.empty() || passed.back() != tok::EndOfSource))
        passed.push_back(scanner.PassToken());
    EXPECT_EQ(passed,
        (std::vector<int> {tok::UnknownName, tok::UnknownName, tok::UnknownName, tok::UnknownName,
            tok::UnknownName, tok::EndOfSource}));
    EXPECT_EQ(engine.words, std::vector<std::string> {"C.D"}) << "a dotted name is named";
}

TEST(ScannerTest, AFullLineAndAnImmediateTextEndCleanly)
{
    const std::string longWord(255, 'w');
    TScan result = scan({longWord});
    EXPECT_EQ(result.texts, std::vector<std::string> {std::string(255, 'W')});

    TFakeEngine engine({"ignored"});
    TScanner scanner(engine);
    // The text replaces the engine's lines under the largest int32_t as line number. Reaching its
    // end must not step to a following line, as adding 1 would overflow.
    scanner.UseText(2147483647, "x := 1//");
    EXPECT_EQ(scanner.NextToken(), tok::UnknownName);
    EXPECT_EQ(scanner.NextToken(), tok::Assign);
    EXPECT_EQ(scanner.NextToken(), tok::IntegerLiteral);
    EXPECT_EQ(scanner.NextToken(), tok::Comment);
    EXPECT_EQ(scanner.NextToken(), tok::EndOfSource);
    EXPECT_EQ(scanner.Line(), 2147483647);
}

} // namespace
