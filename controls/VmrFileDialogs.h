#pragma once
// Open and save dialogs whose file types follow the datalogger type; the save dialog adds the
// chosen type's extension to a name typed without one.
#include <QObject>
#include <QString>
#include <QStringList>

class QWidget;

class TVmrFileDialog : public QObject
{
public:
    int StationType() const { return FStationType; }
    void SetStationType(int type);
    bool ShowObj() const { return FShowObj; }
    // Offers compiled object files as well.
    void SetShowObj(bool value);

    // Alternating descriptions and patterns separated by "|", as the types are listed.
    QString Filter() const { return FFilter; }
    // 1-based number of the chosen type; 0 chooses the first.
    int FilterIndex = 0;
    QString FileName;
    QString InitialDir;
    QString Title;

    // The extension of the chosen type: "*.q60" gives ".q60"; empty for a number beyond the list.
    QString getSaveAsTypeExt() const;

protected:
    TVmrFileDialog(QObject *owner, bool showObj);
    // The filter as Qt's dialogs take it, and the choice given to and taken from them.
    QString qtFilter() const;
    QString selectedQtFilter() const;
    void setSelectedQtFilter(const QString &filter);

private:
    void UpdateFilter();

    int FStationType = 0;
    bool FShowObj;
    QString FFilter;
};

class TVmrOpenDialog : public TVmrFileDialog
{
public:
    explicit TVmrOpenDialog(QObject *owner = nullptr);
    bool Execute(QWidget *parent = nullptr);

    // Lets the user choose several files; FileName is then the first of Files.
    bool MultiSelect = false;
    // The files chosen, in the dialog's order.
    QStringList Files;
};

class TVmrSaveDialog : public TVmrFileDialog
{
public:
    explicit TVmrSaveDialog(QObject *owner = nullptr);
    bool Execute(QWidget *parent = nullptr);
};
