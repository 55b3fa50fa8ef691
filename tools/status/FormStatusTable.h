#pragma once
// The status table viewer: chosen fields of a datalogger's table "Status" with their current
// values, kept up to date by a data advise of its own data collector. The user chooses the
// fields shown (remembered in the caller's settings file), sorts, saves or prints the list, and
// views or changes one value through the value editor. Works as a window of its own or embedded
// in another window (the status window of the main application puts it in a tab).
#include "controls/VmrForm.h"
#include "messaging/proxies/VmrEvent.h"

#include <QStringList>

class QMenu;
class QPushButton;
class QTreeWidget;
class TDataCollector;
class TFormStatusFields;
class TIniFile;
class TServerConnection;
class TViewValueDialog;

class TFormStatusTable : public TVmrForm
{
    Q_OBJECT
public:
    explicit TFormStatusTable(QWidget *parent = nullptr);
    ~TFormStatusTable() override;

    // Binds the data collector to the connection (once), switches to the station and shows.
    void Execute(TServerConnection *connection, const QString &station, TIniFile *iniFile);
    bool Showing() const { return FShowing; }
    QString CurrStation() const { return currStation; }
    bool Collecting() const { return collecting; }
    bool StatusDefined() const { return StatusDefinedFlag; }
    TDataCollector &DataCollector() const { return *FDataCollector; }
    TViewValueDialog &ViewValueDialog() const { return *FViewValueDialog; }
    TFormStatusFields &FormStatusFields() const { return *FFormStatusFields; }

    // The rows as shown: field name and value text.
    QList<QPair<QString, QString>> Rows() const;
    QStringList ShownFields() const;

    void SelectFields();
    // The chooser's answer.
    void FieldsChosen(const QStringList &fields);
    void SortByColumn(int column);
    void RefreshValues();
    void ViewValue();
    void SaveToFile();
    // Writes the list in the layout: true, or false after telling the user.
    bool SaveList(const QString &fileName, bool csv);
    void PrintTable();

    TVmrEvent<QObject *, const QString &> OnError;

    QTreeWidget *lvStatus;
    QPushButton *SelectFieldsButton;
    QMenu *PopupMenu;

protected:
    void closeEvent(QCloseEvent *event) override;
    void done(int result) override;
    void hideEvent(QHideEvent *event) override;

private:
    void mapChanged();
    void tableDefinitions(const QString &station, const QString &table, int code);
    void dataArrived(const QString &station, const QString &table);
    void adviseEnded(const QString &station, const QString &table);
    void tablePolled(int code);
    void collectorError(int code, const QString &message);
    void valueApplied(const QString &table, const QString &field, const QString &value);
    void variableSet(const QString &station, const QString &field, int code);

    QStringList statusFields() const;
    void fieldsFromIniFile();
    void putFields(const QStringList &fields);
    void startAdvise();
    void writeIniFile();
    void closeViewer();
    bool isStatus(const QString &station, const QString &table) const;

    TDataCollector *FDataCollector;
    TViewValueDialog *FViewValueDialog;
    TFormStatusFields *FFormStatusFields;
    QString currStation;
    bool collecting = false;
    bool StatusDefinedFlag = false;
    bool FShowing = false;
    int viewIndex = -1;
    int ColumnToSort = 0;
    int lastColumn = -1;
    bool sameColumn = false;
    quint32 numSorts = 0;
    QStringList origFieldList;
    QString selectedSaveFilter;
};
