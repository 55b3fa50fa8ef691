// The folder, about and login dialogs as a German user sees them, from the shipped texts.
#include "controls/DirectoryDialog.h"
#include "controls/StringLoader.h"
#include "controls/VmrAboutBox.h"
#include "controls/VmrSecurityDialog.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

// The shipped language files are loaded for real here, so a renamed component or a lost
// translation shows up as a failed comparison.
TEST(DialogTextsTest, DialogsShowTheGermanTexts)
{
    TStringLoader *loader = TStringLoader::create();
    // ORVANE_BIN_DIR wins when it is set. Otherwise the folder is found relative to the test
    // executable, not the working directory, so the test can be started from anywhere.
    loader->setLanguageDir(
        qEnvironmentVariable("ORVANE_BIN_DIR", QCoreApplication::applicationDirPath() + "/../bin")
        + "/languages");
    loader->addProduct("VmrDialogs_50", "5.0");
    ASSERT_TRUE(loader->loadLanguages());
    ASSERT_TRUE(loader->setLanguage("German (Germany)"));
    {
        // The dialogs are built after the language is chosen, and the inner block destroys them
        // before the loader is released below.
        TFormDirectorydialog folder;
        EXPECT_EQ(folder.windowTitle(), "Ordner auswählen");
        EXPECT_EQ(folder.findChild<QPushButton *>("BtnRefresh")->text(), "Aktualisieren");

        TFormAboutBox about;
        const QTreeWidgetItem *header
            = about.findChild<QTreeWidget *>("ListVersions")->headerItem();
        EXPECT_EQ(header->text(0), "Modulname");
        EXPECT_EQ(header->text(2), "Datum/Uhrzeit");
        EXPECT_EQ(about.findChild<QPushButton *>("BtnVersions")->text(), "Versionen");

        TFormSecurityDialog login;
        // The title joins the application name and a translated part, so the expected text is
        // composed the same way and holds whatever the test program is called.
        EXPECT_EQ(
            login.windowTitle(), QCoreApplication::applicationName() + " - Am Server anmelden");
        EXPECT_EQ(login.findChild<QLabel *>("LblServer")->text(), "Serveradresse:");
        EXPECT_EQ(
            login.findChild<QCheckBox *>("cbRemember")->text(), "Benutzername und Kennwort merken");
    }
    loader->release();
}

} // namespace
