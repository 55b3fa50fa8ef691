#pragma once
// The script routines and the program generator work on the generator's one session throughout:
// short names for it, its open program and its interpreter.
#include "model/scriptapi/KzSession.h"

namespace kzSession {

inline TKzSession &session()
{
    return TKzSession::Instance();
}

// None while no program is open.
inline TProgram *program()
{
    return session().CurrentProgram;
}

inline TKzHyperTerp &terp()
{
    return session().Interpreter();
}

// A repetition copy of a sensor is being made.
inline bool duplicating()
{
    return session().KeyWords.Duplicating;
}

} // namespace kzSession
