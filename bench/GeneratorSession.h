#pragma once
// A program generator session for benchmarks of the model: scratch folders, a window that shows
// nothing, and an open program on a blank datalogger; the script routines are the caller's.
#include "model/devices/Datalogger.h"
#include "model/devices/KzInLocCollection.h"
#include "model/program/Program.h"
#include "model/scriptapi/KzSession.h"
#include "model/scriptapi/KzWindow.h"

#include <QTemporaryDir>

#include <memory>

class TQuietWindow : public TKzWindow
{
public:
    void ShowStatus(const QString &) override { }
    int MessageBox(const QString &, const QString &, unsigned) override { return 1; }
    void SetHourglass(bool) override { }
    void Beep() override { }
};

struct TGeneratorSession
{
    explicit TGeneratorSession(std::vector<TKzHyperTerp::TRoutine> scriptApi)
    {
        TKzSession::TSetup setup;
        setup.programFolder = dir.path();
        setup.userDataFolder = dir.path();
        setup.iniFileName = dir.filePath("bench.ini");
        setup.productVersion = "2.6";
        setup.scriptApi = std::move(scriptApi);
        session = std::make_unique<TKzSession>(setup);
        session->SetWindow(&window);
        datalogger = std::make_unique<TDatalogger>();
        program = std::make_unique<TProgram>(dir.filePath("bench.KZW"));
        Reopen();
    }
    // The session's open program is this one again.
    void Reopen()
    {
        session->CurrentDatalogger = datalogger.get();
        session->CurrentProgram = program.get();
        session->InLocs = &program->InLocs();
    }
    ~TGeneratorSession()
    {
        session->CurrentDatalogger = nullptr;
        session->CurrentProgram = nullptr;
        session->InLocs = nullptr;
    }

    QTemporaryDir dir;
    TQuietWindow window;
    std::unique_ptr<TKzSession> session;
    std::unique_ptr<TDatalogger> datalogger;
    std::unique_ptr<TProgram> program;
};
