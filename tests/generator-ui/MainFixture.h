#pragma once
// The generator's main window over scratch folders, with shared names of the test's own.
#include "generator-ui/Main.h"
#include "messaging/ipc/VmrIPCMap.h"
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
        // The program takes its shared names from this; windows made here, from the map's name.
        static int counter = 0;
        const QString prefix
            = QStringLiteral("kzwin%1_%2_").arg(QCoreApplication::applicationPid()).arg(++counter);
        qputenv("ORVANE_SHARED_PREFIX", prefix.toUtf8());
        TVmrIPCMap::setBlockName(prefix + QStringLiteral("Tessaro_3.2"));
        qunsetenv("ToolbarPort");
        QDir().mkpath(dir.file(QStringLiteral("bin")));
        QDir().mkpath(dir.file(QStringLiteral("data")));
    }
    ~MainFixture() override
    {
        main.reset();
        qunsetenv("ORVANE_SHARED_PREFIX");
        qunsetenv("ToolbarPort");
        TVmrIPCMap::setBlockName(QStringLiteral("Global\\Tessaro_3.2"));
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
