#pragma once
// What a generated program sets in the datalogger besides its measurements: the keypad security
// codes, the datalogger's ID and what it keeps at power-up. The generators ask each for its lines
// (only for models that have the setting), after the memory allocation.
#include "model/program/Properties.h"

#include <QIODevice>
#include <QString>

#include <array>

// What the security dialog of the current model shows, and the codes it gives back.
struct TSecurityRequest
{
    // The one-code dialog of the small models, else the three-level one.
    bool singleCode = false;
    QString caption;
    // Three lines for each level of the three-level dialog; an empty text is an empty line.
    std::array<std::array<QString, 3>, 3> levelLines;
    // The third line of levels 1 and 2 shows only for the models whose texts need it.
    bool extraLines = false;
    // In the stored codes, out the entered ones; the single-code dialog edits the third.
    std::array<QString, 3> codes;
};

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

    // Set by the dialog when it stored a code that differs; not stored.
    bool Changed = false;

    void Reset();
    // The security dialog of the current model; on OK the entered codes are stored. The result
    // is whether a code changed; models without such a dialog show nothing and give false.
    bool PrepareDialog();
    // Sets Changed when an entered code differs from the stored one; "0012" is the same as "12".
    void CheckChanged(const std::array<QString, 3> &entered);
    // The dialog of a model, by its name; none (an empty caption) for models without one.
    static TSecurityRequest RequestFor(const QString &modelName);
    // A write error is shown and gives false. A code that is no number (older files) is written
    // as "0000" with a warning: the datalogger would refuse the program.
    bool WriteCode(QIODevice &file, bool tableDriven) const;
};

class TProgramPowerUp
{
public:
    static const TPropertyTable &Properties();

    // 0 clears ports, flags, timer and storage; 1 intermediate storage only; 2 keeps them all;
    // 3 leaves the datalogger's own setting.
    int PowerUp = 3;

    void SetPowerUp(int value) { PowerUp = value; }
    // The power-up dialog; true after OK, with the value stored.
    bool Edit();
    // A write error is shown and gives false.
    bool WriteArrayBasedCode(QIODevice &file) const;
    bool WriteTableBasedCode(QIODevice &file) const;
};

class TProgramID
{
public:
    static const TPropertyTable &Properties();

    // 0 leaves the datalogger's ID unchanged.
    int ID = 0;

    void SetID(int value) { ID = value; }
    // The datalogger ID dialog; true after OK, with the value stored.
    bool Edit();
    // A write error is shown and gives false.
    bool WriteArrayBasedCode(QIODevice &file) const;
    bool WriteTableBasedCode(QIODevice &file) const;
};
