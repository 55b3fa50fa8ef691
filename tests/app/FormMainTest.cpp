/*
 * Starts and closes the main window and checks what the user gets to see of it: captions, message
 * boxes, texts and stored settings, and whether the communications server runs. Most tests use the
 * fixture's form through start(), while those about failing or repeated starts build a TFormMain
 * of their own. Message boxes are collected as texts in boxes and answered through answer, so
 * wording and number can both be checked. Closing goes on after close() has returned, so the tests
 * run events until the window is hidden or the server has stopped. Where a test starts twice, the
 * first server must have stopped before the second start.
 */
#include "app/ConnectionStatusPanel.h"
#include "messaging/ipc/VmrSocketIPCClient.h"
#include "messaging/ipc/VmrSocketIPCServer.h"
#include "platform/IniFile.h"
#include "tests/app/MainWindowFixture.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTcpServer>
#include <QTimer>

namespace {

class FormMainTest : public MainWindowFixture
{
protected:
    // Closes the window and waits until it is gone, noting every caption it had meanwhile.
    QStringList closeAndFollowCaptions()
    {
        QStringList captions;
        // Connected before close(), so that the first change of caption is not missed.
        QObject::connect(form.get(), &QWidget::windowTitleChanged,
            [&](const QString &title) { captions << title; });
        form->close();
        // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value. The boxes are printed on failure, since an unexpected question may be
        // what kept the window open.
        EXPECT_TRUE(waitFor([&] { return form->isHidden(); }, 15000))
            << boxes.join('\n').toStdString();
        return captions;
    }

    // A network map the server cannot read, in the server's folder under the work folder.
    static void writeDamagedMap(const QString &folder)
    {
        // On a fresh work folder the server has not made its folder yet, so it is created here.
        // This has to happen before the start that is to find the damaged file.
        ASSERT_TRUE(QDir().mkpath(folder));
        QFile damaged(folder + "/NetworkMap.txt");
        ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
        damaged.write("not a network\n");
    }

    // Starts the window once in a fresh work folder, so that the server lays out its own, and
    // closes it again.
    void startOnce()
    {
        TFormMain main(arguments());
        ASSERT_TRUE(main.ServerStarted()) << boxes.join('\n').toStdString();
        main.close();
        // The window is local and must live until the server has stopped, because its closing
        // continues in the events that this wait runs.
        ASSERT_TRUE(waitFor([&] { return !TServerDLL::instance()->ServerRunning(); }, 15000));
    }

    // Two lines among the station's in the server's stored loggers that cannot be read.
    static void damageStoredLogger(const QString &folder, const QByteArray &station)
    {
        QFile map(folder + "/NetworkMap.txt");
        ASSERT_TRUE(map.open(QIODevice::ReadOnly));
        QByteArray id;
        // The station's number is the fourth word of the map line that ends with its name. The
        // space in front of the name keeps "Pump" from matching a line that ends with
        // "QL7XTD_Pump".
        for (const QByteArray &line : map.readAll().split('\n'))
            if (line.endsWith(' ' + station))
                id = line.split(' ').value(3);
        ASSERT_FALSE(id.isEmpty());
        QFile loggers(folder + "/Loggers.txt");
        ASSERT_TRUE(loggers.open(QIODevice::ReadWrite));
        QByteArray stored = loggers.readAll();
        // The space after the number keeps logger 1 from being taken for logger 12.
        const qsizetype at = stored.indexOf("logger " + id + ' ');
        ASSERT_GE(at, 0);
        // The two lines go directly below the station's logger line, so they count as part of its
        // stored state.
        stored.insert(stored.indexOf('\n', at) + 1, "table zz!!garbage## 0 0\ndatafile 6d!\n");
        // Reading left the position at the old end of the file, so it is emptied and rewound
        // before the changed text is written back.
        ASSERT_TRUE(loggers.resize(0));
        ASSERT_TRUE(loggers.seek(0));
        ASSERT_EQ(loggers.write(stored), stored.size());
    }
};

} // namespace

TEST_F(FormMainTest, ShowsTheDataloggersInNameOrderAndClosesInOrder)
{
    // An assertion that fails inside start() ends just start(); the macro around it ends the test
    // as well, before form is used.
    ASSERT_NO_FATAL_FAILURE(start());
    QStringList shown;
    for (const TLgrBtn *button : form->loggerButtons())
        shown << button->text();
    // The names come as one text with a line for each, and are sorted without regard to case, the
    // order the buttons must have.
    QStringList expected = form->VmrNetworkMap->GetLoggerNames().split("\r\n", Qt::SkipEmptyParts);
    expected.sort(Qt::CaseInsensitive);
    EXPECT_EQ(shown, expected);
    EXPECT_EQ(shown.first(), "QL1_Orchard");
    // The first start selects the first datalogger.
    EXPECT_EQ(form->CurrLgr(), "QL1_Orchard");
    EXPECT_EQ(qgetenv("Kestrav_STATION"), "QL1_Orchard");

    const QStringList captions = closeAndFollowCaptions();
    // The last two captions are looked at by index, so fewer than two must end the test here.
    ASSERT_GE(captions.size(), 2);
    EXPECT_TRUE(captions[captions.size() - 2].endsWith(" (Closing Connections...)"))
        << captions.join('|').toStdString();
    EXPECT_TRUE(captions.last().endsWith(" (Connections Closed)"));
    EXPECT_FALSE(TServerDLL::instance()->ServerRunning());
    EXPECT_LT(watchdog.longest(), StallWatchdog::BudgetMs);
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join('\n').toStdString();

    // The settings are read after the close, as the exit is what they record. The default for
    // FirstLoad is true, so reading false proves that it was written.
    TIniFile settings(work.path() + "/sys/inifiles/ORVANE.ini");
    EXPECT_FALSE(settings.readBool("Main", "FirstLoad", true));
    EXPECT_EQ(settings.readString("Main", "currLgr"), "QL1_Orchard");
    EXPECT_TRUE(settings.valueExists("WindowInfo", "width"));
}

TEST_F(FormMainTest, SelectsTheDataloggerOfTheLastExitAgain)
{
    Registry::setRootFolder(registry.path());
    // The settings must be in place before the start, and so must their folder. QL95_Field is not
    // what a first start would select, which is QL1_Orchard, so finding it selected shows that the
    // setting was read.
    QDir().mkpath(work.path() + "/sys/inifiles");
    TIniFile(work.path() + "/sys/inifiles/ORVANE.ini").writeString("Main", "currLgr", "QL95_Field");
    ASSERT_NO_FATAL_FAILURE(start());
    EXPECT_TRUE(waitFor([&] { return form->CurrLgr() == "QL95_Field"; }));
}

TEST_F(FormMainTest, ShowsItsTextsInTheUsersLanguage)
{
    // Written before start(), so that the window already comes up with this language; the texts
    // expected below are the German ones.
    Registry::writeInteger(Registry::CurrentUser, "SOFTWARE\\Velmorr", "Language", 1031);
    ASSERT_NO_FATAL_FAILURE(start());
    EXPECT_EQ(form->StatusBar->text(), "Getrennt");
    EXPECT_TRUE(form->TitleBarText().endsWith("Datenlogger-Software"));
    EXPECT_EQ(form->actConnect->text(), "&Verbinden");
    // The clock's captions as well, translated by their names as every control is.
    EXPECT_EQ(form->findChild<QLabel *>("lblLoggerTime")->text(), "Datenlogger:");
    EXPECT_EQ(form->findChild<QLabel *>("lblOffset")->text(), "Versatz:");
}

TEST_F(FormMainTest, ClosingWhileConnectedAsksAndNoKeepsTheConnection)
{
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_NO_FATAL_FAILURE(select("QL95_Field"));
    form->connectLogger(false);
    ASSERT_TRUE(waitFor([&] { return form->ConnState() == csConnected; }, 10000));

    // The reply is set before close(), because the question is asked and answered within that
    // call. That is also why the number of boxes can be checked right after it, without a wait.
    answer = [](const TMessageBox::Request &) { return QMessageBox::No; };
    form->close();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes.first(), "You are currently connected to QL95_Field.\r\nDisconnect and exit?");
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(form->ConnState(), csConnected);

    answer = [](const TMessageBox::Request &) { return QMessageBox::Yes; };
    closeAndFollowCaptions();
    EXPECT_FALSE(TServerDLL::instance()->ServerRunning());
}

// The program generator, registered as "KZWin", is named as the user knows it: by its tool
// button's name, which its window bears too.
TEST_F(FormMainTest, AClientThatRefusesKeepsTheWindowOpenAndIsAskedAgain)
{
    ASSERT_NO_FATAL_FAILURE(start());
    auto client = registerClient("KZWin");
    int asked = 0;
    TIPCCloseResponse response = crCannotClose;
    // The handler's parameter hides the fixture's answer, which is for message boxes. It reads
    // response by reference, so the change further down decides the reply to the second close.
    client->OnCloseQuery = [&](TVmrSocketIPCClient *, TIPCCloseResponse &answer) {
        ++asked;
        answer = response;
    };
    form->close();
    // The refusal must have ended the closing round as well, so that the later close() starts a
    // new one and the client is asked again.
    ASSERT_TRUE(waitFor([&] { return asked == 1 && !form->SocketServer->Closing(); }));
    ASSERT_TRUE(waitFor([&] { return !boxes.isEmpty(); }));
    EXPECT_EQ(boxes, QStringList("Brisklet did not agree to close. The program stays open."));
    // Gives a close that went on despite the refusal time to show itself before the window and the
    // server are checked.
    runEventsFor(200);
    EXPECT_TRUE(form->isVisible());
    EXPECT_TRUE(TServerDLL::instance()->ServerRunning());

    response = crOk;
    form->close();
    ASSERT_TRUE(waitFor([&] { return form->isHidden(); }, 15000));
    EXPECT_EQ(asked, 2);
    // Still the one box from the refusal: the second close succeeds without a word.
    EXPECT_EQ(boxes.size(), 1);
    EXPECT_FALSE(TServerDLL::instance()->ServerRunning());
}

// A client that asks its own user before it answers keeps telling the window so: the window
// waits for the answer however long the user takes, names nobody as silent, and closes on it.
TEST_F(FormMainTest, AClientAskingItsUserIsWaitedForWithoutAWord)
{
    ASSERT_NO_FATAL_FAILURE(start());
    auto client = registerClient("Asker");
    // The client reports every 50 ms that it is still asking, well within the 1500 ms after which
    // the window looks for silent clients.
    client->CloseSeenIntervalMs = 50;
    form->CloseAnswerLimitMs = 1500;
    // The timer is found by its object name, so renaming it in the window makes this test fail at
    // the next line.
    auto *limit = form->findChild<QTimer *>("CloseAnswerTimer");
    ASSERT_TRUE(limit);
    int looks = 0;
    QObject::connect(limit, &QTimer::timeout, [&] { ++looks; });
    // The handler holds back its reply by running events until the timer has fired twice. The
    // window's timer and the client's reports go on meanwhile, within this nested wait.
    client->OnCloseQuery = [&](TVmrSocketIPCClient *, TIPCCloseResponse &answer) {
        // The user takes longer than the window waits for a silent client, twice over.
        EXPECT_TRUE(waitFor([&] { return looks >= 2; }, 15000));
        answer = crOk;
    };
    form->close();
    ASSERT_TRUE(waitFor([&] { return form->isHidden(); }, 15000)) << boxes.join('\n').toStdString();
    EXPECT_GE(looks, 2);
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join('\n').toStdString();
    EXPECT_FALSE(TServerDLL::instance()->ServerRunning());
}

TEST_F(FormMainTest, ASilentClientLeavesTheUserTheChoice)
{
    ASSERT_NO_FATAL_FAILURE(start());
    auto client = registerClient("Silent");
    // The client stays connected but sends no reply to the request to close. The short limit
    // brings the question up after 300 ms.
    client->SetAutoCloseResponse(false);
    form->CloseAnswerLimitMs = 300;
    // Captured by reference, so that the first question is answered with Yes, which means waiting
    // on, and the next with No.
    QMessageBox::StandardButton choice = QMessageBox::Yes;
    answer = [&](const TMessageBox::Request &) { return choice; };

    form->close();
    ASSERT_TRUE(waitFor([&] { return boxes.size() == 1; }));
    EXPECT_EQ(boxes.first(),
        "These programs have not answered the request to close: Silent.\r\nKeep waiting for "
        "them? No closes the program anyway.");
    EXPECT_TRUE(form->isVisible());

    // Changed before events run again, so the question that comes after the next limit gets No.
    // The window then closes without the client, and there have been two boxes in all.
    choice = QMessageBox::No;
    ASSERT_TRUE(waitFor([&] { return form->isHidden(); }, 15000));
    EXPECT_EQ(boxes.size(), 2);
    EXPECT_FALSE(TServerDLL::instance()->ServerRunning());
    // The settings are stored on this way out too, although a client did not answer.
    TIniFile settings(work.path() + "/sys/inifiles/ORVANE.ini");
    EXPECT_FALSE(settings.readBool("Main", "FirstLoad", true));
}

TEST_F(FormMainTest, PortInUseShowsTheStartErrorAndDoesNotStart)
{
    QTcpServer occupant;
    // Without a port given, the system picks a free one. The socket holds it until the test ends,
    // so the server cannot listen there.
    ASSERT_TRUE(occupant.listen(QHostAddress::LocalHost));
    TFormMain main(arguments(occupant.serverPort()));
    EXPECT_FALSE(main.ServerStarted());
    ASSERT_EQ(boxes.size(), 1);
    const QStringList lines = boxes.first().split("\r\n");
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0], "Unable to start ORVANE.");
    EXPECT_EQ(lines[1], "The communications server is already running.");
    EXPECT_TRUE(lines[2].startsWith("Server Error: ")) << lines[2].toStdString();
    // Something has to follow the prefix: the server's own reason must not be empty.
    EXPECT_GT(lines[2].size(), QString("Server Error: ").size());
}

TEST_F(FormMainTest, OtherStartFailuresSayWhyWithoutClaimingAServerRuns)
{
    // A file where the server's working folder belongs, deep enough that the error naming it
    // is long.
    const QString workDir = work.path() + "/" + QString(180, 'd');
    ASSERT_TRUE(QDir().mkpath(workDir + "/sys"));
    QFile inTheWay(workDir + "/sys/bin");
    ASSERT_TRUE(inTheWay.open(QIODevice::WriteOnly));
    inTheWay.close();
    // A free port is given, so that the folder is the one reason left for the start to fail. The
    // message then has two lines, without the one about a running server.
    TFormMain main({"--workdir=" + workDir, "--ipPort=" + QString::number(freePort())});
    EXPECT_FALSE(main.ServerStarted());
    ASSERT_EQ(boxes.size(), 1);
    const QStringList lines = boxes.first().split("\r\n");
    ASSERT_EQ(lines.size(), 2) << boxes.first().toStdString();
    EXPECT_EQ(lines[0], "Unable to start ORVANE.");
    EXPECT_TRUE(lines[1].startsWith("Server Error: ")) << lines[1].toStdString();
    EXPECT_TRUE(lines[1].endsWith(workDir + "/sys/bin")) << lines[1].toStdString();
}

// Both port options: the server's and the inter-application channel's.
TEST_F(FormMainTest, PortOptionOutOfRangeEndsTheStartNamingTheOption)
{
    // Two options with four values make eight starts. The range ends at 65535, and 70000 kept in
    // 16 bits would turn into the valid port 4464, so the check has to come before any narrowing.
    for (const char *option : {"ipPort", "toolbarport"})
        for (const char *port : {"0", "70000", "99999", "-5"}) {
            boxes.clear();
            QStringList given {"--workdir=" + work.path(), QString("--%1=%2").arg(option, port)};
            // The server gets a usable port here, so that the channel's option is the one at
            // fault.
            if (QLatin1String(option) == QLatin1String("toolbarport"))
                given << "--ipPort=" + QString::number(freePort());
            TFormMain main(given);
            EXPECT_FALSE(main.ServerStarted()) << option << port;
            EXPECT_FALSE(TServerDLL::instance()->ServerRunning()) << option << port;
            ASSERT_EQ(boxes.size(), 1) << option << port;
            const QStringList lines = boxes.first().split("\r\n");
            ASSERT_EQ(lines.size(), 2) << boxes.first().toStdString();
            EXPECT_EQ(lines[1],
                QString("The option %1 must be a port number from 1 to 65535, not %2.")
                    .arg(option, port));
        }
}

TEST_F(FormMainTest, AnotherProgramOwningTheChannelEndsTheStart)
{
    // The map is held until the test ends, so the channel has another owner throughout the start.
    TVmrIPCMap map(true);
    map.SetMapOwner("Elsewhere");
    TFormMain main(arguments());
    EXPECT_FALSE(main.ServerStarted());
    EXPECT_FALSE(TServerDLL::instance()->ServerRunning());
    ASSERT_EQ(boxes.size(), 1);
    // There is no "Server Error: " line here, unlike with a port in use.
    EXPECT_EQ(
        boxes.first(), "Unable to start ORVANE.\r\nThe communications server is already running.");
}

TEST_F(FormMainTest, TellsOnceWhichDamagedStoredFileTheServerSetAside)
{
    const QString folder = work.path() + "/sys/bin";
    ASSERT_NO_FATAL_FAILURE(writeDamagedMap(folder));
    // The first start meets the damaged map and sets it aside, so the second has nothing left to
    // report. The one box counted after the loop therefore stands for both starts.
    for (int start = 0; start < 2; ++start) {
        TFormMain main(arguments());
        ASSERT_TRUE(main.ServerStarted()) << boxes.join('\n').toStdString();
        main.close();
        ASSERT_TRUE(waitFor([&] { return !TServerDLL::instance()->ServerRunning(); }, 15000));
    }
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes.first().contains("NetworkMap.txt")) << boxes.first().toStdString();
    EXPECT_TRUE(boxes.first().contains(QDir::toNativeSeparators(folder)))
        << boxes.first().toStdString();
}

// The notice names the station whose stored state could not be read, once however many of its
// lines were damaged: it starts afresh.
TEST_F(FormMainTest, TellsOfADamagedStoredFileInTheUsersLanguage)
{
    Registry::writeInteger(Registry::CurrentUser, "SOFTWARE\\Velmorr", "Language", 1031);
    const QString folder = work.path() + "/sys/bin";
    // A sound start first makes the server write its own files, because the damage needs a real
    // entry of the station to go into.
    ASSERT_NO_FATAL_FAILURE(startOnce());
    ASSERT_NO_FATAL_FAILURE(damageStoredLogger(folder, "QL7XTD_Pump"));
    TFormMain main(arguments());
    ASSERT_TRUE(main.ServerStarted()) << boxes.join('\n').toStdString();
    // The name of the file set aside ends differently from case to case, so it is looked up by
    // pattern and then used in the expected text. There must be exactly one.
    const QStringList setAside = QDir(folder).entryList({"Loggers.txt.damaged-*"});
    ASSERT_EQ(setAside.size(), 1);
    // One box in all: the first start had nothing to report, and the two unreadable lines make a
    // single notice.
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes.first(),
        QString("Loggers.txt war beschädigt und wurde als %1 in %2 beiseitegelegt; für das, "
                "was sich nicht lesen ließ, wurden Standardwerte geladen.\r\n"
                "Diese Stationen beginnen von vorn, weil sich ihr gespeicherter Zustand nicht "
                "lesen ließ: QL7XTD_Pump.")
            .arg(setAside.first(), QDir::toNativeSeparators(folder)));
    main.close();
    ASSERT_TRUE(waitFor([&] { return !TServerDLL::instance()->ServerRunning(); }, 15000));
}
