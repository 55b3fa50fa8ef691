#include "platform/PlainFileName.h"

#include <gtest/gtest.h>

// A name stays in the folder it is put in, with the full stops a file name has of its own.
TEST(PlainFileName, OnlyANameThatStaysInItsFolderIsPlain)
{
    const struct
    {
        QString name;
        bool plain;
    } cases[] = {
        {"prog.dld", true},
        {"Default.DLD", true},
        {".profile", true},
        {"...", true},
        {"a b (2).dat", true},
        {"Höhe.csv", true},
        {"../x", false},
        {"..", false},
        {".", false},
        {"", false},
        {"/abs", false},
        {"sub/x", false},
        {"a\\b", false},
        {QString("tab\there"), false},
        {QString("del\x7F"), false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(isPlainFileName(c.name), c.plain) << c.name.toStdString();
}
