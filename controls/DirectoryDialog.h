#pragma once
// Picks a folder in a tree of the file system, where new folders can be made and folders
// renamed; it can insist that the chosen folder holds a given file.
#include "controls/VmrForm.h"

#include <QObject>
#include <QPointer>

class QFileSystemModel;
class QLabel;
class QPushButton;
class QTreeView;

class TFormDirectorydialog : public TVmrForm
{
    Q_OBJECT

public:
    explicit TFormDirectorydialog(QWidget *parent = nullptr);

    // The current folder, ending with '/'.
    QString getDirectory() const;
    // Moves to the folder when it exists.
    void setDirectory(const QString &folder);
    void setMustIncludeFile(const QString &file);
    void Refresh();
    // The first of folder + "NewFolder", "NewFolder_2", "NewFolder_3" ... that does not exist.
    static QString getnewFolderName(const QString &folder);
    // Makes a new folder below the current one and opens its name for editing.
    void newFolder();
    void rename();

    QPushButton *BtnOK;
    QPushButton *BtnCancel;
    QPushButton *BtnRefresh;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void keepCurrentInView();
    void checkIncludeFile();
    void updateCurrentDirectoryCaption();

    QLabel *LblCurrentDirectory;
    QTreeView *tree;
    QFileSystemModel *model;
    QString FMustIncludeFile;
    // The folder given keeps in view while the tree is read, until the user takes over.
    bool followCurrent = false;
};

class TDirectoryDialog : public QObject
{
    Q_OBJECT

public:
    explicit TDirectoryDialog(QObject *owner = nullptr);

    QString Directory;
    QString Caption;
    QString MustIncludeFile;

    // Directory follows the last folder selected, whether the user chose OK or not.
    bool Execute(QWidget *parent = nullptr);
    // While Execute runs.
    TFormDirectorydialog *form() const { return FForm; }

private:
    QPointer<TFormDirectorydialog> FForm;
};
