#include "platform/StationFileStem.h"
#include "platform/StationNames.h"

#include <QStringList>
#include <gtest/gtest.h>

// A name Add and Rename accept is its own stem; any other comes out as one plain file name, which
// no other name shares and no accepted name reaches.
TEST(StationFileStem, EveryNameBecomesOnePlainFileName)
{
    const struct
    {
        QString name, stem;
    } cases[] = {
        {"QL5_Weir", "QL5_Weir"},
        {"Field 2 (north) #3, 50%", "Field 2 (north) #3, 50%"},
        {"Wetterstation Höhe", "Wetterstation Höhe"},
        {"../x", "^2E^2E^2Fx"},
        {"../inifiles/ORVANE", "^2E^2E^2Finifiles^2FORVANE"},
        {"../../decoy", "^2E^2E^2F^2E^2E^2Fdecoy"},
        {"/abs", "^2Fabs"},
        {"a\\b", "a^5Cb"},
        {".hidden", "^2Ehidden"},
        {".", "^2E"},
        {"..", "^2E^2E"},
        {"a.b", "a^2Eb"},
        {QString("tab\there"), "tab^09here"},
        {QString("bell\x07\x7F"), "bell^07^7F"},
        {"a^2Fb", "a^5E2Fb"},
        {"", "^"},
    };
    QStringList stems;
    for (const auto &c : cases) {
        const QString stem = stationFileStem(c.name);
        EXPECT_EQ(stem, c.stem) << c.name.toStdString();
        EXPECT_FALSE(stem.contains('/') || stem.contains('\\') || stem.startsWith('.'))
            << stem.toStdString();
        EXPECT_FALSE(stems.contains(stem)) << stem.toStdString();
        stems << stem;
    }
}

// A stem too long for the server's files named after it keeps its start and ends in a digest of
// the whole name: still one station's, and no name whose stem fits ends so. The longest typed name
// is its own stem however wide its characters.
TEST(StationFileStem, ALongStemIsShortenedAndStaysOneNames)
{
    const QString wide = QString(StationStemBytes / 3, QChar(0x20AC)); // three bytes each
    const struct
    {
        QString name;
        bool kept;
    } cases[] = {
        {QString(StationStemBytes, 'L'), true},
        {wide, true},
        {QString(StationStemBytes + 1, 'L'), false},
        {QString(200, 'L'), false},
        {QString(250, 'L'), false},
        {wide + QChar(0x20AC), false},
        {QString("a.b/").repeated(50), false},
        {QString("a.b/").repeated(50) + 'c', false},
        {QString(StationStemBytes - 1, 'L') + QString::fromUtf8("\xF0\x9F\x8C\xA7"), false},
    };
    QStringList stems;
    for (const auto &c : cases) {
        const QString stem = stationFileStem(c.name);
        SCOPED_TRACE(c.name.toStdString());
        EXPECT_LE(stem.toUtf8().size(), StationStemBytes);
        EXPECT_EQ(QString::fromUtf8(stem.toUtf8()), stem) << "no character split";
        EXPECT_EQ(stem == c.name, c.kept);
        EXPECT_EQ(stem.contains("^~"), !c.kept);
        EXPECT_TRUE(stem.startsWith(stationFileStem(c.name.left(20))));
        for (const QString &other : std::as_const(stems))
            EXPECT_NE(stem.compare(other, Qt::CaseInsensitive), 0) << other.toStdString();
        stems << stem;
    }
    // Names never differ in letter case alone, so such names share their files.
    EXPECT_EQ(stationFileStem(QString(200, 'l')).compare(stems[3], Qt::CaseInsensitive), 0);
}

// An area's part of the server's file names is made as a station's stem, with less room: the
// areas the stations have keep theirs, and no stored name leads out of the folder or makes a
// file name too long.
TEST(StationFileStem, AnAreasStemIsOnePlainShortName)
{
    const struct
    {
        QString area, stem;
    } cases[] = {
        {"Public", "Public"},
        {"Public_Cloned", "Public_Cloned"},
        {"final_storage_1", "final_storage_1"},
        {"ports_and_flags_Cloned", "ports_and_flags_Cloned"},
        {"/tmp/x", "^2Ftmp^2Fx"},
        {"../x", "^2E^2E^2Fx"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(areaFileStem(c.area), c.stem) << c.area.toStdString();
    const QString longest = stationFileStem(QString("a.b/").repeated(50)) + '_'
        + areaFileStem(QString("../").repeated(40) + "_Cloned") + ".dat.part";
    EXPECT_LE(longest.toUtf8().size(), FileNameBytes);
}

// A name's length is counted in the characters a user sees, and the longest name so counted is
// shortened where it must be, keeping a stem of its own.
TEST(StationFileStem, ANameIsCountedAsTheUserSeesIt)
{
    const QString emoji = QString::fromUtf8("\xF0\x9F\x8C\xA7");
    const QString flag = QString::fromUtf8("\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA");
    const QString family = QString::fromUtf8(
        "\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7");
    const QString decomposed = QString::fromUtf8("A\xCC\x88");
    const struct
    {
        QString name;
        qsizetype length;
    } cases[] = {
        {"", 0},
        {"QL5_Weir", 8},
        {QString::fromUtf8("Łódź_Ωmega"), 10},
        {emoji.repeated(MaxStationNameLength), MaxStationNameLength},
        {flag.repeated(MaxStationNameLength), MaxStationNameLength},
        {family.repeated(MaxStationNameLength), MaxStationNameLength},
        {decomposed.repeated(MaxStationNameLength), MaxStationNameLength},
        {emoji.repeated(31), 31},
    };
    QStringList stems;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        EXPECT_EQ(stationNameLength(c.name), c.length);
        const QString stem = stationFileStem(c.name);
        EXPECT_LE(stem.toUtf8().size(), StationStemBytes);
        EXPECT_FALSE(stems.contains(stem));
        stems << stem;
    }
    // One more of them makes another name with a stem of its own.
    EXPECT_NE(stationFileStem(emoji.repeated(61)), stationFileStem(emoji.repeated(60)));
}

// A name cut to fit (its shortened stem, a fixed field of the shared block) keeps whole the
// characters a user sees: a flag, a family, a letter with its accents.
TEST(StationFileStem, ANameIsCutBetweenTheCharactersAUserSees)
{
    const QString flag = QString::fromUtf8("\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA");
    const QString family = QString::fromUtf8(
        "\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7");
    const QString accented = QString::fromUtf8("e\xCC\x81\xCC\xA3");
    for (const QString &seen : {flag, family, accented}) {
        SCOPED_TRACE(seen.toStdString());
        const qsizetype size = seen.toUtf8().size();
        // Every place the cut can fall within one of them, from one byte in to one byte short.
        for (qsizetype lead = 1; lead < size; ++lead) {
            // The room before "^~" and the digest's 16 digits.
            const QString letters(StationStemBytes - 18 - lead, 'L');
            const QString stem = stationFileStem(letters + seen.repeated(8));
            EXPECT_EQ(stem.left(stem.indexOf("^~")), letters) << lead;

            const QString field = QString(255 - lead, 'L') + seen;
            const QString fitting = graphemesFitting(field, 255);
            EXPECT_EQ(fitting, QString(255 - lead, 'L')) << lead;
        }
        EXPECT_EQ(graphemesFitting(seen, 3 * size), seen);
        EXPECT_EQ(graphemesFitting(seen + seen, 2 * size - 1), seen);
    }
}
