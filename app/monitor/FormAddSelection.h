#pragma once
// The non-modal "Add Selection" window: the tables of a datalogger and the fields of the chosen
// one, handed to the form that opened it by Paste or by dragging the field list onto it. For
// array-based dataloggers it also offers input locations, by label or by typed numbers.
#include "app/monitor/FormInLocsSelection.h"
#include "controls/VmrForm.h"
#include "messaging/proxies/VmrEvent.h"
#include "messaging/wire/TessaroDevice.h"

#include <QPointer>
#include <QStringList>

class QCheckBox;
class QListWidget;
class QPushButton;
class TCollectAreaManager;
class TFastData;
class TServerConnection;

class TFormAddSelection : public TVmrForm
{
    Q_OBJECT
public:
    explicit TFormAddSelection(QWidget *parent = nullptr);
    ~TFormAddSelection() override;

    void SetServerConnection(TServerConnection *connection);
    // Lets the previous datalogger's definitions go and asks for this one's.
    bool SetCurrStation(const QString &station);
    const QString &CurrStation() const { return FCurrStation; }
    // The datalogger's tables without its temporary ones (clones).
    QStringList GetTables() const;
    // Hands the chosen fields of the chosen table on, or every listed field when none is chosen.
    void PublishSelection();
    void AcceptDrop() { PublishSelection(); }

    bool ShowFileMark = false;
    bool ShowRecordNum = true;
    bool ShowTimeStamp = true;
    bool BoolsOnly = false;
    bool ShowStatus = true;

    // sender, table, fields
    TVmrEvent<QObject *, const QString &, const QStringList &> OnSelection;
    TVmrEvent<TFormAddSelection *> OnClosing;

    QListWidget *lbTables;
    QListWidget *lbFields;
    QCheckBox *cbOnTop;
    QCheckBox *cbAlphabetically;
    QPushButton *InLocsButton;
    QPushButton *PasteButton;
    QPushButton *CloseButton;
    TFastData *FastData;
    TCollectAreaManager *caManager;
    // Created by the first "Input Location IDs..." and owned by this form.
    TFormInLocsSelection *InLocsForm() const { return inLocsForm; }

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // keepChoice: the table chosen stays chosen, as when a definition arrives.
    void fillTables(bool keepChoice);
    void lbTablesClick();
    void listFields();
    void cbAlphabeticallyClick();
    void cbOnTopClick();
    void InLocsButtonClick();
    void FastDataNetworkMap();
    void FastDataTableDefined(const QString &station);
    void FastDataTableDeleted(const QString &station, const QString &table);
    bool arrayBased() const;

    QString FCurrStation;
    QString currTable;
    TDeviceTypeId stnType = ldiNull;
    QPointer<TFormInLocsSelection> inLocsForm;
};
