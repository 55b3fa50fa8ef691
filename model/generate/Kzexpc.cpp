/*
 * Translates one assignment by recursive descent and emits instruction lines while it reads. Each
 * subexpression leaves its value in the accumulator location; a left operand is saved to a scratch
 * location before the right one is read, then combined with it. The parser registers the locations
 * it needs in the caller's collection as it goes, so even a failed translation changes that
 * collection. TranslateExpression runs Compile, then either removes the temporaries again in check
 * mode or lets Optimize fold the copies and appends the lines with their prefix.
 */
#include "model/generate/Kzexpc.h"

#include "model/devices/DeviceModel.h"
#include "model/devices/KzInLocCollection.h"
#include "model/program/Program.h"
#include "model/scriptapi/KzSession.h"

#include <vector>

namespace kzexpc {

namespace {

const QString accumulatorName = QStringLiteral("VMR_R");
// The accumulator's name holds this mark too, so Locate flags it as a temporary and check mode
// deletes it along with the scratch locations.
const QString temporaryMark = QStringLiteral("VMR_");
constexpr int maxNameLength = 9;
// Counts the characters after the sign: "E-12" passes, "E123" gives message 33.
constexpr int maxExponentLength = 2;

bool isDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

bool isLetter(QChar c)
{
    return (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
        || (c >= QLatin1Char('a') && c <= QLatin1Char('z'));
}

bool isNameCharacter(QChar c)
{
    return isLetter(c) || isDigit(c) || c == QLatin1Char('_') || c == QLatin1Char('#');
}

// The one-operand functions first, in the order of their instruction codes below.
const QStringList &functionNames()
{
    // The first eight must keep their places, because FunctionCall uses their index in its code
    // table; the others are told apart by name.
    static const QStringList names {"SIN", "SQRT", "LN", "EXP", "RCP", "ABS", "FRAC", "INT",
        "ARCTAN", "ARCSIN", "ARCCOS", "ARCCOT", "COS", "TAN", "COTAN"};
    return names;
}

bool isModel(const QString &model, std::initializer_list<const char *> names)
{
    for (const char *name : names) {
        if (model.compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// " MOD " in any case becomes the one-character operator the parser reads.
void replaceFirstMod(QString &text)
{
    // The blanks around MOD are part of the match, so this must run before Prepare removes blanks:
    // "A=B MOD 10" becomes "A=B@10".
    const qsizetype at = text.indexOf(QLatin1String(" MOD "), 0, Qt::CaseInsensitive);
    if (at >= 0)
        text.replace(at, 5, QLatin1Char('@'));
}

// What the expression is translated for: the datalogger model's number rules and, for a Tarbasic
// datalogger, the aliases that stand for array elements.
struct TTarget
{
    // With an exponent a constant store reads "30,value,exponent,location", without one
    // "30,value,location".
    bool hasExponent = true;
    // Digits are counted without the point but with leading zeros: "0.12345" has six.
    int maxDigits = 6;
    int digitsError = 51;
    // Null without Tarbasic or without an open program; names are then used as they stand. Not
    // owned.
    const TTarbasicProgram *aliases = nullptr;

    static TTarget Current()
    {
        TKzSession &session = TKzSession::Instance();
        const QString model = session.DeviceModels().CurrentName;
        TTarget target;
        target.hasExponent = !isModel(model, {"QL3", "QL3X", "QL2X"});
        // QL7 has the five-digit limit but keeps the exponent, so the two model lists must stay
        // separate.
        if (isModel(model, {"QL3", "QL3X", "QL7", "QL2X"})) {
            target.maxDigits = 5;
            target.digitsError = 32;
        }
        if (session.LoggerSupportsTarbasic() && session.CurrentProgram)
            target.aliases = &session.CurrentProgram->TarbasicProgram;
        return target;
    }
};

// One assignment, read with one character of look-ahead; code is emitted while reading and only
// the first error counts.
class TParser
{
public:
    TParser(const QString &expression, const TTarget &target, TKzInLocCollection &inLocs,
        TPelmicList &code)
        : m_target(target)
        , m_inLocs(inLocs)
        , m_code(code)
    {
        // Errors found here, before the first character is read, get position 1, since m_lookAt is
        // still -1.
        Prepare(expression);
    }

    int Run()
    {
        GetChar();
        SkipWhite();
        m_exponentField = m_target.hasExponent ? QStringLiteral("0,") : QString();
        // The accumulator's location must be known before the first line is emitted, because the
        // lines name it by number.
        m_r = Lookup(accumulatorName);
        Assignment();
        return m_error;
    }

    int ErrorPosition() const { return m_errorPosition; }

private:
    void Prepare(const QString &expression)
    {
        m_text = expression;
        replaceFirstMod(m_text);
        // Only the counts are compared: "A=)B(" passes here and fails later in GetNumber with 31.
        const qsizetype balance = m_text.count(QLatin1Char('(')) - m_text.count(QLatin1Char(')'));
        if (balance < 0)
            Error(28);
        else if (balance > 0)
            Error(29);
        replaceFirstMod(m_text);
        m_text.remove(QLatin1Char(' '));
        const qsizetype mod = m_text.indexOf(QLatin1Char('@'));
        // The divisor of MOD must be a literal number, so "A=B MOD C" gives 48.
        if (mod > 0 && (mod == m_text.size() - 1 || !isDigit(m_text[mod + 1])))
            Error(48);
        // Without "=" every name counts as assigned, so the missing sign is what gets reported.
        m_equalAt = m_text.indexOf(QLatin1Char('='));
        if (m_equalAt < 0)
            m_equalAt = m_text.size();
    }

    // Reading.
    void GetChar()
    {
        if (m_lookAt + 1 < m_text.size()) {
            ++m_lookAt;
            m_look = m_text[m_lookAt];
        } else {
            // Parking the position at the size keeps AtEnd true however often this is called.
            m_lookAt = m_text.size();
            m_look = QChar();
        }
    }
    bool AtEnd() const { return m_lookAt >= m_text.size(); }
    bool Is(char c) const { return !AtEnd() && m_look == QLatin1Char(c); }
    void SkipWhite()
    {
        while (Is(' ') || Is('\t'))
            GetChar();
    }
    void Error(int number)
    {
        // Reading goes on after an error, and what follows may only be its consequence, so the
        // first number and position must stand.
        if (m_error)
            return;
        m_error = number;
        m_errorPosition = int(AtEnd() ? m_text.size() + 1 : m_lookAt + 2);
    }
    void Match(char c)
    {
        if (Is(c)) {
            GetChar();
            SkipWhite();
        } else {
            // The unexpected character is not consumed; the parser carries on from it.
            Error(c == '=' ? 39 : 46);
        }
    }

    QString GetName()
    {
        if (AtEnd() || !isLetter(m_look)) {
            Error(30);
            return {};
        }
        QString name;
        qsizetype last = m_lookAt;
        while (!AtEnd() && isNameCharacter(m_look)) {
            name += m_look;
            if (name.size() == maxNameLength + 1)
                Error(49);
            last = m_lookAt;
            GetChar();
        }
        SkipWhite();
        // Only names to the right of "=" must exist already. Function names pass in any case, so
        // "A=sin(B)" fails with 35 in FunctionCall and not as undeclared.
        if (last > m_equalAt && !m_inLocs.NumberOf(Mapped(name)) && !IsFunctionName(name)) {
            Error(53);
            // Makes the next Lookup answer "0" instead of adding a location for the unknown name.
            m_undeclared = true;
        }
        return name;
    }

    QString GetNumber()
    {
        if (AtEnd() || !(isDigit(m_look) || m_look == QLatin1Char('.'))) {
            Error(31);
            return {};
        }
        QString number;
        bool point = false;
        int digits = 0;
        while (!AtEnd() && (isDigit(m_look) || m_look == QLatin1Char('.'))) {
            if (m_look == QLatin1Char('.')) {
                if (point)
                    Error(31);
                point = true;
            } else {
                ++digits;
            }
            number += m_look;
            GetChar();
        }
        SkipWhite();
        // On a five-digit model "123.456" has six digits and gives 32; where six are allowed it
        // passes.
        if (digits > m_target.maxDigits)
            Error(m_target.digitsError);
        return number;
    }

    QString GetExponent()
    {
        // "1.5E-3" yields "-3", a number without an exponent "0". A plus sign is not read here, so
        // "1E+3" fails with 31.
        if (!Is('E') && !Is('e'))
            return QStringLiteral("0");
        GetChar();
        SkipWhite();
        QString sign;
        if (Is('-')) {
            sign = QStringLiteral("-");
            GetChar();
            SkipWhite();
        }
        const QString number = GetNumber();
        if (number.size() > maxExponentLength)
            Error(33);
        return sign + number;
    }

    // Locations.
    QString Mapped(const QString &name) const
    {
        return m_target.aliases ? m_target.aliases->ArrayNameOf(name) : name;
    }
    QString NumberText(int number) const { return QString::number(number).left(4); }
    int Locate(const QString &name)
    {
        int number = m_inLocs.NumberOf(name);
        // NumberOf answers 0 for an unknown name. Only a location created here gets a reference;
        // finding an existing one adds none.
        if (!number && !name.isEmpty()) {
            number = m_inLocs.GetOrAdd(name);
            m_inLocs.AddRef(number);
        }
        if (name.contains(temporaryMark, Qt::CaseInsensitive))
            m_inLocs.SetExpressionTemporary(number);
        return number;
    }
    QString Lookup(const QString &name)
    {
        if (m_undeclared) {
            m_undeclared = false;
            return QStringLiteral("0");
        }
        return NumberText(Locate(Mapped(name)));
    }
    QString Push()
    {
        // Scratch locations are named by depth: the first saved value goes to VMR_1, and the name
        // is used again once it is popped. This only hands out the number; the caller must emit
        // the line that fills the location.
        QString number = QStringLiteral("0");
        // Beyond the limit a "0" is pushed all the same, so that the later Pop still has its
        // entry.
        if (m_stack.size() >= std::size_t(maxScratchEntries))
            Error(50);
        else
            number = NumberText(Locate(temporaryMark + QString::number(m_stack.size() + 1)));
        m_stack.push_back(number);
        return number;
    }
    QString Pop()
    {
        if (m_stack.empty())
            return {};
        const QString number = m_stack.back();
        m_stack.pop_back();
        return number;
    }

    void Emit(const QString &line) { m_code.Append(line); }
    // "op,a,b" with the parameters joined by ",".
    void Emit(const char *op, std::initializer_list<QString> parameters)
    {
        // Callers put Push and Pop inside the braces; a braced list is evaluated from left to
        // right, so the stack changes in the order written.
        QString line = QLatin1String(op);
        for (const QString &parameter : parameters)
            line += QLatin1Char(',') + parameter;
        Emit(line);
    }
    // Needed before a right operand is read, since that overwrites the accumulator. The caller
    // takes the value back with one Pop.
    void SaveAccumulator() { Emit("31", {m_r, Push()}); }
    // A constant into the location, with the exponent field where the model has one.
    void EmitConstant(const QString &value, const QString &location)
    {
        Emit(QStringLiteral("30,") + value + QLatin1Char(',') + m_exponentField + location);
    }

    // Grammar.
    void Assignment()
    {
        // The destination is registered before the right side is read, so "A=A+1" finds A declared
        // even when it is new.
        const QString destination = Lookup(GetName());
        Match('=');
        Expression();
        Emit("31", {m_r, destination});
        // Text the grammar could not use is left over here, such as the second "=" in "A=B=C".
        if (!AtEnd())
            Error(38);
    }

    void Expression()
    {
        // A leading sign works on an initial 0, so "-B+C" runs as (0-B)+C. A sign straight after
        // another operator is not accepted: "B*-C" fails with 31, while "B*(-C)" passes.
        if (Is('+') || Is('-'))
            EmitConstant(QStringLiteral("0"), m_r);
        else
            Term();
        while (Is('+') || Is('-')) {
            const bool add = Is('+');
            SaveAccumulator();
            GetChar();
            SkipWhite();
            Term();
            const QString saved = Pop();
            // Subtraction needs the saved left operand first: for "5-3" the scratch location holds
            // 5 and the accumulator 3.
            if (add)
                Emit("33", {m_r, saved, m_r});
            else
                Emit("35", {saved, m_r, m_r});
        }
    }

    void Term()
    {
        Factor();
        while (Is('*') || Is('/') || Is('@')) {
            const char op = m_look.toLatin1();
            SaveAccumulator();
            GetChar();
            SkipWhite();
            if (op == '@') {
                // The divisor goes into the instruction as a number, not as a location, so it
                // bypasses Factor and the accumulator.
                const QString divisor = GetNumber();
                Emit("46", {Pop(), divisor, m_r});
                continue;
            }
            Factor();
            const QString saved = Pop();
            if (op == '*')
                Emit("36", {m_r, saved, m_r});
            else
                Emit("38", {saved, m_r, m_r});
        }
    }

    void Factor()
    {
        if (Is('(')) {
            GetChar();
            SkipWhite();
            Expression();
            Match(')');
        } else if (!AtEnd() && isLetter(m_look)) {
            const QString name = GetName();
            if (Is('('))
                FunctionCall(name);
            else
                Emit("31", {Lookup(name), m_r});
        } else {
            const QString number = GetNumber();
            // Where there is no exponent field the "E" stays unread, so "A=1E3" ends in message 38
            // on those models.
            if (m_target.hasExponent)
                Emit("30", {number, GetExponent(), m_r});
            else
                Emit("30", {number, m_r});
        }
        // The right side is a factor with its own powers: a^b^c is a^(b^c).
        if (Is('^')) {
            // Powers bind tighter than a leading sign: "-B^2" with B = 3 gives 0 - 9 = -9.
            SaveAccumulator();
            GetChar();
            SkipWhite();
            Factor();
            Emit("47", {Pop(), m_r, m_r});
        }
    }

    // The argument arrives in the accumulator and the result leaves there.
    void FunctionCall(const QString &name)
    {
        // Functions are written in capitals only.
        static const char *const oneOperandCodes[]
            = {"48", "39", "40", "41", "42", "43", "44", "45"};
        const qsizetype function = functionNames().indexOf(name);
        if (function < 0)
            Error(35);
        GetChar();
        SkipWhite();
        Expression();
        Match(')');
        // The argument of an unknown function is read like any other, but its index of -1 must not
        // reach the code table.
        if (function < 0)
            return;
        if (function < qsizetype(std::size(oneOperandCodes))) {
            Emit(oneOperandCodes[function], {m_r, m_r});
        } else if (name == QLatin1String("ARCTAN")) {
            ArcTangent();
        } else if (name == QLatin1String("ARCSIN")) {
            ArcSine();
        } else if (name == QLatin1String("ARCCOS")) {
            // arccos x = 90 - arcsin x: for 0.5 that is 90 - 30 = 60.
            ArcSine();
            NinetyMinusAccumulator();
        } else if (name == QLatin1String("ARCCOT")) {
            ArcTangent();
            NinetyMinusAccumulator();
        } else if (name == QLatin1String("COS")) {
            Cosine();
        } else {
            // The sine goes straight to a scratch location, so the accumulator keeps the argument
            // for Cosine. TAN then divides sine by cosine, COTAN cosine by sine.
            const QString sine = Push();
            Emit("48", {m_r, sine});
            Cosine();
            const QString saved = Pop();
            if (name == QLatin1String("TAN"))
                Emit("38", {saved, m_r, m_r});
            else
                Emit("38", {m_r, saved, m_r});
        }
    }

    void ArcTangent() { Emit("66", {m_r, QStringLiteral("0"), m_r}); }
    // The sine is 90 degrees on.
    void Cosine()
    {
        // Angles are in degrees: cos 60 is taken as sin 150 = 0.5.
        Emit("34", {m_r, QStringLiteral("90"), m_r});
        Emit("48", {m_r, m_r});
    }
    // arcsin x = arctan(x / sqrt(1 - x^2)).
    void ArcSine()
    {
        // The argument stays in the accumulator until the division, and popping before the next
        // Push keeps the need down to two scratch locations. For x = 0.6 the steps give 0.36, 1 -
        // 0.36 = 0.64, its root 0.8 and 0.6 / 0.8 = 0.75, whose arctangent is about 36.87 degrees.
        EmitConstant(QStringLiteral("2"), Push());
        QString first = Pop();
        Emit("47", {m_r, first, Push()});
        EmitConstant(QStringLiteral("1"), Push());
        first = Pop();
        QString second = Pop();
        Emit("35", {first, second, Push()});
        first = Pop();
        Emit("39", {first, Push()});
        Emit("38", {m_r, Pop(), m_r});
        ArcTangent();
    }
    void NinetyMinusAccumulator()
    {
        // The 90 needs a location of its own because instruction 35 takes both operands from
        // locations.
        EmitConstant(QStringLiteral("90"), Push());
        Emit("35", {Pop(), m_r, m_r});
    }

    TTarget m_target;
    // Belongs to the caller, as does the code list; both must outlive the parser.
    TKzInLocCollection &m_inLocs;
    TPelmicList &m_code;
    QString m_text;
    qsizetype m_lookAt = -1;
    QChar m_look;
    qsizetype m_equalAt = 0;
    bool m_undeclared = false;
    int m_error = 0;
    int m_errorPosition = 0;
    QString m_r;
    QString m_exponentField;
    // Location numbers of the saved values; its size decides the next scratch name.
    std::vector<QString> m_stack;
};

// Instruction lines: the number, then the parameters, separated by ","; from "--" on a comment.
struct TInstruction
{
    explicit TInstruction(const QString &line)
    {
        // Splitting yields at least one field even for an empty line, so Parameter and Last have
        // something to refer to.
        const qsizetype comment = line.indexOf(QLatin1String("--"));
        fields = line.left(comment < 0 ? line.size() : comment).split(QLatin1Char(','));
        if (comment >= 0)
            this->comment = line.mid(comment);
    }

    // Parameter k, or the last one when the line has fewer.
    QString &Parameter(int k) { return fields[std::min<qsizetype>(k, fields.size() - 1)]; }
    QString &Last() { return fields.last(); }
    QString Text() const { return fields.join(QLatin1Char(',')) + comment; }

    QStringList fields;
    QString comment;
};

bool isCode(const QString &line, const char *code)
{
    return line.left(2) == QLatin1String(code);
}

bool isConstantStore(const QString &line)
{
    // The first parameter here is a value: the "5" in "30,5,0,7" must not be taken for location 5.
    return isCode(line, "30");
}

bool takesSecondOperand(const QString &line)
{
    // Codes 34 and 46 stay out because their second parameter is a number: replacing location 90
    // would otherwise change the 90 added in Cosine.
    for (const char *code : {"33", "35", "36", "38", "47", "66"}) {
        if (isCode(line, code))
            return true;
    }
    return false;
}

QString lineAt(TPelmicList &code, int n)
{
    // Moves the cursor, so a caller that changes nothing must put it back.
    code.GoTo(n);
    return code.Current();
}

void replaceAt(TPelmicList &code, int n, const QString &line)
{
    code.GoTo(n);
    code.Replace(line);
}

// Removes line n and goes back far enough to see what the removal brought together.
void removeAt(TPelmicList &code, int n)
{
    code.GoTo(n);
    code.DeleteCurrent();
    code.GoTo(n <= 5 ? 1 : n - 2);
}

// The rules for a copy under the cursor; true when one applied.
bool tidyCopy(TPelmicList &code)
{
    const QString line = code.Current();
    if (!isCode(line, "31"))
        return false;
    const int at = code.Cursor();
    TInstruction copy(line);
    const QString from = copy.Parameter(1);
    const QString to = copy.Last();

    // The instruction that produced the copied value writes it to the copy's target instead.
    const int previousAt = at > 1 ? at - 1 : at;
    TInstruction previous(lineAt(code, previousAt));
    if (!isConstantStore(previous.Text()) && previous.Last() == from) {
        // "33,5,6,5" and "31,5,9" become "33,5,6,9". Location 5 is then no longer written, which
        // is allowed because the translation loads the accumulator anew after copying out of it.
        previous.Last() = to;
        replaceAt(code, at, previous.Text());
        removeAt(code, previousAt);
        return true;
    }
    if (at >= code.Count()) {
        code.GoTo(at);
        return false;
    }

    // The next instructions read the copy's source instead of its target.
    TInstruction next(lineAt(code, at + 1));
    if (!isConstantStore(next.Text()) && next.Parameter(1) == to) {
        // When the next line writes elsewhere, the copy's target may be read once more after it,
        // as in TAN: "31,7,5", "48,5,6", "34,5,90,5" become "48,7,6", "34,7,90,5".
        const bool nextKeepsTarget = next.Last() != to;
        next.Parameter(1) = from;
        replaceAt(code, at + 1, next.Text());
        if (at + 2 <= code.Count() && nextKeepsTarget) {
            TInstruction after(lineAt(code, at + 2));
            if (!isConstantStore(after.Text()) && after.Parameter(1) == to) {
                after.Parameter(1) = from;
                replaceAt(code, at + 2, after.Text());
            }
        }
        // Comes last, because deleting the copy shifts the numbers of the lines after it.
        removeAt(code, at);
        return true;
    }
    if (takesSecondOperand(next.Text()) && next.Parameter(2) == to) {
        next.Parameter(2) = from;
        replaceAt(code, at + 1, next.Text());
        removeAt(code, at);
        return true;
    }
    code.GoTo(at);
    return false;
}

} // namespace

bool IsFunctionName(const QString &name)
{
    return functionNames().contains(name.toUpper());
}

int Compile(
    const QString &expression, TKzInLocCollection &inLocs, TPelmicList &code, int &errorPosition)
{
    TParser parser(expression, TTarget::Current(), inLocs, code);
    const int error = parser.Run();
    errorPosition = parser.ErrorPosition();
    return error;
}

void Optimize(TPelmicList &code)
{
    code.GoTo(1);
    // Ends because each round removes a line or moves on. For "A=B-C" with A, B, C in 9, 7, 8, the
    // accumulator in 5 and VMR_1 in 6, the lines "31,7,5", "31,5,6", "31,8,5", "35,6,5,5",
    // "31,5,9" shrink to "35,7,8,9".
    while (code.Cursor() < code.Count()) {
        if (!tidyCopy(code))
            code.Next();
    }
    // The loop stops on reaching the last line without treating it, and the copy to the assigned
    // variable stands there.
    tidyCopy(code);
}

int TranslateExpression(const QString &expression, bool checkMode, int deviceId, int sensorId,
    TKzInLocCollection &inLocs, QStringList &instructions, int &errorPosition)
{
    TPelmicList code;
    const int error = Compile(expression, inLocs, code, errorPosition);
    if (checkMode) {
        // The numbers are gathered first, so that no entry is deleted while the loop walks the
        // entries.
        std::vector<int> temporaries;
        for (const auto &entry : inLocs.Entries()) {
            if (entry->GetName().contains(temporaryMark, Qt::CaseInsensitive))
                temporaries.push_back(entry->Number());
        }
        for (const int number : temporaries)
            inLocs.Delete(number);
        return 0;
    }
    if (error)
        return error;
    Optimize(code);
    // Device 1 and sensor 4 give lines such as "1\4\\~35,7,8,9".
    const QString prefix = QStringLiteral("%1\\%2\\\\~").arg(deviceId).arg(sensorId);
    for (const QString &line : code.Lines())
        instructions.append(prefix + line);
    return 0;
}

} // namespace kzexpc
