/*
 * Checks the lookup of error texts by number and the lookup of keywords by name, without running a
 * script. ErrorText is called directly with a number, a detail and a third string, which shows how
 * each text is composed, including numbers that have no text. The keyword test fills a TCOMMAND
 * table through PostKeywords and then reads codes from the row that a search has found.
 */
#include "interp/engine/ErrorTexts.h"
#include "interp/scan/Keywords.h"
#include "interp/scan/SourceTables.h"

#include <gtest/gtest.h>

namespace {

using namespace interp;

TEST(ErrorTextsTest, EveryNumberHasItsText)
{
    // Most texts are fixed and are given an empty detail. Numbers 1, 3, 4, 15, 22 and 53 build the
    // detail into the text, so 22 with ")" gives ") Expected.", and 61 consists of the detail
    // alone.
    const struct
    {
        int number;
        const char *detail;
        const char *text;
    } cases[] = {
        {0, "x", "Unknown Error"},
        {1, "RUN", "Procedure RUN not defined."},
        {2, "", "Module Keyword or Name is Expected."},
        {3, "lib.so", "Module lib.so Could not be loaded."},
        {4, "F", "Dynamic Function F Not Found."},
        {5, "", "String is not terminated on this line."},
        {6, "", "Improper place for \".\"."},
        {7, "", "Multiple E characters are not allowed."},
        {8, "ignored", "Illegal statement or Unknown Identifier - FOO"},
        {9, "", "Remark not closed before end of file."},
        {10, "", "Internal : Unbalanced Push/Pop position."},
        {11, "", "Expecting \")\" Character."},
        {12, "", "Variable Type Mismatch, Numeric expected."},
        {13, "", "Expression Type Mismatch, Numeric expected."},
        {14, "", "Function Type Mismatch, Numeric expected."},
        {15, "X", "X - Duplicate Symbol Definition."},
        {16, "", "EndVar Token Expected."},
        {17, "", "Expression Type Mismatch, Pointer expected."},
        {18, "", "Expression Type Mismatch, String expected."},
        {19, "", "Expression Type Mismatch, Boolean expected."},
        {20, "", "Expression Type Mismatch, Char expected."},
        {21, "", "Unknown Type"},
        {22, ")", ") Expected."},
        {23, "", "Variable Type Mismatch, String expected."},
        {24, "", "Function Type Mismatch, String expected."},
        {25, "", "Can not assign a value to a constant."},
        {26, "", "Variable Expected."},
        {27, "", "Function Execution Failed."},
        {28, "", "Operator Expected."},
        {29, "", "Function Type Mismatch, Boolean expected."},
        {30, "", "Var Type Mismatch, Boolean expected."},
        {31, "", "Endif Expected."},
        {32, "", "Un-Balanced Loop/Call - Last Was Not While."},
        {33, "", "EndWhile or WEND Expected."},
        {34, "", "To or Downto Expected."},
        {35, "", "Un-Balanced Loop/Call - Last Was Not For."},
        {36, "", "EndFor Expected."},
        {37, "", "Un-Balanced Loop/Call - Last Was Not Repeat."},
        {38, "", "Variable Type Mismatch, File expected."},
        {39, "", "SysProc Not Implemented Yet."},
        {40, "", "Can Not Read This Variable Type."},
        {41, "", "Can Not Continue Un-recognized Loop."},
        {42, "", "String or Numeric Expression expected."},
        {43, "", "Variable Type Mismatch, Pointer expected."},
        {44, "", "Function Type Mismatch, Pointer expected."},
        {45, "", "Can not assign pointer to an existing variable."},
        {46, "", "Array index out of bounds."},
        {47, "", "Can not write this expression."},
        {48, "", "Parameter Expected in procedure/function call."},
        {49, "", "Array expected"},
        {50, "", "EndType Token Expected."},
        {51, "", "Identifier expected"},
        {52, "", "Internal integrity error, please contact your software vendor"},
        {53, "101B", "101B is not a field"},
        {54, "", "Record or Class Type expected"},
        {55, "", "Table Variable Expected."},
        {56, "", "Type mismatch"},
        {57, "", "Can not mix byVal and byref parameters"},
        {58, "", "Routines, blocks or expressions nested too deeply."},
        {59, "", "No input handler for READ or READLN."},
        {60, "", "Remainder of a division by zero."},
        {61, "Floating point overflow", "Floating point overflow"},
        {62, "", "Unknown Error"},
        {99, "anything", "Unknown Error"},
        {-1, "", "Unknown Error"},
    };
    // The third argument is FOO for every row, yet only number 8 shows it: that text takes its
    // name from there and drops the detail, here "ignored". Numbers outside the known range, such
    // as 62, 99 and -1, fall back to the text of 0.
    for (const auto &c : cases)
        EXPECT_EQ(ErrorText(c.number, c.detail, "FOO"), c.text) << c.number;
}

TEST(ErrorTextsTest, ComposedTextsAreShortStrings)
{
    // The 300 letters and the 31 characters of the fixed ending would make 331, so the result is
    // cut to 255, the most a short string can hold.
    EXPECT_EQ(ErrorText(15, std::string(300, 'N'), "").size(), 255u);
}

TEST(ErrorTextsTest, KeywordsAreFoundByTheirCapitals)
{
    TCOMMAND commands;
    PostKeywords(commands);
    // Synonyms count as words of their own, so ENDWHILE and WEND take two rows although they share
    // code 28. A new keyword changes both counts.
    EXPECT_EQ(Keywords().size(), 71u);
    EXPECT_EQ(commands.RowCount(), 71);
    const struct
    {
        const char *word;
        uint16_t code;
    } cases[] = {{"IF", 3}, {"ENDWHILE", 28}, {"WEND", 28}, {"ROUTINE", 29}, {"VAR", 50},
        {"ENDROUTINE", 56}, {"TABLE", 101}, {"ENDRECORD", 100}, {"SHR", 90}, {"CDECL", 86}};
    for (const auto &c : cases) {
        // A successful search leaves the table on the row found, which the next line reads. The
        // assertion ends the test on a miss, before a row left from another word could be
        // compared.
        ASSERT_TRUE(commands.FindKeyword(c.word)) << c.word;
        EXPECT_EQ(commands.Row().get(TCOMMAND::CommandCode), c.code) << c.word;
    }
    // The search respects case, so callers have to pass the word in capitals.
    EXPECT_FALSE(commands.FindKeyword("if"));
}

} // namespace
