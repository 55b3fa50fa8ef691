#pragma once
// Reads what a program a logger runs declares of its data, so that the logger's tables become the
// program's. Four kinds of program tell of it:
// - a Tarbasic program: its "Public" variables with their "Units" and dimensions, read as the
//   precompiler reads them (an alias names the element it renames, a constant its value), its
//   "Scan", and each "DataTable" with its "DataInterval" and size, whose output instructions
//   ("Average", "Maximum" ...) name its fields after the variable and the processing
//   ("AirT_Avg"; "RH" for a sample; "WindSpd_TMx" for the time of a maximum where the
//   instruction asks for it; a wind vector's "WindSpd_S_WVT", "WindDir_D1_WVT" and
//   "WindDir_SD1_WVT");
// - a Pelmic program in blocks ("MODE 1", "SCAN RATE", "1:P10" ...) for array-based loggers:
//   each interval test (92) with its storage area and array id (80) starts an array, the real-time
//   instruction (75) gives it the time values its parameter lists, and the output instructions
//   (69-74, 69 the wind vector) its processed values;
// - a Pelmic program in comma lines ("*1,scan", "84,0,3600,0" ...) for table-driven loggers: each
//   data table head (84) starts a table;
// - a labels program (see SimArrayProgram).
// A Pelmic program names its input locations in its ";$" section (";:BattV:AirT"), and its
// outputs' values and tables by its final-storage labels (";{Table1,BattV_MIN,AirT_AVG}"); where
// it names none, values are named after their input location ("Loc5_AVG") and tables by their
// place. Each value keeps what is known of what it measures (its name, units, processing and the
// instruction that measured it, a Pelmic one by the Tarbasic instruction that measures alike,
// with the terminal or channel it reads), from which the value source judges it; a Pelmic
// output's value is what its input location holds, whatever its label.
#include "stand-ins/commserver/world/SimLogger.h"

#include <QByteArray>

#include <optional>

namespace commserver::SimProgramTables {

// None for a text that is none of these programs, or a Pelmic or labels program that declares no
// output (a program written by hand in another form, an operating system). A Tarbasic program
// runs as its own whatever it declares: without a data table it has its public variables alone,
// without those no table of its own.
std::optional<TSimProgramData> read(const QByteArray &text);

} // namespace commserver::SimProgramTables
