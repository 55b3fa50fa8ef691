#pragma once
// The generator of table-driven dataloggers: the same Pelmic instructions as array-based
// programs, written in comma form after the input-location section, with the final-storage
// labels of each data table as comment lines and the settings as "*" lines; then the summary.
#include "model/generate/ArrayBasedCodeGenerator.h"

class TProgramText;
class TQL7T_Labels;

class TTableBasedCodeGenerator : public TArrayBasedCodeGenerator
{
public:
    using TArrayBasedCodeGenerator::TArrayBasedCodeGenerator;

    int Generate() override;

private:
    // The instruction lines in comma form; the labels note where each data table starts.
    void WriteTableInstructions(TProgramText &text, TQL7T_Labels &labels);

    QChar m_p84Counter = QLatin1Char('1');
};
