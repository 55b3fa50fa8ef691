/*
 * Checks that the first instance to claim a name keeps it, and that a later one can find the first
 * one's published window and bring it back. Two objects in one process play the two programs and
 * meet through a block whose name is unique to each test. Claiming comes first, then the window's
 * channel, then publishing its id.
 */
#include "platform/SingleInstance.h"
#include "platform/LocalWindowChannel.h"
#include "tests/support/WaitFor.h"

#include <QCoreApplication>
#include <QWidget>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

QString blockName()
{
    static int run = 0;
    return QStringLiteral("OrvaneInstanceTest_%1_%2")
        .arg(QCoreApplication::applicationPid())
        .arg(++run);
}

} // namespace

TEST(SingleInstanceTest, OnlyTheFirstClaimsAndALaterOneRestoresItsWindow)
{
    const QString name = blockName();
    TSingleInstance first(name);
    ASSERT_TRUE(first.claim());
    TSingleInstance second(name);
    EXPECT_FALSE(second.claim());
    // Until the first instance has its window, there is nothing to raise.
    EXPECT_FALSE(second.activateFirstInstance());

    QWidget window;
    window.showMinimized();
    LocalWindowChannel channel(&window, 4242);
    first.publish(channel.id(), channel.id());
    EXPECT_EQ(second.mainWindow(), 4242u);
    // The request blocks its thread, so it runs where the window's owner can answer.
    std::atomic<bool> raised = false;
    // The wait needs a flag of its own: a refused activation leaves raised at false, just like one
    // still running.
    std::atomic<bool> done = false;
    std::thread request([&] {
        raised = second.activateFirstInstance();
        done = true;
    });
    EXPECT_TRUE(waitFor([&] { return done.load(); }, 10000));
    request.join();
    EXPECT_TRUE(raised);
    EXPECT_FALSE(window.isMinimized());
}

TEST(SingleInstanceTest, TheBlockGoesWithItsOwner)
{
    const QString name = blockName();
    {
        // The inner scope ends the first instance before the next one claims the same name.
        TSingleInstance first(name);
        ASSERT_TRUE(first.claim());
        first.publish(7, 8);
    }
    TSingleInstance next(name);
    EXPECT_TRUE(next.claim());
    // The 7 published before must not carry over, or the new owner would seem to have a window
    // already.
    EXPECT_EQ(next.mainWindow(), 0u);
}
