#pragma once
// The generator's main window over scratch folders, with shared names of the test's own.
#include "generator-ui/Main.h"
#include "tests/support/TempDir.h"

#include <QCoreApplication>
#include <QDir>
#include <gtest/gtest.h>

#include <memory>

class MainFixture : public testing::Test
{
protected:
    MainFixture()
    {
        static int counter = 0;
        qputenv("ORVANE_SHARED_PREFIX",
            QStringLiteral("kzwin%1_%2_")
                .arg(QCoreApplication::applicationPid())
                .arg(++counter)
                .toUtf8());
        qunsetenv("ToolbarPort");
        QDir().mkpath(dir.file(QStringLiteral("bin")));
        QDir().mkpath(dir.file(QStringLiteral("data")));
    }
    ~MainFixture() override
    {
        main.reset();
        qunsetenv("ORVANE_SHARED_PREFIX");
        qunsetenv("ToolbarPort");
    }

    QString iniFile() const { return dir.file(QStringLiteral("OrvaneKZWin.INI")); }

    TKzSession::TSetup setup() const
    {
        TKzSession::TSetup made;
        made.programFolder = dir.file(QStringLiteral("bin"));
        made.userDataFolder = dir.file(QStringLiteral("data"));
        made.iniFileName = iniFile();
        made.productVersion = QStringLiteral("2.6");
        return made;
    }

    TMain &create()
    {
        main = std::make_unique<TMain>(setup());
        return *main;
    }

    TempDir dir;
    std::unique_ptr<TMain> main;
};
