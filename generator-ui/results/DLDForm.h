#pragma once
// The results page: Finish and Save generate the program here, and the page tells what came of
// it (the program file, errors, the precompiler's output, success). A successful program's path
// goes to the registry for the main application's send dialog, and the page offers to send the
// program through the server the main application hosts. While a send runs the main application
// is told through the inter-application channel (kinds 5 and 6 to its own client "PX700"); after
// a successful send to a station with a file system, the other files on the station's "CPU" are
// stopped, unmarked and deleted one at a time.
#include "messaging/wire/TessaroDevice.h"

#include <QStringList>
#include <QWidget>

#include <functional>

class QPushButton;
class QTabWidget;
class TDownloadDialog;
class TFileManager;
class TKzSession;
class TLabelTextBox;
class TServerConnection;
class TVmrSocketIPCClient;

class TDLDForm : public QWidget
{
    Q_OBJECT
public:
    // The client forwards the send's start and end; its map also names the server's port.
    TDLDForm(TKzSession &session, TVmrSocketIPCClient *ipcClient, QWidget *parent = nullptr);
    ~TDLDForm() override;

    // Forwarded message kinds.
    enum : quint32 { SendStartedKind = 5, SendEndedKind = 6 };
    // The main application's own inter-application client.
    static constexpr const char *MainClientName = "PX700";

    // Generates the open program and shows the results; offers the send after a success, unless
    // the caller has no place for it.
    void ShowResults(bool offerSend = true);
    // Nothing is cleared while a generation or a send runs.
    void ClearResults();
    void ApplyFont(const QFont &font);
    // 0 for success, else what failed: a message number, or -1 for a program that did not
    // compile.
    int Generate();
    void OfferSend();
    void BtnSendClick();
    // File Print on this page and the Print button. The printing of results and wiring is wired
    // in from outside through PrintHandler; without one nothing is printed.
    void PrintSelection();
    std::function<void(TDLDForm &page)> PrintHandler;

    // A generation, a send or the clean-up after a send runs: the program may not be changed,
    // saved, closed or generated again until it has ended.
    bool Busy() const;

    QString GeneratedProgram() const { return m_generatedProgram; }
    QString SummaryFile() const { return m_summaryFile; }
    QString TargetStation() const { return m_targetStation; }
    QStringList FilesToRemove() const { return m_filesToRemove; }
    // The text of a file action's failure code; empty for a success.
    static QString FailureText(int code);

    QTabWidget *PageControl;
    QWidget *tsResults;
    QWidget *tsSummary;
    QWidget *tsCode;
    TLabelTextBox *ltbResults;
    TLabelTextBox *ltbSummary;
    TLabelTextBox *ltbCode;
    QPushButton *BtnPrint;
    TDownloadDialog *DownloadDialog;
    TServerConnection *ServerConnection;
    TFileManager *FileManager;
    // The "Send Program to Datalogger" button of the last success; none otherwise.
    QPushButton *BtnSend = nullptr;

signals:
    void BusyChanged(bool busy);

private:
    // Text box conventions: a heading at the margin 2, the text after it at 10.
    void Heading(TLabelTextBox *box, const QString &text);
    void Line(TLabelTextBox *box, const QString &text, const QColor &color);
    QPushButton *Button(TLabelTextBox *box, const QString &caption);
    void ShowSuccess();
    void ShowScriptError();
    void ShowCompileResults();
    void ShowProgramText();
    void BtnTarbasicClick();
    void ForwardToMain(quint32 kind);
    void SetHourglass(bool busy);
    void SetBusyPart(bool &part, bool value);

    void DownloadDialogSendStart();
    void DownloadDialogSendEnded(
        const QString &station, TDeviceTypeId type, const QString &path, bool succeeded);
    void FilesUpdated(const QString &station);
    void CleanNextFile();
    void FileActionEnded(const QString &failure, int code);
    void FileDeleted(int code);
    void EndCleanUp();

    TKzSession &m_session;
    TVmrSocketIPCClient *m_ipcClient;
    QString m_generatedProgram;
    QString m_summaryFile;
    int m_compileResult = 0;
    int m_exitCode = 0;
    QString m_precompilerName;
    QString m_targetStation;
    // The name the send left on the station's "CPU"; the clean-up keeps it.
    QString m_sentFile;
    QStringList m_filesToRemove;
    bool m_generating = false;
    bool m_sending = false;
    bool m_cleaning = false;
    // The clean-up asked for the station's files and waits for that list.
    bool m_awaitingList = false;
    // What the clean-up waits for on the first file: 7 its stop, 2 its power-up mark, 4 its
    // delete; 0 nothing.
    quint32 m_awaiting = 0;
};
