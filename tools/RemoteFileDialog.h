#pragma once
// An open dialog over the folders of the computer the communication server runs on, for
// choosing where the server writes: a look-in box, the folder's entries in list, icon or
// details view with sortable columns, a file-type filter, a file name box, and buttons for the
// parent folder and a new folder. The listings come from the server on the dialog's own
// session; only the answer to the latest request of each kind is taken.
#include "controls/VmrForm.h"
#include "tools/RemoteFileEntries.h"

#include <QObject>

#include <functional>
#include <memory>

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QStackedWidget;
class QToolButton;
class QTreeView;
class TRemoteElementModel;
class TRemoteFileSession;
class TServerConnection;
class TVmrMsg;

enum TViewStyle { vsIcon, vsSmallIcon, vsList, vsReport };

class TFormRemoteFileDialog : public TVmrForm
{
    Q_OBJECT
public:
    enum TSelectAction { ItemSelected, typed };

    explicit TFormRemoteFileDialog(QWidget *parent = nullptr);
    ~TFormRemoteFileDialog() override;

    // Everything the dialog component sets before showing the form.
    struct TSetup
    {
        QString fileName;
        QString filter;
        int filterIndex = 1;
        QString initialDir;
        QString title;
        QString okButtonCaption;
        bool multiSelect = false;
    };
    void Prepare(const TSetup &setup);

    // The chosen names, each a full path, after the form closed with OK.
    QStringList chosenFiles() const;
    // The filter chosen, counted from 1.
    int chosenFilterIndex() const;
    QString currentDir() const { return CurrDir; }
    // The names of the entries shown, in their order.
    QStringList shownNames() const;
    void setView(TViewStyle style);
    void sortByColumn(TRemoteColumn column);
    // Opens the entry as a double click does.
    void openEntry(const QString &name);
    void selectEntries(const QStringList &names);
    // Called whenever a listing has been shown.
    std::function<void()> OnListed;

    QComboBox *cbLookIn;
    QToolButton *BtnDirUp;
    QToolButton *BtnDirNew;
    QToolButton *BtnView;
    QAction *miIcons;
    QAction *miList;
    QAction *miDetails;
    QListView *LvElements;
    QTreeView *LvDetails;
    QLineEdit *EditFileName;
    QComboBox *cbFilter;
    QPushButton *BtnOpen;
    QPushButton *BtnCancel;

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    QString text(const char *key, const char *defaultText) const;
    void sessionOpened();
    void ListDiscsAck(quint32 tran, TVmrMsg *msg);
    void ListDirectoryFilesAck(quint32 tran, quint32 outcome, TVmrMsg *msg);
    void CreateDirectoryAck(quint32 tran, quint32 outcome, TVmrMsg *msg);
    void listDirectory(const QString &path, bool parent = false);
    void showListing(TRemoteListing listing);
    void fillElements();
    void fillLookIn();
    void lookInChosen(int index);
    void filterChosen(int index);
    void selectionChanged();
    void entryActivated(const QModelIndex &index);
    void openClicked();
    void newFolderClicked();
    void headerClicked(int column);
    void showMessage(const QString &message);
    const TRemoteElement *elementAt(const QModelIndex &index) const;

    // The listed folder's elements, in the order shown; the model shows them.
    QList<TRemoteElement> FElements;
    std::unique_ptr<TRemoteFileSession> FServer;
    TServerConnection *FServerConnection;
    TRemoteElementModel *FModel;
    QStackedWidget *FViews;
    QString CurrDir;
    quint32 FTransNum = 0;
    // The latest request of each kind; an answer to an earlier one is stale.
    quint32 FDiscsTrans = 0;
    quint32 FListTrans = 0;
    quint32 FCreateTrans = 0;
    QStringList DriveList;
    int sortColumn = -1;
    bool sortForward = true;
    QStringList filters;
    QString currFilter = QStringLiteral("*.*");
    QString ElementToSelect;
    QString testPath;
    QString FRequestedPath;
    TSelectAction LastAction = typed;
    bool FMultiSelect = false;
};

class TRemoteFileDialog : public QObject
{
    Q_OBJECT
public:
    explicit TRemoteFileDialog(QObject *owner = nullptr);

    // Shows the dialog modally; true when the user chose a name, which FileName then holds
    // (several, separated by CR LF, with MultiSelect).
    bool execute();

    QString FileName;
    QString Filter;
    // The filter shown first, and after OK the one chosen; counted from 1.
    int FilterIndex = 1;
    QString InitialDir;
    QString Title;
    TViewStyle ViewStyle = vsIcon;
    QString OKButtonCaption;
    // The dialog always uses the program's one shared server connection.
    TServerConnection *ServerConnection = nullptr;
    bool MultiSelect = false;
    std::function<void(QObject *sender)> OnClose;

    // For tests: the form while execute runs, before its modal loop.
    std::function<void(TFormRemoteFileDialog &)> OnShowing;
};
