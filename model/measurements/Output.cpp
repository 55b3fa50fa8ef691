/*
 * Builds an output from a definition file or from program XML, ties it to a sensor and one of that
 * sensor's attributes, and has a script make its final-storage labels. The tie to the attribute is
 * kept twice, as a pointer and as a handle. Loading turns the handle back into a pointer by
 * searching the parent sensor, so the sensor must be set before LoadFromXml.
 */
#include "model/measurements/Output.h"

#include "model/Kzmisc.h"
#include "model/devices/Datalogger.h"
#include "model/generate/RepsScope.h"
#include "model/measurements/EditableAttribute.h"
#include "model/measurements/Sensor.h"
#include "model/program/Program.h"
#include "model/program/ProgramSaver.h"
#include "model/scriptapi/KzPlugin.h"
#include "model/scriptapi/KzSession.h"
#include "model/scriptapi/Kzscript.h"
#include "platform/IniFile.h"

#include <QFileInfo>

#include <algorithm>

using Properties::Member;

TOutput::TOutput() = default;

TOutput::TOutput(
    const QString &fileName, TSensor *parentSensor, TAttribute *parentAttribute, int tableNumber)
{
    // The full path is needed for the file test and for opening the file; inside the branch the
    // name is cut down to the bare file name.
    FileName = Kzmisc::DataFilePath(fileName).left(255);
    if (QFileInfo(FileName).isFile()) {
        TKzSession &session = TKzSession::Instance();
        const TIniFile file(FileName);
        const QString section = QStringLiteral("OutputFile");
        const auto read = [&](const char *key, const QString &defaultValue = {}) {
            return file.readString(section, QLatin1String(key), defaultValue).left(255);
        };
        FileName = QFileInfo(FileName).fileName();
        FileVersion = read("OutputFileVersion");
        HelpContext = file.readInteger(section, QStringLiteral("HelpContext"), 0);
        HelpFile = read("HelpFile");
        SetLongName(read("LongName"));
        // A file without the key counts as editable. A value other than "true", in whatever case,
        // turns editing off.
        CanEdit = read("CanEdit", QStringLiteral("true"))
                      .compare(QLatin1String("true"), Qt::CaseInsensitive)
            == 0;
        // Without an open program there is no generator to ask, and OutputID stays -1.
        if (session.CurrentProgram)
            OutputID = session.CurrentProgram->IDGenerator.Next();
        OutputFileVersion = FileVersion;
        m_parentSensor = parentSensor;
        BriskletVersion = read("BriskletVersion");
        ShortName = read("ShortName");
        if (const QString image = read("ImageFile"); !image.isEmpty())
            ImageFilename = session.ProgramFolder() + QStringLiteral("Images/") + image;
        // This comes before the resolution test below, which therefore looks for "N/A+" on a table
        // output.
        if (ShortName.compare(QLatin1String("table"), Qt::CaseInsensitive) == 0)
            ShortName = QStringLiteral("n/a");
        TableNumber = tableNumber;
        SetParentAttribute(parentAttribute);
        if (parentAttribute) {
            Measurement = parentAttribute->DisplayValue().left(255);
            // A short name "Avg" gives "AVG+". Valid outputs of "Max,avg+" contain that once
            // upper-cased, so the resolution is 43; with "Max,Avg" it is 45.
            const QString high = ShortName.toUpper() + QLatin1Char('+');
            Resolution = parentAttribute->ValidOutPuts.toUpper().contains(high) ? HighResolution
                                                                                : LowResolution;
        } else {
            Measurement = QStringLiteral("n/a");
        }
    }
}

TOutput::~TOutput() = default;

const TPropertyTable &TOutput::Properties() const
{
    static const TPropertyTable table = [this] {
        // The qualified call goes straight to the base class's table; a virtual call would come
        // back into this method while its static is still being made.
        TPropertyTable made = TMeasurementBase::Properties();
        made += {
            Member("Automatic", &TOutput::Automatic),
            Member("IsDefaultOutput", &TOutput::IsDefaultOutput),
            Member("Measurement", &TOutput::Measurement),
            Member("OutputID", &TOutput::OutputID),
            Member("OutputFileVersion", &TOutput::OutputFileVersion),
            Member("OutputLabels", &TOutput::OutputLabels),
            Member("parentAttributeHandle", &TOutput::parentAttributeHandle),
            Member("ParentSensorID", &TOutput::ParentSensorID),
            Member("Resolution", &TOutput::Resolution),
            Member("FSLabelChanged", &TOutput::FSLabelChanged),
            Member("TableNumber", &TOutput::TableNumber),
        };
        return made;
    }();
    return table;
}

// Pointer and handle are set together, and null clears both. The handle is the part listed in the
// property table, so changing the pointer alone would leave the two apart.
void TOutput::SetParentAttribute(TAttribute *attribute)
{
    m_parentAttribute = attribute;
    parentAttributeHandle = attribute ? attribute->Handle : QString();
}

bool TOutput::HasEditableAttributes() const
{
    for (int index = 0; index < Attributes.Count(); ++index) {
        if (dynamic_cast<const TEditableAttribute *>(Attributes.GetItem(index)))
            return true;
    }
    return false;
}

QString TOutput::GetResolutionLabel() const
{
    const TDatalogger *datalogger = TKzSession::Instance().CurrentDatalogger;
    if (!datalogger)
        return {};
    // Every value other than 45 takes the high resolution label.
    return Resolution == LowResolution ? datalogger->LowResolutionLabel
                                       : datalogger->HighResolutionLabel;
}

bool TOutput::IsParentAttributeEnabled() const
{
    // An output without a parent attribute counts as enabled.
    return !m_parentAttribute || m_parentAttribute->GetEnabled();
}

int TOutput::StoredReps() const
{
    // With a sensor of 4 repetitions an automatic output gives 4 and any other output 1. A
    // repetition count of 0 also gives 1.
    return Automatic && m_parentSensor ? std::max(1, m_parentSensor->Reps) : 1;
}

void TOutput::BuildFinalStorageLabels()
{
    TKzSession &session = TKzSession::Instance();
    // A named local, so that it lives until the script below has run.
    const TRepsScope reps(session.KeyWords, StoredReps());
    kzPlugin::SetCurrentOutput(this);
    session.KeyWords.Source = Measurement;
    // Current output, source name and an empty list are all set up before the script runs, so no
    // label of an earlier run is left among the new ones.
    OutputLabels.clear();
    Kzscript::RunMeasurementScript(
        QStringLiteral("GenerateFSLabels"), session.CurrentDatalogger, *this, true);
}

void TOutput::LoadFromXml(const QDomElement &element)
{
    TMeasurementBase::LoadFromXml(element);
    // The base class must load first, since it fills the handle looked up here. Without a parent
    // sensor the null passed on also empties that handle.
    SetParentAttribute(
        m_parentSensor ? m_parentSensor->Attributes.FindByHandle(parentAttributeHandle) : nullptr);
}

QDomElement TOutput::SaveOutputXml(QDomElement &parent) const
{
    QDomElement element = TProgramSaver::AddChild(parent, QStringLiteral("output"));
    SaveToXml(element);
    return element;
}
