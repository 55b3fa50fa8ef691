#pragma once
// What a generated program must be for its datalogger to run it and keep what it measures: a
// program the stand-in station compiles (the precompiler's checker for Tarbasic, the family's
// instruction set for Pelmic), a complete file, and every measurement that has a default output
// stored by an output instruction of a table the program stores.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace library {

enum class TFamily { ArrayBased, TableBased, Tarbasic };

// One result to be stored: each repetition's, each element of an array on its own ("T(2)").
struct TMeasured
{
    // The input location's name (Tarbasic) and number (Pelmic).
    QString name;
    int location = 0;
};

// Empty when the program passes; otherwise its first fault, with the line it stands on.
QString CheckProgram(TFamily family, const QByteArray &program, const QList<TMeasured> &stored);

// The datalogger inputs a measurement instruction reads: count channels of a connection type
// from the first, for the result it stores.
struct TInputReading
{
    int line = 0;
    QString instruction;
    // "SE", "DIFF" or "PULSE".
    QString type;
    int channel = 0;
    int count = 1;
    TMeasured result;
    // The excitation channel it excites the inputs from; 0 for an instruction without one.
    int excitation = 0;
};

// Every instruction of the program that reads an input of the datalogger.
QList<TInputReading> InputReadings(TFamily family, const QByteArray &program);

// One instruction as the program writes it: a Tarbasic call by its name, a Pelmic instruction by
// its number, with its parameters in order, trimmed.
struct TProgramInstruction
{
    int line = 0;
    QString instruction;
    QStringList parameters;
};

// Every instruction of the program, in order.
QList<TProgramInstruction> ProgramInstructions(TFamily family, const QByteArray &program);

} // namespace library
