/*
 * Checks that all three ways of asking for help end in the same message box, using a hook that
 * records each request and answers Ok, so that no window waits for a user.
 */
#include "controls/Help.h"
#include "platform/MessageBox.h"

#include <gtest/gtest.h>

TEST(Help, EveryRequestSaysHelpIsNotInstalled)
{
    std::vector<TMessageBox::Request> shown;
    TMessageBox::AnswerHook = [&](const TMessageBox::Request &request) {
        shown.push_back(request);
        return QMessageBox::Ok;
    };
    THelp::showTableOfContents(nullptr);
    THelp::showContext(nullptr, 1200);
    THelp::showKeyword(nullptr, "Collect");
    // Reset before the ASSERT below, which may leave the test early while the hook still refers to
    // the local list.
    TMessageBox::AnswerHook = nullptr;
    ASSERT_EQ(shown.size(), 3u);
    for (const TMessageBox::Request &request : shown) {
        EXPECT_EQ(request.text, "Help is not installed on this computer.");
        EXPECT_EQ(request.icon, QMessageBox::Information);
        EXPECT_EQ(request.buttons, QMessageBox::Ok);
    }
}
