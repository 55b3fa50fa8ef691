#pragma once
// The generator's main window over scratch folders, with shared names of the test's own.
#include "generator-ui/sensors/DeviceChoices.h"
#include "generator-ui/sensors/QL95Config.h"
#include "generator-ui/shell/ImageComboBox.h"
#include "generator-ui/shell/Main.h"
#include "messaging/ipc/VmrIPCMap.h"
#include "model/devices/Datalogger.h"
#include "model/devices/DeviceModel.h"
#include "model/program/Program.h"
#include "model/scriptapi/KzPlugin.h"
#include "platform/CommonDialogs.h"
#include "platform/IniFile.h"
#include "platform/MessageBox.h"
#include "platform/Registry.h"
#include "tests/generator-ui/DialogAnswers.h"
#include "tests/support/Fixtures.h"
#include "tests/support/TempDir.h"
#include "tests/support/WaitFor.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <type_traits>
#include <typeinfo>

// Cancels a dialog that a test's action left open, failing the test, ten seconds on; gone as soon
// as the dialog hides, so that it never acts on the dialog's next showing.
class TLeftOpenGuard : public QObject
{
public:
    explicit TLeftOpenGuard(QDialog *dialog)
        : QObject(dialog)
        , m_dialog(dialog)
    {
        dialog->installEventFilter(this);
        m_timer.setSingleShot(true);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] {
            ADD_FAILURE() << "The action left its dialog open; cancelled: "
                          << m_dialog->metaObject()->className();
            m_dialog->reject();
        });
        m_timer.start(10000);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_dialog && event->type() == QEvent::Hide) {
            m_timer.stop();
            m_dialog->removeEventFilter(this);
            deleteLater();
        }
        return false;
    }

private:
    QDialog *m_dialog;
    QTimer m_timer;
};

class MainFixture : public testing::Test
{
protected:
    MainFixture()
    {
        // The program takes its shared names from this; windows made here, from the map's name.
        static int counter = 0;
        const QString prefix
            = QStringLiteral("kzwin%1_%2_").arg(QCoreApplication::applicationPid()).arg(++counter);
        qputenv("ORVANE_SHARED_PREFIX", prefix.toUtf8());
        TVmrIPCMap::setBlockName(prefix + QStringLiteral("Tessaro_3.2"));
        qunsetenv("ToolbarPort");
        // A generated program's path is written for the main application to read.
        Registry::setRootFolder(dir.file(QStringLiteral("registry")));
        QDir().mkpath(dir.file(QStringLiteral("bin")));
        QDir().mkpath(dir.file(QStringLiteral("data")));
    }
    ~MainFixture() override
    {
        for (const QTimer *wait : m_waits.findChildren<QTimer *>())
            ADD_FAILURE() << "A dialog waited for never showed: "
                          << wait->objectName().toStdString();
        TMessageBox::AnswerHook = nullptr;
        closeProgram();
        TCommonDialogs::FileAnswerHook = nullptr;
        main.reset();
        qunsetenv("ORVANE_SHARED_PREFIX");
        qunsetenv("ToolbarPort");
        TVmrIPCMap::setBlockName(QStringLiteral("Global\\Tessaro_3.2"));
        Registry::setRootFolder(QString());
    }

    QString iniFile() const { return dir.file(QStringLiteral("OrvaneKZWin.INI")); }

    TKzSession::TSetup setup() const
    {
        TKzSession::TSetup made;
        made.programFolder = dir.file(QStringLiteral("bin"));
        made.userDataFolder = dir.file(QStringLiteral("data"));
        made.iniFileName = iniFile();
        made.productVersion = QStringLiteral("2.6");
        made.scriptApi = kzPlugin::ScriptApiRoutines();
        return made;
    }

    TMain &create()
    {
        main = std::make_unique<TMain>(setup());
        return *main;
    }

    // Files the build ships beside the program (or the tests' fixtures of those names), copied
    // into the scratch program folder.
    void copyShipped(const QStringList &files)
    {
        for (const QString &file : files) {
            ASSERT_TRUE(
                QFile::copy(FixtureOrShipped(file), dir.file(QStringLiteral("bin/")) + file))
                << file.toStdString();
        }
    }

    // A program on the datalogger of a shipped definition file, open in the main window's session.
    void openProgram(const QString &definition)
    {
        closeProgram();
        copyShipped({definition});
        TKzSession &session = main->Session();
        datalogger = TDatalogger::CreateFromFile(definition);
        session.DeviceModels().CurrentName = datalogger->Name;
        session.CurrentDatalogger = datalogger.get();
        program = std::make_unique<TProgram>(dir.file(QStringLiteral("Test.KZW")));
        session.CurrentProgram = program.get();
        session.InLocs = &program->InLocs();
    }

    void closeProgram()
    {
        if (main) {
            main->Session().CurrentProgram = nullptr;
            main->Session().InLocs = nullptr;
            main->Session().CurrentDatalogger = nullptr;
        }
        datalogger.reset();
        program.reset();
    }

    // Message boxes are recorded instead of shown, each answered with the button given.
    void recordMessages(QMessageBox::StandardButton answer = QMessageBox::Ok)
    {
        TMessageBox::AnswerHook = [this, answer](const TMessageBox::Request &request) {
            messages << request.text;
            return answer;
        };
    }

    std::unique_ptr<TDatalogger> datalogger;
    std::unique_ptr<TProgram> program;
    // Message boxes are recorded in messages instead of shown, answered in turn with the
    // buttons given and then with Ok.
    void answerMessages(const QList<QMessageBox::StandardButton> &answers)
    {
        messages.clear();
        m_messageAnswers = answers;
        TMessageBox::AnswerHook = [this](const TMessageBox::Request &request) {
            messages << request.text;
            return m_messageAnswers.isEmpty() ? QMessageBox::Ok : m_messageAnswers.takeFirst();
        };
    }

    // File dialogs are recorded in fileRequests, answered in turn with the paths and then
    // cancelled.
    void answerFiles(const QStringList &paths)
    {
        fileRequests.clear();
        m_fileAnswers = paths;
        TCommonDialogs::FileAnswerHook = [this](const TCommonDialogs::FileRequest &request) {
            fileRequests << request;
            return m_fileAnswers.isEmpty() ? QString() : m_fileAnswers.takeFirst();
        };
    }

    // The model choice, the next time it shows, takes the model of that display name.
    void chooseModel(const QString &displayName)
    {
        TDeviceChoices *choices = main->DeviceChoices;
        QTimer::singleShot(0, choices, [choices, displayName] {
            choices->ChoicesComboBox->setCurrentIndex(
                choices->ChoicesComboBox->findText(displayName));
            choices->BtnOK->click();
        });
    }

    // A new program for the modular datalogger, the model of the stand-in's station with a file
    // system: its menus' choices are stored, so none is asked for, and its card window is
    // confirmed as it opens, with the card of the tree's node (when given) in the first card slot.
    bool newModularProgram(const QString &fileName, const QString &card = {})
    {
        main->Session().IniFile().writeString("QL95X", "Integration", "Stand Alone");
        main->Session().IniFile().writeString("QL95X", "Supports", "Standard Sensors");
        chooseModel(QStringLiteral("QL95X Modular"));
        TQL95Config *cards = main->QL95Config;
        WhenShown confirm(cards, [cards, card](QWidget *) {
            if (!card.isEmpty())
                place(*cards, card, TQL95Config::firstCardSlot);
            cards->BtnOK->click();
        });
        return main->NewProgram(fileName);
    }

    // The card of the tree's node into the slot, as "->" places it.
    static void place(TQL95Config &dialog, const QString &node, int slot)
    {
        const QList<QTreeWidgetItem *> found = dialog.tvCards->findItems(node, Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1) << node.toStdString();
        dialog.tvCards->setCurrentItem(found[0]);
        dialog.CardGrid->setCurrentCell(slot - 1, 0);
        dialog.BtnAdd->click();
    }

    // The next modal dialog of that class, once it shows, is handed to the action, and the wait
    // ends. Should the action leave that dialog open (a step of it failed), the dialog is
    // cancelled ten seconds later and the test fails, so that it ends; no other dialog, nor a later
    // showing of the same one, is ever touched. A dialog waited for that never showed fails the
    // test at its end.
    template<class D> void whenShown(const std::function<void()> &action)
    {
        static_assert(std::is_base_of_v<QDialog, D>);
        auto *poll = new QTimer(&m_waits);
        poll->setObjectName(QString::fromLatin1(typeid(D).name()));
        QObject::connect(poll, &QTimer::timeout, poll, [poll, action] {
            auto *dialog = dynamic_cast<D *>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            poll->stop();
            poll->setParent(nullptr);
            poll->deleteLater();
            const QPointer<QDialog> shown = dialog;
            action();
            if (shown && shown->isVisible())
                new TLeftOpenGuard(shown);
        });
        poll->start(5);
    }

    // A message box the test does not answer fails it instead of waiting for a click that never
    // comes; answerMessages and recordMessages take over from it.
    void failOnMessages()
    {
        TMessageBox::AnswerHook = [](const TMessageBox::Request &request) {
            ADD_FAILURE() << "A message box nobody answers: " << request.text.toStdString();
            return QMessageBox::Cancel;
        };
    }

    TempDir dir;
    std::unique_ptr<TMain> main;
    QStringList messages;
    QList<TCommonDialogs::FileRequest> fileRequests;

private:
    // The waits for dialogs that have not shown yet.
    QObject m_waits;
    QList<QMessageBox::StandardButton> m_messageAnswers;
    QStringList m_fileAnswers;
};
