#pragma once
// The generator of Tarbasic dataloggers: the same sensor, calculation and table steps as the
// Pelmic generators fill the Tarbasic part's lists, which it writes as the program; then the
// precompiler checks it and the summary is written. Mode 1 only checks the user calculations.
#include "model/generate/ArrayBasedCodeGenerator.h"

class TTarbasicCodeGenerator : public TArrayBasedCodeGenerator
{
public:
    enum { WholeProgram = 0, ExpressionCheck = 1 };

    TTarbasicCodeGenerator(const QString &fileName, int mode);

    int Generate() override;

    int Mode;
    // The precompiler's outcome, its exit code and the path it was looked for at.
    int CompileResult = 0;
    int ExitCode = 0;
    QString PrecompilerPath;
};
