#pragma once
// Table fill times: each data table of one datalogger with its records, the time it takes to
// fill and, for loggers that report it, the moment it fills, with a bar chart of the fill times
// in days; checked tables can be reset. The numbers come from the logger's "Status" table where
// the logger reports them there, else from the table definitions (size times record interval).
#include "controls/VmrForm.h"
#include "messaging/wire/TessaroDevice.h"

#include <QDateTime>
#include <QStringList>
#include <QTreeWidgetItem>

class QCheckBox;
class QPushButton;
class QTreeWidget;
class TCollectAreaManager;
class TDataCollector;
class TServerConnection;

class QChart;
class QChartView;

struct TTableFillInfo
{
    // "CRD:" and the name for a table's copy on the memory card.
    QString tableName;
    // 0 when unknown.
    quint32 numRecs = 0;
    // Days; 0 when unknown.
    double fillTime = 0;
    // The table's index in the status table's arrays.
    QString orderIndex;
    // When the table fills; invalid when unknown.
    QDateTime fullTimeStamp;
};

class TFormTableFill : public TVmrForm
{
    Q_OBJECT
public:
    explicit TFormTableFill(QWidget *parent = nullptr);
    ~TFormTableFill() override;

    // Prepares the form for the station; once per status window.
    void Execute(TServerConnection *connection, const QString &station);

    // Whole days, hours, minutes and seconds with milliseconds, as "0 days 16 hours 40 mins
    // 0.000 secs".
    static QString IntervalToStr(double days);

    // The rows in their shown order.
    QList<TTableFillInfo> rows() const;
    // Each bar's table name and value in days.
    QList<QPair<QString, double>> bars() const;
    void setChecked(const QString &table, bool checked);
    void sortByColumn(int column);
    void ResetButtonClick();
    bool collecting() const { return FCollecting; }
    TDataCollector *dataCollector() const { return DataCollector; }

    QTreeWidget *lvTables;
    QCheckBox *cbSelectAll;
    QPushButton *ResetButton;
    QChart *TimeChart;

private:
    bool statusMode() const;
    bool isCurrent(const QString &station) const;
    void mapChanged();
    void tableDefinitions(const QString &station, const QString &table);
    void dataArrived(const QString &station, const QString &table);
    void tableReset(const QString &station, const QString &table, int code);
    void tableDeleted(const QString &station, const QString &table);
    void startAdvise();
    void AddTableInfo(const QString &table);
    void ShowStatusInfo();
    void addRow(const TTableFillInfo &info, const QString &records);
    void LoadTableInfo(const QList<TTableFillInfo> &infos);
    void rebuildChart();
    void sortRows();
    void CheckSelection();
    void selectAll(bool checked);
    QTreeWidgetItem *findRow(const QString &table) const;

    TDataCollector *DataCollector;
    TCollectAreaManager *caManager;
    QChartView *chartView;
    QString currStation;
    TDeviceTypeId currType = ldiNull;
    int ColumnToSort = 0;
    int lastColumn = -1;
    bool sameColumn = false;
    bool FCollecting = false;
    QStringList tableInfoFields;
};
