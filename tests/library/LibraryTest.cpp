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
    // One program: empty when it passes, else why not. The default outputs of the sensor added
    // once are kept, and a group of repetitions must bring the same ones.
    QString Row(const TLibraryFile &file, const QString &model, int reps, QStringList &defaults)
    {
        if (!NewProgram(model))
            return QStringLiteral("no new program: ") + messages.join(QLatin1Char(' '));
        TDevice *device = DeviceFor(file);
        if (!device)
            return QStringLiteral("the device is not wired: ") + messages.join(QLatin1Char(' '));
        QString why;
        if (!Add(*device, file, reps, why))
            return why;
        if (reps == 1)
            defaults = DefaultOutputHandles();
        else if (DefaultOutputHandles() != defaults)
            return QStringLiteral("default outputs %1 instead of %2")
                .arg(
                    DefaultOutputHandles().join(QLatin1Char(',')), defaults.join(QLatin1Char(',')));
        return FinishAndCheck();
    }

    // Alone, and where the file takes repetitions two of them, as many as the sensors page
    // offers at first and as many as fit.
    QList<int> RepsToTry(const TLibraryFile &file, const QString &model)
    {
        QList<int> reps {1};
        if (!file.userReps || !NewProgram(model))
            return reps;
        TDevice *device = DeviceFor(file);
        const int room = device ? RoomFor(*device, file) : 0;
        for (int count : {2, file.defaultReps, room}) {
            if (count <= room && !reps.contains(count))
                reps << count;
        }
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
                QStringList defaults;
                for (int reps : RepsToTry(file, model)) {
                    const QString fault = Row(file, model, reps, defaults);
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

// The multiplexer's probes take their share of an excitation output that the datalogger's own
// half bridges use, beside a bridge that takes the other output whole.
TEST_F(Library, MultiplexedProbesShareExcitationWithTheDataloggersSensors)
{
    ASSERT_TRUE(NewProgram(QStringLiteral("QL7X")));
    TDatalogger &datalogger = *main->Session().CurrentDatalogger;
    QString why;
    for (const char *file : {"LOADCELL.KZS", "THERMPRB.KZS"})
        ASSERT_TRUE(Add(datalogger, {QLatin1String(file), {}, {}, {}, false}, 1, why))
            << why.toStdString();
    const TLibraryFile probes {
        QStringLiteral("RX16THRM.KZS"), {}, {}, QStringLiteral("RX16"), true};
    TDevice *multiplexer = DeviceFor(probes);
    ASSERT_TRUE(multiplexer) << messages.join(QLatin1Char(' ')).toStdString();
    ASSERT_TRUE(Add(*multiplexer, probes, 4, why)) << why.toStdString();
    EXPECT_EQ(FinishAndCheck().toStdString(), "");
}

} // namespace
} // namespace library
