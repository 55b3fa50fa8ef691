/*
 * Gives each kind of token a fixed number and offers one test over two of them. The numbers are
 * compile-time constants, so a plug-in carries the values it was built with, and renumbering a
 * code would make such a plug-in misread tokens until it is rebuilt. The codes are not sorted by
 * meaning, and 1, 10 and 11 are unassigned here, so a range test is only right after checking each
 * code inside it.
 */
#pragma once
// The token codes of the script language. Plug-ins that read their own arguments compare the
// current token with these.
#include <cstdint>

namespace interp::tok {

// The only code that is zero, so a token used as a condition is false here and for no other code.
inline constexpr uint16_t EndOfSource = 0;
inline constexpr uint16_t Abort = 2;
inline constexpr uint16_t If = 3;
inline constexpr uint16_t Assign = 4;
inline constexpr uint16_t Write = 5;
inline constexpr uint16_t Equal = 6;
inline constexpr uint16_t Then = 7;
inline constexpr uint16_t Else = 8;
inline constexpr uint16_t Begin = 9;
inline constexpr uint16_t Comment = 12;
inline constexpr uint16_t StringLiteral = 13;
inline constexpr uint16_t RealLiteral = 14;
inline constexpr uint16_t IntegerLiteral = 15;
// The comparisons are not one range: these five run from 16 to 20, but Equal is 6, so a test from
// Greater to LessEqual misses it.
inline constexpr uint16_t Greater = 16;
inline constexpr uint16_t Less = 17;
inline constexpr uint16_t NotEqual = 18;
inline constexpr uint16_t GreaterEqual = 19;
inline constexpr uint16_t LessEqual = 20;
inline constexpr uint16_t Comma = 21;
inline constexpr uint16_t OpenParen = 22;
inline constexpr uint16_t CloseParen = 23;
inline constexpr uint16_t Semicolon = 24;
inline constexpr uint16_t For = 25;
inline constexpr uint16_t While = 26;
inline constexpr uint16_t EndIf = 27;
inline constexpr uint16_t Wend = 28;
inline constexpr uint16_t Procedure = 29;
inline constexpr uint16_t LocalVariable = 30;
inline constexpr uint16_t GlobalVariable = 31;
// The arithmetic operators run from 32 to 37 without a gap. The shifts stand apart at 89 and 90.
inline constexpr uint16_t Plus = 32;
inline constexpr uint16_t Minus = 33;
inline constexpr uint16_t Slash = 34;
inline constexpr uint16_t Star = 35;
inline constexpr uint16_t Percent = 36;
inline constexpr uint16_t Power = 37;
inline constexpr uint16_t RoutineName = 38;
inline constexpr uint16_t Global = 39;
inline constexpr uint16_t UnknownName = 40;
inline constexpr uint16_t Colon = 41;
// The type words are scattered: these five run from 42 to 46, while String is 52, PChar 53,
// Boolean 57, Char 80, Pointer 81 and Bool 88. Boolean and Bool are separate codes, so a test for
// one does not catch the other.
inline constexpr uint16_t LongInt = 42;
inline constexpr uint16_t Integer = 43;
inline constexpr uint16_t Byte = 44;
inline constexpr uint16_t Real = 45;
inline constexpr uint16_t Word = 46;
inline constexpr uint16_t Array = 47;
inline constexpr uint16_t OpenBracket = 48;
inline constexpr uint16_t CloseBracket = 49;
inline constexpr uint16_t Local = 50;
inline constexpr uint16_t Function = 51;
inline constexpr uint16_t String = 52;
inline constexpr uint16_t PChar = 53;
inline constexpr uint16_t Return = 54;
inline constexpr uint16_t WriteLn = 55;
inline constexpr uint16_t EndProc = 56;
inline constexpr uint16_t Boolean = 57;
inline constexpr uint16_t And = 58;
// Not lies between And and Xor, so a range over 58 to 61 takes in a unary operator with the binary
// ones.
inline constexpr uint16_t Not = 59;
inline constexpr uint16_t Or = 60;
inline constexpr uint16_t Xor = 61;
inline constexpr uint16_t True = 62;
inline constexpr uint16_t False = 63;
inline constexpr uint16_t To = 64;
inline constexpr uint16_t Step = 65;
inline constexpr uint16_t EndFor = 66;
inline constexpr uint16_t DownTo = 67;
inline constexpr uint16_t Repeat = 68;
inline constexpr uint16_t Until = 69;
inline constexpr uint16_t EndVar = 70;
inline constexpr uint16_t Text = 71;
inline constexpr uint16_t Read = 72;
inline constexpr uint16_t ReadLn = 73;
inline constexpr uint16_t Continue = 74;
inline constexpr uint16_t Case = 75;
inline constexpr uint16_t Of = 76;
inline constexpr uint16_t EndCase = 77;
inline constexpr uint16_t Switch = 78;
inline constexpr uint16_t EndSwitch = 79;
inline constexpr uint16_t Char = 80;
inline constexpr uint16_t Pointer = 81;
inline constexpr uint16_t Nil = 82;
inline constexpr uint16_t Module = 83;
inline constexpr uint16_t External = 84;
inline constexpr uint16_t Pascal = 85;
inline constexpr uint16_t CDecl = 86;
inline constexpr uint16_t DotDot = 87;
inline constexpr uint16_t Bool = 88;
inline constexpr uint16_t Shl = 89;
inline constexpr uint16_t Shr = 90;
inline constexpr uint16_t Tilde = 91;
inline constexpr uint16_t Do = 92;
inline constexpr uint16_t Type = 93;
inline constexpr uint16_t EndType = 94;
// RecordTypeName and Record are different codes, 95 and 97, and so are ClassTypeName and Class, 96
// and 98.
inline constexpr uint16_t RecordTypeName = 95;
inline constexpr uint16_t ClassTypeName = 96;
inline constexpr uint16_t Record = 97;
inline constexpr uint16_t Class = 98;
inline constexpr uint16_t Key = 99;
inline constexpr uint16_t EndRecord = 100;
// The highest code so far; one added from 102 up leaves the existing values as they are.
inline constexpr uint16_t Table = 101;

} // namespace interp::tok

namespace interp {

// Takes an int, wider than the codes, so an out-of-range value is not cut down into a match: 65566
// would become 30, LocalVariable, in 16 bits.
inline bool isVariable(int token)
{
    return token == tok::LocalVariable || token == tok::GlobalVariable;
}

} // namespace interp
