/*
 * Offers the device models that suit a datalogger in a modal picture list and returns the name of
 * the one picked. OfferedDevices does the search by itself: it runs the program folder's *.MUX
 * files through the session's filter and reads name and picture from the ones that pass. Being
 * static, it also answers, without a dialog, whether there is anything to offer. Execute fills the
 * list from it through Fill, runs the dialog and hands back the name.
 */
#include "generator-ui/sensors/MuxSelection.h"

#include "generator-ui/shell/ImageComboBox.h"
#include "model/Kzmisc.h"
#include "model/devices/Datalogger.h"
#include "model/devices/DeviceModel.h"
#include "model/scriptapi/KzSession.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"

#include <QAbstractItemView>
#include <QDir>
#include <QGroupBox>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <numeric>

TMuxSelection::TMuxSelection(QWidget *parent)
    : TOKRightDlg(parent)
    , GroupModel(new QGroupBox(QStringLiteral("Device Model"), this))
    , Multiplexers(new TImageComboBox(GroupModel))
    , BtnHelp(new QPushButton(QStringLiteral("&Help"), this))
{
    setObjectName(QStringLiteral("MuxSelection"));
    setWindowTitle(QStringLiteral("Select Device Model"));
    setProperty("HelpContext", helpContext);
    Multiplexers->setObjectName(QStringLiteral("Multiplexers"));
    BtnHelp->setObjectName(QStringLiteral("BtnHelp"));
    GroupModel->setGeometry(8, 8, 284, 163);
    auto *layout = new QVBoxLayout(GroupModel);
    layout->addWidget(Multiplexers);
    layout->addStretch(1);
    BtnHelp->setGeometry(300, 68, 75, 25);
    connect(BtnHelp, &QPushButton::clicked, this, [this] { HelpShowContext(helpContext); });
    // A double-click in the open list chooses as OK does.
    connect(Multiplexers->view(), &QAbstractItemView::doubleClicked, this, [this] { done(1); });
}

QString TMuxSelection::Execute(const TDatalogger &datalogger)
{
    Fill(datalogger);
    if (parentWidget())
        setFont(parentWidget()->font());
    // Both OK and the double-click end the dialog with 1. The index test covers an empty list,
    // where Fill leaves -1.
    const bool chosen = exec() == 1 && Multiplexers->currentIndex() >= 0;
    // The name is read before the list is cleared, since clearing takes the text with it.
    const QString name = chosen ? Multiplexers->currentText() : QString();
    Multiplexers->clear();
    return name;
}

// A file is passed over when the filter returns non-zero or leaves the tree name empty, when it
// names no device, or when its device is already listed. Of two files with the same device name,
// the first by file name supplies the picture.
QList<TMuxSelection::TOffer> TMuxSelection::OfferedDevices(const TDatalogger &datalogger)
{
    TKzSession &session = TKzSession::Instance();
    const QString folder = session.ProgramFolder();
    QList<TOffer> offers;
    const QStringList files
        = QDir(folder).entryList({QStringLiteral("*.MUX")}, QDir::Files, QDir::Name);
    for (const QString &file : files) {
        const QString path = Kzmisc::DataFilePath(file);
        QString treeName;
        if (session.FilterDefinitionFile(datalogger.Name, QString(), path, 1, QString(), treeName)
                != 0
            || treeName.isEmpty())
            continue;
        const TIniFile definition(path);
        const QString name
            = definition.readString(QStringLiteral("MuxFile"), QStringLiteral("Device"));
        if (name.isEmpty()
            || std::any_of(offers.cbegin(), offers.cend(),
                [&name](const TOffer &offer) { return offer.name == name; }))
            continue;
        const QString picture
            = definition.readString(QStringLiteral("MuxFile"), QStringLiteral("ImageFile"));
        offers.append({name,
            picture.isEmpty() ? QString()
                              : Paths::findNoCase(folder, QStringLiteral("images/") + picture)});
    }
    return offers;
}

void TMuxSelection::Fill(const TDatalogger &datalogger)
{
    Multiplexers->clear();
    const QList<TOffer> offers = OfferedDevices(datalogger);
    QList<QImage> images;
    // A missing picture still takes its place, so that pictures and items stay in step.
    for (const TOffer &offer : offers)
        images.append(TDeviceModel::ModelImage(offer.picture));
    Multiplexers->SetImages(images, TDeviceModel::imageSize);
    QList<int> order(offers.size());
    std::iota(order.begin(), order.end(), 0);
    // Sorts indexes rather than the offers, because the images were already handed over in offer
    // order. Offers "B", "A" give the order 1, 0, so "A" is added first but still with image 1.
    std::stable_sort(
        order.begin(), order.end(), [&](int a, int b) { return offers[a].name < offers[b].name; });
    for (const int item : std::as_const(order))
        Multiplexers->AddItem(offers[item].name, item, item);
    Multiplexers->setCurrentIndex(offers.isEmpty() ? -1 : 0);
}
