#pragma once
// A generator session over scratch folders: a program folder for definition files, a user data
// folder and a settings file, with a window that records what the model shows.
#include "model/scriptapi/KzSession.h"
#include "model/scriptapi/KzWindow.h"
#include "tests/support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QStringList>
#include <gtest/gtest.h>

#include <memory>

class TRecordingWindow : public TKzWindow
{
public:
    void ShowStatus(const QString &text) override { statuses << text; }
    int MessageBox(const QString &text, const QString &, unsigned) override
    {
        messages << text;
        return 1;
    }
    void SetHourglass(bool) override { }
    void Beep() override { ++beeps; }

    QStringList statuses;
    QStringList messages;
    int beeps = 0;
};

class SessionFixture : public testing::Test
{
protected:
    SessionFixture()
    {
        QDir().mkpath(programFolder());
        QDir().mkpath(userDataFolder());
    }

    QString programFolder() const { return dir.file(QStringLiteral("bin")) + QLatin1Char('/'); }
    QString userDataFolder() const { return dir.file(QStringLiteral("data")) + QLatin1Char('/'); }
    QString iniFile() const { return dir.file(QStringLiteral("OrvaneKZWin.INI")); }

    TKzSession::TSetup setup(const QStringList &arguments = {}) const
    {
        TKzSession::TSetup made;
        made.programFolder = programFolder();
        made.userDataFolder = userDataFolder();
        made.iniFileName = iniFile();
        made.productVersion = QStringLiteral("2.6");
        made.arguments = arguments;
        return made;
    }

    TKzSession &start(const QStringList &arguments = {})
    {
        session.reset();
        session = std::make_unique<TKzSession>(setup(arguments));
        session->SetWindow(&window);
        return *session;
    }

    // Lines joined with CR LF, as definition files are written.
    static void writeFile(const QString &path, const QStringList &lines)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
        file.write(lines.join(QStringLiteral("\r\n")).toLatin1() + "\r\n");
    }
    void writeDefinition(const QString &name, const QStringList &lines)
    {
        writeFile(programFolder() + name, lines);
    }

    TempDir dir;
    TRecordingWindow window;
    std::unique_ptr<TKzSession> session;
};
