// Expressions, evaluated while they are read: numeric, string, boolean and pointer evaluators,
// and the look-aheads that tell which one an operand needs.
#include "interp/parse/ExpressionPrograms.h"

#include "interp/tables/TypeIds.h"

namespace interp {

namespace {

// The look-aheads and stringPart share this test, so a variable or routine that the look-ahead
// calls a text passes the type check when stringPart reads it.
bool isTextOrPCharType(uint16_t type)
{
    return type == ty::String || ty::IsPChar(type) || type == ty::Char;
}

} // namespace

// Reads one token ahead and then puts the line, column, token and token text back, so the caller
// can choose an evaluator and let it read the operand from its start. The variable and routine are
// copied out for the caller to judge by type.
int TBasicParser::peekOperand(bool skipParens, TVariable &variable, TProc &proc)
{
    pushPosition();
    // A counter and not a flag, because a look-ahead can start inside another one: with the count
    // going 1, 2, 1 the scanner stays in look-ahead mode until the outermost one is done.
    ++m_lookAhead;
    m_scanner.SetLookAhead(true);
    int token = m_scanner.NextToken();
    // With skipParens, "((3" yields the integer literal, so a bracketed number is recognised by
    // what stands inside the brackets.
    while (skipParens && token == tok::OpenParen)
        token = m_scanner.NextToken();
    variable = m_current;
    proc = m_currentProc;
    --m_lookAhead;
    m_scanner.SetLookAhead(m_lookAhead > 0);
    const TPosition &saved = m_positions.back();
    m_scanner.Reposition(saved.Line, saved.Column);
    m_scanner.SetToken(saved.Token);
    m_scanner.SetTokenText(saved.TokenText);
    m_positions.pop_back();
    // The header is read after the rewind, when the saved position is already popped. The callers
    // need it for the result type, by which they sort a routine name.
    if (token == tok::RoutineName)
        ensureHeader(proc);
    return token;
}

// Judges the operand by its first token behind any opening brackets. A sign or a tilde is enough
// by itself: for a minus before a string variable this returns true, and the failure comes later,
// as error 12 from primary.
bool TBasicParser::IsNumericExpression()
{
    TVariable variable;
    TProc proc;
    const int token = peekOperand(true, variable, proc);
    switch (token) {
    case tok::RealLiteral:
    case tok::IntegerLiteral:
    case tok::Plus:
    case tok::Minus:
    case tok::Tilde:
        return true;
    case tok::LocalVariable:
    case tok::GlobalVariable:
        // An array passes by the type of its elements; the index is not looked at here.
        return ty::IsNumeric(variable.TypeId) && !variable.IsTable;
    case tok::RoutineName:
        return ty::IsNumeric(proc.ResultType);
    default:
        return false;
    }
}

// Opening brackets are not skipped, in step with stringPart, which has no case for them. Nil is
// not counted as a text here although stringPart accepts it, so factor leaves a leading nil to the
// pointer comparison.
bool TBasicParser::IsStringExpression()
{
    TVariable variable;
    TProc proc;
    const int token = peekOperand(false, variable, proc);
    if (token == tok::StringLiteral)
        return true;
    if (isVariable(token))
        return isTextOrPCharType(variable.TypeId) && !variable.IsTable;
    return token == tok::RoutineName && isTextOrPCharType(proc.ResultType);
}

// EvaluatePointer takes the same three kinds of operand: nil, a pointer variable or element, and a
// routine that returns a pointer.
bool TBasicParser::IsPointerExpression()
{
    TVariable variable;
    TProc proc;
    const int token = peekOperand(false, variable, proc);
    if (token == tok::Nil)
        return true;
    if (isVariable(token))
        return variable.TypeId == ty::Pointer && !variable.IsTable;
    return token == tok::RoutineName && proc.ResultType == ty::Pointer;
}

// writeStatement asks this after an item to learn whether another one follows. Nil, the tilde and
// the boolean words are not in the list, so one of them ends the items and the closing bracket is
// expected instead.
bool TBasicParser::IsExpressionStart()
{
    switch (PeekToken()) {
    case tok::StringLiteral:
    case tok::RealLiteral:
    case tok::IntegerLiteral:
    case tok::OpenParen:
    case tok::LocalVariable:
    case tok::GlobalVariable:
    case tok::Plus:
    case tok::Minus:
    case tok::RoutineName:
        return true;
    default:
        return false;
    }
}

// Accepts two types. writeStatement treats them differently: what is written to a variable of type
// 15 is evaluated and then discarded.
bool TBasicParser::IsFileVariable()
{
    TVariable variable;
    TProc proc;
    const int token = peekOperand(false, variable, proc);
    return isVariable(token) && (variable.TypeId == ty::Text || variable.TypeId == 15);
}

// The look-ahead comes first so that an index which is no number gives error 13 before anything is
// evaluated. The result stays 64 bits wide, which lets the callers check its range before they
// narrow it.
bool TBasicParser::arrayIndex(int64_t &index)
{
    if (!IsNumericExpression()) {
        ReportError(13);
        return false;
    }
    double value = 0;
    if (!EvaluateNumeric(value))
        return false;
    index = TruncInt64(value);
    return true;
}

// Turns a variable, with its index if it is an array, into the address of its value. The caller's
// variable is changed to describe the element: the array flags are cleared while the type stays.
// Callers therefore pass a copy, not the current variable itself. On failure the address is not to
// be used.
bool TBasicParser::locate(TVariable &variable, uint32_t &address)
{
    // The address of a plain variable may be 0 here, as for a PCHAR without a cell; assignment and
    // readStatement test for that.
    if (!variable.IsArray) {
        address = variable.Data;
        return true;
    }
    if (!ExpectToken(tok::OpenBracket, "["))
        return false;
    int64_t index = 0;
    if (!arrayIndex(index))
        return false;
    // Both bounds are inclusive. The test must come before the subtractions below, which narrow
    // the difference to 32 bits.
    if (index < variable.LowBound || index > variable.HighBound) {
        ReportError(46);
        return false;
    }
    if (!ExpectToken(tok::CloseBracket, "]"))
        return false;
    if (variable.IsOpenArray) {
        TOPENARRAY *elements = OpenArray(variable.Data);
        // Open arrays are searched by an offset from the low bound, and finding the element is
        // what makes Row refer to it. An index within the bounds can still have no element, which
        // gives the same error 46.
        if (!elements || !elements->FindElement(int32_t(index - variable.LowBound))) {
            ReportError(46);
            return false;
        }
        address = elements->Row().get(TOPENARRAY::ElementData);
    } else {
        // Elements lie one after another: with low bound 5 and a size of 4, index 7 is at the
        // start plus 8. Slot marks such an element, because a string in an array has 255 bytes of
        // room and not 256.
        address = variable.Data + uint32_t(index - variable.LowBound) * TypeSize(variable.TypeId);
        variable.Slot = true;
    }
    variable.IsArray = false;
    variable.IsOpenArray = false;
    return true;
}

// The type picks both the slot and the way its bytes are read, so it must be the result type of
// the routine just called.
bool TBasicParser::readResult(uint16_t type, double &value)
{
    value = readNumber(type, ResultSlot(type));
    return !ErrorFlag();
}

// cachedNumeric gets the first try. If it sets done, its answer stands, failure included, and
// nothing is parsed here; otherwise the expression is read from the source by sum. The depth check
// comes first because brackets, indexes and calls lead back into this method.
bool TBasicParser::EvaluateNumeric(double &value)
{
    if (deepEnough())
        return false;
    bool done = false;
    const bool evaluated = cachedNumeric(value, done);
    return done ? evaluated : sum(value);
}

// Works from left to right, folding each operand in as soon as it is read: 10 - 4 - 3 becomes 6
// and then 3. An operator of another level is only peeked at, so it stays for the caller.
bool TBasicParser::sum(double &value)
{
    if (!term(value))
        return false;
    for (;;) {
        const int op = PeekToken();
        if (!IsSumOperator(op))
            return true;
        NextToken();
        double right = 0;
        if (!term(right))
            return false;
        ApplyOperator(op, value, right);
    }
}

// The same folding as in sum, one level tighter, so 2 + 3 * 4 reaches sum as 2 and 12. Here a
// false answer from ApplyOperator is reported as a division by zero.
bool TBasicParser::term(double &value)
{
    if (!power(value))
        return false;
    for (;;) {
        const int op = PeekToken();
        if (!IsTermOperator(op))
            return true;
        NextToken();
        double right = 0;
        if (!power(right))
            return false;
        if (!ApplyOperator(op, value, right)) {
            ReportError(divisionByZeroError);
            return false;
        }
    }
}

// Takes at most one power operator; a second one stays unread for the caller. Both sides come from
// unary, so a sign binds tighter than the power: minus 2 to the power 2 raises -2.
bool TBasicParser::power(double &value)
{
    if (!unary(value))
        return false;
    if (PeekToken() != tok::Power)
        return true;
    NextToken();
    double exponent = 0;
    if (!unary(exponent))
        return false;
    value = Power(value, exponent);
    return true;
}

// Takes one sign at most. What follows must be a primary, so a second sign ends in error 13 there.
bool TBasicParser::unary(double &value)
{
    const int sign = PeekToken();
    if (sign != tok::Plus && sign != tok::Minus && sign != tok::Tilde)
        return primary(value);
    NextToken();
    if (!primary(value))
        return false;
    if (sign == tok::Minus)
        value = -value;
    else if (sign == tok::Tilde)
        value = Complement(value);
    return true;
}

bool TBasicParser::primary(double &value)
{
    const int token = NextToken();
    switch (token) {
    case tok::OpenParen:
        // Brackets go straight to sum and not through EvaluateNumeric, so the depth has to be
        // checked here as well.
        if (deepEnough() || !sum(value))
            return false;
        if (NextToken() != tok::CloseParen) {
            ReportError(11);
            return false;
        }
        return true;
    case tok::RealLiteral:
        if (!RealLiteral(TokenText(), value)) {
            ReportError(13);
            return false;
        }
        return true;
    case tok::IntegerLiteral:
        if (!IntegerLiteral(TokenText(), value)) {
            ReportError(13);
            return false;
        }
        return true;
    case tok::LocalVariable:
    case tok::GlobalVariable: {
        TVariable variable = m_current;
        if (!ty::IsNumeric(variable.TypeId) || variable.IsTable) {
            ReportError(12);
            return false;
        }
        uint32_t address = 0;
        if (!locate(variable, address))
            return false;
        value = readNumber(variable.TypeId, address);
        return true;
    }
    case tok::RoutineName: {
        TProc proc = m_currentProc;
        if (!ensureHeader(proc))
            return false;
        // The result type is checked before the call, so a routine with a result of another kind
        // is refused without being run.
        if (!ty::IsNumeric(proc.ResultType)) {
            ReportError(14);
            return false;
        }
        callRoutine(proc);
        return !ErrorFlag() && readResult(proc.ResultType, value);
    }
    case tok::UnknownName:
        ReportError(8);
        return false;
    default:
        ReportError(13);
        return false;
    }
}

// The first part replaces the value and the later ones are appended. On failure the value may
// already hold the parts read so far, so callers must look at the return value before using it.
bool TBasicParser::EvaluateString(TText &value)
{
    if (deepEnough() || !stringPart(value, false))
        return false;
    while (PeekToken() == tok::Plus) {
        NextToken();
        if (!stringPart(value, true))
            return false;
    }
    return true;
}

// The parts are written straight into the value, so that a text built of them reuses the
// value's room and allocates nothing once it has enough.
void TBasicParser::putText(TText &value, std::string_view part, bool append)
{
    // Even an empty part creates the value, which keeps an empty text apart from no text at all.
    if (!value)
        value.emplace();
    if (append)
        value->append(part);
    else
        value->assign(part);
}

// Reads one operand of a concatenation. A token that cannot start a text returns false without a
// report; evaluateInto, writeStatement and the CASE labels then raise error 18 themselves.
bool TBasicParser::stringPart(TText &value, bool append)
{
    const int token = NextToken();
    switch (token) {
    case tok::StringLiteral:
        putText(value, TokenText(), append);
        return true;
    case tok::LocalVariable:
    case tok::GlobalVariable: {
        // A copy: an array's index may name other variables.
        TVariable variable = m_current;
        if (!isTextOrPCharType(variable.TypeId) || variable.IsTable) {
            ReportError(23);
            return false;
        }
        uint32_t address = 0;
        if (!locate(variable, address))
            return false;
        const uint16_t type = variable.TypeId;
        const bool slot = variable.Slot;
        // This comes after locate, so for an array of strings the first bracket picks the element
        // and a second one picks a byte of it.
        if (type == ty::String && PeekToken() == tok::OpenBracket) {
            // One stored byte of the string; position 0 is its length.
            NextToken();
            int64_t index = 0;
            if (!arrayIndex(index))
                return false;
            // The index must lie within the string's storage and within the memory left behind the
            // address. The current length is not consulted: a position past the end of the text
            // but inside the storage is accepted.
            const uint32_t room
                = std::min<uint32_t>(Memory().Available(address), slot ? 255 : ty::stringStorage);
            if (index < 0 || index >= room) {
                ReportError(46);
                return false;
            }
            if (!ExpectToken(tok::CloseBracket, "]"))
                return false;
            const char byte = char(*bytesAt(address + uint32_t(index), 1));
            putText(value, std::string_view(&byte, 1), append);
            return true;
        }
        partOf(type, address, slot, value, append);
        return true;
    }
    case tok::RoutineName: {
        TProc proc = m_currentProc;
        if (!ensureHeader(proc))
            return false;
        if (!isTextOrPCharType(proc.ResultType)) {
            ReportError(24);
            return false;
        }
        callRoutine(proc);
        if (ErrorFlag())
            return false;
        partOf(proc.ResultType, ResultSlot(proc.ResultType), false, value, append);
        return true;
    }
    // A leading nil makes the value no text; a later one adds nothing and keeps what is there.
    case tok::Nil:
        if (!append)
            value.reset();
        return true;
    case tok::UnknownName:
        ReportError(8);
        return false;
    default:
        return false;
    }
}

// Strings are appended straight from the script's memory, without building a text in between; the
// other types go through readText.
void TBasicParser::partOf(uint16_t type, uint32_t address, bool slot, TText &value, bool append)
{
    if (type == ty::String) {
        const uint32_t room = std::min<uint32_t>(m_memory.Available(address), slot ? 255 : 256);
        const uint8_t *text = bytesAt(address, room);
        // The first byte is the length, and it is cut to the room behind it: a length of 200 with
        // 101 bytes of room gives 100 characters. With full room a string holds up to 255
        // characters, or 254 in an array element.
        putText(value,
            std::string_view(reinterpret_cast<const char *>(text + 1),
                std::min<size_t>(text[0], size_t(room) - 1)),
            append);
        return;
    }
    // A PCHAR without a text adds nothing, and is no text on its own.
    const TText part = readText(type, address, slot);
    if (part)
        putText(value, *part, append);
    else if (!append)
        value.reset();
}

// The loosest level compares two truth values for equality. Relations between numbers, texts and
// pointers were already taken by factor, so an equal sign left over here stands between
// conditions. One such comparison is read; a second sign stays for the caller.
bool TBasicParser::EvaluateBoolean(uint8_t &value)
{
    if (deepEnough())
        return false;
    bool done = false;
    const bool evaluated = cachedCondition(value, done);
    if (done)
        return evaluated;
    if (!orLevel(value))
        return false;
    const int op = PeekToken();
    if (op != tok::Equal && op != tok::NotEqual)
        return true;
    NextToken();
    uint8_t right = 0;
    if (!orLevel(right))
        return false;
    // Compares the sameness with what the operator asks for: 1 and 0 with NotEqual is false ==
    // false, which gives 1. This needs both sides to be exactly 0 or 1.
    value = (value == right) == (op == tok::Equal) ? 1 : 0;
    return true;
}

// From tight to loose the levels are NOT, AND, XOR, OR and equality. The right side is evaluated
// even when the left one already decides the outcome, because reading it is what moves the scanner
// past it. Routines called there therefore run in either case.
bool TBasicParser::orLevel(uint8_t &value)
{
    if (!xorLevel(value))
        return false;
    while (PeekToken() == tok::Or) {
        NextToken();
        uint8_t right = 0;
        if (!xorLevel(right))
            return false;
        value |= right;
    }
    return true;
}

bool TBasicParser::xorLevel(uint8_t &value)
{
    if (!andLevel(value))
        return false;
    while (PeekToken() == tok::Xor) {
        NextToken();
        uint8_t right = 0;
        if (!andLevel(right))
            return false;
        value ^= right;
    }
    return true;
}

// As with OR there is no short cut: after a false left side the right side is still evaluated and
// can still report an error.
bool TBasicParser::andLevel(uint8_t &value)
{
    if (!notLevel(value))
        return false;
    while (PeekToken() == tok::And) {
        NextToken();
        uint8_t right = 0;
        if (!notLevel(right))
            return false;
        value &= right;
    }
    return true;
}

// The negation is applied after factor, which takes in a whole relation, so NOT a > 1 negates the
// comparison and not a. A second NOT in a row reaches factor and gives error 19.
bool TBasicParser::notLevel(uint8_t &value)
{
    const bool negate = PeekToken() == tok::Not;
    if (negate)
        NextToken();
    if (!factor(value))
        return false;
    if (negate)
        value ^= 1;
    return true;
}

bool TBasicParser::relation(int &op)
{
    op = NextToken();
    if (IsRelation(op))
        return true;
    ReportError(28);
    return false;
}

// The operands and the operator are read from the source as they are evaluated, so the order in
// this condition must match the order in the script.
bool TBasicParser::compareNumbers(uint8_t &value)
{
    double left = 0;
    double right = 0;
    int op = 0;
    if (!EvaluateNumeric(left) || !relation(op) || !EvaluateNumeric(right))
        return false;
    value = compared(op, left, right);
    return true;
}

// Two separate lent texts are needed, since the left one must last while the right one is
// evaluated. No text counts as empty, so a PCHAR without a text equals an empty string.
bool TBasicParser::compareTexts(uint8_t &value)
{
    const TLentText left(*this);
    const TLentText right(*this);
    int op = 0;
    if (!EvaluateString(*left) || !relation(op) || !EvaluateString(*right))
        return false;
    const auto bytesOf = [](const TText &text) { return text ? std::string_view(*text) : ""; };
    value = compared(op, compareTextBytes(bytesOf(*left), bytesOf(*right)), 0);
    return true;
}

// Takes equality and inequality alone, so relation, which accepts the ordering operators too, is
// not used here.
bool TBasicParser::comparePointers(uint8_t &value)
{
    uint32_t left = 0;
    uint32_t right = 0;
    if (!EvaluatePointer(left))
        return false;
    const int op = NextToken();
    if (op != tok::Equal && op != tok::NotEqual) {
        ReportError(28);
        return false;
    }
    if (!EvaluatePointer(right))
        return false;
    value = (left == right) == (op == tok::Equal) ? 1 : 0;
    return true;
}

// The opening bracket is tested first because IsNumericExpression looks past brackets: it would
// take "(a > 1)" for a number and send it to compareNumbers, bracket included.
bool TBasicParser::factor(uint8_t &value)
{
    if (PeekToken() == tok::OpenParen) {
        NextToken();
        if (!EvaluateBoolean(value))
            return false;
        return ExpectToken(tok::CloseParen, ")");
    }
    if (IsNumericExpression())
        return compareNumbers(value);
    if (IsStringExpression())
        return compareTexts(value);
    if (IsPointerExpression())
        return comparePointers(value);
    // Numbers, texts and pointers are handled above, so what is left is a boolean operand or an
    // error.
    const int token = NextToken();
    switch (token) {
    case tok::LocalVariable:
    case tok::GlobalVariable: {
        TVariable variable = m_current;
        if ((variable.TypeId != ty::Boolean && variable.TypeId != ty::Bool) || variable.IsTable) {
            ReportError(30);
            return false;
        }
        uint32_t address = 0;
        if (!locate(variable, address))
            return false;
        // Reduced to 0 or 1, since the levels above combine values bit by bit and negate with an
        // exclusive or.
        value = readTruth(variable.TypeId, address) != 0;
        return true;
    }
    case tok::RoutineName: {
        TProc proc = m_currentProc;
        if (!ensureHeader(proc))
            return false;
        if (proc.ResultType != ty::Boolean && proc.ResultType != ty::Bool) {
            ReportError(29);
            return false;
        }
        callRoutine(proc);
        if (ErrorFlag())
            return false;
        value = readTruth(proc.ResultType, ResultSlot(proc.ResultType)) != 0;
        return true;
    }
    case tok::True:
        value = 1;
        return true;
    case tok::False:
        value = 0;
        return true;
    case tok::UnknownName:
        ReportError(8);
        return false;
    default:
        ReportError(19);
        return false;
    }
}

// Reads a single operand; there is no pointer arithmetic. A token that fits no case returns false
// without a report, and evaluateInto then raises error 17.
bool TBasicParser::EvaluatePointer(uint32_t &value)
{
    const int token = NextToken();
    switch (token) {
    case tok::LocalVariable:
    case tok::GlobalVariable: {
        TVariable variable = m_current;
        if (variable.TypeId != ty::Pointer || variable.IsTable) {
            ReportError(43);
            return false;
        }
        uint32_t address = 0;
        if (!locate(variable, address))
            return false;
        value = readPointer(address);
        return true;
    }
    case tok::RoutineName: {
        TProc proc = m_currentProc;
        if (!ensureHeader(proc))
            return false;
        if (proc.ResultType != ty::Pointer) {
            ReportError(44);
            return false;
        }
        callRoutine(proc);
        if (ErrorFlag())
            return false;
        value = readPointer(ResultSlot(ty::Pointer));
        return true;
    }
    case tok::Nil:
        value = 0;
        return true;
    default:
        return false;
    }
}

} // namespace interp
