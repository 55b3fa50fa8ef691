/*
 * Takes the server host through starting and stopping with a library that records each call, then
 * compares the record and the state the host reports. SetUp points the host at the library and
 * opens it a second time to reach its reset and record functions. That second handle keeps the
 * record readable after the host has unloaded its own.
 */
#include "messaging/server/KelmServer.h"

#include <QCoreApplication>
#include <QLibrary>
#include <gtest/gtest.h>

namespace {

// The recording library the host loads; the test opens the same loaded copy to read its record.
class KelmServerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        server.setDLLFilename(QCoreApplication::applicationDirPath() + "/kelmfake.dll");
        server.setWorkingDirectory("/work/sys/bin");
        server.setApplicationDirectory("/work");
        server.OnError = [this](TKelmServer *, quint32 code, const QString &text) {
            errors << QString::number(code) + ":" + text;
        };
        fake.setFileName(QCoreApplication::applicationDirPath() + "/libkelmfake.so");
        ASSERT_TRUE(fake.load()) << fake.errorString().toStdString();
        reset = reinterpret_cast<void (*)(int)>(fake.resolve("kelm_fake_reset"));
        calls = reinterpret_cast<const char *(*)()>(fake.resolve("kelm_fake_calls"));
        // The library stays loaded from one test to the next, so its record must be emptied here;
        // -1 selects no step to fail.
        reset(-1);
    }
    void TearDown() override
    {
        // Some tests end with the server still started.
        server.StopServer();
        server.setSupportIPOnStartup(true);
        server.setIPBindAddress("Localhost");
    }

    TKelmServer server;
    QStringList errors;
    QLibrary fake;
    void (*reset)(int) = nullptr;
    const char *(*calls)() = nullptr;
};

} // namespace

TEST_F(KelmServerTest, StartsInOrderAndStops)
{
    server.setIpPort(7001);
    ASSERT_TRUE(server.StartServerPaused());
    EXPECT_STREQ(calls(),
        "working(/work/sys/bin);app(/work);security(0);ip(1);port(7001);map;log;"
        "bind(Localhost);start;");
    EXPECT_TRUE(server.EnableServer());
    EXPECT_TRUE(server.ServerRunning());
    EXPECT_EQ(server.version(), "9.8.7.6");
    EXPECT_EQ(server.startError(), "port in use");

    EXPECT_FALSE(server.StartServerPaused()) << "a running server is not started twice";

    bool stopped = false;
    server.setOnServerStopped([&](TServerDLL *) { stopped = true; });
    EXPECT_TRUE(server.StopServer());
    EXPECT_TRUE(stopped);
    EXPECT_FALSE(server.ServerRunning());
    EXPECT_TRUE(server.version().isEmpty()) << "the library is unloaded after a stop";
    // The handler refers to a local variable, and TearDown calls StopServer again after that
    // variable is gone.
    server.setOnServerStopped(nullptr);
}

TEST_F(KelmServerTest, OptionalStepsAreLeftOut)
{
    server.setSupportIPOnStartup(false);
    server.setIPBindAddress("");
    ASSERT_TRUE(server.StartServerPaused());
    // The ip call is still made, with 0, while the port and bind calls are absent.
    EXPECT_STREQ(calls(), "working(/work/sys/bin);app(/work);security(0);ip(0);map;log;start;");
}

TEST_F(KelmServerTest, FailingStepIsReportedAndTheStartGoesOn)
{
    reset(1); // the application directory step fails
    EXPECT_TRUE(server.StartServerPaused());
    // A single entry: the steps after the failed one run without adding errors.
    EXPECT_EQ(errors, QStringList {"1:kelm_set_app_directory failed"});
}

TEST_F(KelmServerTest, MissingOrIncompleteLibraryFailsWithoutCallsAndSaysWhy)
{
    struct Case
    {
        const char *name;
        const char *reason;
    };
    // The first name is looked up as a .so with a lib prefix in the same directory, and that path
    // must appear in the error. The second library lies beside the test program but lacks the
    // named function.
    for (const Case c : {Case {"/nonexistent/vidirud3d.dll", "/nonexistent/libvidirud3d.so"},
             Case {"kelmpartial.dll", "kelm_register_start_hook"}}) {
        const QString file = QString(c.name).startsWith('/')
            ? c.name
            : QCoreApplication::applicationDirPath() + "/" + c.name;
        server.setDLLFilename(file);
        EXPECT_FALSE(server.StartServerPaused()) << c.name;
        EXPECT_FALSE(server.ServerRunning());
        EXPECT_TRUE(server.startError().contains(c.reason)) << server.startError().toStdString();
        EXPECT_STREQ(calls(), "") << c.name;
    }
}
