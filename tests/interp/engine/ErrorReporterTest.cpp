/*
 * Checks that an error reporter shows one error until its flag is cleared, and that added sources
 * can supply a number's text ahead of the engine. The fixture's handler collects the shown texts
 * in order, and TClaims plays a source that owns a single number.
 */
#include "interp/engine/ErrorReporter.h"

#include <gtest/gtest.h>

namespace {

using namespace interp;

class TClaims : public TErrorTextSource
{
public:
    explicit TClaims(int number)
        : number(number)
    {
    }
    void GetErrorText(int n, std::string_view detail, std::string &text) override
    {
        // For another number the text stays untouched, which leaves it to the next source or the
        // engine.
        if (n == number)
            text = "claimed " + std::string(detail);
    }
    int number;
};

class ErrorReporterTest : public ::testing::Test
{
protected:
    ErrorReporterTest()
    {
        reporter.SetHandler([this](const std::string &text) { shown.push_back(text); });
    }
    TErrorReporter reporter;
    std::vector<std::string> shown;
};

TEST_F(ErrorReporterTest, OnlyTheFirstErrorIsShown)
{
    reporter.ReportError(8, "", "FOO");
    reporter.ReportError(22, ")", "");
    reporter.ReportErrorText("Can not nest routines !");
    EXPECT_EQ(shown, std::vector<std::string> {"Illegal statement or Unknown Identifier - FOO"});
    EXPECT_TRUE(reporter.ErrorFlag());
    EXPECT_EQ(reporter.ErrorNumber(), 8);

    // Clearing the flag lets the next error through. One reported by text alone sets the number to
    // 0, so the earlier 8 must not remain.
    reporter.SetErrorFlag(false);
    reporter.ReportErrorText("Can not nest routines !");
    EXPECT_EQ(shown.back(), "Can not nest routines !");
    EXPECT_EQ(reporter.ErrorNumber(), 0);
}

TEST_F(ErrorReporterTest, PlugInsClaimNumbersBeforeTheEngine)
{
    TClaims first(13), second(99);
    reporter.AddSource(&first);
    reporter.AddSource(&second);
    // Neither source claims 98 or 22, so those texts come from the engine.
    const struct
    {
        int number;
        const char *text;
    } cases[] = {{13, "claimed d"}, {99, "claimed d"}, {98, "Unknown Error"}, {22, "d Expected."}};
    for (const auto &c : cases) {
        reporter.SetErrorFlag(false);
        reporter.ReportError(c.number, "d", "");
        EXPECT_EQ(shown.back(), c.text) << c.number;
        EXPECT_EQ(reporter.ErrorNumber(), c.number);
    }
}

} // namespace
