// The program download window against a scripted server that answers when the test says so:
// Cancel during a program send and during a file send, a malformed answer, and the failures of
// the window's own connection.
#include "tests/client/FakeServerFixture.h"

#include "controls/ActivityDialog.h"
#include "controls/VmrSecurityDialog.h"
#include "platform/MessageBox.h"
#include "tools/download/DownloadDialog.h"
#include "tools/download/DownloadForm.h"

#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

namespace {

constexpr quint32 ProgramSendCmd = 232;
constexpr quint32 ProgramSendAck = 233;
constexpr quint32 ProgramSendStatus = 234;
constexpr quint32 FileSendCmd = 292;
constexpr quint32 FileSendAck = 293;

class DownloadAnswersTest : public FakeServerFixture
{
protected:
    void SetUp() override
    {
        serveMap({{ldiComPort, 1, "COM1", 0}, {ldiQL95, 2, "L1", 1}});
        TMessageBox::AnswerHook = [this](const TMessageBox::Request &request) {
            boxes.append(request.text);
            return QMessageBox::Ok;
        };
        dialog.OnSendStart = [this](QObject *) { ++starts; };
        dialog.OnSendFinished
            = [this](QObject *, const QString &, TDeviceTypeId, const QString &) { ++finishes; };
    }
    void TearDown() override
    {
        TMessageBox::AnswerHook = nullptr;
        FakeServerFixture::TearDown();
    }

    // Opens the window for a program in the test's folder, connected and with L1 chosen.
    TFormDownload &open(const QString &name, bool runOptions)
    {
        QFile program(work.file(name));
        EXPECT_TRUE(program.open(QIODevice::WriteOnly));
        program.write("BEGIN\r\nEND\r\n");
        program.close();
        dialog.Execute(program.fileName(), runOptions);
        TFormDownload &form = *dialog.form();
        EXPECT_TRUE(waitFor([&] { return form.StationList->count() == 1; }, 10000));
        EXPECT_TRUE(waitFor([&] { return form.BtnSend->isEnabled(); }));
        return form;
    }
    // Acts once the activity window shows and the condition holds, from inside its own loop.
    static void whenActivityShows(
        TFormDownload &form, const std::function<void()> &act,
        const std::function<bool()> &condition = [] { return true; })
    {
        auto *timer = new QTimer;
        timer->setInterval(5);
        QObject::connect(timer, &QTimer::timeout, [timer, &form, act, condition] {
            if (!form.ActivityDialog->GetVisible() || !condition())
                return;
            timer->stop();
            timer->deleteLater();
            act();
        });
        timer->start();
    }
    static void cancelActivity(TFormDownload &form)
    {
        whenActivityShows(form, [&form] { form.ActivityDialog->form()->CancelButton->click(); });
    }
    FakeFrame request(quint32 type) const
    {
        for (const FakeFrame &frame : server.received())
            if (frame.type == type)
                return frame;
        return {};
    }
    qsizetype boxesWith(const QString &text) const
    {
        return std::count_if(
            boxes.begin(), boxes.end(), [&](const QString &box) { return box.contains(text); });
    }

    TDownloadDialog dialog;
    QStringList boxes;
    int starts = 0;
    int finishes = 0;
};

TEST_F(DownloadAnswersTest, CancelDuringAProgramSendOnlyStopsWatchingIt)
{
    server.on(ProgramSendCmd, [](const FakeFrame &request) {
        return std::vector<FakeFrame> {answer(request, ProgramSendAck, FakeServer::uint4(0))};
    });
    connection.Connect();
    TFormDownload &form = open("prog.dld", false);
    cancelActivity(form);
    form.Send();
    ASSERT_TRUE(server.waitForReceived(ProgramSendCmd, 1, 5000));
    runEventsFor(100);
    // The logger goes on with the program: the window stays and the send is not over.
    EXPECT_TRUE(form.isVisible());
    EXPECT_FALSE(form.ActivityDialog->GetVisible());
    EXPECT_EQ(starts, 1);
    EXPECT_EQ(finishes, 0);
    server.send(answer(request(ProgramSendCmd), ProgramSendStatus,
        FakeServer::uint4(0) + FakeServer::uint4(12) + FakeServer::uint4(12)));
    ASSERT_TRUE(waitFor([&] { return finishes == 1; }));
    EXPECT_EQ(boxesWith("The program file has been sent to the datalogger."), 1);
    EXPECT_FALSE(form.isVisible());
    runEventsFor(100);
    EXPECT_EQ(finishes, 1);
}

// The program has left whole when the connection goes: the server may have it and go on with the
// station, so the window says that nobody knows how the send ended. Its gauge counted the bytes as
// they left, before the server answered anything.
TEST_F(DownloadAnswersTest, AConnectionLostOnceTheProgramLeftLeavesItsOutcomeUnknown)
{
    server.on(ProgramSendCmd, [](const FakeFrame &) { return std::vector<FakeFrame> {}; });
    connection.Connect();
    TFormDownload &form = open("prog.dld", false);
    testing::AssertionResult counted = testing::AssertionFailure();
    whenActivityShows(
        form,
        [&] {
            const TFormActivity &activity = *form.ActivityDialog->form();
            counted = waitFor([&] {
                return activity.Gauge->value() == 100
                    && activity.ProgressLabel->text() == "The file has been sent to L1";
            });
            server.dropConnections();
        },
        [&] { return server.receivedCount(ProgramSendCmd) == 1; });
    form.Send();
    ASSERT_TRUE(waitFor([&] { return !form.isVisible(); }, 10000));
    EXPECT_TRUE(counted);
    EXPECT_EQ(boxes,
        QStringList("Lost connection with the communications server.\r\nThe program may have "
                    "reached the datalogger. Check the program it runs once the connection is "
                    "back."));
    EXPECT_EQ(finishes, 1);
}

TEST_F(DownloadAnswersTest, CancelDuringAFileSendCancelsItAtTheServer)
{
    server.on(FileSendCmd, [](const FakeFrame &request) {
        return std::vector<FakeFrame> {answer(request, FileSendAck, FakeServer::uint4(1))};
    });
    connection.Connect();
    TFormDownload &form = open("field.q95", true);
    cancelActivity(form);
    form.Send();
    EXPECT_TRUE(waitFor([&] { return server.receivedCount(FileSendCmd) == 2; }));
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(starts, 1);
    EXPECT_EQ(finishes, 1);
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join("|").toStdString();
}

// On every way the window sends (a program, a file with run options, a compressed copy), a file
// the server would not take is refused before anything goes out.
TEST_F(DownloadAnswersTest, AFileLargerThanTheServerTakesIsRefusedBeforeAnythingIsSent)
{
    connection.Connect();
    const struct
    {
        const char *name;
        bool runOptions;
        bool compress;
    } ways[] = {{"prog.dld", false, false}, {"field.q95", true, false}, {"copy.dld", false, true}};
    for (const auto &way : ways) {
        SCOPED_TRACE(way.name);
        boxes.clear();
        TFormDownload &form = open(way.name, way.runOptions);
        ASSERT_TRUE(QFile(work.file(way.name)).resize(40 * 1000 * 1000));
        form.cbCompress->setChecked(way.compress);
        form.Send();
        ASSERT_TRUE(waitFor([&] { return !form.isVisible(); }));
        EXPECT_EQ(boxes, QStringList {"The file is larger than the 32 MiB that the server takes."});
        EXPECT_FALSE(QFileInfo::exists(work.file("copy_str.dld")));
    }
    runEventsFor(100);
    EXPECT_EQ(server.receivedCount(ProgramSendCmd), 0);
    EXPECT_EQ(server.receivedCount(FileSendCmd), 0);
}

TEST_F(DownloadAnswersTest, AMalformedAnswerEndsTheSendWithAClearError)
{
    // Progress with bytes after its counts.
    server.on(ProgramSendCmd, [](const FakeFrame &request) {
        return std::vector<FakeFrame> {answer(request, ProgramSendAck, FakeServer::uint4(0)),
            answer(request, ProgramSendStatus,
                FakeServer::uint4(1) + FakeServer::uint4(4) + FakeServer::uint4(12) + "xy")};
    });
    connection.Connect();
    TFormDownload &form = open("prog.dld", false);
    form.Send();
    ASSERT_TRUE(waitFor([&] { return !form.isVisible(); }));
    EXPECT_EQ(boxesWith("Not at end of message in \"ProgFileSendStatusNotification\""), 1)
        << boxes.join("|").toStdString();
    EXPECT_EQ(starts, 1);
    EXPECT_EQ(finishes, 1);
}

TEST_F(DownloadAnswersTest, TheWindowsOwnConnectionTellsWhyItFailed)
{
    // A refused log-on asks for the user's log-on.
    server.setLogOnAccepted(false);
    bool loginShown = false;
    dialog.Execute(work.file("prog.dld"), false);
    TFormDownload &form = *dialog.form();
    auto *login = form.SecurityDialog->form();
    auto *timer = new QTimer(&form);
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [&] {
        if (!login->isVisible())
            return;
        timer->stop();
        loginShown = true;
        login->reject();
    });
    timer->start();
    ASSERT_TRUE(waitFor([&] { return loginShown; }, 10000));
    EXPECT_FALSE(form.BtnSend->isEnabled());
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join("|").toStdString();

    // No server to be found.
    server.setLogOnAccepted(true);
    server.refuseConnections(true);
    form.ServerConnection->Connect();
    ASSERT_TRUE(
        waitFor([&] { return boxesWith("Unable to find the communication server") == 1; }, 10000))
        << boxes.join("|").toStdString();
    EXPECT_TRUE(form.isVisible());

    // A connection lost closes the window; one the program closed itself says nothing.
    server.refuseConnections(false);
    form.ServerConnection->Connect();
    ASSERT_TRUE(waitFor([&] { return form.BtnSend->isEnabled(); }, 10000));
    connection.Disconnect();
    runEventsFor(100);
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(boxes.size(), 1) << boxes.join("|").toStdString();
    form.ServerConnection->Connect();
    ASSERT_TRUE(waitFor([&] { return form.BtnSend->isEnabled(); }, 10000));
    server.dropConnections();
    ASSERT_TRUE(waitFor([&] { return !form.isVisible(); }, 10000));
    EXPECT_EQ(boxesWith("Lost connection with the communications server."), 1)
        << boxes.join("|").toStdString();
}

} // namespace
