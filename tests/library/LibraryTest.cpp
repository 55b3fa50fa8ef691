// Every sensor file we ship, on every datalogger model it lists: a new program, the sensor added
// as the sensors page adds it with its default settings (alone, as two repetitions and as many
// as the room check offers, where it takes repetitions), then Finish. The program must pass its
// family's checks and store every measurement that has a default output. A failure prints the
// whole matrix, so one look shows which sensors fail where.
#include "tests/library/LibraryFixture.h"

#include "model/devices/Datalogger.h"

namespace library {
namespace {

class Library : public LibraryFixture
{
protected:
    // One program: empty when it passes, else why not.
    QString Row(const TLibraryFile &file, const QString &model, int reps)
    {
        if (!NewProgram(model))
            return QStringLiteral("no new program: ") + messages.join(QLatin1Char(' '));
        TDevice *device = DeviceFor(file);
        if (!device)
            return QStringLiteral("the device is not wired: ") + messages.join(QLatin1Char(' '));
        QString why;
        if (!Add(*device, file, reps, why))
            return why;
        return FinishAndCheck();
    }

    // Alone, and where the file takes repetitions two of them and as many as fit.
    QList<int> RepsToTry(const TLibraryFile &file, const QString &model)
    {
        QList<int> reps {1};
        if (!file.userReps || !NewProgram(model))
            return reps;
        TDevice *device = DeviceFor(file);
        const int room = device ? RoomFor(*device, file) : 0;
        if (room >= 2)
            reps << 2;
        if (room > 2)
            reps << room;
        return reps;
    }
};

TEST_F(Library, EverySensorOnEveryModelItListsMakesAProgramThatStoresItsData)
{
    const QList<TLibraryFile> library = LibraryFiles();
    ASSERT_GE(library.size(), 15);
    const QStringList models = Models();
    QStringList matrix;
    bool failed = false;
    for (const TLibraryFile &file : library) {
        // The user calculation holds no measurement of its own until the user writes one; the
        // golden programs show it beside sensors.
        if (file.section == QLatin1String("CalcFile"))
            continue;
        for (const QString &model : file.models) {
            QStringList cells;
            if (!models.contains(model)) {
                cells << QStringLiteral("no such model");
                failed = true;
            } else {
                for (int reps : RepsToTry(file, model)) {
                    const QString fault = Row(file, model, reps);
                    failed = failed || !fault.isEmpty();
                    cells << QStringLiteral("x%1 %2").arg(reps).arg(
                        fault.isEmpty() ? QStringLiteral("ok") : fault);
                }
            }
            matrix << QStringLiteral("%1 on %2: %3")
                          .arg(file.file, model, cells.join(QStringLiteral("; ")));
        }
    }
    EXPECT_FALSE(failed) << matrix.join(QLatin1Char('\n')).toStdString();
}

} // namespace
} // namespace library
