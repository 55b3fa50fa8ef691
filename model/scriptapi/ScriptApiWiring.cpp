/*
 * Turns the wiring calls of a sensor script into connections on the interpreter's current device.
 * The routines fill a TConnectionRequest, and RequestConnection finds or checks the channel,
 * connects it and records it under the script's handle in the running sensor, with a type tag that
 * later lookups go by; ReqCommonConnection writes a record alone. The outcome is told by the
 * status. The current device, the bridging flag and the device's namespace are shared state, which
 * scope objects change for one request. GetSlotNumber afterwards reads the terminals' uses to find
 * where a handle went.
 */
#include "model/scriptapi/ScriptApi.h"

#include "model/Kzmisc.h"
#include "model/Kzmsg.h"
#include "model/devices/Datalogger.h"
#include "model/devices/Multiplexer.h"
#include "model/measurements/Sensor.h"
#include "model/scriptapi/KzPlugin.h"
#include "model/scriptapi/KzSession.h"
#include "model/scriptapi/ScriptApiCall.h"
#include "model/scriptapi/SessionAccess.h"

#include <cmath>
#include <optional>
#include <utility>

using kzSession::duplicating;
using kzSession::session;
using kzSession::terp;

namespace {

using kzPlugin::TConnectionRequest;

QString text(interp::TProcParms &parms, int index)
{
    return kzApi::TextArgument(parms, index);
}

int integer(interp::TProcParms &parms, int index)
{
    return parms.GetParameter(index).GetAsInteger();
}

double real(interp::TProcParms &parms, int index)
{
    return parms.GetParameter(index).GetAsReal();
}

void setInvalidHandle(const QString &handle)
{
    kzApi::SetStatus(8, kzmsg::LoadMessage(71) + handle);
}

// Records a connection of the running sensor; 0, or 8 for a handle that is not valid.
int define(const QString &handle, const QString &caption, const QString &value,
    const QString &units, quint8 typeTag)
{
    // The handle is judged before the sensor: a bad one gives 8 in any case, a valid one without a
    // running sensor gives 0 and records nothing.
    TSensor *sensor = terp().CurrentSensor;
    if (!Kzmisc::IsValidHandle(handle))
        return 8;
    return sensor
        ? sensor->Attributes.DefineConnection(handle, caption, value, units, typeTag, QString(), 0)
        : 0;
}

void retag(const QString &handle, int typeTag)
{
    if (TSensor *sensor = terp().CurrentSensor) {
        if (TAttribute *attribute = sensor->Attributes.FindByHandle(handle))
            attribute->TypeTag = typeTag;
    }
}

// The partial requests share terminals only within their namespace: the text's second word. The
// device forgets it when the routine ends, also when the request ends the script.
class TNameSpaceScope
{
public:
    // The type becomes the text's first word.
    TNameSpaceScope(TDevice *device, QString &type)
        : m_device(device)
    {
        // "AA, B" becomes type "AA" with namespace "B"; "AA" alone sets an empty namespace, and
        // words after the second are dropped.
        const QStringList words = type.split(QLatin1Char(','));
        type = words.first().trimmed();
        if (m_device)
            m_device->SetConnectionNameSpace(words.size() > 1 ? words[1].trimmed() : QString());
    }
    // Clears rather than restores: a second scope on the same device inside this one would end the
    // outer namespace too.
    ~TNameSpaceScope()
    {
        if (m_device)
            m_device->ClearConnectionNameSpace();
    }
    TNameSpaceScope(const TNameSpaceScope &) = delete;
    TNameSpaceScope &operator=(const TNameSpaceScope &) = delete;

private:
    TDevice *m_device;
};

// Requests made on the datalogger while a sensor of an attached device runs; the attached device
// is current again afterwards, also when the request ends the script.
class TOnDataloggerScope
{
public:
    // The initialiser saves the device before the body replaces it. Without a datalogger the
    // current device becomes null, which RequestConnection answers as an unknown type.
    TOnDataloggerScope()
        : m_previous(terp().CurrentDevice)
    {
        terp().CurrentDevice = session().CurrentDatalogger;
    }
    ~TOnDataloggerScope() { terp().CurrentDevice = m_previous; }
    TOnDataloggerScope(const TOnDataloggerScope &) = delete;
    TOnDataloggerScope &operator=(const TOnDataloggerScope &) = delete;

private:
    TDevice *m_previous;
};

// The search for a group's channel that keeps the whole group on one channel; bridging comes
// back also when the request ends the script.
class TNoBridgeScope
{
public:
    TNoBridgeScope()
        : m_previous(std::exchange(session().Bridging, false))
    {
    }
    ~TNoBridgeScope() { session().Bridging = m_previous; }
    TNoBridgeScope(const TNoBridgeScope &) = delete;
    TNoBridgeScope &operator=(const TNoBridgeScope &) = delete;

private:
    bool m_previous;
};

bool onAttachedDevice()
{
    return dynamic_cast<TMultiplexer *>(terp().CurrentDevice) != nullptr;
}

// Takes the request by value, since the scope cuts the namespace off its type. The scope must be
// built before the request and outlive it, or the channel search would see the uncut text and no
// namespace.
int partialRequest(TConnectionRequest request)
{
    TNameSpaceScope nameSpace(terp().CurrentDevice, request.type);
    return kzPlugin::RequestConnection(request);
}

void fromDatalogger(TConnectionRequest request, bool partial)
{
    if (partial && duplicating()) {
        kzApi::ClearStatus();
        return;
    }
    request.jumperId = -1;
    request.kind = TConnectorAttribute::SpecialFromLogger;
    // The optional lets the scope outlive the if below and last to the end of the function; when
    // no multiplexer is current it stays empty.
    std::optional<TOnDataloggerScope> onDatalogger;
    if (onAttachedDevice())
        onDatalogger.emplace();
    if (partial)
        partialRequest(request);
    else
        kzPlugin::RequestConnection(request);
}

// The datalogger channel of a device's lead, and on the device a terminal-free record of the
// datalogger terminal it went to.
int parentRequest(TConnectionRequest request, bool partial)
{
    if (!onAttachedDevice()) {
        kzApi::SetStatus(-1, kzmsg::LoadMessage(80));
        return 0;
    }
    const QString wholeType = request.type;
    request.kind = TConnectorAttribute::Parent;
    int channel = 0;
    {
        // The block puts the attached device back before the "dummy" record is asked for below.
        // The scope also comes before partialRequest, so that the namespace is set on the
        // datalogger.
        TOnDataloggerScope onDatalogger;
        // A group's shares of a datalogger terminal (an excitation) serve the one instruction
        // its first sensor makes for all of it: the group keeps to the terminal its first
        // sensor found room on for the whole group, which the search leaves in the start queue.
        std::optional<TNoBridgeScope> noBridge;
        if (partial)
            noBridge.emplace();
        // The room check leaves no start channel for a parent request: the datalogger's start
        // queue holds those of other requests, and a group of repetitions would search from one
        // of them and miss the free channels below it.
        TDatalogger *datalogger = session().CurrentDatalogger;
        // A repetition copy's partial request keeps the queue, because the start its group's first
        // sensor left there is what leads it to the same terminal.
        if (datalogger && !(partial && duplicating()))
            datalogger->StartQueue().Clear();
        channel = partial ? partialRequest(request) : kzPlugin::RequestConnection(request);
    }
    if (channel > 0) {
        // RequestConnection recorded the lead with tag 1; with 13 GetSlotNumber no longer takes it
        // for a terminal of the sensor's own and asks FindWiringSlot.
        retag(request.handle, 13);
        const QString handle = request.handle + QLatin1Char('2');
        // The dummy branch takes no channel and only writes a record with tag 14. Handle "H" gives
        // "H2", with wire1 as value and the type text as caption until the terminal name replaces
        // it.
        kzPlugin::RequestConnection({.type = QStringLiteral("dummy"),
            .handle = handle,
            .wire1 = request.wire1,
            .wire2 = wholeType,
            .share = request.share});
        if (TSensor *sensor = terp().CurrentSensor) {
            if (TAttribute *record = sensor->Attributes.FindByHandle(handle))
                record->Caption = session().KeyWords.LastTerminalName.left(255);
        }
    }
    kzPlugin::CheckStatus();
    return channel;
}

// The card slot of the datalogger terminal that the sensor's use under the handle took; 0 when
// none did, or when the sensor's jumper leads there first. The wiring sensor of a device counts
// only its own terminal uses (no special connection's).
int slotOf(int sensorId, const QString &handle, bool wiring)
{
    const TDatalogger *datalogger = session().CurrentDatalogger;
    if (!datalogger)
        return 0;
    for (qsizetype at = 0; at < datalogger->Connectors.size(); ++at) {
        const TConnector &terminal = datalogger->Connectors[at];
        for (const TConnectorAttribute &use : terminal.ConnectorAttributes) {
            if (use.SensorID != sensorId)
                continue;
            // A jumper use, whatever its handle, settles the answer as 0 as soon as a terminal is
            // found for its id, even if a later terminal would match; without such a terminal the
            // use is passed over.
            if (use.JumperID > 0) {
                if (!datalogger->FindTerminalByJumper(int(at), use.JumperID).isEmpty())
                    return 0;
                continue;
            }
            // For a sensor other than the wiring one, a terminal got through fromDatalogger counts
            // as its own too. For the wiring sensor such a use ends the search of that terminal
            // only, and the next terminal is still looked at.
            const bool ownUse = use.CalledBy == TConnectorAttribute::Ordinary
                || (!wiring && use.CalledBy == TConnectorAttribute::SpecialFromLogger);
            if (ownUse && use.Handle.compare(handle, Qt::CaseInsensitive) == 0)
                return terminal.UsedFor;
            if (wiring && use.CalledBy == TConnectorAttribute::SpecialFromLogger)
                break;
        }
    }
    return 0;
}

} // namespace

namespace kzPlugin {

// Channel -1 asks for a search; another number is taken as given and comes back unchanged even
// when it was refused, so the status has to be asked.
int RequestConnection(const TConnectionRequest &request)
{
    TKzSession &kz = session();
    TDevice *device = terp().CurrentDevice;
    // A single-lead request fills entry 0 and leaves the placeholder in the other four; an empty
    // wire1 stays empty, while an empty wire2 keeps the placeholder.
    QStringList wires(5, QStringLiteral("(unknown wire color)"));
    wires[0] = request.wire1.left(255);
    if (!request.wire2.isEmpty())
        wires[1] = request.wire2.left(255);
    const int index = device ? device->FindChannelIndex(request.type) : TDevice::UnknownType;
    int channel = request.channel;
    if (index == TDevice::UnknownType) {
        kzApi::SetStatus(2, kzmsg::LoadMessage(69) + request.type);
    } else if (index == TDevice::DummyType || index == TDevice::DontCareType) {
        // The two swap caption and value: dummy has wire2 as caption and wire1 as value, don't
        // care the reverse, with gpLabel as units. Neither clears an earlier status on success.
        const bool dummy = index == TDevice::DummyType;
        if (dummy ? define(request.handle, wires[1], wires[0], QString(), 14) != 0
                  : define(request.handle, wires[0], wires[1], request.gpLabel, 103) != 0)
            setInvalidHandle(request.handle);
    } else {
        bool usable = true;
        if (channel == -1) {
            channel = device->FindFreeChannel(index, kz.KeyWords.Reps, request.share);
        } else if (request.kind != TConnectorAttribute::Jumper) {
            double freeShare = 0;
            usable = device->ChannelHasRoom(index, channel, request.share, freeShare);
        }
        // Connect runs only if the channel is usable. A negative share reaches the room checks as
        // given, but Connect gets 0.
        if (usable
            && device->Connect(index, channel, request.handle, wires, request.kind, request.gpLabel,
                request.jumperId, std::max(request.share, 0.0))) {
            // Type "AA" on channel 3 is recorded with caption "AA", value "3" and tag 1, the tag
            // GetSlotNumber looks for. Callers may retag it afterwards.
            if (define(request.handle, request.type, QString::number(channel), QString(), 1) == 0)
                kzApi::ClearStatus();
            else
                setInvalidHandle(request.handle);
        } else if (request.channel != -1) {
            // The test is on request.channel, since channel may hold a search result by now: only
            // a script that named a channel is told its number.
            kzApi::SetStatus(1,
                request.type + QStringLiteral(" Channel ") + QString::number(channel)
                    + kzmsg::LoadMessage(73));
        } else {
            kzApi::SetStatus(1,
                kzmsg::FormatMessage(kzmsg::LoadMessage(77), terp().AddingSensorName) + request.type
                    + kzmsg::FormatMessage(kzmsg::LoadMessage(78), device->Name));
        }
    }
    CheckStatus();
    return channel;
}

int FindWiringSlot(const QString &handle)
{
    // Goes by the session's current device, not the interpreter's, and gives 0 unless the
    // datalogger has a multiplexer.
    const TSensor *wiring = FindMuxWiringSensor(session().CurrentDevice);
    const TDatalogger *datalogger = session().CurrentDatalogger;
    if (!wiring || !datalogger || datalogger->Multiplexers.empty())
        return 0;
    return slotOf(wiring->SensorID, handle, true);
}

} // namespace kzPlugin

namespace kzApi {

void ReqConnection(TBasicParser &, TProcParms &parms)
{
    parms.Result().SetAsInteger(kzPlugin::RequestConnection(
        {.type = text(parms, 1), .handle = text(parms, 2), .wire1 = text(parms, 3)}));
}

void Req2LeadConnection(TBasicParser &, TProcParms &parms)
{
    parms.Result().SetAsInteger(kzPlugin::RequestConnection({.type = text(parms, 1),
        .handle = text(parms, 2),
        .wire1 = text(parms, 3),
        .wire2 = text(parms, 4)}));
}

void ReqAbsoluteConnection(TBasicParser &, TProcParms &parms)
{
    // A script that passes -1 here gets a search, as RequestConnection takes that number for no
    // channel given.
    parms.Result().SetAsInteger(kzPlugin::RequestConnection({.type = text(parms, 1),
        .handle = text(parms, 2),
        .wire1 = text(parms, 3),
        .channel = integer(parms, 4)}));
}

void Req2LeadAbsoluteConnection(TBasicParser &, TProcParms &parms)
{
    parms.Result().SetAsInteger(kzPlugin::RequestConnection({.type = text(parms, 1),
        .handle = text(parms, 2),
        .wire1 = text(parms, 3),
        .wire2 = text(parms, 4),
        .channel = integer(parms, 5)}));
}

void ReqPartialConnection(TBasicParser &, TProcParms &parms)
{
    parms.Result().SetAsInteger(partialRequest({.type = text(parms, 1),
        .handle = text(parms, 2),
        .wire1 = text(parms, 3),
        .share = real(parms, 4)}));
}

void ReqPartialAbsoluteConnection(TBasicParser &, TProcParms &parms)
{
    parms.Result().SetAsInteger(partialRequest({.type = text(parms, 1),
        .handle = text(parms, 2),
        .wire1 = text(parms, 3),
        .channel = integer(parms, 4),
        .share = real(parms, 5)}));
}

void ReqPartialConnectionNoBridge(TBasicParser &engine, TProcParms &parms)
{
    TNoBridgeScope noBridge;
    ReqPartialConnection(engine, parms);
}

void ReqSpecialConnectionFromLogger(TBasicParser &, TProcParms &parms)
{
    // The label is the script's third argument, before the wires, but stands last here because
    // designated initialisers must follow the order of the fields.
    fromDatalogger({.type = text(parms, 1),
                       .handle = text(parms, 2),
                       .wire1 = text(parms, 4),
                       .gpLabel = text(parms, 3)},
        false);
}

void ReqAbsoluteSpecialConnectionFromLogger(TBasicParser &, TProcParms &parms)
{
    fromDatalogger({.type = text(parms, 1),
                       .handle = text(parms, 2),
                       .wire1 = text(parms, 4),
                       .channel = integer(parms, 5),
                       .gpLabel = text(parms, 3)},
        false);
}

void Req2LeadSpecialConnectionFromLogger(TBasicParser &, TProcParms &parms)
{
    fromDatalogger({.type = text(parms, 1),
                       .handle = text(parms, 2),
                       .wire1 = text(parms, 4),
                       .wire2 = text(parms, 5),
                       .gpLabel = text(parms, 3)},
        false);
}

void ReqPartialSpecialConnectionFromLogger(TBasicParser &, TProcParms &parms)
{
    fromDatalogger({.type = text(parms, 1),
                       .handle = text(parms, 2),
                       .wire1 = text(parms, 4),
                       .share = real(parms, 5),
                       .gpLabel = text(parms, 3)},
        true);
}

void ReqPartialAbsoluteSpecialConnectionFromLogger(TBasicParser &, TProcParms &parms)
{
    fromDatalogger({.type = text(parms, 1),
                       .handle = text(parms, 2),
                       .wire1 = text(parms, 4),
                       .channel = integer(parms, 5),
                       .share = real(parms, 6),
                       .gpLabel = text(parms, 3)},
        true);
}

// Uses no terminal and leaves a record with tag 103: arguments "A", "H", "B", "C" give handle "H"
// the caption "A", value "B" and units "C". An empty third argument gives the unknown wire color
// as value.
void ReqSpecialConnectionFromSensor(TBasicParser &, TProcParms &parms)
{
    // The arguments go to the request by position, whatever their declared names say.
    kzPlugin::RequestConnection({.type = QStringLiteral("dont care"),
        .handle = text(parms, 2),
        .wire1 = text(parms, 1),
        .wire2 = text(parms, 3),
        .gpLabel = text(parms, 4),
        .kind = TConnectorAttribute::DontCare});
    ClearStatus();
}

void ReqJumperConnection(TBasicParser &, TProcParms &parms)
{
    // Without a result the script would read whatever integer an earlier routine returned.
    parms.Result().SetAsInteger(0);
    if (duplicating()) {
        ClearStatus();
        return;
    }
    const int sourceChannel = integer(parms, 2);
    const QString handle = text(parms, 5);
    // Both ends go out with this one id, which is what ties them together for
    // FindTerminalByJumper.
    TConnectionRequest request {.type = text(parms, 1),
        .handle = handle,
        .wire1 = text(parms, 6),
        .channel = sourceChannel,
        .jumperId = session().NewUniqueID(2),
        .kind = TConnectorAttribute::Jumper};
    const int channel = kzPlugin::RequestConnection(request);
    if (channel == sourceChannel) {
        // The second end reuses the wire, id and kind and changes the rest; handle "J" gives "J2"
        // for it. The tags follow last, since a recorded connection starts with tag 1.
        request.type = text(parms, 3);
        request.handle = handle + QLatin1Char('2');
        request.channel = integer(parms, 4);
        kzPlugin::RequestConnection(request);
        retag(handle, 12);
        retag(request.handle, 12);
    }
    parms.Result().SetAsInteger(channel);
}

void ReqParentConnection(TBasicParser &, TProcParms &parms)
{
    parms.Result().SetAsInteger(parentRequest(
        {.type = text(parms, 1), .handle = text(parms, 2), .wire1 = text(parms, 3)}, false));
}

void ReqPartialParentConnection(TBasicParser &, TProcParms &parms)
{
    // Raised to 0 here, before the search, so that the room check and Connect see the same share.
    parms.Result().SetAsInteger(parentRequest({.type = text(parms, 1),
                                                  .handle = text(parms, 2),
                                                  .wire1 = text(parms, 3),
                                                  .share = std::max(real(parms, 4), 0.0)},
        true));
}

void ReqCommonConnection(TBasicParser &, TProcParms &parms)
{
    // Touches no device: the first argument becomes the caption and the third the value of a
    // record with tag 17.
    const QString handle = text(parms, 2);
    parms.Result().SetAsInteger(0);
    if (define(handle, text(parms, 1), text(parms, 3), QString(), 17) == 0)
        ClearStatus();
    else
        setInvalidHandle(handle);
}

void IsAvailable(TBasicParser &, TProcParms &parms)
{
    ClearStatus();
    TDevice *device = terp().CurrentDevice;
    const int index = device ? device->FindChannelIndex(text(parms, 1)) : TDevice::UnknownType;
    bool available = false;
    if (index != TDevice::UnknownType) {
        // The search takes from the start queue that the room check left for the requests; a
        // question must not move the next request's start.
        const TIntegerQueue starts = device->StartQueue();
        available = device->FindFreeChannel(index, session().KeyWords.Reps, 1.0) > 0;
        device->StartQueue() = starts;
    }
    parms.Result().SetAsBoolean(available);
}

void PercentageAvailable(TBasicParser &, TProcParms &parms)
{
    ClearStatus();
    TDevice *device = terp().CurrentDevice;
    const int index = device ? device->FindChannelIndex(text(parms, 1)) : TDevice::UnknownType;
    // Stays 0 for an unknown type. The request below asks for share 0 because only the free share
    // is wanted. 0.125 comes back as 0.12 and 0.375 as 0.38.
    double freeShare = 0;
    if (index != TDevice::UnknownType)
        device->ChannelHasRoom(index, integer(parms, 2), 0, freeShare);
    // Hundredths, ties to the even one.
    parms.Result().SetAsReal(std::nearbyint(freeShare * 100) / 100);
}

void GetSlotNumber(TBasicParser &, TProcParms &parms)
{
    const QString handle = text(parms, 1);
    if (!Kzmisc::IsValidHandle(handle)) {
        setInvalidHandle(handle);
        kzPlugin::CheckStatus();
        return;
    }
    int slot = 0;
    if (const TSensor *sensor = terp().CurrentSensor) {
        const TAttribute *connection = sensor->Attributes.FindByHandle(handle);
        // Tags 1 and 12 mark records with a channel behind them, from a plain request or a jumper;
        // other tags leave the slot at 0.
        if (connection && (connection->TypeTag == 1 || connection->TypeTag == 12))
            slot = slotOf(sensor->SensorID, handle, false);
    }
    // The sensor's own terminals go first; the device's wiring sensor is asked only when they give
    // no slot. If it gives none either, the script gets the text "0".
    if (slot == 0)
        slot = kzPlugin::FindWiringSlot(handle);
    ClearStatus();
    SetTextResult(parms, QString::number(slot));
}

} // namespace kzApi
