#include "model/scriptapi/KzHyperTerp.h"

#include "messaging/core/VmrException.h"

TKzHyperTerp::TKzHyperTerp(const std::vector<TRoutine> &routines)
{
    // A refused declaration is a fault of the routine table: it ends the start with its reason
    // rather than in the engine's fatal box.
    std::string refusal;
    Events.OnError = [&refusal](const std::string &text) { refusal = text; };
    for (const TRoutine &routine : routines) {
        if (!RegisterProc(routine.declaration, routine.handler)) {
            Events.OnError = nullptr;
            throw EVmrException(QStringLiteral("Script routine not registered: %1: %2")
                                    .arg(QLatin1String(routine.declaration),
                                        QString::fromStdString(refusal)));
        }
    }
    Events.OnError = nullptr;
}
