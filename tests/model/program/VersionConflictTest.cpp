// The texts that say why a version stops the generator.
#include "model/program/VersionConflict.h"
#include "model/measurements/Sensor.h"
#include "tests/model/SessionFixture.h"

// Checks the message lines built for three version conflicts: a changed sensor file, a file made
// for a newer generator, and a program saved by a newer one. The sensor set up here supplies the
// names and versions that the lines quote, and the generator's own version is 2.6.
class VersionConflictTexts : public SessionFixture
{
protected:
    void SetUp() override
    {
        start();
        sensor.FileName = "WINDVANE.KZS";
        sensor.FileVersion = "1.0";
        sensor.BriskletVersion = "3.1";
        sensor.SetLongName("Sensors\\Wind\\Wind Vane");
        sensor.InstanceNumber = 2;
    }
    TSensor sensor;
};

TEST_F(VersionConflictTexts, ADetectedVersionOrANewerGenerator)
{
    const QString title = "Brisklet for Orvane";
    EXPECT_EQ(VersionConflict::SensorLines(sensor, "2.0"),
        QStringList({"Name:  Wind Vane (2)", "File Name:  " + programFolder() + "WINDVANE.KZS", "",
            "This " + title + " program was created with version 1.0 of file WINDVANE.KZS.", "",
            title + " has detected version 2.0 of file WINDVANE.KZS.", "",
            title + " cannot resolve this conflict.", "",
            "Press the help button for a complete explanation."}));
    // The version "-" selects the other text, which compares generator versions instead of file
    // versions. Output lines also leave out the instance number.
    const QStringList newer = VersionConflict::OutputLines(sensor, "-");
    EXPECT_EQ(newer[0], "Name:  Wind Vane");
    EXPECT_EQ(newer[3], "WINDVANE.KZS was created for version 3.1 of " + title + ".");
    EXPECT_EQ(newer[5], "This is version 2.6 of " + title + ".");
}

TEST_F(VersionConflictTexts, AProgramOfANewerGenerator)
{
    const QStringList lines = VersionConflict::NoOpenLines("/data/plant.kzw", "3.0");
    // The folder is dropped and the file name is shown in capitals.
    EXPECT_EQ(lines,
        QStringList({"PLANT.KZW was created with version 3.0 of Brisklet for Orvane.", "",
            "This computer has version 2.6 of Brisklet for Orvane installed.", "",
            "Unable to open PLANT.KZW.", "", "Press the help button for a complete explanation."}));
    // An empty version leaves two spaces in the sentence.
    EXPECT_EQ(VersionConflict::NoOpenLines("old.kzw", "")[0],
        "OLD.KZW was created with version  of Brisklet for Orvane.");
}
