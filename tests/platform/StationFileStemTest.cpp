#include "platform/StationFileStem.h"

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
