#pragma once
// What a logger's compiler finds wrong with a program it is sent. A Tarbasic program (its first
// line names a Tarbasic model, or it has a BeginProg) is read by the precompiler's own checker,
// so that a logger refuses what the generator's precompiler refuses, with the same line and text,
// and then for the forms the station cannot run (see SimTarbasicForms).
// A Pelmic program (in "MODE" blocks or "*1" comma lines) is held to its family's instruction
// set: an instruction the logger does not know, or one with the wrong count of parameters, is
// refused. Any other text (written by hand in another form, a labels program, an operating
// system) fails only at a line that holds the word ERROR, which lets tests make a send fail.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace commserver::SimCompiler {

struct TError
{
    // From 1.
    int line;
    QString text;
};

// The program's lines as a logger reads them (Windows-1252, without their line breaks), in order.
QStringList programLines(const QByteArray &program);

// The errors in the order of their lines; none when the logger runs the program.
QList<TError> compile(const QByteArray &program);

} // namespace commserver::SimCompiler
