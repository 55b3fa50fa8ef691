/*
 * Fills a datalogger from its model's definition file, hands out and releases its program flags,
 * and extends it with the terminals and channels of cards. LoadDefinition starts the card, flag
 * and multiplexer lists anew, so cards are added after it. The flag list owns the flags; the
 * pointers given out end when a flag is pruned or the definition is loaded again.
 */
#include "model/devices/Datalogger.h"

#include "model/Kzcomma.h"
#include "model/Kzmisc.h"
#include "model/Kzmsg.h"
#include "model/devices/Multiplexer.h"
#include "model/scriptapi/KzSession.h"
#include "platform/MessageBox.h"

#include <QFileInfo>
#include <QHash>

namespace {

constexpr int firstCardStrip = 10;

} // namespace

TDatalogger::TDatalogger() = default;

TDatalogger::~TDatalogger() = default;

// The result is not null even when the definition could not be read; the datalogger then keeps its
// default settings.
std::unique_ptr<TDatalogger> TDatalogger::CreateFromFile(const QString &fileName)
{
    auto datalogger = std::make_unique<TDatalogger>();
    datalogger->LoadDefinition(fileName);
    return datalogger;
}

void TDatalogger::LoadDefinition(const QString &fileName)
{
    const std::optional<QStringList> lines = ReadDefinition(fileName);
    // Leaving before the lists are cleared keeps the present cards, flags and multiplexers when
    // there is no definition to replace them.
    if (!lines)
        return;
    Cards.clear();
    Flags.clear();
    Multiplexers.clear();
    const auto text = [&](const char *key, const QString &defaultValue = {}) {
        return Kzmisc::ReadKeyValue(*lines, QLatin1String(key), defaultValue);
    };
    const auto yesNo
        = [&](const char *key) { return Kzmisc::ReadYesNoKey(*lines, QLatin1String(key), false); };
    TarbasicPreComp = text("Compiler=");
    PelmicName = text("PelmicName=");
    HighResolutionLabel = text("HighResolution=");
    LowResolutionLabel = text("LowResolution=");
    OutputIntervalUnits = text("OutputUnits=");
    SupportsTarbasic = yesNo("Tarbasic=");
    SupportsSeconds = yesNo("Seconds=");
    SupportsStar4 = yesNo("Star4=");
    TableDriven = yesNo("TableDriven=");
    ValidOutputIntervals = text("OutputRange=");
    ValidScanIntervals = text("ScanRange=");
    Wireless = yesNo("Wireless=");
    DisplayName = text("DisplayName=", Name);
    // The default message depends on SupportsTarbasic, so that key has to be read earlier.
    DownloadMsg = text("DownLoad=", kzmsg::LoadMessage(SupportsTarbasic ? 100 : 61));
    bool isNumber = false;
    // The scan rate stands alone on the second line. A missing line reads as empty text, which is
    // no number and gives 10.
    const double rate = lines->value(1).trimmed().toDouble(&isNumber);
    ScanRate = isNumber ? rate : 10.0;
    const QString units = text("ScanUnits=", QStringLiteral("Seconds"));
    // The ampersand marks the default unit, and the commas before it give its index:
    // "Seconds,&Minutes,Hours" gives 1 and the list "Seconds,Minutes,Hours". Without a mark the
    // index is 0.
    const qsizetype marked = units.indexOf(QLatin1Char('&'));
    ScanUnitsIndex = marked < 0 ? 0 : int(units.left(marked).count(QLatin1Char(',')));
    ScanUnits = QString(units).remove(QLatin1Char('&'));
    for (const QString &field : text("Flags=").split(QLatin1Char(','))) {
        if (const std::optional<int> number = Kzcomma::ToInteger(field))
            Flags.push_back(std::make_unique<TFlag>(*number));
    }
}

TFlag *TDatalogger::FindFlag(int number) const
{
    for (const auto &flag : Flags) {
        if (flag->FlagNumber == number)
            return flag.get();
    }
    return nullptr;
}

TFlag *TDatalogger::GetFreeFlag()
{
    // The flag is not marked as used here, so a second call before the caller marks it returns the
    // same flag.
    for (const auto &flag : Flags) {
        if (!flag->Used())
            return flag.get();
    }
    return SupportsTarbasic ? AddFlag() : nullptr;
}

TFlag *TDatalogger::AddFlag()
{
    // The number comes from the list's length: after flags 1 to 8 the new one is 9. It is unique
    // only while the flags are numbered from 1 without gaps.
    Flags.push_back(std::make_unique<TFlag>(int(Flags.size()) + 1));
    return Flags.back().get();
}

void TDatalogger::ReleaseFlag(int number)
{
    if (TFlag *flag = FindFlag(number)) {
        flag->SetUsed(false);
        flag->SensorID = 0;
    }
}

void TDatalogger::ReleaseSensorFlags(int sensorId)
{
    for (const auto &flag : Flags) {
        // Released flags carry the id 0, so the caller should pass the id of a real sensor.
        if (flag->SensorID == sensorId) {
            flag->SetUsed(false);
            flag->SensorID = 0;
        }
    }
}

bool TDatalogger::AnyFlagActive() const
{
    for (const auto &flag : Flags) {
        if (flag->Used() && flag->Enabled)
            return true;
    }
    return false;
}

void TDatalogger::PruneFlags()
{
    if (!SupportsTarbasic)
        return;
    // Dropping only from the end leaves no gap for AddFlag's numbering: with 9 unused and 10 in
    // use, both stay.
    while (!Flags.empty() && Flags.back()->FlagNumber >= 9 && !Flags.back()->Used())
        Flags.pop_back();
}

void TDatalogger::AddCard(
    const QString &cardModel, const QString &cardShortName, int slot, const QString &cardFile)
{
    // The channel counts per type are taken before the card adds its own. If the datalogger has 4
    // channels of a type, the card's channel 1 becomes 5; a type it lacks starts from 0.
    QHash<QString, int> snapshot;
    for (const TChannel &type : std::as_const(Channels))
        snapshot.insert(type.ChannelName.toUpper(), int(type.ChannelAttributes.size()));
    // Must be taken before ReadTerminals appends the card's terminals, because the card's terminal
    // indexes count from its own first terminal.
    m_connectorOffset = ConnectorCount();
    const QString path = Kzmisc::DataFilePath(cardFile);
    if (!QFileInfo::exists(path))
        return;
    // Backslashes are turned round so that fileName() finds the last part of the path on every
    // platform. CardOfSlot splits this entry at the commas and expects the slot in the third
    // field.
    Cards.append(QStringList(
        {cardModel, cardShortName, QString::number(slot),
            QFileInfo(QString(cardFile).replace(QLatin1Char('\\'), QLatin1Char('/'))).fileName()})
                     .join(QLatin1Char(',')));
    if (OnModified)
        OnModified();
    const std::optional<QStringList> lines = Kzmisc::ReadDefinitionLines(path);
    if (!lines) {
        TKzSession::Instance().ShowMessage(
            kzmsg::LoadMessage(91) + path, TMessageBox::MB_OK | TMessageBox::MB_ICONEXCLAMATION);
        return;
    }
    const TSections sections = FindSections(*lines);
    ReadTerminals(*lines, sections, firstCardStrip, slot);
    for (qsizetype at = sections.channelsBegin; at < lines->size(); ++at) {
        const QString &line = lines->at(at);
        // The next section heading ends the channel list.
        if (line.startsWith(QLatin1Char('[')))
            break;
        if (line.isEmpty())
            continue;
        ReadChannelLine(line, m_connectorOffset,
            [&](const QString &name) { return snapshot.value(name.toUpper()); });
    }
}

QString TDatalogger::GetCardModel(int slot) const
{
    return CardOfSlot(slot).value(0);
}

QString TDatalogger::GetCardName(int slot) const
{
    return CardOfSlot(slot).value(1);
}

QStringList TDatalogger::CardOfSlot(int slot) const
{
    // Slot 0 stands for the datalogger's own terminals, not for a card.
    if (slot == 0)
        return {};
    for (const QString &card : Cards) {
        const QStringList fields = card.split(QLatin1Char(','));
        // A slot field that is not a number gives an empty optional, which equals no slot.
        if (Kzcomma::ToInteger(fields.value(2)) == slot)
            return fields;
    }
    return {};
}
