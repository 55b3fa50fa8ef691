/*
 * Shows one form in two roles: a modal about box that can expand to a list of module versions, and
 * a frameless splash. TVmrAboutBox holds the settings and copies them into its TFormAboutBox
 * before each showing. The form has no layout manager; centerAppInfo(), setupButtons() and
 * arrangeVertically() place the widgets by hand, and the show state decides which of them take
 * part. A splash ends when its time is over and the application has allowed the close, in
 * whichever order these come.
 */
#include "controls/VmrAboutBox.h"

#include "controls/StringLoader.h"
#include "controls/VmrAppInfo.h"
#include "controls/VmrTimer.h"
#include "messaging/server/ServerConnection.h"
#include "platform/CommonDialogs.h"
#include "platform/MessageBox.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QTreeWidget>
#include <QUrl>

namespace {

const QString kGroup = QStringLiteral("AboutBoxForm");

bool isModule(const QFileInfo &file)
{
    static const QStringList windowsModules = {"dll", "exe", "ocx"};
    // The suffix is only what follows the last dot, so "libdemo.so.6" has the suffix "6" and needs
    // the ".so." test below.
    const QString suffix = file.suffix();
    // Our programs and libraries on Linux: shared objects and programs without an extension.
    return windowsModules.contains(suffix) || suffix == u"so" || file.fileName().contains(".so.")
        || (suffix.isEmpty() && file.isExecutable());
}

// The program's icon; a program that sets none gets the maker's mark, drawn here.
QPixmap programIcon()
{
    constexpr int size = 32;
    const QIcon icon = QApplication::windowIcon();
    if (!icon.isNull())
        return icon.pixmap(size, size);
    // The pixmap is made in device pixels, 64 by 64 at a ratio of 2. The ratio must be set before
    // painting starts so that the drawing below can keep to 32 by 32 coordinates.
    const qreal ratio = qApp->devicePixelRatio();
    QPixmap mark(QSize(size, size) * ratio);
    mark.setDevicePixelRatio(ratio);
    mark.fill(Qt::transparent);
    QPainter painter(&mark);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0x1f, 0x4e, 0xb4));
    painter.drawRoundedRect(QRectF(0, 0, size, size), 7, 7);
    painter.setPen(QPen(Qt::white, 3.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPolyline(QPolygonF({{8, 8}, {16, 25}, {24, 8}}));
    return mark;
}

} // namespace

// A reserved domain: the maker's real address is not ours to publish.
const QString TVmrAboutBox::DefaultWebSiteAddress = QStringLiteral("https://www.velmorr.example");

// --- TFormAboutBox

TFormAboutBox::TFormAboutBox(QWidget *parent)
    : TVmrForm(parent, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , panel(new QFrame(this))
{
    setObjectName(QStringLiteral("FormAboutBox"));
    setWindowTitle(QStringLiteral("About"));
    const auto label = [this](const char *name) {
        auto *l = new QLabel(panel);
        l->setObjectName(QLatin1String(name));
        return l;
    };
    ImgCompany = label("ImgCompany");
    IcoImage = label("IcoImage");
    LblProduct = label("LblProduct");
    LblFileVersion = label("LblFileVersion");
    LblAdditional = label("LblAdditional");
    LblCopyright = label("LblCopyright");
    LblServerVersion = label("LblServerVersion");
    LblWebsite = label("LblWebsite");
    QFont bold = LblProduct->font();
    bold.setBold(true);
    LblProduct->setFont(bold);
    LblWebsite->setCursor(Qt::PointingHandCursor);
    // The label itself has no link behaviour; eventFilter() adds the hover colours and the click.
    LblWebsite->installEventFilter(this);
    IcoImage->setFixedSize(32, 32);
    ImgCompany->setScaledContents(false);

    BtnOK = new QPushButton(QStringLiteral("OK"), panel);
    BtnOK->setObjectName(QStringLiteral("BtnOK"));
    BtnOK->setDefault(true);
    BtnVersions = new QPushButton(QStringLiteral("Versions"), panel);
    BtnVersions->setObjectName(QStringLiteral("BtnVersions"));
    BtnCustom = new QPushButton(panel);
    BtnCustom->setObjectName(QStringLiteral("BtnCustom"));
    connect(BtnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(BtnVersions, &QPushButton::clicked, this, [this] {
        // The button works as a toggle. The files are read anew at each expansion, before the list
        // is shown.
        if (currShowState == Normal) {
            loadFileInfo();
            setShowState(Expanded);
        } else {
            setShowState(Normal);
        }
    });
    connect(BtnCustom, &QPushButton::clicked, this, [this] {
        // Tested at the click, so the handler may be set, changed or cleared at any time after
        // construction.
        if (FOnCustomButtonClick)
            FOnCustomButtonClick(BtnCustom);
    });

    ListVersions = new QTreeWidget(panel);
    ListVersions->setObjectName(QStringLiteral("ListVersions"));
    ListVersions->setHeaderLabels(
        {QStringLiteral("Module Name"), QStringLiteral("Version"), QStringLiteral("Date/Time")});
    ListVersions->setRootIsDecorated(false);
    ListVersions->setSelectionMode(QAbstractItemView::ExtendedSelection);
    ListVersions->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListVersions->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListVersions->setSortingEnabled(true);
    ListVersions->sortByColumn(0, Qt::AscendingOrder);
    ListVersions->setColumnWidth(0, 162);
    ListVersions->setColumnWidth(1, 145);
    ListVersions->setFixedHeight(160);
    ListVersions->setContextMenuPolicy(Qt::CustomContextMenu);
    // The menu belongs to the form and is used again for each request.
    auto *menu = new QMenu(this);
    menu->addAction(QStringLiteral("Select &All"), ListVersions, &QTreeWidget::selectAll);
    menu->addSeparator();
    menu->addAction(
        QStringLiteral("&Copy Selected to Clipboard"), this, &TFormAboutBox::copySelection);
    menu->addAction(
        QStringLiteral("&Save Selected to File..."), this, &TFormAboutBox::saveSelection);
    connect(ListVersions, &QWidget::customContextMenuRequested, this,
        [this, menu](const QPoint &at) { menu->popup(ListVersions->viewport()->mapToGlobal(at)); });

    LblServerVersion->clear();
    setFixedSize(380, 472);
    // The captions must be translated before setShowState() below, as that measures the buttons to
    // place them.
    fillForm(this);
    // Only the colour is kept here; the gradient is built by setColor() or at the first paint.
    FColor = QColor(0x31, 0x6C, 0xF2);
    setShowState(Normal);
}

void TFormAboutBox::setIncludeVerBtn(bool value)
{
    FIncludeVerBtn = value;
    setupButtons();
}

void TFormAboutBox::setWebSiteAddress(const QString &address)
{
    // Nothing is laid out here. The label gets its width and place from the next centerAppInfo()
    // and arrangeVertically(), which loadAppInfo() runs.
    FWebSiteAddress = address;
    LblWebsite->setText(address);
    LblWebsite->setVisible(!address.isEmpty());
    QPalette pal = LblWebsite->palette();
    pal.setColor(QPalette::WindowText, Qt::blue);
    LblWebsite->setPalette(pal);
}

void TFormAboutBox::setCompanyImage(const QPixmap &picture)
{
    ImgCompany->setPixmap(picture);
    ImgCompany->resize(picture.size());
    // Applies the stored wish again, because the image may have been asked for before there was a
    // picture to show.
    setShowCompanyImage(FShowCompanyImage);
}

void TFormAboutBox::setShowCompanyImage(bool value)
{
    FShowCompanyImage = value;
    // Without a picture the label is hidden, so that arrangeVertically() leaves no gap for it.
    ImgCompany->setVisible(value && !ImgCompany->pixmap().isNull());
}

void TFormAboutBox::setIncludeCustomButton(bool value)
{
    fIncludeCustomButton = value;
    setupButtons();
}

void TFormAboutBox::setCustomButtonCaption(const QString &caption)
{
    // The button is as wide as its caption needs, so a new caption means placing the whole row
    // again.
    BtnCustom->setText(caption);
    setupButtons();
}

void TFormAboutBox::setOnCustomButtonClick(std::function<void(QObject *)> handler)
{
    FOnCustomButtonClick = std::move(handler);
}

void TFormAboutBox::setServer(const QString &name)
{
    LblServerVersion->setText(name);
    // An empty name hides the label, and the labels below it move up.
    LblServerVersion->setVisible(!name.isEmpty());
    centerAppInfo();
    arrangeVertically();
}

void TFormAboutBox::setColor(const QColor &color)
{
    FColor = color;
    setupBackground();
}

void TFormAboutBox::setAdvLists(const QStringList &paths, const QStringList &fileNames)
{
    // Only stored; the list changes the next time loadFileInfo() runs.
    FAdvPaths = paths;
    FAdvFileNames = fileNames;
}

void TFormAboutBox::loadAppInfo()
{
    const TVmrAppInfo info;
    // The override replaces the product name and the version together.
    LblProduct->setText(FProductTextOverride.isEmpty()
            ? info.ProductName() + u' ' + info.ProductVersion()
            : FProductTextOverride);
    LblFileVersion->setText(
        getStr(QStringLiteral("STR_Build"), kGroup, QStringLiteral("Build ")) + info.FileVersion());
    LblCopyright->setText(info.LegalCopyright());
    LblAdditional->setText(info.Comments());
    LblAdditional->setVisible(!LblAdditional->text().isEmpty());
    IcoImage->setPixmap(programIcon());
    // The order matters: centring gives the labels their heights, which arrangeVertically() then
    // adds up.
    centerAppInfo();
    arrangeVertically();
}

void TFormAboutBox::centerAppInfo()
{
    const QList<QLabel *> labels
        = {LblProduct, LblFileVersion, LblAdditional, LblCopyright, LblServerVersion, LblWebsite};
    // Hidden labels count as well, so the block does not shift when one of them appears with the
    // same text.
    int widest = 0;
    for (QLabel *label : labels)
        widest = std::max(widest, label->sizeHint().width());
    // The icon, a gap of 8 and the widest label form one block that is centred with at least 50
    // pixels on each side. With a 32-pixel icon and a label of 250 the block is 290, so a form of
    // 380 grows to 390 and the block starts at 50. The form is only ever widened here, not
    // narrowed again.
    const int block = IcoImage->width() + widest + 8;
    if (width() < block + 100)
        setFixedWidth(block + 100);
    const int left = (width() - block) / 2;
    IcoImage->move(left, IcoImage->y());
    // Only the horizontal place and the size are set; the vertical place is kept for
    // arrangeVertically() to decide.
    for (QLabel *label : labels)
        label->setGeometry(
            left + IcoImage->width() + 8, label->y(), widest, label->sizeHint().height());
    ListVersions->setGeometry(15, ListVersions->y(), width() - 30, ListVersions->height());
}

void TFormAboutBox::setupButtons()
{
    const int customWidth
        = std::max(BtnCustom->fontMetrics().horizontalAdvance(BtnCustom->text()) + 15,
            BtnOK->sizeHint().width());
    BtnCustom->resize(customWidth, BtnOK->sizeHint().height());
    BtnOK->resize(BtnOK->sizeHint());
    BtnVersions->resize(BtnVersions->sizeHint().width(), BtnOK->height());
    // An expanded form keeps the Versions button even if it was not asked for, as that button is
    // the way back to the normal state.
    const bool versions = currShowState == Expanded || FIncludeVerBtn;
    const bool splash = currShowState == Splash;
    int total = BtnOK->width();
    if (versions)
        total += BtnVersions->width() + 15;
    if (fIncludeCustomButton)
        total += customWidth + 15;
    // The row is centred as a whole. With widths of 80, 90 and 100 the total is 80 + 105 + 115 =
    // 300, so in a form of 380 the buttons start at 40, 135 and 240 and leave 40 at the right.
    int x = (width() - total) / 2;
    BtnOK->move(x, BtnOK->y());
    x += BtnOK->width() + 15;
    if (versions) {
        BtnVersions->move(x, BtnVersions->y());
        x += BtnVersions->width() + 15;
    }
    BtnCustom->move(x, BtnCustom->y());
    BtnOK->setVisible(!splash);
    BtnVersions->setVisible(!splash && versions);
    BtnCustom->setVisible(!splash && fIncludeCustomButton);
    // Has to follow the visibility changes, since hidden buttons take no height.
    arrangeVertically();
}

void TFormAboutBox::arrangeVertically()
{
    // Running top edge of the next widget. A label 16 high placed at 15 with a gap of 3 puts the
    // next one at 34.
    int top = 15;
    const auto place = [&top](QWidget *w, int gap) {
        // isHidden() rather than !isVisible(): while the form itself is not on screen no child is
        // visible, yet the layout must already count those that will be.
        if (w->isHidden())
            return;
        w->move(w->x(), top);
        top = w->y() + w->height() + gap;
    };
    place(ImgCompany, 12);
    // The icon stands beside the product name, so it takes the same top and does not move it on.
    IcoImage->move(IcoImage->x(), top);
    place(LblProduct, 3);
    place(LblFileVersion, 3);
    place(LblAdditional, 3);
    place(LblServerVersion, 3);
    place(LblCopyright, 3);
    place(LblWebsite, 12);
    top += 12;
    // The three buttons share one row and only BtnOK advances the top. In a splash BtnOK is
    // hidden, so the row takes no height.
    BtnVersions->move(BtnVersions->x(), top);
    BtnCustom->move(BtnCustom->x(), top);
    place(BtnOK, 12);
    place(ListVersions, 0);
    // The height follows the content both ways, so collapsing the version list makes the form
    // smaller again.
    setFixedHeight(top + 15);
    panel->setGeometry(rect());
    update();
}

void TFormAboutBox::setShowState(ShowState state)
{
    // Stored first, because setupButtons() at the end reads it.
    currShowState = state;
    // A splash takes no input, as a disabled window would, but keeps its colours.
    setAttribute(Qt::WA_TransparentForMouseEvents, state == Splash);
    panel->setFrameStyle(state == Splash ? QFrame::Panel | QFrame::Raised : QFrame::NoFrame);
    panel->setLineWidth(state == Splash ? 2 : 0);
    const Qt::WindowFlags flags = state == Splash
        ? Qt::SplashScreen | Qt::FramelessWindowHint
        : Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;
    if (windowFlags() != flags) {
        // New flags hide a window; one that shows (the about box expanding) stays shown.
        const bool visible = isVisible();
        setWindowFlags(flags);
        if (visible)
            show();
    }
    // Must come before setupButtons(), whose final vertical layout makes room for the list only if
    // it is not hidden.
    ListVersions->setVisible(state == Expanded);
    setupButtons();
}

void TFormAboutBox::ShowSplash()
{
    // The window flags are settled before show(), as changing them on a visible window would hide
    // it and show it again.
    setShowState(Splash);
    show();
}

void TFormAboutBox::setupBackground()
{
    // The image is larger than the form by 10 columns and 70 rows, so slight growth does not call
    // for a new one.
    const int w = std::max(1, width() + 10);
    const int h = std::max(1, height() + 70);
    background = QImage(w, h, QImage::Format_RGB32);
    // Distances are counted along x plus y from the point (20, 20). This is the distance to the
    // far corner, where the full colour is all but reached.
    const double far = std::abs(20 - w) + std::abs(20 - h);
    for (int y = 0; y < h; ++y) {
        auto *line = reinterpret_cast<QRgb *>(background.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const double d = (std::abs(20 - x) + std::abs(20 - y)) / far;
            // Mixes from white to the colour by distance: a channel of 49 is 255 at the start, 255
            // - 206 * 0.5 = 152 halfway and close to 49 at the far corner.
            const auto channel = [d](int c) { return int(std::lround(255 - (255 - c) * d)); };
            line[x] = qRgb(channel(FColor.red()), channel(FColor.green()), channel(FColor.blue()));
        }
    }
    update();
}

void TFormAboutBox::paintEvent(QPaintEvent *)
{
    // Rebuilds only when the image no longer covers the form. Opening the version list adds 160
    // pixels, more than the spare 70 rows, so the first paint after that comes through here.
    if (background.width() < width() || background.height() < height())
        setupBackground();
    QPainter(this).drawImage(0, 0, background);
}

void TFormAboutBox::loadFileInfo()
{
    // Sorting is off while rows are added, otherwise the list would be reordered as items and
    // texts come in. Switching it on again below sorts once, by the column and direction last
    // chosen.
    ListVersions->setSortingEnabled(false);
    ListVersions->clear();
    QStringList paths = FAdvPaths;
    const QString programFolder
        = QDir(QCoreApplication::applicationDirPath()).absolutePath() + u'/';
    // The program's own folder is listed even when no other folder was given.
    if (!paths.contains(programFolder))
        paths << programFolder;
    paths.sort();
    for (const QString &folder : paths)
        AddFilesInPath(folder.endsWith(u'/') ? folder : folder + u'/');
    // Files named one by one are listed whatever their type; isModule() only filters what the
    // folder search finds. Relative names are made absolute here.
    for (const QString &file : FAdvFileNames) {
        const QFileInfo info(file);
        AddFile(info.absolutePath() + u'/', info.fileName());
    }
    ListVersions->setSortingEnabled(true);
    for (int column = 0; column < ListVersions->columnCount(); ++column) {
        int widest = ListVersions->header()->fontMetrics().horizontalAdvance(
            ListVersions->headerItem()->text(column));
        for (int row = 0; row < ListVersions->topLevelItemCount(); ++row)
            widest = std::max(widest,
                ListVersions->fontMetrics().horizontalAdvance(
                    ListVersions->topLevelItem(row)->text(column)));
        // The measured text width includes neither cell margins nor the sort arrow, hence the
        // extra: a widest text of 100 pixels gives a column of 135.
        ListVersions->setColumnWidth(column, int(std::lround(widest * 1.35)));
    }
}

void TFormAboutBox::AddFilesInPath(const QString &folder)
{
    // Hidden and system entries are asked for explicitly, as QDir leaves them out otherwise.
    const QFileInfoList entries = QDir(folder).entryInfoList(
        QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
    for (const QFileInfo &entry : entries) {
        // Linked folders are not entered, so a link pointing back up the tree cannot make the
        // search endless. A link to a file does pass the test below and is listed under the name
        // of the link.
        if (entry.isDir() && !entry.isSymLink())
            AddFilesInPath(entry.absoluteFilePath() + u'/');
        else if (entry.isFile() && isModule(entry))
            AddFile(folder, entry.fileName());
    }
}

void TFormAboutBox::AddFile(const QString &folder, const QString &name)
{
    TVmrAppInfo info;
    // The folder must end in a slash, as the path is simply joined; both callers see to that.
    info.SetFileName(folder + name);
    const QFileInfo file(folder + name);
    // The list owns the row and deletes it in clear().
    auto *item = new QTreeWidgetItem(ListVersions);
    // The two spaces are for display only; getSelectionsText() trims them off.
    item->setText(0, QStringLiteral("  ") + name);
    item->setText(1,
        info.Valid()
            ? info.FileVersion()
            : getStr(QStringLiteral("STR_NotAvailable"), kGroup, QStringLiteral("Not available")));
    item->setText(2, QLocale().toString(file.lastModified(), QLocale::ShortFormat));
}

QString TFormAboutBox::getSelectionsText() const
{
    // The heading line is always there, so with nothing selected the result is the heading alone.
    // Rows follow in the order shown, with tabs between the columns.
    QStringList lines = {QStringLiteral("Filename\tVersion\tDate Modified")};
    for (int row = 0; row < ListVersions->topLevelItemCount(); ++row) {
        const QTreeWidgetItem *item = ListVersions->topLevelItem(row);
        if (!item->isSelected())
            continue;
        QString line = item->text(0).trimmed();
        for (int column = 1; column < ListVersions->columnCount(); ++column)
            line += u'\t' + item->text(column).trimmed();
        lines << line;
    }
    return lines.join(u'\n');
}

void TFormAboutBox::copySelection() const
{
    QApplication::clipboard()->setText(getSelectionsText());
}

void TFormAboutBox::saveSelection()
{
    const QString fileName = TCommonDialogs::getSaveFileName(this, QString(),
        QDir::home().filePath(QStringLiteral("FileVersions.txt")),
        QStringLiteral("Text files (*.txt);;All files (*)"));
    // An empty name means that the dialog was cancelled.
    if (fileName.isEmpty())
        return;
    QFile file(fileName);
    // A failed open skips the write, and errorString() then describes whichever of the two went
    // wrong.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text)
        || file.write((getSelectionsText() + u'\n').toUtf8()) < 0)
        TMessageBox::warning(this, windowTitle(), file.errorString());
}

void TFormAboutBox::keyPressEvent(QKeyEvent *event)
{
    // Keys not used here must go on to the base class, which takes care of the usual dialog keys
    // such as Escape.
    if (event->matches(QKeySequence::Copy))
        copySelection();
    else if (event->matches(QKeySequence::SelectAll))
        ListVersions->selectAll();
    else
        TVmrForm::keyPressEvent(event);
}

bool TFormAboutBox::eventFilter(QObject *watched, QEvent *event)
{
    // The filter only watches: the event always goes on to the base class, whose answer is
    // returned. In a splash the form is transparent to the mouse, so the address cannot be clicked
    // there.
    if (watched == LblWebsite) {
        const auto colour = [this](Qt::GlobalColor c) {
            QPalette pal = LblWebsite->palette();
            pal.setColor(QPalette::WindowText, c);
            LblWebsite->setPalette(pal);
        };
        if (event->type() == QEvent::Enter)
            colour(Qt::red);
        else if (event->type() == QEvent::Leave)
            colour(Qt::blue);
        else if (event->type() == QEvent::MouseButtonRelease)
            QDesktopServices::openUrl(QUrl::fromUserInput(FWebSiteAddress));
    }
    return TVmrForm::eventFilter(watched, event);
}

void TFormAboutBox::closeEvent(QCloseEvent *event)
{
    // The base class handles the close first, because setShowState() would show a form that is
    // still visible again when its window flags change. Going back to Normal leaves the form ready
    // to serve as the about box.
    TVmrForm::closeEvent(event);
    if (currShowState == Splash)
        setShowState(Normal);
}

// --- TVmrAboutBox

TVmrAboutBox::TVmrAboutBox(QObject *owner)
    : QObject(owner)
    , FForm(new TFormAboutBox)
    , FTimer(new TVmrTimer(this))
    , FColor(QColor(0x31, 0x6C, 0xF2))
{
    connect(FTimer, &TVmrTimer::OnTimer, this, &TVmrAboutBox::timerFired);
}

TVmrAboutBox::~TVmrAboutBox()
{
    // The form is created without a parent, so it is deleted here; the timer is a child of this
    // object and goes with it.
    delete FForm;
}

void TVmrAboutBox::SetColor(const QColor &color)
{
    // Kept here as well, since updateFormAboutBoxProperties() sets the colour again before each
    // showing.
    FColor = color;
    FForm->setColor(color);
}

void TVmrAboutBox::updateFormAboutBoxProperties()
{
    // Copies are sorted and freed of duplicates, leaving the caller's lists as they are. Changes
    // made to the settings while the form is up wait for the next Execute() or ShowSplash().
    QStringList paths = AdvPaths;
    paths.removeDuplicates();
    paths.sort();
    QStringList files = AdvFileNames;
    files.removeDuplicates();
    files.sort();
    FForm->setAdvLists(paths, files);
    FForm->setIncludeVerBtn(IncludeVerBtn);
    FForm->setWebSiteAddress(WebSiteAddress);
    FForm->setProductTextOverride(ProductTextOverride);
    // With no alternative image the form keeps the picture it already has.
    if (AltCompanyImage.width() > 0)
        FForm->setCompanyImage(AltCompanyImage);
    FForm->setShowCompanyImage(ShowCompanyImage);
    FForm->setIncludeCustomButton(IncludeCustomButton);
    FForm->setCustomButtonCaption(CustomButtonCaption);
    FForm->setOnCustomButtonClick(OnCustomButtonClick);
    FForm->setColor(FColor);
    // Comes after the other settings because it measures the texts; UpdateServerName() then lays
    // the form out once more with the server line.
    FForm->loadAppInfo();
    UpdateServerName();
}

void TVmrAboutBox::UpdateServerName()
{
    // A connection takes precedence over the fixed Server text.
    FForm->setServer(ServerConnection ? ServerConnection->GetServerName() : Server);
}

void TVmrAboutBox::placeForm()
{
    // The primary screen is the fallback, also for fpMainFormCenter when no window of the
    // application is active.
    QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    if (FormPosition == fpDesktopCenter)
        area = QGuiApplication::primaryScreen()->availableVirtualGeometry();
    else if (FormPosition == fpMainFormCenter && QApplication::activeWindow())
        area = QApplication::activeWindow()->frameGeometry();
    // For an area of 1920 by 1040 at the origin and a form of 380 by 472, this is (959, 519) less
    // (189, 235), so the form goes to (770, 284).
    FForm->move(area.center() - FForm->rect().center());
}

void TVmrAboutBox::Execute()
{
    // An about box left expanded the last time opens collapsed again. The state is set before the
    // properties, since the button layout depends on it.
    FForm->setShowState(TFormAboutBox::Normal);
    updateFormAboutBoxProperties();
    placeForm();
    // Returns only when the user has closed the form, unlike ShowSplash(), which returns at once.
    FForm->exec();
}

void TVmrAboutBox::ShowSplash(quint32 milliseconds, bool waitForClose)
{
    FSplashShowing = true;
    // The application may have been ready before its splash showed: that close still counts.
    AppCloseOkay = AppCloseOkay || !waitForClose;
    // Each splash has to run its own time, whatever the one before left here.
    TimerCloseOkay = false;
    updateFormAboutBoxProperties();
    // The splash state hides the buttons and so changes the height; the form can be centred only
    // after that.
    FForm->ShowSplash();
    placeForm();
    FTimer->SetInterval(milliseconds);
    FTimer->SetEnabled(true);
}

void TVmrAboutBox::CloseSplash()
{
    // After ShowSplash(3000, true), a call at 1200 ms leaves the splash up until 3000, and a call
    // at 5000 ms closes it at once.
    AppCloseOkay = true;
    if (TimerCloseOkay)
        closeSplashForm();
}

void TVmrAboutBox::timerFired()
{
    TimerCloseOkay = true;
    // When ShowSplash() was told not to wait, this is already true and the time alone ends the
    // splash.
    if (AppCloseOkay)
        closeSplashForm();
}

void TVmrAboutBox::closeSplashForm()
{
    // The timer is stopped so that no further tick arrives for a splash that is gone.
    FTimer->SetEnabled(false);
    // Closing runs closeEvent(), which puts the form back to its normal state.
    FForm->close();
    FSplashShowing = false;
    // Reset only once the splash has ended, so that the next one waits for its own permission.
    AppCloseOkay = false;
}
