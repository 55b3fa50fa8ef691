#pragma once
// The field calibration wizard's form. The datalogger calibrates its sensors itself, driven by
// variables of its "Public" table that its program's FieldCal instructions name; the form fetches
// the program's calibration file to learn them, lets the user pick a calibration and answer what
// the file leaves open (how many elements, which element, shared sensors, scans to average),
// writes those answers and the known values, starts each step through the calibration's mode
// variable and watches the mode and the sensor values until the datalogger reports the step done
// or failed.
//
// The code is spread by concern: FormCalUi.cpp (the pages and buttons), FormCal.cpp (start and
// navigation), FormCalSteps.cpp (monitoring and the calibration buttons).
#include "app/calibration/CalibrationList.h"
#include "controls/VmrForm.h"
#include "messaging/wire/TessaroDevice.h"

#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QStackedWidget;
class QTableWidget;
class QTimer;
class TFastData;
class TFileManager;
class TServerConnection;
class TStationTools;
class TVmrMsg;

class TFormCal : public TVmrForm
{
    Q_OBJECT
public:
    enum Page {
        pgIntroduction,
        pgSelectCal,
        pgSelectField,
        pgNumReps,
        pgArrayIndex,
        pgSharedFields,
        pgNumScans,
        pgZeroCal,
        pgOffset,
        pgTwoPoint,
        pgShunt,
        pgFinished
    };
    // A value written for a whole array holds its step back this long, so that the datalogger
    // takes one element before the next arrives.
    static constexpr int PauseMs = 350;
    // Between two polls of "Public" while a calibration page shows; after a refused poll.
    static constexpr int PollFloorMs = 200;
    static constexpr int PollRetryMs = 1000;
    // How long the form waits for the server to name the running program.
    static constexpr int ProgramWaitMs = 5000;
    static const QString PublicTable;

    explicit TFormCal(QWidget *parent = nullptr);

    void Execute(const QString &station);
    void SetServerConn(TServerConnection *connection);
    TServerConnection *ServerConn() const { return FServerConn; }

    int currentPage() const;
    QString station() const { return currStation; }
    const TCalibrationList &calibrations() const { return CalibrationList; }
    const TCalibration *SelectedCal() const { return selectedCal; }
    QString SelectedCalField() const { return selectedCalField; }
    bool Monitoring() const { return monitoring; }
    // The calibration file has been read and the datalogger's fields are known.
    bool Ready() const { return fileRead && stationDefined; }

    QStackedWidget *PageControl;
    QPushButton *BackButton;
    QPushButton *NextButton;
    QPushButton *CancelButton;
    QPushButton *HelpButton;
    QListWidget *lbSelectCal;
    QListWidget *lbFields;
    QRadioButton *rbSingleElement;
    QRadioButton *rbEntireArray;
    QSpinBox *seArrayIndex;
    QPlainTextEdit *RelatedSensorsMemo;
    QPlainTextEdit *SharedSensorsMemo;
    QCheckBox *cbSharedFields;
    QSpinBox *seNumScans;
    QTableWidget *sgZeroCal;
    QPushButton *ZeroCalButton;
    QLabel *LabelOffset;
    QLineEdit *stSingleValue;
    QLineEdit *OffsetEdit;
    QPushButton *OffsetButton;
    QLabel *TwoPointLabel;
    QLineEdit *stTwoValue;
    QLineEdit *FirstCalValueEdit;
    QPushButton *FirstApplyButton;
    QLineEdit *SecondCalValueEdit;
    QPushButton *SecondApplyButton;
    QLabel *ShuntCalFieldEdit;
    QLineEdit *stShuntCal;
    QLineEdit *ShuntCalEdit1;
    QPushButton *ShuntCalButton1;
    QLineEdit *ShuntCalEdit2;
    QPushButton *ShuntCalButton2;
    QLabel *ShuntCalLabel;
    QLineEdit *stRaw;
    QLineEdit *stAdjusted;
    TFastData *FastData;
    TFileManager *FileManager;
    TStationTools *StationTools;

public slots:
    void done(int result) override;

private:
    // One of the five buttons that write a known value: its edit, its caption label, the label
    // that names the element, the mode that follows the last value and where the pause falls.
    struct TValueStep
    {
        QLineEdit *edit = nullptr;
        QPushButton *button = nullptr;
        QLabel *label = nullptr;
        QLabel *prompt = nullptr;
        const char *promptKey = nullptr;
        const char *promptDefault = nullptr;
        int mode = 1;
        bool pauseBeforeWrite = true;
    };

    // Building the form.
    QWidget *addPage(Page page, const QString &name);
    QWidget *createValuePage(Page page, const QString &name);
    void createButtons();
    void wireComponents();

    // Start and navigation.
    bool calibrating() const;
    void tryConfigure();
    void ConfigSelf();
    void endWithMessage(const QString &text);
    // The hourglass while the calibration file is on its way.
    void setWaitCursor(bool on);
    void FileReceived(const QString &station, int outcome);
    void NextButtonClick();
    void BackButtonClick();
    int nextPage();
    int sharedStep();
    int afterSharedFields();
    void PopulateFieldList();
    int SetSelectedCal();
    int ShowCalTab();
    void showPage(int page);
    void setCaptions(bool finished);
    void formClose();

    // Monitoring and calibration (FormCalSteps.cpp).
    // Every element of the calibrated field and the other names it has.
    QStringList wholeArrayFields(const TCalibration &cal) const;
    void SetupZeroTab();
    void SetupCalTab();
    void startMonitoring(const QStringList &fields);
    void stopMonitoring();
    void pollPublic();
    void TablePolled(const QString &table, int code);
    void DataCollected(const QString &station, const QString &table, quint32 count, TVmrMsg *msg);
    void handleMode(qint64 mode, const QStringList &values);
    void DisplayData(const QStringList &values);
    void enableCurrentStep();
    void enableStep(const TValueStep &step, bool enabled);
    void ZeroCalButtonClick();
    void valueClick(const TValueStep &step);
    void wholeArrayValue(const TValueStep &step, double number);
    void moveToNextField(const TValueStep &step);
    void pause(const TValueStep &step, const std::function<void()> &then);
    bool writeVariable(const QString &variable, const QVariant &value, bool shared = false);
    QStringList modeFields() const;
    QLineEdit *valueEdit() const;
    const TValueStep *firstStep() const;

    TServerConnection *FServerConn = nullptr;
    bool starting = true;
    QString currStation;
    TDeviceTypeId currType = ldiNull;
    TCalibrationList CalibrationList;
    QString programName;
    TCalibration *selectedCal = nullptr;
    QString selectedCalType;
    QStringList definedFields;
    QList<int> PageOrder;
    bool monitoring = false;
    QString selectedCalField;
    QString knownField;
    qint64 lastModeValue = 0;
    bool firstAdvise = false;
    // A shunt calibration was the last one: a new one starts at the field list.
    bool lastWasShunt = false;

    // An Execute waits for the file list and the running program before it shows the form.
    bool configPending = false;
    bool filesListed = false;
    bool programKnown = false;
    bool fileRead = false;
    bool stationDefined = false;
    bool pollOutstanding = false;
    bool waitCursor = false;
    QTimer *PollTimer;
    QTimer *ProgramTimer;
    QTimer *PauseTimer;
    std::function<void()> afterPause;
    TValueStep steps[5];
};
