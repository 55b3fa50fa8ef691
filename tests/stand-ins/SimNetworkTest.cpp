/*
 * Exercises the station tree of TSimNetwork: editing it, saving and reading it back, building it
 * along long device chains, and telling apart names that differ only in case. Most tests flatten a
 * tree into short text entries and compare those, so a wrong position or depth shows up at once.
 * The edit table runs each edit on its own copy of the default network, while the storage tests
 * pass text through StoredForms by way of an in-memory buffer. Ids and the version number are
 * checked too, since a refused edit must leave the version as it was.
 */
#include "stand-ins/commserver/world/SimNetwork.h"
#include "stand-ins/commserver/protocol/WorldEncoding.h"
#include "stand-ins/commserver/store/StoredForms.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QSet>

#include <functional>

using namespace commserver;

namespace commserver {

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// TSimRenamed. Without it, a failed comparison of rename lists would print raw bytes instead of
// the names.
inline void PrintTo(const TSimRenamed &renamed, std::ostream *out)
{
    *out << renamed.id << ' ' << renamed.from.toStdString() << " -> " << renamed.to.toStdString();
}

} // namespace commserver

namespace {

// The map as "name/level" entries in order, for comparing whole trees at a glance.
QStringList shape(const TSimNetwork &network)
{
    // Order and level together fix the tree: a device's parent is the nearest earlier entry one
    // level up. In the default map QL60_Ridge/2 follows ZorvikBase_1/1 and so hangs below it.
    QStringList entries;
    for (const TSimDevice &device : network.devices())
        entries.append(device.name + QLatin1Char('/') + QString::number(device.level));
    return entries;
}

// Has to stay above editCases, which appends to it while being initialised; objects in one source
// file are initialised in the order they are defined.
const QStringList defaultShape = {
    "IPPort_1/0",
    "QL95_Field/1",
    "QL7XTD_Pump/1",
    "ComPort_1/0",
    "QL5_Weir/1",
    "ZorvikBase_1/1",
    "QL60_Ridge/2",
    "ComPort_2/0",
    "ZorvikPort/1",
    "QL40_Meadow/2",
    "ComPort_3/0",
    "QL1_Orchard/1",
};

// One row of the edit table: an edit, the outcome it must report and the tree it must leave.
struct EditCase
{
    const char *what;
    // Takes the network by reference, so the same call changes the tree and returns the outcome to
    // check.
    std::function<TSimNetwork::Outcome(TSimNetwork &)> edit;
    TSimNetwork::Outcome outcome;
    QStringList shapeAfter; // empty: unchanged
};

using N = TSimNetwork;

// The same mistake is reported differently by each operation. An unknown anchor gives
// UnableToAttach when adding but UnknownDevice when moving, and an unknown root to move gives
// NameInvalid. A full stop is refused in a new device's name yet allowed in a rename. Names are
// looked up without regard to case, as the rows with ql5_weir and comport_1 show. Deleting and
// moving take the whole branch along, so QL60_Ridge goes wherever ZorvikBase_1 goes.
const EditCase editCases[] = {
    {"add a table logger as last child of a port",
        [](N &n) { return n.addDevice(1, "ComPort_1", N::LastChildOfAnchor, ldiQL5T, "New"); },
        N::Done,
        {"IPPort_1/0", "QL95_Field/1", "QL7XTD_Pump/1", "ComPort_1/0", "QL5_Weir/1",
            "ZorvikBase_1/1", "QL60_Ridge/2", "New/1", "ComPort_2/0", "ZorvikPort/1",
            "QL40_Meadow/2", "ComPort_3/0", "QL1_Orchard/1"}},
    {"add before an anchor",
        [](N &n) { return n.addDevice(1, "QL5_Weir", N::BeforeAnchor, ldiQL9X, "New"); }, N::Done,
        {"IPPort_1/0", "QL95_Field/1", "QL7XTD_Pump/1", "ComPort_1/0", "New/1", "QL5_Weir/1",
            "ZorvikBase_1/1", "QL60_Ridge/2", "ComPort_2/0", "ZorvikPort/1", "QL40_Meadow/2",
            "ComPort_3/0", "QL1_Orchard/1"}},
    {"add after an anchor's branch",
        [](N &n) { return n.addDevice(1, "IPPort_1", N::AfterAnchor, ldiComPort, "New"); }, N::Done,
        {"IPPort_1/0", "QL95_Field/1", "QL7XTD_Pump/1", "New/0", "ComPort_1/0", "QL5_Weir/1",
            "ZorvikBase_1/1", "QL60_Ridge/2", "ComPort_2/0", "ZorvikPort/1", "QL40_Meadow/2",
            "ComPort_3/0", "QL1_Orchard/1"}},
    {"add a root without anchor",
        [](N &n) { return n.addDevice(1, "", N::LastChildOfAnchor, ldiComPort, "New"); }, N::Done,
        defaultShape + QStringList {"New/0"}},
    {"name with a full stop", [](N &n) { return n.addDevice(1, "ComPort_1", 1, ldiQL5, "a.b"); },
        N::NameInvalid, {}},
    {"name in use in another case",
        [](N &n) { return n.addDevice(1, "ComPort_1", 1, ldiQL5, "ql5_weir"); }, N::NameInvalid,
        {}},
    {"empty name", [](N &n) { return n.addDevice(1, "ComPort_1", 1, ldiQL5, ""); }, N::NameInvalid,
        {}},
    {"unknown anchor", [](N &n) { return n.addDevice(1, "Nope", 1, ldiQL5, "New"); },
        N::UnableToAttach, {}},
    {"logger below a logger", [](N &n) { return n.addDevice(1, "QL5_Weir", 1, ldiQL5, "New"); },
        N::UnableToAttach, {}},
    {"array logger below a packet-network port",
        [](N &n) { return n.addDevice(1, "ZorvikBase_1", 1, ldiQL5, "New"); }, N::UnableToAttach,
        {}},
    {"unknown anchor code", [](N &n) { return n.addDevice(1, "ComPort_1", 7, ldiQL5, "New"); },
        N::UnableToAttach, {}},
    {"type beyond the table", [](N &n) { return n.addDevice(1, "ComPort_1", 1, 99, "New"); },
        N::UnknownDeviceType, {}},
    {"unused type number", [](N &n) { return n.addDevice(1, "ComPort_1", 1, ldiNull2, "New"); },
        N::UnknownDeviceType, {}},
    {"rename, full stop allowed", [](N &n) { return n.renameDevice(1, "ql5_weir", "QL5.Weir"); },
        N::Done,
        {"IPPort_1/0", "QL95_Field/1", "QL7XTD_Pump/1", "ComPort_1/0", "QL5.Weir/1",
            "ZorvikBase_1/1", "QL60_Ridge/2", "ComPort_2/0", "ZorvikPort/1", "QL40_Meadow/2",
            "ComPort_3/0", "QL1_Orchard/1"}},
    {"rename to own name in another case",
        [](N &n) { return n.renameDevice(1, "QL5_Weir", "ql5_weir"); }, N::Done,
        {"IPPort_1/0", "QL95_Field/1", "QL7XTD_Pump/1", "ComPort_1/0", "ql5_weir/1",
            "ZorvikBase_1/1", "QL60_Ridge/2", "ComPort_2/0", "ZorvikPort/1", "QL40_Meadow/2",
            "ComPort_3/0", "QL1_Orchard/1"}},
    {"rename to another device's name",
        [](N &n) { return n.renameDevice(1, "QL5_Weir", "ql95_field"); }, N::NameInvalid, {}},
    {"rename with a blank at the end", [](N &n) { return n.renameDevice(1, "QL5_Weir", "Weir "); },
        N::NameInvalid, {}},
    {"rename to a text with a lone surrogate",
        [](N &n) { return n.renameDevice(1, "QL5_Weir", QString(QChar(0xD800))); }, N::NameInvalid,
        {}},
    {"rename an unknown device", [](N &n) { return n.renameDevice(1, "Nope", "X"); },
        N::UnknownDevice, {}},
    {"delete a branch", [](N &n) { return n.deleteBranch(1, "comport_1"); }, N::Done,
        {"IPPort_1/0", "QL95_Field/1", "QL7XTD_Pump/1", "ComPort_2/0", "ZorvikPort/1",
            "QL40_Meadow/2", "ComPort_3/0", "QL1_Orchard/1"}},
    {"delete an unknown device", [](N &n) { return n.deleteBranch(1, "Nope"); }, N::UnknownDevice,
        {}},
    {"move a branch below another port",
        [](N &n) { return n.moveBranch(1, "ZorvikBase_1", "IPPort_1", N::LastChildOfAnchor); },
        N::Done,
        {"IPPort_1/0", "QL95_Field/1", "QL7XTD_Pump/1", "ZorvikBase_1/1", "QL60_Ridge/2",
            "ComPort_1/0", "QL5_Weir/1", "ComPort_2/0", "ZorvikPort/1", "QL40_Meadow/2",
            "ComPort_3/0", "QL1_Orchard/1"}},
    {"move a root before another root",
        [](N &n) { return n.moveBranch(1, "ComPort_1", "IPPort_1", N::BeforeAnchor); }, N::Done,
        {"ComPort_1/0", "QL5_Weir/1", "ZorvikBase_1/1", "QL60_Ridge/2", "IPPort_1/0",
            "QL95_Field/1", "QL7XTD_Pump/1", "ComPort_2/0", "ZorvikPort/1", "QL40_Meadow/2",
            "ComPort_3/0", "QL1_Orchard/1"}},
    {"move into its own branch",
        [](N &n) { return n.moveBranch(1, "ComPort_1", "QL60_Ridge", N::AfterAnchor); },
        N::UnableToAttach, {}},
    {"move below a logger",
        [](N &n) { return n.moveBranch(1, "QL95_Field", "QL5_Weir", N::LastChildOfAnchor); },
        N::UnableToAttach, {}},
    {"move an unknown root", [](N &n) { return n.moveBranch(1, "Nope", "IPPort_1", 1); },
        N::NameInvalid, {}},
    {"move to an unknown anchor", [](N &n) { return n.moveBranch(1, "QL5_Weir", "Nope", 1); },
        N::UnknownDevice, {}},
};

// Yields nothing when the text is refused, which the damaged forms below rely on.
std::optional<TSimNetwork> readStored(const QByteArray &text)
{
    QBuffer file;
    // The data must be set before the buffer is opened, because QBuffer ignores setData while it
    // is open.
    file.setData(text);
    file.open(QIODevice::ReadOnly);
    return StoredForms::readNetwork(file);
}

} // namespace

TEST(SimNetwork, EditsCheckTheirArgumentsAndChangeTheTree)
{
    for (const EditCase &c : editCases) {
        // A fresh network for each row keeps the rows independent, so they can be reordered or
        // extended freely.
        TSimNetwork network = TSimNetwork::defaultNetwork();
        ASSERT_EQ(shape(network), defaultShape);
        // Taken before the edit, as the check below is relative: an accepted edit raises the
        // version by exactly one, a refused one by nothing.
        const quint32 version = network.version();
        EXPECT_EQ(c.edit(network), c.outcome) << c.what;
        // Rows that expect a refusal leave shapeAfter empty, so this also proves that a refused
        // edit did not change the tree halfway.
        EXPECT_EQ(shape(network), c.shapeAfter.isEmpty() ? defaultShape : c.shapeAfter) << c.what;
        EXPECT_EQ(network.version(), version + (c.outcome == TSimNetwork::Done ? 1 : 0)) << c.what;
    }
}

// Ids matter beyond being unique: nameApart takes the lower id as the device added first, so a new
// device must get a higher one than those present.
TEST(SimNetwork, NewDevicesGetFreshIds)
{
    TSimNetwork network = TSimNetwork::defaultNetwork();
    network.deleteBranch(1, "QL60_Ridge");
    network.addDevice(2, "ZorvikBase_1", 1, ldiQL60, "QL60_Again");
    QSet<quint32> ids;
    quint32 newest = 0;
    for (const TSimDevice &device : network.devices()) {
        ids.insert(device.id);
        newest = qMax(newest, device.id);
    }
    // A set drops duplicates, so the sizes agree only if no two devices share an id.
    EXPECT_EQ(ids.size(), network.devices().size());
    EXPECT_EQ(network.find(QStringLiteral("QL60_Again"))->id, newest);
}

TEST(SimNetwork, StoredFormKeepsEveryName)
{
    // The new name holds a non-ASCII letter, a blank and a literal %20. Stored names are
    // percent-encoded, so the %20 must come back as those three characters and not as a blank.
    TSimNetwork network = TSimNetwork::defaultNetwork();
    ASSERT_EQ(
        network.renameDevice(1, "QL5_Weir", QStringLiteral("Wehr \u00fc%20 x")), TSimNetwork::Done);
    const std::optional<TSimNetwork> restored = readStored(StoredForms::writeNetwork(network));
    ASSERT_TRUE(restored);
    EXPECT_EQ(shape(*restored), shape(network));
    EXPECT_EQ(restored->version(), network.version());
    // Bytes 4 to 7 of the encoded map must be zero after reading, whatever they held before; all
    // other bytes must match the original map.
    EXPECT_EQ(WorldEncoding::networkMap(*restored),
        WorldEncoding::networkMap(network).left(4) + QByteArray(4, '\0')
            + WorldEncoding::networkMap(network).mid(8));

    // A device line holds level, type, id and name. The rows try, in turn, an empty text, a
    // version that is no number, a line lacking id and name, a first device at level 1 with no
    // parent above it, a type number out of range and an unknown keyword. A line without its end
    // is refused because a name like "ab" might be only the start of a longer one.
    for (const char *damaged :
        {"", "version x\n", "version 1\ndevice 0 7\n", "version 1\ndevice 1 7 1 a\n",
            "version 1\ndevice 0 99 1 a\n", "version 1\nsomething\n",
            // Cut short: the last line has no line end.
            "version 1\ndevice 0 7 1 ab", "version 1"}) {
        EXPECT_FALSE(readStored(damaged)) << damaged;
    }
}

// Every chain through which the path builder reaches a logger, each device the last child of the
// one before: the relations admit each of them, ending in a logger directly or through a
// packet-network port, with or without a router.
TEST(SimNetwork, AdmitsEveryChainThePathBuilderMakes)
{
    const QList<QList<TDeviceTypeId>> chains = {
        {ldiComPort},
        {ldiIPComPort},
        {ldiComPort, ldiRW2, ldiRW2Pass},
        {ldiComPort, ldiRW2, ldiRW2Pass, ldiRW2Pass, ldiRW2Pass},
        {ldiComPort, ldiRW7, ldiRW7Remote},
        {ldiComPort, ldiPHModem, ldiPHModemPass},
        {ldiComPort, ldiPHModem, ldiPHModemPass, ldiRW2, ldiRW2Pass, ldiRW2Pass},
        {ldiComPort, ldiPHModem, ldiPHModemPass, ldiRW7, ldiRW7Remote},
        {ldiTapiPort, ldiTapiRemote},
        {ldiTapiPort, ldiTapiRemote, ldiRW2, ldiRW2Pass, ldiRW2Pass},
        {ldiTapiPort, ldiTapiRemote, ldiRW7, ldiRW7Remote},
        {ldiComPort, ldiMX4, ldiMX4Pass},
    };
    const QList<QList<TDeviceTypeId>> ends = {
        {ldiQL5},
        {ldiQL80},
        {ldiZorvikPort, ldiQL95ZV},
        {ldiZorvikPortHD, ldiQL5ZV},
        {ldiZorvikPort, ldizvRouter, ldiQL85ZV},
        {ldiZorvikPortHD, ldizvRouter, ldiQL95ZV},
    };
    // Twelve chains with six ends each make 72 networks.
    for (const QList<TDeviceTypeId> &chain : chains)
        for (const QList<TDeviceTypeId> &end : ends) {
            // Starts empty, and the empty parent makes the first device a root; each later one
            // goes below the device just added.
            TSimNetwork network;
            QString parent;
            QStringList path;
            for (const TDeviceTypeId type : chain + end) {
                // Numbered by the path's length before this device joins it, giving D0, D1, D2 and
                // so on, unique within the network.
                const QString name = QStringLiteral("D%1").arg(path.size());
                // Added to the path before the attempt, so that a failure message ends with the
                // type that was refused.
                path.append(TTessaroDevice::GetDeviceTypeName(type));
                ASSERT_EQ(network.addDevice(1, parent, TSimNetwork::LastChildOfAnchor, type, name),
                    TSimNetwork::Done)
                    << path.join(" > ").toStdString();
                parent = name;
            }
        }
}

// Names are told apart as a user reads them: of names equal but for case (or for how an accent is
// written) in a kept map, the device added first keeps its name and each other takes the first
// free one of its own, free of every name the map holds, later devices' too.
TEST(SimNetwork, NamesEqualButForCaseAreNamedApart)
{
    // Each suffix is checked against all names without regard to case. With Twin, TWIN and twin_2,
    // the second cannot become TWIN_2 and takes TWIN_3. With a, A and a, the third finds a_2 taken
    // by A_2 and becomes a_3. The name stored as X%252 reads as X%2, and its %2 must survive the
    // suffix being added.
    const struct
    {
        const char *what;
        QByteArray stored;
        QStringList names;
        // Id, old name and new name of each device renamed, in the order nameApart returns them;
        // empty when nothing clashes.
        QList<TSimRenamed> renamed;
    } cases[] = {
        {"apart already",
            "version 1\ndevice 0 23 1 IPPort_1\ndevice 1 7 2 Twin\ndevice 1 43 3 Twine\n",
            {"IPPort_1", "Twin", "Twine"}, {}},
        {"the later added, wherever it stands",
            "version 1\ndevice 0 23 1 IPPort_1\ndevice 1 7 18 TWIN\ndevice 1 43 16 Twin\n",
            {"IPPort_1", "TWIN_2", "Twin"}, {{18, "TWIN", "TWIN_2"}}},
        {"a free name another device holds in other case",
            "version 1\ndevice 0 23 1 IPPort_1\ndevice 1 7 2 Twin\ndevice 1 7 3 TWIN\n"
            "device 1 7 4 twin_2\n",
            {"IPPort_1", "Twin", "TWIN_3", "twin_2"}, {{3, "TWIN", "TWIN_3"}}},
        {"three of one name", "version 1\ndevice 0 23 1 a\ndevice 0 23 2 A\ndevice 0 23 3 a\n",
            {"a", "A_2", "a_3"}, {{2, "A", "A_2"}, {3, "a", "a_3"}}},
        {"a name that holds a place marker",
            "version 1\ndevice 0 23 1 x%252\ndevice 0 23 2 X%252\n", {"x%2", "X%2_2"},
            {{2, "X%2", "X%2_2"}}},
        {"an accent written apart from its letter",
            "version 1\ndevice 0 23 1 Caf%C3%A9\ndevice 0 23 2 CAFE%CC%81\n",
            {QStringLiteral("Caf\u00E9"), QStringLiteral("CAFE\u0301_2")},
            {{2, QStringLiteral("CAFE\u0301"), QStringLiteral("CAFE\u0301_2")}}},
    };
    for (const auto &c : cases) {
        std::optional<TSimNetwork> network = readStored(c.stored);
        // Reading accepts names that clash; separating them is a step of its own, taken by
        // nameApart.
        ASSERT_TRUE(network) << c.what;
        // Changes the network in place, so it must run before the names are collected.
        EXPECT_EQ(network->nameApart(), c.renamed) << c.what;
        QStringList names;
        for (const TSimDevice &device : network->devices())
            names << device.name;
        // Devices keep their places in the map: TWIN with id 18 still stands before Twin with id
        // 16, though it is the one renamed.
        EXPECT_EQ(names, c.names) << c.what;
    }
}
