#pragma once
// The about box: the program's icon, name, version, build, copyright, server and web site, and
// on request the list of every program module with its version and date. The same form serves
// as the splash screen at start-up, shown for a minimum time.
#include "controls/VmrForm.h"

#include <QImage>
#include <QObject>
#include <QPixmap>
#include <QPointer>
#include <QStringList>

#include <functional>

class QLabel;
class QPushButton;
class QTreeWidget;
class QFrame;
class TServerConnection;
class TVmrTimer;

enum TFormPosition { fpScreenCenter, fpMainFormCenter, fpDesktopCenter };

class TFormAboutBox : public TVmrForm
{
    Q_OBJECT

public:
    enum ShowState { Splash = 0, Normal = 1, Expanded = 2 };

    explicit TFormAboutBox(QWidget *parent = nullptr);

    void setIncludeVerBtn(bool value);
    void setWebSiteAddress(const QString &address);
    void setProductTextOverride(const QString &text) { FProductTextOverride = text; }
    void setCompanyImage(const QPixmap &picture);
    void setShowCompanyImage(bool value);
    void setIncludeCustomButton(bool value);
    void setCustomButtonCaption(const QString &caption);
    void setOnCustomButtonClick(std::function<void(QObject *)> handler);
    void setServer(const QString &name);
    void setColor(const QColor &color);
    void setAdvLists(const QStringList &paths, const QStringList &fileNames);
    void loadAppInfo();
    void ShowSplash();
    void setShowState(ShowState state);
    ShowState showState() const { return currShowState; }

    // Fills the module list: the program's folder and the extra folders searched, then the
    // extra files.
    void loadFileInfo();
    // A header line and a tab-separated line per selected module.
    QString getSelectionsText() const;
    void copySelection() const;
    // Asks for a file (proposing "FileVersions.txt") and writes the selected lines to it.
    void saveSelection();

    QLabel *LblProduct;
    QLabel *LblFileVersion;
    QLabel *LblAdditional;
    QLabel *LblCopyright;
    QLabel *LblServerVersion;
    QLabel *LblWebsite;
    QPushButton *BtnOK;
    QPushButton *BtnVersions;
    QPushButton *BtnCustom;
    QTreeWidget *ListVersions;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void AddFilesInPath(const QString &folder);
    void AddFile(const QString &folder, const QString &name);
    void centerAppInfo();
    void setupButtons();
    void arrangeVertically();
    void setupBackground();

    QFrame *panel;
    QLabel *ImgCompany;
    QLabel *IcoImage;
    QImage background;
    QColor FColor;
    QStringList FAdvPaths;
    QStringList FAdvFileNames;
    bool FIncludeVerBtn = false;
    bool FShowCompanyImage = true;
    bool fIncludeCustomButton = false;
    QString FProductTextOverride;
    QString FWebSiteAddress;
    std::function<void(QObject *)> FOnCustomButtonClick;
    ShowState currShowState = Normal;
};

class TVmrAboutBox : public QObject
{
    Q_OBJECT

public:
    static const QString DefaultWebSiteAddress;

    explicit TVmrAboutBox(QObject *owner = nullptr);
    ~TVmrAboutBox() override;

    QPointer<TServerConnection> ServerConnection;
    TFormPosition FormPosition = fpScreenCenter;
    bool IncludeVerBtn = false;
    QStringList AdvFileNames;
    QStringList AdvPaths;
    QString Server;
    QString WebSiteAddress = DefaultWebSiteAddress;
    QString ProductTextOverride;
    QPixmap AltCompanyImage;
    bool ShowCompanyImage = true;
    bool IncludeCustomButton = false;
    QString CustomButtonCaption;
    std::function<void(QObject *sender)> OnCustomButtonClick;

    QColor Color() const { return FColor; }
    void SetColor(const QColor &color);

    // Modal about box.
    void Execute();
    // Shows the splash without waiting; it closes once the time has passed and, when asked to
    // wait, CloseSplash has been called, before or after the splash showed.
    void ShowSplash(quint32 milliseconds, bool waitForClose);
    void CloseSplash();
    bool SplashShowing() const { return FSplashShowing; }
    void UpdateServerName();
    TFormAboutBox *form() const { return FForm; }

private:
    void updateFormAboutBoxProperties();
    void placeForm();
    void timerFired();
    void closeSplashForm();

    TFormAboutBox *FForm;
    TVmrTimer *FTimer;
    QColor FColor;
    bool TimerCloseOkay = false;
    bool AppCloseOkay = false;
    bool FSplashShowing = false;
};
