#pragma once
// The generator of array-based dataloggers: a ".DLD" program of numbered instruction blocks in
// modes, followed by the memory allocation and the model's settings.
#include "model/generate/ProgramGenerator.h"

class TArrayBasedCodeGenerator : public TProgramGenerator
{
public:
    using TProgramGenerator::TProgramGenerator;

    int Generate() override;
};
