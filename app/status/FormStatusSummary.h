#pragma once
// The status summary: one record of a datalogger's "Status" table turned into a short report
// as the description file says (headings, judged values in colour, lines shown only when a value
// is remarkable), the list of its error conditions, and "Reset" buttons beside values that the
// user may set back. Built in a hidden box and moved into the visible one only when it changed,
// so a refresh does not flicker.
#include "app/status/StatusFieldsMap.h"
#include "controls/VmrForm.h"
#include "messaging/proxies/VmrEvent.h"

#include <QPushButton>
#include <QStringList>

class QMenu;
class QPrinter;
class TDataCollector;
struct TField;
class TIniFile;
class TLabelTextBox;

// A button that sets one status value back to the value the description names.
class TResetButton : public QPushButton
{
    Q_OBJECT
public:
    TResetButton(const StatusSummary::TStatusField &field, const QString &element);

    const StatusSummary::TStatusField &Field;
    const QString expandedFieldName;
};

class TFormStatusSummary : public TVmrForm
{
    Q_OBJECT
public:
    explicit TFormStatusSummary(QWidget *parent = nullptr);
    ~TFormStatusSummary() override;

    TDataCollector *DataCollector() const { return FDataCollector; }
    // Also takes the collector's answers to variable writes.
    void setDataCollector(TDataCollector *collector);
    QString lgrName() const { return FlgrName; }
    void setLgrName(const QString &name) { FlgrName = name; }
    void setInifile(TIniFile *file) { FIniFile = file; }

    // Rebuilds the report from the collector's current values.
    void updateData();
    void showError(const QString &text);
    // The lines of the last report whose conditions are errors, joined by CR LF.
    QString errors() const { return errorList.join(QStringLiteral("\r\n")); }
    // What the visible box shows, label by label.
    QString shownText() const;
    QList<TResetButton *> resetButtons() const;
    void ResetButtonClick(TResetButton *button);

    void saveSummaryToFile();
    // The default printer when none is given.
    void printSummary(QPrinter *printer = nullptr);

    // All reset requests sent have been answered.
    TVmrEvent<QObject *> OnVariableSet;

    TLabelTextBox *ltbsummary;
    QMenu *PopupMenu;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    bool addGroupInfo(const StatusSummary::TGroup &group);
    bool addItem(const StatusSummary::TItem &item);
    bool addStatusFieldInfo(const StatusSummary::TStatusField &field);
    bool evaluate(
        const StatusSummary::TStatusField &field, const TField *data, const QString &element);
    void AddHeading(const QString &text);
    void AddText(const QString &text, const QColor &color);
    QString getFieldText(const StatusSummary::TStatusField &field) const;
    QString getArrayText(const StatusSummary::TStatusField &field, const QString &element) const;
    QString strValue(const QString &table, const QString &element) const;
    void updateLabelTextBox();
    void DataCollectorVariableSet(const QString &table, const QString &element, int code);
    QString header() const;
    void setBoxFont(int points, bool bold, const QColor &color = {});

    TLabelTextBox *ltbTemp;
    StatusSummary::TStatusFieldsMap FieldMap;
    bool FieldMapLoaded = false;
    const StatusSummary::TDevice *DeviceInfo = nullptr;
    int HeadingSize = 12;
    TDataCollector *FDataCollector = nullptr;
    QString FlgrName;
    int setVariableCount = 0;
    QStringList errorList;
    bool updateRegardless = false;
    TIniFile *FIniFile = nullptr;
};
