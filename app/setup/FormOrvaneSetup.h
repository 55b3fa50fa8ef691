#pragma once
// Adds a datalogger of one of the product's two types to the server's network map, or edits the
// one selected in the main window: its type, its name and the server computer's COM port that
// links it directly. OK applies the change through the path editor; the form closes once the
// server has it, and stays open with the error when the server refuses it.
#include "client/compath/NetMapManipulator.h"
#include "messaging/proxies/VmrEvent.h"

#include <QDialog>
#include <QIcon>
#include <QTimer>

class QComboBox;
class QFrame;
class QLineEdit;
class QPushButton;
class QToolBar;
class TDeviceSettings;
class TLgrBtn;
class TServerConnection;
class TStationTools;
class TVmrNetworkMap;

enum TSetupCloseAction { SCANone = 0, SCAcancel = 1, SCAfinish = 2 };

class TFormOrvaneSetup : public QDialog
{
    Q_OBJECT
public:
    explicit TFormOrvaneSetup(QWidget *parent = nullptr);
    ~TFormOrvaneSetup() override;

    // Opens the form for a new logger (cpAdd, no name) or for the named one (cpChange) when it
    // describes it; a form already showing is only brought to the front.
    void execute(const QString &StationName, TComPathTask task);
    // Whether the form can show the station as it is: a logger of one of its types on a direct
    // link of its own from a COM port, laid out as the form lays it out (a packet-network logger
    // through a packet-network port of its own). It opens no other station for a change, since
    // its OK would make any other one of those, and out of reach.
    static bool describes(const TVmrNetworkMap &map, const QString &station);
    // The picture of a logger type in the image list.
    static int getImageIndex(int type);
    // The 75 x 75 pictures of the logger types, by image index.
    void setImageList(const QList<QIcon> &images);
    // The program file named to the server for a new array-based logger.
    static QString labelsProgram();
    // Why a logger cannot be given the name anew, for one that would name a file the programs
    // keep for themselves beside the loggers' settings files, or one too long for the files named
    // after a logger; empty for any other name. A stored map's logger keeps such a name.
    static QString newNameRefused(const QString &name);
    // Why a logger cannot take the name, for an empty one or one with a blank at either end;
    // empty for any other name.
    static QString blanksRefused(const QString &name);

    // sender, station name, how the form was left
    TVmrEvent<QObject *, const QString &, TSetupCloseAction> OnSetupClose;

    QToolBar *tbLoggers;
    QLineEdit *EditName;
    QComboBox *cbComports;
    QPushButton *BtnOK;
    QPushButton *BtnCancel;
    QPushButton *BtnHelp;

    TServerConnection *ServerConnection;
    TDeviceSettings *DeviceSettings;
    TVmrNetworkMap *NetworkMap;
    TNetMapManipulator *NetMapManipulator;
    TStationTools *StationTools;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void AddLgrBtn(const QString &caption, int type);
    void setTbLoggerIndex(int index);
    void setTbLoggerType(int type);
    int getSelectedLoggerType() const;
    QString getDefaultDeviceName();
    void enableLoggerSelection(bool enable);
    bool stationNameEdited() const;
    void beginPath(const QString &station, TComPathTask task);
    void ComPathToGUI();
    // The port in the list, else the first one, without counting as the user's choice.
    void selectPort(const QString &port);
    void GUIToComPath();
    void tbLoggersClick();
    void DeviceSettingsComPortsAvailable();
    void TimerComportsTimer();
    // False, after saying why, for a name the network cannot take.
    bool checkName();
    void BtnOKClick();
    void NetMapManipulatorUpdated();
    void NetMapManipulatorUpdateFailed();
    void NetworkMapUpdated(int code);
    void applyFailed();
    void componentError(QObject *sender, int code, const QString &text);
    void setApplying(bool applying);

    QList<TLgrBtn *> buttons;
    QList<QIcon> images;
    QFrame *pnlLoggers;
    QTimer TimerComports;
    TSetupCloseAction SetupCloseAction = SCANone;
    // The station the form was opened for, and why the last apply failed.
    QString openedStation;
    quint32 openedId = 0;
    TComPathTask openedTask = cpNone;
    bool pathStale = false;
    bool inEndUpdate = false;
    // Maps still to be announced before the one the server sent after a refusal.
    int mapsToAwait = 0;
    QString lastError;
    // A station asked for a change before the form's map named it.
    QString pendingChange;
};
