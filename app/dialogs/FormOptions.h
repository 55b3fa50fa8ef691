#pragma once
// The options dialog: when the main window checks the datalogger's status on its own, and
// whether hints show. The main window fills it, shows it modally and takes the values back on OK.
#include <QDialog>

class QCheckBox;
class TVmrIntervalPicker;

class TFormOptions : public QDialog
{
    Q_OBJECT
public:
    explicit TFormOptions(QWidget *parent = nullptr);

    bool getStatusOnConnect() const;
    void SetStatusOnConnect(bool value);
    bool getStatusOnProgram() const;
    void SetStatusOnProgram(bool value);
    bool getStatusOnInterval() const;
    void SetStatusOnInterval(bool value);
    // Milliseconds.
    quint32 getStatusInterval() const;
    void SetStatusInterval(quint32 value);
    bool getDoShowHints() const;
    void setDoShowHints(bool value);

    QCheckBox *cbConnection;
    QCheckBox *cbProgramSend;
    QCheckBox *cbInterval;
    TVmrIntervalPicker *ipStatus;
    QCheckBox *cbHints;

protected:
    void showEvent(QShowEvent *event) override;

private:
    // The interval counts only while status checks on an interval are on.
    void setupForm();
};
