#pragma once
// Which of the program generator's models each kind of logger runs. A generated program names its
// model on its first line: "};" and the model's name for an array-based program, "'" and the
// model's display name for a Tarbasic one. A logger refuses a program made for a model it does
// not run; a program that names none of the generator's models (written by hand, a labels
// program, an operating system) is compiled as any other.
#include "messaging/wire/TessaroDevice.h"

#include <QByteArray>
#include <QString>

namespace commserver::SimModels {

// The generator's model the program's first line names; empty when it names none.
QString programModel(const QByteArray &text);
// Whether a logger of the type runs programs made for the model.
bool runs(TDeviceTypeId type, const QString &model);

} // namespace commserver::SimModels
