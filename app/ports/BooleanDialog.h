#pragma once
// What a form places to show the ports-and-flags window of a datalogger: it makes the window on
// first use and keeps it, with the connection and switches it hands on.
#include <QObject>
#include <QPointer>

class TFormBoolDisplay;
class TIniFile;
class TServerConnection;

class TBooleanDialog : public QObject
{
    Q_OBJECT
public:
    explicit TBooleanDialog(QObject *owner = nullptr);
    ~TBooleanDialog() override;

    void Execute(const QString &station, TIniFile *settings);
    void Show();
    void Hide();
    void Close();

    bool CloneTables() const { return FCloneTables; }
    void SetCloneTables(bool value);
    bool Paused() const { return FPaused; }
    void SetPaused(bool value);
    bool ShowButton() const { return FShowButton; }
    // Takes effect when the window is made.
    void SetShowButton(bool value) { FShowButton = value; }
    TServerConnection *ServerConn() const { return FServerConn; }
    void SetServerConn(TServerConnection *connection) { FServerConn = connection; }

    bool Showing() const;
    bool Visible() const;
    // None until the first Execute.
    TFormBoolDisplay *BoolDisplay() const { return FBoolDisplay; }

private:
    QPointer<TFormBoolDisplay> FBoolDisplay;
    bool FCloneTables = false;
    bool FPaused = true;
    bool FShowButton = false;
    TServerConnection *FServerConn = nullptr;
};
