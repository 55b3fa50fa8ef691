#pragma once
// The generator's one script interpreter. Host routines stay registered across compiles, so the
// script API's routines are registered once, as the interpreter is made: before any script can
// be compiled.
#include "interp/HyperTerp.h"

#include <vector>

class TKzHyperTerp : public interp::THyperTerp
{
public:
    struct TRoutine
    {
        const char *declaration;
        interp::THostHandler handler;
    };

    // Raises EVmrException for a declaration the interpreter refuses.
    explicit TKzHyperTerp(const std::vector<TRoutine> &routines);
};
