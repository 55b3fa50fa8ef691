/*
 * Lets a test run one host routine without a script. A call finds the routine by the name in its
 * prototype, builds a fresh parameter list in script memory that the caller object owns, reads the
 * result type from the prototype's text and invokes the handler. The small builder functions make
 * the arguments.
 */
#pragma once
// Calls a library's host routine the way the engine does: typed arguments in script storage,
// the result pointed at the result slot of the prototype's result type.
#include "interp/lib/HostRoutine.h"
#include "interp/parse/ProcParms.h"
#include "interp/run/ResultSlots.h"
#include "interp/tables/TypeIds.h"

#include <QString>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

// Whether the use raises the exception class with a message that holds the text.
template<typename E> bool RaisesWith(const std::function<void()> &use, const char *text)
{
    // An exception of another class is not caught here and reaches the test; no exception gives
    // false.
    try {
        use();
    } catch (const E &e) {
        return e.message().contains(QLatin1String(text));
    }
    return false;
}

// The builders put a String or Char value in text and the other types' values in number, a Boolean
// as 1 or 0.
struct TArg
{
    uint16_t type;
    double number = 0;
    std::string text;
};

inline TArg real(double r)
{
    return {interp::ty::Real, r, {}};
}
inline TArg longint(double i)
{
    return {interp::ty::LongInt, i, {}};
}
inline TArg integer(double i)
{
    return {interp::ty::Integer, i, {}};
}
inline TArg word(double w)
{
    return {interp::ty::Word, w, {}};
}
inline TArg byte(double b)
{
    return {interp::ty::Byte, b, {}};
}
inline TArg boolean(bool b)
{
    return {interp::ty::Boolean, b ? 1.0 : 0.0, {}};
}
inline TArg character(char c)
{
    return {interp::ty::Char, 0, std::string(1, c)};
}
inline TArg str(std::string s)
{
    return {interp::ty::String, 0, std::move(s)};
}

class TLibraryCall
{
public:
    explicit TLibraryCall(interp::THostRoutines routines)
        : m_routines(std::move(routines))
    {
    }

    // Runs the routine of that name; the list stays readable until the next call.
    interp::TProcParms &call(const std::string &name, const std::vector<TArg> &args)
    {
        const interp::THostRoutine &routine = find(name);
        m_parms = std::make_unique<interp::TProcParms>(memory, resultSlots);
        for (const TArg &arg : args) {
            const uint32_t size = arg.type == interp::ty::String ? interp::ty::stringStorage : 8;
            m_parms->AddParameter(memory.Allocate(size), arg.type, false, false, false);
            // Parameters count from 1, so Count() is the index of the one just added.
            interp::TParameter &p = m_parms->GetParameter(m_parms->Count());
            if (arg.type == interp::ty::String || arg.type == interp::ty::Char)
                arg.type == interp::ty::Char ? p.SetAsChar(arg.text[0]) : p.SetAsString(arg.text);
            else if (arg.type == interp::ty::Boolean)
                p.SetAsBoolean(arg.number != 0);
            else
                p.SetAsReal(arg.number);
        }
        // The type is set before the handler runs, so the result has its slot when the handler
        // writes it.
        m_parms->SetResultType(resultType(routine.prototype));
        routine.handler(*m_parms);
        return *m_parms;
    }

    const interp::THostRoutine &find(const std::string &name) const
    {
        for (const interp::THostRoutine &routine : m_routines) {
            const QString prototype = QString::fromLatin1(routine.prototype);
            // In "function Copy(S : STRING) : STRING" the second word is "Copy(S", and the part
            // before the bracket is "Copy".
            const QString declared = prototype.section(u' ', 1, 1).section(u'(', 0, 0);
            if (declared.compare(QString::fromStdString(name), Qt::CaseInsensitive) == 0)
                return routine;
        }
        throw std::runtime_error("no routine " + name);
    }

    // Declared ahead of resultSlots, which is built on it. m_parms comes last, so it is destroyed
    // before both.
    interp::TScriptMemory memory;
    interp::TResultSlots resultSlots {memory};

private:
    static uint16_t resultType(const char *prototype)
    {
        const QString text = QString::fromLatin1(prototype);
        if (!text.startsWith(QLatin1String("function")))
            return interp::ty::None;
        // "function F(A : REAL) : INTEGER" leaves " : INTEGER" after its last bracket and INTEGER
        // after the colon. Without brackets, "function F : REAL" stays whole and gives REAL.
        const QString type = text.section(u')', -1).section(u':', 1).trimmed().toUpper();
        const std::pair<const char *, uint16_t> types[] = {{"REAL", interp::ty::Real},
            {"LONGINT", interp::ty::LongInt}, {"INTEGER", interp::ty::Integer},
            {"STRING", interp::ty::String}, {"CHAR", interp::ty::Char}, {"BYTE", interp::ty::Byte},
            {"BOOLEAN", interp::ty::Boolean}};
        for (const auto &[keyword, id] : types) {
            if (type == QLatin1String(keyword))
                return id;
        }
        throw std::runtime_error(std::string("no result type in ") + prototype);
    }

    interp::THostRoutines m_routines;
    std::unique_ptr<interp::TProcParms> m_parms;
};
