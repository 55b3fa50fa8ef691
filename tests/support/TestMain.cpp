// Every test executable runs inside a QApplication, so GUI and event-loop code can be tested
// without a display.
#include "tests/support/TestMain.h"

#include <QApplication>
#include <QDir>
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstdlib>

namespace {

char traceFolder[PATH_MAX];

// Trace channels of a test run live in a folder of the run's own, so that nothing the tests trace
// reaches the developer's trace readers. This runs before the static initialisers of the code
// under test, which trace already. A test that starts this executable again and wants to read its
// traces names the folder in testTraceFolderVariable.
__attribute__((constructor(101))) void useOwnTraceFolder()
{
    if (const char *given = std::getenv(testTraceFolderVariable); given && *given) {
        setenv("ORVANE_TRACE_DIR", given, 1);
        return;
    }
    const char *temp = std::getenv("TMPDIR");
    std::snprintf(traceFolder, sizeof traceFolder, "%s/orvane-test-traces-XXXXXX",
        temp && *temp ? temp : "/tmp");
    if (!mkdtemp(traceFolder)) {
        std::perror("mkdtemp for the test run's trace channels");
        std::abort();
    }
    setenv("ORVANE_TRACE_DIR", traceFolder, 1);
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Started by hand rather than by CTest, the tests still find the files the build ships;
    // without them a fixture's datalogger has no terminals and its tests fail for that alone.
    if (qEnvironmentVariableIsEmpty("ORVANE_BIN_DIR"))
        qputenv("ORVANE_BIN_DIR", ORVANE_BUILT_BIN_DIR);
    int result;
    {
        QApplication app(argc, argv);
        ::testing::InitGoogleTest(&argc, argv);
        result = RUN_ALL_TESTS();
    }
    if (*traceFolder)
        QDir(QString::fromLocal8Bit(traceFolder)).removeRecursively();
    return result;
}
