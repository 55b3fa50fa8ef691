// scriptrun FILE ROUTINE [ARGS...]: loads a script file and runs one of its routines, giving
// the arguments (script expressions, such as 30 or 'text') to its parameters. The script has
// WRITE and WRITELN on standard output and the routine PRINT(TEXT : STRING), which writes a
// line. The first error goes to standard error with its number, text and line, and the exit
// status is 1 (2 for a fault that ended the run). With a display scripts can show their boxes
// and dialogs; without one, showing them is a run-time error.
#include "interp/engine/HyperTerp.h"
#include "interp/parse/ProcParms.h"

#include <QApplication>
#include <cstdio>
#include <iostream>
#include <memory>

int main(int argc, char *argv[])
{
    const bool display
        = qEnvironmentVariableIsSet("DISPLAY") || qEnvironmentVariableIsSet("WAYLAND_DISPLAY");
    const std::unique_ptr<QCoreApplication> application = display
        ? std::make_unique<QApplication>(argc, argv)
        : std::make_unique<QCoreApplication>(argc, argv);
    if (argc < 3) {
        std::cerr << "usage: scriptrun FILE ROUTINE [ARGS...]\n";
        return 2;
    }
    interp::THyperTerp engine;
    int32_t errorLine = 0;
    engine.Events.OnError
        = [&engine, &errorLine](const std::string &) { errorLine = engine.CurrentLine(); };
    engine.RegisterProc(
        "PROCEDURE PRINT(TEXT : STRING)", [](interp::TBasicParser &, interp::TProcParms &parms) {
            std::cout << parms.GetParameter(1).GetAsString() << '\n';
        });
    try {
        engine.CompileFile(QString::fromLocal8Bit(argv[1]));
        if (argc == 3) {
            engine.RunProcedure(argv[2]);
        } else if (engine.ErrorNumber() == 0 && engine.ErrorMessage().empty()) {
            std::string call = std::string(argv[2]) + "(";
            for (int i = 3; i < argc; ++i)
                call += std::string(i > 3 ? "," : "") + argv[i];
            engine.ExecuteStatement(call + ")");
        }
    } catch (const std::exception &fault) {
        std::cout << std::flush;
        std::cerr << "scriptrun: " << fault.what() << '\n';
        return 2;
    }
    std::cout << std::flush;
    if (engine.ErrorMessage().empty())
        return 0;
    std::cerr << "Error " << engine.ErrorNumber() << ": " << engine.ErrorMessage() << " (line "
              << errorLine << ")\n";
    return 1;
}
