/*
 * Opens the status window for one station and reads back what it shows. A test first prepares the
 * world with useSummary and setStatus, then calls open or check, which replace any earlier dialog
 * with a new one, and then waits on the summary's text before looking at lines, colours or
 * buttons. The registry root and the message box hook are shared by the whole process, so SetUp
 * and TearDown must stay a pair.
 */
#pragma once
// The datalogger status window against the stand-in server, with a registry of the test's own
// whose "SharedAppLib" names the shipped summary files or a folder of the test's own. Message
// boxes are answered by `answer` and recorded in `boxes`.
#include "app/status/FormStatus.h"
#include "app/status/FormStatusSummary.h"
#include "app/status/StatusDialog.h"
#include "controls/LabelTextBox.h"
#include "platform/IniFile.h"
#include "platform/MessageBox.h"
#include "platform/Registry.h"
#include "tests/client/StandInFixture.h"

#include <QCoreApplication>
#include <QFile>

class StatusFixture : public StandInFixture
{
protected:
    void SetUp() override
    {
        StandInFixture::SetUp();
        // The root has to move before useSummaryFolder writes, or the value would land outside the
        // test's own folder.
        Registry::setRootFolder(registry.path());
        // ORVANE_BIN_DIR wins when set; otherwise the folder is taken as bin beside the test
        // program's directory.
        useSummaryFolder(qEnvironmentVariable("ORVANE_BIN_DIR",
                             QCoreApplication::applicationDirPath() + QStringLiteral("/../bin"))
            + QStringLiteral("/SharedAppLib"));
        // The hook reads answer at the moment a box is raised, so a test may change it between two
        // steps.
        TMessageBox::AnswerHook = [this](const TMessageBox::Request &request) {
            boxes << request.text;
            return answer;
        };
        connection->Connect();
    }
    void TearDown() override
    {
        // The dialog goes first, while the box hook and the registry folder it may still use are
        // in place.
        dialog.reset();
        // The hook holds this fixture's address and would outlive it otherwise.
        TMessageBox::AnswerHook = nullptr;
        Registry::setRootFolder(QString());
        StandInFixture::TearDown();
    }

    void useSummaryFolder(const QString &folder)
    {
        Registry::writeString(Registry::LocalMachine, QStringLiteral("SOFTWARE\\Velmorr"),
            QStringLiteral("SharedAppLib"), folder);
    }

    // A description file of the test's own, for the folder the registry then names.
    void useSummary(const QByteArray &xml)
    {
        // A failed open leaves only this helper: the registry keeps naming the previous folder and
        // the calling test runs on. A second call truncates the file, so descriptions replace each
        // other.
        QFile file(summaries.file(QStringLiteral("StatusSummary.XML")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(xml);
        file.close();
        useSummaryFolder(summaries.path());
    }

    // Writes a value of the logger's status table, as the logger's program would.
    void setStatus(const QString &station, const QString &field, const QVariant &value,
        const QList<quint32> &subscripts = {})
    {
        const qint64 now = server.state().clock().now();
        ASSERT_EQ(server.state().changeLogger<commserver::TSimVariableOutcome>(station,
                      [&](commserver::TSimLogger &logger) {
                          return logger.write(
                              QStringLiteral("Status"), field, subscripts, value, now);
                      }),
            commserver::TSimVariableOutcome::Done);
    }

    QVariant statusValue(const QString &station, const QString &field)
    {
        const commserver::TSimVariableRead read = server.state().logger(station)->read(
            QStringLiteral("Status"), field, {}, 1, server.state().clock().now());
        return read.values.value(0);
    }

    TIniFile &settings(const QString &station)
    {
        // Each call destroys the previous object, ending references to it. open and check emplace
        // the dialog first, so the old dialog is gone before its settings are.
        settingsFile = std::make_unique<TIniFile>(work.file(station + QStringLiteral(".ini")));
        return *settingsFile;
    }

    void open(const QString &station)
    {
        dialog.emplace();
        // Set before execute, so that a close during the call is logged too.
        dialog->OnClose = [this](QObject *) { log.append(QStringLiteral("closed")); };
        dialog->execute(station, &settings(station));
    }

    void check(const QString &station)
    {
        dialog.emplace();
        dialog->OnClose = [this](QObject *) { log.append(QStringLiteral("closed")); };
        dialog->checkStatus(station, &settings(station));
    }

    TFormStatus *form() const { return dialog ? dialog->form() : nullptr; }

    // Empty while there is no form, which lets waitForSummary poll from the start.
    QString summary() const { return form() ? form()->FormStatusSummary->shownText() : QString(); }

    // The summary's lines as it shows them, each label apart.
    QStringList lines() const
    {
        // Unlike summary, this needs an existing form, so wait for the summary first.
        QStringList texts;
        for (const TTextLabel *found :
            form()->FormStatusSummary->ltbsummary->findChildren<TTextLabel *>())
            if (!found->text().trimmed().isEmpty())
                texts << found->text();
        return texts;
    }

    testing::AssertionResult waitForSummary(const QString &part, int timeoutMs = 15000)
    {
        testing::AssertionResult result
            = waitFor([&] { return summary().contains(part); }, timeoutMs);
        return result << " for \"" << part.toStdString() << "\" in: " << summary().toStdString();
    }

    TempDir registry;
    TempDir summaries;
    std::unique_ptr<TIniFile> settingsFile;
    std::optional<TStatusDialog> dialog;
    QStringList boxes;
    QMessageBox::StandardButton answer = QMessageBox::Ok;
};
