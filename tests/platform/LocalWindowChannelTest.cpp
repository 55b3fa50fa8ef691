#include "platform/LocalWindowChannel.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QWidget>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>

namespace {

// The request blocks its thread, so it runs on another one while this one serves it.
bool requestServed(quint32 id, LocalWindowChannel::Request action)
{
    std::atomic<int> result {-1};
    std::thread requester([&] { result = LocalWindowChannel::request(id, action, 5000) ? 1 : 0; });
    QDeadlineTimer deadline(10000);
    while (result < 0 && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    requester.join();
    QCoreApplication::processEvents();
    return result == 1;
}

quint32 uniqueId()
{
    static quint32 counter = 0;
    return quint32(QCoreApplication::applicationPid()) * 16 + ++counter;
}

} // namespace

TEST(LocalWindowChannel, ActsOnTheOwnersWindow)
{
    QWidget window;
    window.show();
    const quint32 id = uniqueId();
    LocalWindowChannel channel(&window, id);
    ASSERT_TRUE(channel.isListening());

    ASSERT_TRUE(requestServed(id, LocalWindowChannel::Hide));
    EXPECT_FALSE(window.isVisible());
    ASSERT_TRUE(requestServed(id, LocalWindowChannel::Show));
    EXPECT_TRUE(window.isVisible());

    window.showMinimized();
    ASSERT_TRUE(requestServed(id, LocalWindowChannel::Restore));
    EXPECT_FALSE(window.isMinimized());
    EXPECT_TRUE(window.isVisible());

    window.hide();
    ASSERT_TRUE(requestServed(id, LocalWindowChannel::Raise));
    EXPECT_TRUE(window.isVisible());

    ASSERT_TRUE(requestServed(id, LocalWindowChannel::Close));
    EXPECT_FALSE(window.isVisible());
}

TEST(LocalWindowChannel, NobodyAnswersForAnUnknownId)
{
    EXPECT_FALSE(LocalWindowChannel::request(uniqueId(), LocalWindowChannel::Raise, 1000));
}

TEST(LocalWindowChannel, ASocketLeftByADeadOwnerIsReplaced)
{
    const quint32 id = uniqueId();
    QWidget window;
    // What a process that was killed leaves behind: its socket's file.
    QFile stale(QDir::tempPath() + QLatin1Char('/') + LocalWindowChannel::serverName(id));
    // A socket of a killed earlier run whose process had this one's id may stand there already.
    stale.remove();
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly)) << stale.errorString().toStdString();
    stale.close();
    LocalWindowChannel channel(&window, id);
    EXPECT_TRUE(channel.isListening());
    EXPECT_TRUE(requestServed(id, LocalWindowChannel::Show));
    EXPECT_TRUE(window.isVisible());
}
