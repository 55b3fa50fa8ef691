// Where every shipped sensor takes its supply, its excitation and its ground on every datalogger
// model it lists: a sensor whose description says it runs from the 12 V supply must be wired to
// the 12V terminal, and a ground must be a terminal the model has. The table holds every such
// connection; one the table does not list fails as well, so a new sensor or model brings its rows.
#include "tests/library/LibraryFixture.h"

#include "model/devices/Datalogger.h"
#include "model/devices/Multiplexer.h"
#include "model/measurements/Attribute.h"

#include <QMap>

namespace library {
namespace {

struct TTerminalCase
{
    const char *file;
    // The connection's handle in the sensor's script.
    const char *handle;
    const char *terminal;
    // Comma-separated: the models on which the connection goes to that terminal.
    const char *models;
};

// Only the QL7X has analog ground and a 5 V output; the QL1 Series and the modular datalogger's
// bridge card call their excitation terminals VX.
constexpr const char *everyModel = "QL1 Series,QL2X,QL3,QL5TD/QL5ZV,QL7X,QL95X,QLW1";
constexpr const char *butQL7X = "QL1 Series,QL2X,QL3,QL5TD/QL5ZV,QL95X,QLW1";
constexpr const char *wired = "QL1 Series,QL2X,QL3,QL5TD/QL5ZV,QL7X,QL95X";
constexpr const char *wiredButQL7X = "QL1 Series,QL2X,QL3,QL5TD/QL5ZV,QL95X";
constexpr const char *e1Models = "QL2X,QL3,QL5TD/QL5ZV,QL7X";
constexpr const char *multiplexed = "QL1 Series,QL7X";

const TTerminalCase terminalCases[] = {
    {"AIRTRH.KZS", "Supply", "12V", wired},
    {"AIRTRH.KZS", "Ground", "G", wired},
    {"BAROMET.KZS", "Ground", "AG", "QL7X"},
    {"BAROMET.KZS", "Ground", "G", butQL7X},
    {"FLOWPULS.KZS", "Return", "G", everyModel},
    {"HEATCTRL.KZS", "CoilReturn", "G", wired},
    {"LOADCELL.KZS", "Excite", "E1", e1Models},
    {"LOADCELL.KZS", "Excite", "VX1", "QL1 Series,QL95X"},
    {"LOADCELL.KZS", "ExciteReturn", "G", wired},
    {"PYRANOM.KZS", "Shield", "G", wired},
    {"RAINGAGE.KZS", "Return", "G", everyModel},
    // The multiplexer's own wiring, on the datalogger, comes with its thermistors.
    {"RX16.MUX", "Supply", "12V", multiplexed},
    {"RX16.MUX", "Ground", "G", multiplexed},
    {"RX16.MUX", "CommonLow", "AG", "QL7X"},
    {"RX16.MUX", "CommonLow", "G", "QL1 Series"},
    {"RX16THRM.KZS", "Excite", "E1", "QL7X"},
    {"RX16THRM.KZS", "Excite", "VX1", "QL1 Series"},
    {"SEVOLT.KZS", "Ground", "AG", "QL7X"},
    {"SEVOLT.KZS", "Ground", "G", butQL7X},
    {"SOILVWC.KZS", "Ground", "AG", "QL7X"},
    {"SOILVWC.KZS", "Ground", "G", butQL7X},
    {"THERMPRB.KZS", "Excite", "E1", e1Models},
    {"THERMPRB.KZS", "Excite", "VX1", "QL1 Series,QL95X"},
    {"THERMPRB.KZS", "Shield", "AG", "QL7X"},
    {"THERMPRB.KZS", "Shield", "G", wiredButQL7X},
    {"WATERLVL.KZS", "Supply", "12V", everyModel},
    {"WATERLVL.KZS", "Ground", "G", everyModel},
    {"WINDDIR.KZS", "Excite", "E1", e1Models},
    {"WINDDIR.KZS", "Excite", "VX1", "QL1 Series,QL95X"},
    {"WINDDIR.KZS", "Ground", "AG", "QL7X"},
    {"WINDDIR.KZS", "Ground", "G", wiredButQL7X},
    {"WINDSPD.KZS", "Return", "G", everyModel},
};

// "file on model: handle" for each case.
QMap<QString, QString> expectedTerminals()
{
    QMap<QString, QString> expected;
    for (const TTerminalCase &row : terminalCases) {
        for (const QString &model : QString::fromLatin1(row.models).split(QLatin1Char(',')))
            expected.insert(QStringLiteral("%1 on %2: %3")
                                .arg(QLatin1String(row.file), model, QLatin1String(row.handle)),
                QLatin1String(row.terminal));
    }
    return expected;
}

class Terminals : public LibraryFixture
{
protected:
    // The terminal that a connection of the sensor's takes, on whichever device it sits.
    QString terminalOf(const TSensor &sensor, const QString &handle) const
    {
        const TDatalogger &datalogger = *main->Session().CurrentDatalogger;
        QList<const TDevice *> devices {&datalogger};
        for (const auto &device : datalogger.Multiplexers)
            devices << device.get();
        for (const TDevice *device : std::as_const(devices)) {
            for (const TConnector &connector : device->Connectors) {
                for (const TConnectorAttribute &use : connector.ConnectorAttributes) {
                    if (use.SensorID == sensor.SensorID
                        && use.Handle.compare(handle, Qt::CaseInsensitive) == 0)
                        return connector.TerminalName;
                }
            }
        }
        return QStringLiteral("(no terminal)");
    }

    bool hasTerminal(const QString &name) const
    {
        for (const TConnector &connector : main->Session().CurrentDatalogger->Connectors) {
            if (connector.TerminalName == name)
                return true;
        }
        return false;
    }

    // The supplies, excitations and grounds of every sensor of the program.
    void collect(const QString &model, QMap<QString, QString> &found)
    {
        const TDatalogger &datalogger = *main->Session().CurrentDatalogger;
        QList<const TDevice *> devices {&datalogger};
        for (const auto &device : datalogger.Multiplexers)
            devices << device.get();
        for (const TDevice *device : std::as_const(devices)) {
            for (const auto &sensor : device->Sensors) {
                for (int at = 0; at < sensor->Attributes.Count(); ++at) {
                    const TAttribute &attribute = *sensor->Attributes.GetItem(at);
                    const bool power
                        = attribute.Caption.compare(QLatin1String("POWER"), Qt::CaseInsensitive)
                            == 0
                        || attribute.Caption.compare(QLatin1String("EXCITE"), Qt::CaseInsensitive)
                            == 0;
                    QString terminal;
                    if (attribute.TypeTag == 17) {
                        // A common connection names its terminal; the model must have one.
                        terminal = hasTerminal(attribute.Caption)
                            ? attribute.Caption
                            : attribute.Caption + QStringLiteral(" (no such terminal)");
                    } else if ((attribute.TypeTag == 1 || attribute.TypeTag == 12
                                   || attribute.TypeTag == 13)
                        && power) {
                        terminal = terminalOf(*sensor, attribute.Handle);
                    } else {
                        continue;
                    }
                    found.insert(QStringLiteral("%1 on %2: %3")
                                     .arg(sensor->FileName.toUpper(), model, attribute.Handle),
                        terminal);
                }
            }
        }
    }
};

TEST_F(Terminals, SuppliesExcitationsAndGroundsGoWhereTheTableSays)
{
    QMap<QString, QString> found;
    QStringList failures;
    for (const TLibraryFile &file : LibraryFiles()) {
        if (file.section == QLatin1String("CalcFile"))
            continue;
        for (const QString &model : file.models) {
            QString why;
            TDevice *device = NewProgram(model) ? DeviceFor(file) : nullptr;
            if (!device || !Add(*device, file, 1, why)) {
                failures << QStringLiteral("%1 on %2 not added: %3")
                                .arg(file.file, model, why + messages.join(QLatin1Char(' ')));
                continue;
            }
            collect(model, found);
        }
    }
    const QMap<QString, QString> expected = expectedTerminals();
    for (auto at = expected.cbegin(); at != expected.cend(); ++at) {
        if (found.value(at.key()) != at.value())
            failures << QStringLiteral("%1 goes to %2, not %3")
                            .arg(at.key(), found.value(at.key(), QStringLiteral("nothing")),
                                at.value());
    }
    for (auto at = found.cbegin(); at != found.cend(); ++at) {
        if (!expected.contains(at.key()))
            failures << QStringLiteral("%1 goes to %2, which the table does not list")
                            .arg(at.key(), at.value());
    }
    EXPECT_TRUE(failures.isEmpty()) << failures.join(QLatin1Char('\n')).toStdString();
}

} // namespace
} // namespace library
