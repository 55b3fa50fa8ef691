// A wind vane's direction is stored as a direction on every model that offers the vane, alone and
// beside its anemometer: a plain average of a vane swinging between 350 and 10 degrees gives
// about 180. The anemometer's speed keeps its average and maximum.
#include "tests/library/LibraryFixture.h"

#include "model/devices/Datalogger.h"
#include "model/devices/KzInLocCollection.h"
#include "model/measurements/EditableAttribute.h"
#include "model/scriptapi/KzSession.h"

namespace library {
namespace {

// How a family writes the outputs looked at here; parameters counted from 1.
struct TOutputForms
{
    const char *average;
    int averageSource;
    const char *maximum;
    int maximumSource;
    const char *vector;
    int vectorOption;
    int vectorSpeed;
    int vectorDirection;
};

constexpr TOutputForms tarbasicForms {"Average", 2, "Maximum", 2, "WindVector", 8, 2, 3};
constexpr TOutputForms pelmicForms {"71", 2, "73", 3, "69", 2, 3, 4};

class WindDirection : public LibraryFixture
{
protected:
    // The sensor's result of the handle as the program names it: the variable on a Tarbasic
    // datalogger, the input location's number on the others.
    QString Source(const TSensor &sensor, const char *handle) const
    {
        const auto *result = dynamic_cast<const TVariableAttribute *>(
            sensor.Attributes.FindByHandle(QLatin1String(handle)));
        if (!result)
            return {};
        if (FamilyOf(main->Session().CurrentDatalogger->Name) == TFamily::Tarbasic)
            return result->Value;
        const TInloc *location = main->Session().InLocs->FindByName(result->Value);
        return location ? QString::number(location->Number()) : QString();
    }

    // The program's instructions of that name whose parameter holds the source.
    static QList<TProgramInstruction> Processing(const QList<TProgramInstruction> &program,
        const char *instruction, int parameter, const QString &source)
    {
        QList<TProgramInstruction> found;
        for (const TProgramInstruction &each : program) {
            if (each.instruction.compare(QLatin1String(instruction), Qt::CaseInsensitive) == 0
                && each.parameters.value(parameter - 1) == source)
                found << each;
        }
        return found;
    }
};

TEST_F(WindDirection, IsAveragedAsADirectionWithOrWithoutItsAnemometer)
{
    const TLibraryFile vane {QStringLiteral("WINDDIR.KZS"), {}, {}, {}, false};
    const TLibraryFile anemometer {QStringLiteral("WINDSPD.KZS"), {}, {}, {}, false};
    QStringList models;
    for (const TLibraryFile &file : LibraryFiles()) {
        if (file.file == vane.file)
            models = file.models;
    }
    ASSERT_FALSE(models.isEmpty());
    for (const QString &model : std::as_const(models)) {
        for (const bool withAnemometer : {false, true}) {
            SCOPED_TRACE(model.toStdString() + (withAnemometer ? " with anemometer" : " alone"));
            ASSERT_TRUE(NewProgram(model));
            TDevice &datalogger = *main->Session().CurrentDatalogger;
            QString why;
            TSensor *speed = withAnemometer ? Add(datalogger, anemometer, 1, why) : nullptr;
            ASSERT_EQ(withAnemometer, speed != nullptr) << why.toStdString();
            TSensor *direction = Add(datalogger, vane, 1, why);
            ASSERT_TRUE(direction) << why.toStdString();
            ASSERT_EQ(FinishAndCheck().toStdString(), "");

            const TFamily family = FamilyOf(model);
            const TOutputForms &forms = family == TFamily::Tarbasic ? tarbasicForms : pelmicForms;
            const QList<TProgramInstruction> program
                = ProgramInstructions(family, GeneratedProgram());
            const QString dir = Source(*direction, "Dir");
            ASSERT_FALSE(dir.isEmpty());
            EXPECT_TRUE(Processing(program, forms.average, forms.averageSource, dir).isEmpty());
            const QList<TProgramInstruction> vectors
                = Processing(program, forms.vector, forms.vectorDirection, dir);
            ASSERT_EQ(vectors.size(), 1);
            // The unit-vector mean direction alone: every sample weighs alike and the speed
            // input, which that option does not read, holds the direction too.
            EXPECT_EQ(vectors.first().parameters.value(forms.vectorOption - 1), "2");
            EXPECT_EQ(vectors.first().parameters.value(forms.vectorSpeed - 1), dir);
            if (speed) {
                const QString spd = Source(*speed, "Speed");
                EXPECT_EQ(Processing(program, forms.average, forms.averageSource, spd).size(), 1);
                EXPECT_EQ(Processing(program, forms.maximum, forms.maximumSource, spd).size(), 1);
            }
        }
    }
}

} // namespace
} // namespace library
