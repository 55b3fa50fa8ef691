#pragma once
// What a generated program sets in the datalogger besides its measurements: the keypad security
// codes, the datalogger's ID and what it keeps at power-up. The generators ask each for its lines
// (only for models that have the setting), after the memory allocation.
#include "model/Properties.h"

#include <QIODevice>
#include <QString>

class TProgramSecurity
{
public:
    static const TPropertyTable &Properties();

    // Integer copies taken over from older program files; otherwise only kept.
    int Lock_1_int = 0;
    int Lock_2_int = 0;
    int Lock_3_int = 0;
    QString Lock_1 = QStringLiteral("0000");
    QString Lock_2 = QStringLiteral("0000");
    // The one code of the single-code models.
    QString Lock_3 = QStringLiteral("0000");

    void Reset();
    // A write error is shown and the generation goes on.
    void WriteCode(QIODevice &file, bool tableDriven) const;
};

class TProgramPowerUp
{
public:
    static const TPropertyTable &Properties();

    // 0 clears ports, flags, timer and storage; 1 intermediate storage only; 2 keeps them all;
    // 3 leaves the datalogger's own setting.
    int PowerUp = 3;

    void SetPowerUp(int value) { PowerUp = value; }
    void WriteArrayBasedCode(QIODevice &file) const;
    void WriteTableBasedCode(QIODevice &file) const;
};

class TProgramID
{
public:
    static const TPropertyTable &Properties();

    // 0 leaves the datalogger's ID unchanged.
    int ID = 0;

    void SetID(int value) { ID = value; }
    void WriteArrayBasedCode(QIODevice &file) const;
    void WriteTableBasedCode(QIODevice &file) const;
};
