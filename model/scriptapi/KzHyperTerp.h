#pragma once
// The generator's one script interpreter. Host routines stay registered across compiles, so the
// script API's routines are registered once, as the interpreter is made: before any script can
// be compiled.
#include "interp/engine/HyperTerp.h"

#include <QString>

#include <vector>

class TAttribute;
class TDevice;
class TOutput;
class TSensor;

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

    // The calling context of the run under way: the device requests are made on, the sensor
    // whose script runs (or the parent of the output whose script runs), that output, and the
    // upper-case procedure name.
    TDevice *CurrentDevice = nullptr;
    TSensor *CurrentSensor = nullptr;
    TOutput *CurrentOutput = nullptr;
    QString CurrentProcedure;
    // The first sensor of an addition with repetitions, and the name of the sensor being added.
    TSensor *RepParentSensor = nullptr;
    QString AddingSensorName;
    // The repetition block array that a result request made or extended last.
    TAttribute *LastRepBlockArray = nullptr;
};
