/*
 * Keeps the language's keywords in one constant table of spellings and token codes. Keywords lends
 * the table out for reading, and PostKeywords copies its rows into a TCOMMAND, so a keyword added
 * to the table reaches both.
 */
#include "interp/scan/Keywords.h"

#include "interp/scan/SourceTables.h"
#include "interp/scan/Tokens.h"

namespace interp {

namespace {

// Several spellings may share a code: WEND and ENDWHILE both give tok::Wend, and ENDPROC, ENDFUNC
// and ENDROUTINE all give tok::EndProc. A code therefore does not lead back to a single spelling.
// The texts are in capitals, the form in which the scanner's engine is given its words.
constexpr TKeyword keywords[] = {{"IF", tok::If}, {"WRITE", tok::Write}, {"THEN", tok::Then},
    {"ELSE", tok::Else}, {"BEGIN", tok::Begin}, {"FOR", tok::For}, {"WHILE", tok::While},
    {"ENDIF", tok::EndIf}, {"WEND", tok::Wend}, {"ENDWHILE", tok::Wend},
    {"PROCEDURE", tok::Procedure}, {"ROUTINE", tok::Procedure}, {"POWER", tok::Power},
    {"GLOBAL", tok::Global}, {"LONGINT", tok::LongInt}, {"INTEGER", tok::Integer},
    {"BYTE", tok::Byte}, {"REAL", tok::Real}, {"WORD", tok::Word}, {"ARRAY", tok::Array},
    {"LOCAL", tok::Local}, {"VAR", tok::Local}, {"FUNCTION", tok::Function},
    {"STRING", tok::String}, {"PCHAR", tok::PChar}, {"RETURN", tok::Return},
    {"WRITELN", tok::WriteLn}, {"ENDPROC", tok::EndProc}, {"ENDFUNC", tok::EndProc},
    {"ENDROUTINE", tok::EndProc}, {"BOOLEAN", tok::Boolean}, {"AND", tok::And}, {"NOT", tok::Not},
    {"OR", tok::Or}, {"XOR", tok::Xor}, {"TRUE", tok::True}, {"FALSE", tok::False}, {"TO", tok::To},
    {"STEP", tok::Step}, {"ENDFOR", tok::EndFor}, {"DOWNTO", tok::DownTo}, {"REPEAT", tok::Repeat},
    {"UNTIL", tok::Until}, {"ENDVAR", tok::EndVar}, {"TEXT", tok::Text}, {"READ", tok::Read},
    {"READLN", tok::ReadLn}, {"CONTINUE", tok::Continue}, {"CASE", tok::Case}, {"OF", tok::Of},
    {"ENDCASE", tok::EndCase}, {"SWITCH", tok::Switch}, {"ENDSWITCH", tok::EndSwitch},
    {"CHAR", tok::Char}, {"POINTER", tok::Pointer}, {"NIL", tok::Nil}, {"MODULE", tok::Module},
    {"EXTERNAL", tok::External}, {"PASCAL", tok::Pascal}, {"CDECL", tok::CDecl},
    {"BOOL", tok::Bool}, {"SHL", tok::Shl}, {"SHR", tok::Shr}, {"TABLE", tok::Table},
    {"DO", tok::Do}, {"TYPE", tok::Type}, {"ENDTYPE", tok::EndType}, {"RECORD", tok::Record},
    {"CLASS", tok::Class}, {"KEY", tok::Key}, {"ENDRECORD", tok::EndRecord}};

} // namespace

// The span points at the constant table itself, so it stays valid while the program runs and
// nothing is copied.
std::span<const TKeyword> Keywords()
{
    return keywords;
}

// Works in table order, setting the row's code before it posts the text that goes with it.
void PostKeywords(TCOMMAND &commands)
{
    for (const TKeyword &keyword : keywords) {
        commands.Row().set(TCOMMAND::CommandCode, keyword.code);
        commands.PostKeyword(keyword.text);
    }
}

} // namespace interp
