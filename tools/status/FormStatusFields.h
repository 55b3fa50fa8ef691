#pragma once
// The chooser of the fields the status table viewer shows: every field of the station's "Status"
// table, the shown ones selected. OK hands the selection, in table order, to the viewer.
#include "controls/VmrForm.h"

class QListWidget;
class TFormStatusTable;

class TFormStatusFields : public TVmrForm
{
    Q_OBJECT
public:
    explicit TFormStatusFields(QWidget *parent = nullptr);

    TFormStatusTable *FormStatusTable() const { return FFormStatusTable; }
    void SetFormStatusTable(TFormStatusTable *viewer) { FFormStatusTable = viewer; }
    // Lists allFields (one per line, without "FileMark") and selects those of shown.
    void Populate(const QString &allFields, const QStringList &shown);
    QString SelectedFields() const { return fieldList.join(QLatin1String("\r\n")); }

    void OK();

    QListWidget *lbFields;

protected:
    void hideEvent(QHideEvent *event) override;

private:
    QStringList fieldList;
    int selectedIndex = -1;
    TFormStatusTable *FFormStatusTable = nullptr;
};
