#include "interp/scan/Keywords.h"

#include "interp/scan/SourceTables.h"
#include "interp/scan/Tokens.h"

namespace interp {

namespace {

using namespace tok;

constexpr TKeyword keywords[] = {{"IF", If}, {"WRITE", Write}, {"THEN", Then}, {"ELSE", Else},
    {"BEGIN", Begin}, {"FOR", For}, {"WHILE", While}, {"ENDIF", EndIf}, {"WEND", Wend},
    {"ENDWHILE", Wend}, {"PROCEDURE", Procedure}, {"ROUTINE", Procedure}, {"POWER", Power},
    {"GLOBAL", Global}, {"LONGINT", LongInt}, {"INTEGER", Integer}, {"BYTE", Byte}, {"REAL", Real},
    {"WORD", Word}, {"ARRAY", Array}, {"LOCAL", Local}, {"VAR", Local}, {"FUNCTION", Function},
    {"STRING", String}, {"PCHAR", PChar}, {"RETURN", Return}, {"WRITELN", WriteLn},
    {"ENDPROC", EndProc}, {"ENDFUNC", EndProc}, {"ENDROUTINE", EndProc}, {"BOOLEAN", Boolean},
    {"AND", And}, {"NOT", Not}, {"OR", Or}, {"XOR", Xor}, {"TRUE", True}, {"FALSE", False},
    {"TO", To}, {"STEP", Step}, {"ENDFOR", EndFor}, {"DOWNTO", DownTo}, {"REPEAT", Repeat},
    {"UNTIL", Until}, {"ENDVAR", EndVar}, {"TEXT", Text}, {"READ", Read}, {"READLN", ReadLn},
    {"CONTINUE", Continue}, {"CASE", Case}, {"OF", Of}, {"ENDCASE", EndCase}, {"SWITCH", Switch},
    {"ENDSWITCH", EndSwitch}, {"CHAR", Char}, {"POINTER", Pointer}, {"NIL", Nil},
    {"MODULE", Module}, {"EXTERNAL", External}, {"PASCAL", Pascal}, {"CDECL", CDecl},
    {"BOOL", Bool}, {"SHL", Shl}, {"SHR", Shr}, {"TABLE", Table}, {"DO", Do}, {"TYPE", Type},
    {"ENDTYPE", EndType}, {"RECORD", Record}, {"CLASS", Class}, {"KEY", Key},
    {"ENDRECORD", EndRecord}};

} // namespace

std::span<const TKeyword> Keywords()
{
    return keywords;
}

void PostKeywords(TCOMMAND &commands)
{
    for (const TKeyword &keyword : keywords) {
        commands.Row().set(TCOMMAND::CommandCode, keyword.code);
        commands.PostKeyword(keyword.text);
    }
}

} // namespace interp
