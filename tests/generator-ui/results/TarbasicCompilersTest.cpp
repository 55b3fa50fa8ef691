// "QL1 Compilers": the precompilers of the folder offered by name, the datalogger's preselected,
// and the choice stored in the datalogger and for new programs only after OK.
#include "generator-ui/results/TarbasicCompilers.h"
#include "model/devices/Datalogger.h"
#include "model/generate/Kzbasic.h"
#include "platform/Registry.h"
#include "tests/model/SessionFixture.h"

#include <QComboBox>
#include <QPushButton>
#include <QTimer>

class TarbasicCompilersDialog : public SessionFixture
{
protected:
    // The registry root moves into the test's folder first, so the choice stored after OK stays
    // out of the user's own settings, and TearDown sets the root back.
    void SetUp() override
    {
        Registry::setRootFolder(dir.file(QStringLiteral("registry")));
        start();
        // Copied in the reverse of the order the dialog lists them in: entry 0 is ql1comp1.
        for (const char *name : {"ql1comp2", "ql1comp1"}) {
            ASSERT_TRUE(QFile::copy(
                qEnvironmentVariable("ORVANE_BIN_DIR") + '/' + name, programFolder() + name));
        }
        made = std::make_unique<TDatalogger>();
        datalogger().Name = QStringLiteral("QL1 Series");
        // Upper case and an extension, unlike the file's name: the dialog still has to preselect
        // ql1comp2 for it.
        datalogger().TarbasicPreComp = QStringLiteral("QL1COMP2.EXE");
        session->CurrentDatalogger = made.get();
    }
    void TearDown() override
    {
        // The session holds a plain pointer to the datalogger that the fixture owns, so it is
        // cleared before the fixture is destroyed.
        session->CurrentDatalogger = nullptr;
        Registry::setRootFolder(QString());
    }

    // Runs the dialog; while it shows, picks the entry and presses the button.
    bool choose(int index, QPushButton *TTarbasicCompilers::*button)
    {
        // Queued before Execute, which blocks until the dialog closes. The text is read before the
        // index changes, so shown holds the preselected entry.
        QTimer::singleShot(0, &dialog, [=, this] {
            shown = dialog.CompilerListCombo->currentText();
            dialog.CompilerListCombo->setCurrentIndex(index);
            (dialog.*button)->click();
        });
        return dialog.Execute();
    }

    std::unique_ptr<TDatalogger> made;
    TDatalogger &datalogger() { return *made; }
    // Constructed before SetUp copies the precompilers, so the list cannot come from its
    // constructor.
    TTarbasicCompilers dialog;
    QString shown;
};

TEST_F(TarbasicCompilersDialog, OffersTheFolderAndKeepsTheChoiceAfterOk)
{
    EXPECT_EQ(dialog.windowTitle(), "QL1 Compilers");
    EXPECT_EQ(dialog.property("HelpContext").toInt(), 305);
    EXPECT_EQ(dialog.HelpBtn->text(), "&Help");

    // Entry 0 differs from the preselected one, so a Cancel that stored it would show below.
    EXPECT_FALSE(choose(0, &TTarbasicCompilers::CancelBtn));
    EXPECT_EQ(shown, "ql1comp2");
    EXPECT_EQ(dialog.CompilerListCombo->count(), 2);
    EXPECT_EQ(datalogger().TarbasicPreComp, "QL1COMP2.EXE");
    EXPECT_EQ(kzbasic::LoadPrecompilerChoice(), "");

    EXPECT_TRUE(choose(0, &TTarbasicCompilers::OKBtn));
    EXPECT_EQ(datalogger().TarbasicPreComp, "ql1comp1");
    EXPECT_EQ(kzbasic::LoadPrecompilerChoice(), "ql1comp1");
    EXPECT_EQ(TTarbasicCompilers::GetCompilerPath(datalogger().TarbasicPreComp),
        programFolder() + "ql1comp1");
}
