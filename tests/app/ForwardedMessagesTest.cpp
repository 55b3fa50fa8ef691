// What a client program forwards to the main window: a program to send opens the download
// window with it, and the start and end of the client's own send set and clear the send in
// progress, which a client that goes between the two does not leave set.
#include "messaging/ipc/VmrSocketIPCClient.h"
#include "messaging/ipc/VmrSocketIPCServer.h"
#include "messaging/wire/VmrMsg.h"
#include "tests/app/MainWindowFixture.h"
#include "tools/download/DownloadDialog.h"
#include "tools/download/DownloadForm.h"

#include <QFile>

namespace {

class ForwardedMessagesTest : public MainWindowFixture
{
protected:
    // Forwards a message of the kind (with the text, when given) to the window's own client;
    // one client's messages arrive in the order sent.
    static void forward(TVmrSocketIPCClient &client, quint32 kind, const QString &text = {})
    {
        TVmrMsg *msg = TVmrMsg::createMsg(0);
        msg->appendUInt4(kind);
        if (!text.isNull())
            msg->appendAsciiString(text);
        client.SendClientMessage("PX700", msg);
        msg->release();
    }

    // Ends the client's connection and waits until the window's server has handled its end.
    void leave(std::unique_ptr<TVmrSocketIPCClient> &client)
    {
        const int threads = form->SocketServer->ThreadCount();
        client.reset();
        ASSERT_TRUE(waitFor([&] { return form->SocketServer->ThreadCount() == threads - 1; }));
    }

    bool sending() const { return form->sendingProgram(); }
};

} // namespace

TEST_F(ForwardedMessagesTest, TheGeneratorsSendStartsAndEnds)
{
    ASSERT_NO_FATAL_FAILURE(start());
    auto generator = registerClient("KZWin");
    auto other = registerClient("Jarrow");

    forward(*generator, 5);
    ASSERT_TRUE(waitFor([&] { return sending(); }));
    forward(*generator, 6);
    ASSERT_TRUE(waitFor([&] { return !sending(); }));

    // A text, a kind nobody knows, or a program message without its program change nothing: the
    // start that follows them is the first change.
    forward(*generator, 4, "compiled");
    forward(*generator, 9);
    forward(*generator, 1);
    forward(*generator, 5);
    ASSERT_TRUE(waitFor([&] { return sending(); }));
    EXPECT_FALSE(form->DownloadDialog->form());
    EXPECT_TRUE(boxes.isEmpty());

    // Another client leaving does not end the generator's send; the generator leaving does.
    ASSERT_NO_FATAL_FAILURE(leave(other));
    EXPECT_TRUE(sending());
    ASSERT_NO_FATAL_FAILURE(leave(generator));
    EXPECT_FALSE(sending());
}

TEST_F(ForwardedMessagesTest, AClientLeavingKeepsASendItDidNotStart)
{
    ASSERT_NO_FATAL_FAILURE(start());
    auto generator = registerClient("KZWin");
    forward(*generator, 5);
    ASSERT_TRUE(waitFor([&] { return sending(); }));
    forward(*generator, 6);
    ASSERT_TRUE(waitFor([&] { return !sending(); }));
    // The window's own send.
    form->setSendingProgram(true);
    ASSERT_NO_FATAL_FAILURE(leave(generator));
    EXPECT_TRUE(sending());
}

TEST_F(ForwardedMessagesTest, AProgramToSendOpensTheDownloadWindow)
{
    ASSERT_NO_FATAL_FAILURE(start());
    const QString program = work.file("gen.dld");
    QFile file(program);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("BEGIN\r\nEND\r\n");
    file.close();
    auto generator = registerClient("KZWin");

    forward(*generator, 1, program);
    ASSERT_TRUE(waitFor([&] { return form->DownloadDialog->form(); }));
    EXPECT_EQ(form->DownloadDialog->form()->fileName(), program);
    EXPECT_TRUE(form->DownloadDialog->form()->isVisible());
}
