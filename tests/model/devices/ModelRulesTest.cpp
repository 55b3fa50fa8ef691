/*
 * Runs the rules that depend on the datalogger model through tables of cases: scan intervals,
 * number texts, yes-or-no predicates and the list of models itself. The decimal checks at the
 * start use steps such as 0.015625 and 0.1 that the interval cases turn on. Interval checks take
 * the model from the TDatalogger passed in, while FormatLoggerNumber and the predicates take it
 * from the session's current model, which their loops set before asking. The list tests write
 * definition files and pictures first, because TDeviceModel has read the folder by the time it is
 * constructed.
 */
#include "model/ExactDecimal.h"
#include "model/Kzioerr.h"
#include "model/Kzmisc.h"
#include "model/devices/DeviceModel.h"
#include "tests/model/DeviceFixture.h"

#include <QColor>
#include <QImage>
#include <QLocale>

TEST(ExactDecimal, ReadsTextsExactly)
{
    const auto value
        = [](const char *text) { return TExactDecimal::FromText(QLatin1String(text)); };
    EXPECT_EQ(value(" 1 0 "), value("10"));
    EXPECT_EQ(value("0.50"), value(".5"));
    EXPECT_LT(*value("-0.5"), *value("0"));
    EXPECT_TRUE(value("0.000")->IsZero());
    // 0.984375 is exactly 63 steps of 0.015625, while 0.51 is 32.64 steps. 6553.5 is 65535 steps
    // of 0.1, a step that binary floating point cannot hold exactly.
    EXPECT_TRUE(value("0.984375")->IsDivisibleBy(*value("0.015625")));
    EXPECT_FALSE(value("0.51")->IsDivisibleBy(*value("0.015625")));
    EXPECT_TRUE(value("6553.5")->IsDivisibleBy(*value("0.1")));
    // The last decimal must still count: a double would round this text to 1 and find it
    // divisible. A divisor of zero answers false.
    EXPECT_FALSE(value("1.000000000000000001")->IsDivisibleBy(*value("1")));
    EXPECT_FALSE(value("1")->IsDivisibleBy(*value("0")));
    for (const char *refused : {"", "-", ".", "1,5", "1.2.3", "abc", "1e3", "0.0000000000000000001",
             "1234567890123456789"})
        EXPECT_FALSE(value(refused).has_value()) << refused;
}

class ModelRules : public DeviceFixture
{
};

TEST_F(ModelRules, ScanIntervalsByModel)
{
    // Result 0 accepts the interval; other numbers tell the refusals apart. Missing a step does
    // not give one fixed number: on the QL7X 0.51 gives 130, but 0.99, between 0.984375 (63 steps
    // of 0.015625) and 1, gives 134. In the same way 31.9 gives 134 just above 31.875, which is
    // 255 steps of 0.125. Zero has its own result there, 145, while 0.01 and -1 give 129.
    const struct
    {
        const char *model;
        const char *interval;
        int result;
    } cases[] = {
        {"QL7X", "0.5", 0},
        {"QL7X", "0.51", 130},
        {"QL7X", "0.99", 134},
        {"QL7X", "1.1", 131},
        {"QL7X", "31.9", 134},
        {"QL7X", "100.5", 132},
        {"QL7X", "9000", 133},
        {"QL7X", "8191", 0},
        {"QL7X", "0.01", 129},
        {"QL7X", "0", 145},
        {"QL7X", "fast", 6},
        {"QL7X", " 1 0 ", 0},
        {"QL7X", "-1", 129},
        {"ql5td/ql5zv", "0.015625", 0},
        {"QL4", "0.1", 135},
        {"QL4", "31.875", 0},
        {"QL4", "31.9", 134},
        {"QL4", "8191.5", 133},
        {"QL3", "0.0375", 0},
        {"QL3", "0.09", 134},
        {"QL3", "0.2", 0},
        {"QL3", "0.15", 139},
        {"QL3", "6553.1", 143},
        {"QL2X", "0.01", 141},
        {"QL9X", "0.99", 0},
        {"QL9X", "0.995", 134},
        {"QL9X", "0.015", 138},
        {"QL9X", "6553.5", 0},
        {"QL9X", "6553.6", 140},
        {"QL9X", "-2", 137},
    };
    TDatalogger logger;
    for (const auto &c : cases) {
        logger.Name = QLatin1String(c.model);
        // Starting from x and y proves that the call empties both texts for these models, whether
        // it accepts or refuses the interval.
        QString lowest = QStringLiteral("x");
        QString highest = QStringLiteral("y");
        EXPECT_EQ(
            Kzmisc::ValidateScanInterval(QLatin1String(c.interval), 0, logger, lowest, highest),
            c.result)
            << c.model << " " << c.interval;
        EXPECT_EQ(lowest, "");
        EXPECT_EQ(highest, "");
    }
}

TEST_F(ModelRules, OtherModelsUseTheirDefinedRanges)
{
    TDatalogger logger;
    logger.Name = QStringLiteral("QL1 Series");
    // Pairs of lowest|highest, one for each entry of the units list, picked by unitsIndex counted
    // from 0. Both ends are allowed, so 60 passes and 61 fails at index 1. The pair at index 2 has
    // no readable lower bound and index 7 lies past the list; in both cases nothing is restricted.
    logger.ValidScanIntervals = QStringLiteral("0.01|3600,1|60,x|5");
    const struct
    {
        const char *interval;
        int unitsIndex;
        int result;
        const char *lowest;
        const char *highest;
    } cases[] = {
        {"0.5", 1, 144, "1", "60"},
        {"61", 1, 144, "1", "60"},
        {"60", 1, 0, "", ""},
        {"0.5", 0, 0, "", ""},
        {"-1", 0, 144, "0.01", "3600"},
        {"0.5", 2, 0, "", ""},
        {"0.5", 7, 0, "", ""},
        {"half", 0, 6, "", ""},
    };
    for (const auto &c : cases) {
        QString lowest;
        QString highest;
        EXPECT_EQ(Kzmisc::ValidateScanInterval(
                      QLatin1String(c.interval), c.unitsIndex, logger, lowest, highest),
            c.result)
            << c.interval << " " << c.unitsIndex;
        // The bounds are handed back only with result 144, as written in the definition; an
        // accepted interval or a text that is no number leaves them empty.
        EXPECT_EQ(lowest, c.lowest);
        EXPECT_EQ(highest, c.highest);
    }
    logger.ValidScanIntervals.clear();
    QString lowest;
    QString highest;
    EXPECT_EQ(Kzmisc::ValidateScanInterval(QStringLiteral("99999"), 0, logger, lowest, highest), 0);
    // The user's own separators play no part.
    const QLocale previous;
    // German writes the decimal comma, yet 0.5 must still be read and 0,5 refused. The default
    // locale belongs to the whole process, so it is put back below; otherwise later tests would
    // run with German separators.
    QLocale::setDefault(QLocale(QLocale::German));
    logger.Name = QStringLiteral("QL7X");
    EXPECT_EQ(Kzmisc::ValidateScanInterval(QStringLiteral("0.5"), 0, logger, lowest, highest), 0);
    EXPECT_EQ(Kzmisc::ValidateScanInterval(QStringLiteral("0,5"), 0, logger, lowest, highest), 6);
    QLocale::setDefault(previous);
}

TEST_F(ModelRules, NumbersShortenedForTheDatalogger)
{
    // Digits beyond the model's limit are cut off, not rounded: 1234.56789 keeps six digits on the
    // QL7X as 1234.56 and five on the QL3 as 1234.5, where rounding would give 1234.57 and 1234.6.
    // Whole numbers gain .0, and a value too small to show becomes 0.0.
    const struct
    {
        const char *model;
        double value;
        const char *text;
    } cases[] = {
        {"QL7X", 2, "2.0"},
        {"QL7X", 0.25, "0.25"},
        {"QL7X", 1234.56789, "1234.56"},
        {"QL7X", -0.5, "-0.5"},
        {"QL7X", 0.000001, "0.000001"},
        {"QL7X", 0.00000001, "0.0"},
        {"QL3", 1234.56789, "1234.5"},
        {"QL3", 0.125, "0.125"},
    };
    for (const auto &c : cases) {
        session->DeviceModels().CurrentName = QLatin1String(c.model);
        EXPECT_EQ(Kzmisc::FormatLoggerNumber(c.value), c.text) << c.model << " " << c.value;
    }
}

TEST_F(ModelRules, PredicatesOfTheCurrentModel)
{
    // Names match without regard to case but as a whole where it matters: ql7x has the power-up
    // setting and QL7 does not, and QL5TD alone does not stand for QL5TD/QL5ZV.
    TDeviceModel &models = session->DeviceModels();
    const struct
    {
        const char *model;
        bool loggerId;
        bool thirdArea;
        bool powerUp;
        bool vs1;
    } cases[] = {
        {"QL7", true, true, false, true},
        {"ql7x", true, true, true, true},
        {"QL4", true, false, false, true},
        {"QL5TD/QL5ZV", false, false, true, false},
        {"QL5TD", false, false, false, false},
        {"SKYREC1", true, false, true, false},
        {"QL1 Series", false, false, false, false},
    };
    for (const auto &c : cases) {
        models.CurrentName = QLatin1String(c.model);
        EXPECT_EQ(models.HasLoggerID(), c.loggerId) << c.model;
        EXPECT_EQ(models.HasThirdMemoryArea(), c.thirdArea) << c.model;
        EXPECT_EQ(models.HasPowerUpSetting(), c.powerUp) << c.model;
        EXPECT_EQ(models.AppendsVS1Lines(), c.vs1) << c.model;
    }
    EXPECT_TRUE(TDeviceModel::HasSecurityCodes());
    TDatalogger logger;
    logger.SupportsTarbasic = true;
    // This predicate is static and follows the session's current datalogger, not CurrentName. The
    // session holds a pointer, so changing SupportsTarbasic on the local object is enough to
    // change the answer.
    session->CurrentDatalogger = &logger;
    EXPECT_FALSE(TDeviceModel::HasSecurityCodes());
    logger.SupportsTarbasic = false;
    EXPECT_TRUE(TDeviceModel::HasSecurityCodes());
}

class DeviceModels : public DeviceFixture
{
protected:
    // A 10 x 6 picture on a magenta ground with a blue dot.
    void writePicture(const QString &name)
    {
        // QImage::save does not create folders, so Images must exist first.
        QDir().mkpath(programFolder() + "Images");
        QImage picture(10, 6, QImage::Format_RGB32);
        picture.fill(QColor(255, 0, 255));
        // RGB32 carries no transparency, so any transparent pixel found later comes from the
        // list's treatment of the magenta ground.
        picture.setPixel(4, 2, qRgb(0, 0, 255));
        ASSERT_TRUE(picture.save(programFolder() + "Images/" + name));
    }
};

TEST_F(DeviceModels, ListsTheModelsByFileNameWithTheirPictures)
{
    writePicture(QStringLiteral("beta.png"));
    writeDefinition(QStringLiteral("beta.dlf"),
        {QStringLiteral("Beta"), QStringLiteral("1"), QStringLiteral("[main]"),
            QStringLiteral("DisplayName = Beta Logger"), QStringLiteral("ImageFile=BETA.PNG")});
    // DisplayName counts only inside the main section, whose name matches in any case. Here it
    // stands under another section, so the list falls back to the model name Alpha.
    writeDefinition(QStringLiteral("Alpha.DLF"),
        {QStringLiteral("Alpha"), QStringLiteral("1"), QStringLiteral("[other]"),
            QStringLiteral("DisplayName=Not this"), QStringLiteral("[Main]"),
            QStringLiteral("imagefile=missing.png")});
    writeDefinition(QStringLiteral("Gamma.DLF"),
        {QStringLiteral("Gamma"), QStringLiteral("[main]"), QStringLiteral("imagefile=bad.png")});
    writeFile(programFolder() + "Images/bad.png", {QStringLiteral("not a picture")});
    writeDefinition(QStringLiteral("Box.MUX"), {QStringLiteral("Box")});

    TDeviceModel models(TDeviceModel::Dataloggers);
    EXPECT_EQ(models.Names, QStringList({"Alpha", "Beta", "Gamma"}));
    EXPECT_EQ(models.Files, QStringList({"ALPHA.DLF", "BETA.DLF", "GAMMA.DLF"}));
    EXPECT_EQ(models.DisplayNames, QStringList({"Alpha", "Beta Logger", "Gamma"}));
    ASSERT_EQ(models.Images.size(), 3);
    for (const QImage &image : models.Images)
        EXPECT_EQ(image.size(), QSize(75, 50));
    const QImage &beta = models.Images[1];
    // Centred: the picture's dot at (4, 2) lands at (32 + 4, 22 + 2); its ground is transparent.
    EXPECT_EQ(beta.pixelColor(36, 24), QColor(0, 0, 255));
    // (33, 23) lies inside the centred picture, on its magenta ground, while (0, 0) lies outside
    // it; both must be transparent.
    EXPECT_EQ(beta.pixelColor(33, 23).alpha(), 0);
    EXPECT_EQ(beta.pixelColor(0, 0).alpha(), 0);
    for (const int blank : {0, 2})
        EXPECT_EQ(models.Images[blank].pixelColor(37, 25).alpha(), 0);
    EXPECT_EQ(models.CurrentName, "Alpha");

    TDeviceModel devices(TDeviceModel::Devices);
    EXPECT_EQ(devices.Names, QStringList({"Box"}));
}

TEST_F(DeviceModels, SelectsByPositionAndName)
{
    for (const char *name : {"QL7X", "QL5"})
        writeDefinition(QLatin1String(name) + ".DLF", {QLatin1String(name)});
    TDeviceModel models(TDeviceModel::Dataloggers);
    models.SelectByName(QStringLiteral("{ql7x};"));
    EXPECT_EQ(models.CurrentIndex, 1);
    EXPECT_EQ(models.CurrentName, "QL7X");
    EXPECT_EQ(models.CurrentFile, "QL7X.DLF");
    EXPECT_EQ(models.CurrentDisplayName, "QL7X");
    // A position outside the list clears the three names but sets the index to 0, so index 0 alone
    // does not prove that a model is selected. Selecting 1 first gives the reset something to
    // clear.
    for (const int outside : {-1, 2}) {
        models.Select(1);
        models.Select(outside);
        EXPECT_EQ(models.CurrentIndex, 0);
        EXPECT_EQ(models.CurrentName, "");
        EXPECT_EQ(models.CurrentDisplayName, "");
        EXPECT_EQ(models.CurrentFile, "");
    }
    models.SelectByName(QStringLiteral("QL9X"));
    EXPECT_EQ(models.CurrentName, "");
}

TEST_F(DeviceModels, AFileThatCannotBeReadIsReportedAndLeftOut)
{
    writeDefinition(QStringLiteral("Good.DLF"), {QStringLiteral("Good")});
    QFile huge(programFolder() + "Huge.DLF");
    ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
    // 4194305 bytes, one more than 4 MiB. The list drops this file with a single message and still
    // offers Good.
    ASSERT_TRUE(huge.resize(4 * 1024 * 1024 + 1));
    huge.close();
    TDeviceModel models(TDeviceModel::Dataloggers);
    EXPECT_EQ(models.Names, QStringList({"Good"}));
    EXPECT_EQ(window.messages, QStringList({kzioerr::IOErrorText(100)}));
}
