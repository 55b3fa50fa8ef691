/*
 * Drives the real main window without a user, so that library tests can make a program, add
 * sensors and check what is generated. Modal windows block the call that opens them, so a timer is
 * started before each such call and presses the buttons from inside the window's own event loop. A
 * test calls NewProgram first, then DeviceFor and Add for its sensors, then Finish, and reads
 * GeneratedProgram only after that. The fixture keeps its files and registry in a folder of its
 * own, and collects message box texts in messages, from which refusals are explained.
 */
#include "tests/library/LibraryFixture.h"

#include "controls/LabelTextBox.h"
#include "generator-ui/editor/GenericInputs.h"
#include "generator-ui/editor/MathScreen.h"
#include "generator-ui/results/DLDForm.h"
#include "generator-ui/sensors/DeviceChoices.h"
#include "generator-ui/sensors/GetReps.h"
#include "generator-ui/sensors/QL95Config.h"
#include "generator-ui/sensors/SensorsScreen.h"
#include "generator-ui/shell/ImageComboBox.h"
#include "messaging/ipc/VmrIPCMap.h"
#include "model/Kzmisc.h"
#include "model/devices/Datalogger.h"
#include "model/devices/Multiplexer.h"
#include "model/measurements/ArrayAttribute.h"
#include "model/measurements/Attribute.h"
#include "model/measurements/EditableAttribute.h"
#include "model/measurements/Output.h"
#include "model/measurements/Sensor.h"
#include "model/measurements/SensorAdding.h"
#include "model/program/Program.h"
#include "model/scriptapi/KzPlugin.h"
#include "model/scriptapi/Kzscript.h"
#include "platform/IniFile.h"
#include "platform/MessageBox.h"
#include "platform/Registry.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>

#include <algorithm>

namespace library {

namespace {

QString shipped()
{
    // The trailing slash lets callers append a bare file name.
    return qEnvironmentVariable("ORVANE_BIN_DIR") + QLatin1Char('/');
}

// The files of the program folder that define what the generator offers and runs.
bool isDefinition(const QString &file)
{
    static const QStringList kinds {"kzs", "out", "plt", "dlf", "crd", "mux"};
    return kinds.contains(QFileInfo(file).suffix(), Qt::CaseInsensitive);
}

// Splits a comma-separated header value: "QL1 Series, QL7X," gives "QL1 Series" and "QL7X", the
// empty part after the last comma being dropped.
QStringList listed(const QString &text)
{
    QStringList names;
    for (const QString &name : text.split(QLatin1Char(','), Qt::SkipEmptyParts))
        names << name.trimmed();
    return names;
}

// The button the modal window shows first, pressed from inside its own event loop.
void pressWhenShown(QWidget *window, const std::function<void()> &press)
{
    // The timer belongs to the window and is also bound to it as context, so it cannot fire for a
    // window that is gone. It polls every 5 ms, because the window is shown only later, by a call
    // that does not return until the window closes.
    auto *timer = new QTimer(window);
    QObject::connect(timer, &QTimer::timeout, window, [window, timer, press] {
        if (!window->isVisible())
            return;
        // Stopped before the press, so that a press which runs an event loop of its own is not
        // repeated by the next tick. The deletion is deferred because this code runs inside the
        // timer's own signal.
        timer->stop();
        timer->deleteLater();
        press();
    });
    timer->start(5);
}

} // namespace

// The names, the registry root, the program folder and the message hook are all set before TMain
// is built, so that the window starts up on them and not on the machine's own.
LibraryFixture::LibraryFixture()
{
    static int counter = 0;
    // Process id and counter keep the names apart between test processes running side by side and
    // between fixtures of one process: the second fixture of process 812 gets "kzlib812_2_".
    const QString prefix
        = QStringLiteral("kzlib%1_%2_").arg(QCoreApplication::applicationPid()).arg(++counter);
    qputenv("ORVANE_SHARED_PREFIX", prefix.toUtf8());
    TVmrIPCMap::setBlockName(prefix + QStringLiteral("Tessaro_3.2"));
    qunsetenv("ToolbarPort");
    Registry::setRootFolder(dir.file(QStringLiteral("registry")));
    const QString bin = dir.file(QStringLiteral("bin/"));
    QDir().mkpath(bin);
    QDir().mkpath(dir.file(QStringLiteral("data")));
    for (const QString &file : QDir(shipped()).entryList(QDir::Files)) {
        if (isDefinition(file) || file.startsWith(QLatin1String("ql1comp")))
            QFile::copy(shipped() + file, bin + file);
    }
    // Message boxes are answered No at once, since nobody is there to close them. The hook
    // captures this fixture, so the destructor has to clear it.
    TMessageBox::AnswerHook = [this](const TMessageBox::Request &request) {
        messages << request.text;
        return QMessageBox::No;
    };
    TKzSession::TSetup setup;
    setup.programFolder = bin;
    setup.userDataFolder = dir.file(QStringLiteral("data"));
    setup.iniFileName = dir.file(QStringLiteral("OrvaneKZWin.INI"));
    setup.productVersion = QStringLiteral("2.6");
    setup.scriptApi = kzPlugin::ScriptApiRoutines();
    main = std::make_unique<TMain>(setup);
    main->Session().SendProgramOnFinish = false;
    // The modular datalogger's menus keep a choice, so that none is asked for.
    TIniFile &settings = main->Session().IniFile();
    settings.writeString("QL95X", "Integration", "Stand Alone");
    settings.writeString("QL95X", "Supports", "Standard Sensors");
    main->resize(1280, 800);
}

// The program is closed and the window destroyed while the hook and the private registry are still
// in place, so whatever they do on closing still meets them. Only then are the process-wide
// settings put back for the next fixture.
LibraryFixture::~LibraryFixture()
{
    if (main && main->Session().IsProgramOpen())
        main->CloseProgram();
    main.reset();
    TMessageBox::AnswerHook = nullptr;
    qunsetenv("ORVANE_SHARED_PREFIX");
    TVmrIPCMap::setBlockName(QStringLiteral("Global\\Tessaro_3.2"));
    Registry::setRootFolder(QString());
}

// The model names are the first lines of the shipped .DLF files; a file that cannot be opened is
// left out.
QStringList LibraryFixture::Models() const
{
    QStringList models;
    for (const QString &file : QDir(shipped()).entryList({QStringLiteral("*.DLF")}, QDir::Files)) {
        QFile definition(shipped() + file);
        if (definition.open(QIODevice::ReadOnly))
            models << QString::fromLatin1(definition.readLine()).trimmed();
    }
    return models;
}

// Tarbasic is asked first, so a datalogger that has both flags counts as Tarbasic. The flags come
// from the open program's datalogger, so the model must be the one open; otherwise the test is
// marked failed, and without a datalogger the answer falls back to ArrayBased.
TFamily LibraryFixture::FamilyOf(const QString &model)
{
    const TDatalogger *datalogger = TKzSession::Instance().CurrentDatalogger;
    if (!datalogger || datalogger->Name != model)
        ADD_FAILURE() << "no program open on " << model.toStdString();
    if (datalogger && datalogger->SupportsTarbasic)
        return TFamily::Tarbasic;
    if (datalogger && datalogger->TableDriven)
        return TFamily::TableBased;
    return TFamily::ArrayBased;
}

QList<TLibraryFile> LibraryFixture::LibraryFiles() const
{
    const QStringList models = Models();
    QList<TLibraryFile> library;
    for (const QString &file : QDir(shipped()).entryList(QDir::Files, QDir::Name)) {
        const QString section = Kzmisc::HeaderSectionOf(file);
        if (section != QLatin1String("SensorFile") && section != QLatin1String("CalcFile"))
            continue;
        // The entry that holds the default tables is part of every program, not a sensor.
        if (file.compare(QLatin1String("default.plt"), Qt::CaseInsensitive) == 0)
            continue;
        const TIniFile header(shipped() + file);
        TLibraryFile entry {
            file, section, {}, header.readString(section, QStringLiteral("Device"))};
        entry.userReps = QStringList {"true", "1"}.contains(
            header.readString(section, QStringLiteral("UserRepsEnabled")), Qt::CaseInsensitive);
        // A missing, zero or negative count becomes 1.
        entry.defaultReps = std::max(1, header.readInteger(section, QStringLiteral("Reps"), 1));
        // A sensor of an attached device is offered where the device is.
        const QString offeredBy = entry.device.isEmpty()
            ? header.readString(section, QStringLiteral("DataLoggers"))
            : TIniFile(shipped() + header.readString(section, QStringLiteral("MuxFile")))
                  .readString(QStringLiteral("MuxFile"), QStringLiteral("DataLoggers"));
        // A definition that names no dataloggers is offered on all models. For a sensor of an
        // attached device the list is read from the device's MuxFile, not from the sensor's own
        // header.
        entry.models = offeredBy.isEmpty() ? models : listed(offeredBy);
        library << entry;
    }
    return library;
}

bool LibraryFixture::NewProgram(const QString &model)
{
    if (main->Session().IsProgramOpen())
        main->CloseProgram();
    messages.clear();
    // Each program uses the same file name, so the one before is removed first.
    QFile::remove(dir.file(QStringLiteral("Library.KZW")));
    TIniFile &settings = main->Session().IniFile();
    // Erased for every model, so that cards set up for an earlier program do not carry over to
    // this one.
    settings.eraseSection(QStringLiteral("QL95Config"));
    if (Kzmisc::IsQL95Family(model)) {
        settings.writeString("QL95Config", "C1", "QL7423,8 Channel Analog,4,QL7423.CRD");
        settings.writeString("QL95Config", "C2", "QL8463,2 Channel Bridge,5,QL8463.CRD");
        settings.writeString("QL95Config", "C3", "QL7447,4 Pulse 4 Control,6,QL7447.CRD");
        TQL95Config *cards = main->QL95Config;
        pressWhenShown(cards, [cards] { cards->BtnOK->click(); });
    }
    TDeviceChoices *choices = main->DeviceChoices;
    // Must be armed before main->NewProgram, which shows the window and waits. If several display
    // names start with the model, the last one is chosen; if none does, the selection stays as it
    // was. The name comparison at the end turns a wrong choice into false.
    pressWhenShown(choices, [choices, model] {
        for (int at = 0; at < choices->ChoicesComboBox->count(); ++at) {
            // The list shows display names; the model is the definition's first line.
            if (choices->ChoicesComboBox->itemText(at).startsWith(model))
                choices->ChoicesComboBox->setCurrentIndex(at);
        }
        choices->BtnOK->click();
    });
    if (!main->NewProgram(dir.file(QStringLiteral("Library.KZW"))))
        return false;
    main->ShowSensorsPage();
    return main->Session().CurrentDatalogger && main->Session().CurrentDatalogger->Name == model;
}

// Returns the datalogger itself for a sensor without a device. Otherwise a multiplexer is appended
// and wired while the datalogger is the current device, and becomes current itself once wired. If
// the wiring fails it is removed again and null is returned, with the datalogger still current.
// The pointer is owned by Multiplexers, so callers must not delete it.
TDevice *LibraryFixture::DeviceFor(const TLibraryFile &file)
{
    TDatalogger *datalogger = main->Session().CurrentDatalogger;
    if (file.device.isEmpty())
        return datalogger;
    datalogger->Multiplexers.push_back(std::make_unique<TMultiplexer>(file.device));
    auto *device = datalogger->Multiplexers.back().get();
    main->SensorsScreen->SetCurrentDevice(datalogger);
    if (!SensorAdding::WireDevice(*device, file.file)) {
        datalogger->Multiplexers.pop_back();
        return nullptr;
    }
    main->SensorsScreen->SetCurrentDevice(device);
    return device;
}

int LibraryFixture::RoomFor(TDevice &device, const TLibraryFile &file)
{
    int count = 0;
    QString typeName;
    device.CheckRoomForSensor(Kzmisc::DataFilePath(file.file), 0, count, typeName);
    return count;
}

// Returns null with the reason in why if the file is not offered, is refused, or takes fewer
// repetitions than asked. In the last case the sensor is not taken out again, so the program still
// holds it.
TSensor *LibraryFixture::Add(TDevice &device, const TLibraryFile &file, int reps, QString &why)
{
    TKzSession &session = main->Session();
    QString tree;
    if (session.FilterDefinitionFile(session.CurrentDatalogger->Name,
            file.device.isEmpty() ? QString() : device.Name, file.file,
            file.device.isEmpty() ? 1 : 2, QString(), tree)
        != 0) {
        why = QStringLiteral("not offered");
        return nullptr;
    }
    // The last part of the tree path is the sensor's name: "Sensors\Temperature\Probe" gives
    // "Probe".
    session.Interpreter().AddingSensorName = tree.section(QLatin1Char('\\'), -1);
    // The page asks how many to add and opens the sensor's editor: the count is given, and OK
    // takes the editor's defaults; a field that refuses them keeps it open, and Cancel then
    // takes the sensor away.
    TGenericInputs *editor = main->GenericInputs;
    // Unlike pressWhenShown, this timer keeps running, because one add can show several windows in
    // turn, the count and then the editor. It lives on the stack and is stopped as soon as
    // AddSensorFile returns.
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [editor, reps] {
        QWidget *shown = QApplication::activeModalWidget();
        if (auto *count = dynamic_cast<TGetReps *>(shown)) {
            count->SpinEdit->setValue(reps);
            count->OKBtn->click();
        } else if (shown == editor) {
            editor->BtnOK->click();
            if (editor->isVisible())
                editor->BtnCancel->click();
        } else if (shown) {
            // Any other window would wait for an answer for ever: the add fails instead.
            shown->close();
        }
    });
    answer.start(5);
    // Cleared just before the add, so that why quotes only the messages of this add.
    messages.clear();
    main->SensorsScreen->SetCurrentDevice(&device);
    TSensor *added = main->SensorsScreen->AddSensorFile(file.file);
    answer.stop();
    // Done before the result is looked at, so that a failed add also leaves the datalogger as the
    // current device.
    main->SensorsScreen->SetCurrentDevice(session.CurrentDatalogger);
    if (!added) {
        why = QStringLiteral("not added: ") + messages.join(QLatin1Char(' '));
        return nullptr;
    }
    if (added->Reps != reps) {
        why = QStringLiteral("%1 of %2 added").arg(added->Reps).arg(reps);
        return nullptr;
    }
    return added;
}

void LibraryFixture::AddCalculation(const QString &expression)
{
    TMathScreen *screen = main->MathScreen;
    QTimer typing;
    // Stops itself at the first tick that finds the math screen, so the expression is entered
    // once. Capturing the timer by reference works because AddSensorFile below does not return
    // before the screen has closed.
    QObject::connect(&typing, &QTimer::timeout, [screen, expression, &typing] {
        if (QApplication::activeModalWidget() != screen)
            return;
        typing.stop();
        screen->editor->setPlainText(expression);
        screen->OKBtn->click();
        // A line the screen refuses keeps it open: Cancel, and the test fails after.
        if (screen->isVisible())
            screen->CancelBtn->click();
    });
    typing.start(5);
    main->Session().Interpreter().AddingSensorName = QStringLiteral("User Entered Calculation");
    EXPECT_TRUE(main->SensorsScreen->AddSensorFile(QStringLiteral("usrentrd.kzs")))
        << messages.join(QLatin1Char(' ')).toStdString();
}

QString LibraryFixture::ChooseUnit(
    TDevice &device, TSensor &sensor, const QString &handle, const QString &unit)
{
    TAttribute *attribute = sensor.Attributes.FindByHandle(handle);
    if (!attribute)
        return QStringLiteral("no attribute ") + handle;
    const QStringList units = attribute->Units.split(QLatin1Char(','));
    // A unit may be listed plain or with a leading "&". A search that finds nothing gives -1, so
    // the larger result is the one found: "Deg F" in "Deg C,&Deg F" gives -1 and 1, hence 1.
    const qsizetype index = std::max(units.indexOf(unit), units.indexOf(QLatin1Char('&') + unit));
    if (index < 0)
        return unit + QStringLiteral(" is not among ") + attribute->Units;
    // SetUnitsIndex counts from 1, the list from 0: the second unit, index 1, is set as 2.
    attribute->SetUnitsIndex(int(index) + 1);
    // The editor's name for the routine: every character but letters and digits is "_".
    QString routine = handle + QLatin1Char('_') + unit;
    // Handle "Rs" with unit "W/m^2" becomes "Rs_W_m_2". Letters beyond ASCII are replaced too.
    for (QChar &c : routine) {
        if (!(c.isDigit() || (c.unicode() < 128 && c.isLetter())))
            c = QLatin1Char('_');
    }
    return Kzscript::RunMeasurementScript(routine, &device, sensor, true) == 0
        ? QString()
        : routine + QStringLiteral(" failed");
}

QString LibraryFixture::Finish()
{
    // Cleared first, so that a success text left by an earlier run cannot pass for this one.
    main->ClearGenerated();
    main->FinishStep();
    const QString shown = main->DLDForm->ltbResults->getText();
    return shown.contains(QLatin1String("Datalogger Program Successfully Generated!"))
        ? QString()
        : QStringLiteral("Finish: ") + shown.simplified().left(300);
}

// Empty if the file cannot be opened, which callers cannot tell from an empty program.
QByteArray LibraryFixture::GeneratedProgram() const
{
    QFile program(main->DLDForm->GeneratedProgram());
    return program.open(QIODevice::ReadOnly) ? program.readAll() : QByteArray();
}

QList<TMeasured> LibraryFixture::DefaultOutputs() const
{
    const TKzSession &session = main->Session();
    QList<TMeasured> measured;
    const auto result = [&](const QString &name) {
        const TInloc *location = session.InLocs->FindByName(name);
        // A number of -1 marks a result that has no input location and is known by name only.
        measured.append({name, location ? location->Number() : -1});
    };
    // A group of repetitions holds the result in an array (Tarbasic), or in each copy under the
    // same handle: every repetition's is to be stored.
    const auto collect = [&](const TDevice &device) {
        for (const auto &sensor : device.Sensors) {
            // Duplicates are skipped here because the loop over copies below gathers them with
            // their first sensor.
            if (sensor->IsDefaultOutputTable() || sensor->Duplicate)
                continue;
            for (const auto &output : sensor->Outputs) {
                if (!output->Automatic)
                    continue;
                const auto *group
                    = dynamic_cast<const TRepBlockArrayAttribute *>(output->ParentAttribute());
                // An array "Temp" of dimension 3 gives Temp(1), Temp(2) and Temp(3). With no array
                // parent, group is null, the loop does not run, and the output's single
                // Measurement is taken instead.
                for (int index = 1; group && index <= group->Dimension(); ++index)
                    measured.append({QStringLiteral("%1(%2)").arg(group->Value).arg(index), -1});
                if (!group)
                    result(output->Measurement);
                for (const auto &copy : device.Sensors) {
                    if (!copy->Duplicate || copy->ParentSensorID != sensor->SensorID)
                        continue;
                    // Null if the copy lacks the handle or holds something other than a variable
                    // there; such a copy adds nothing.
                    const auto *variable = dynamic_cast<const TVariableAttribute *>(
                        copy->Attributes.FindByHandle(output->parentAttributeHandle));
                    if (variable)
                        result(variable->Value);
                }
            }
        }
    };
    collect(*session.CurrentDatalogger);
    for (const auto &device : session.CurrentDatalogger->Multiplexers)
        collect(*device);
    return measured;
}

// Counts the outputs of duplicates as well, unlike DefaultOutputs, and sorts them, so that two
// programs can be compared whatever order their sensors were added in.
QStringList LibraryFixture::DefaultOutputHandles() const
{
    QStringList handles;
    const auto collect = [&](const TDevice &device) {
        for (const auto &sensor : device.Sensors) {
            for (const auto &output : sensor->Outputs) {
                if (output->Automatic && !sensor->IsDefaultOutputTable())
                    handles << output->parentAttributeHandle + QLatin1Char(' ') + output->ShortName;
            }
        }
    };
    collect(*main->Session().CurrentDatalogger);
    for (const auto &device : main->Session().CurrentDatalogger->Multiplexers)
        collect(*device);
    handles.sort();
    return handles;
}

QString LibraryFixture::DuplicateNames() const
{
    QSet<QString> seen;
    QStringList twice;
    for (const auto &location : main->Session().InLocs->Entries()) {
        // Names that differ only in case count as the same: "Temp" and "TEMP" are reported. A name
        // used three times is listed twice.
        const QString name = location->GetName().toLower();
        if (seen.contains(name))
            twice << location->GetName();
        seen << name;
    }
    return twice.isEmpty() ? QString()
                           : QStringLiteral("names used twice: ") + twice.join(QLatin1Char(','));
}

// Reports the first fault only: a failed Finish, then names used twice, then what CheckProgram
// finds in the generated text, which is looked at only when the first two are in order.
QString LibraryFixture::FinishAndCheck()
{
    QString fault = Finish();
    if (fault.isEmpty())
        fault = DuplicateNames();
    const QList<TMeasured> stored = DefaultOutputs();
    if (fault.isEmpty()) {
        fault = CheckProgram(
            FamilyOf(main->Session().CurrentDatalogger->Name), GeneratedProgram(), stored);
    }
    return fault;
}

} // namespace library
