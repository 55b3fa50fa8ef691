/*
 * Reads a menu description from a datalogger's definition file into a caption, a help context and
 * entries, and asks the user to pick an entry when the stored choice matches none. The dialog's
 * Check drives this: it loads the stored choices, parses the description, fills the list, lays out
 * the question and runs modally. What is compared and stored is an entry's caption, not its key,
 * so changing a caption in a definition file can bring the question up again.
 */
#include "generator-ui/shell/MenuArbitrator.h"

#include "model/Kzmisc.h"
#include "model/devices/Datalogger.h"
#include "model/scriptapi/KzSession.h"
#include "platform/IniFile.h"

#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QPushButton>

#include <algorithm>

namespace {

constexpr int maxEntries = 5;

bool isMenu(const QString &menuName, const char *name)
{
    return menuName.compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
}

} // namespace

// The first two fields are cut off at commas before the rest is split at bars.
// "Mode,12,&Fast,a|Slow,b" gives the caption Mode, help context 12, a default entry Fast with key
// a and an entry Slow with key b. A help context that is no number becomes 0.
TIntegrationMenu TIntegrationMenu::Parse(const QString &description)
{
    TIntegrationMenu menu;
    menu.caption = description.section(QLatin1Char(','), 0, 0).trimmed();
    bool number = false;
    const int context = description.section(QLatin1Char(','), 1, 1).trimmed().toInt(&number);
    menu.helpContext = number ? context : 0;
    const QString entries = description.section(QLatin1Char(','), 2);
    for (const QString &item : entries.split(QLatin1Char('|'), Qt::SkipEmptyParts)) {
        if (menu.entries.size() == maxEntries)
            break;
        TEntry entry;
        entry.caption = item.section(QLatin1Char(','), 0, 0).trimmed();
        // Everything after the first comma is the key, so a key may itself hold commas.
        entry.key = item.section(QLatin1Char(','), 1).trimmed();
        // Tested after trimming, so spaces before the "&" do not hide it; the mark is then removed
        // so that it neither shows in the list nor spoils the comparison with a stored choice.
        entry.isDefault = entry.caption.startsWith(QLatin1Char('&'));
        if (entry.isDefault)
            entry.caption.remove(0, 1);
        menu.entries.append(entry);
    }
    return menu;
}

QString TIntegrationMenu::Description(const TDatalogger &datalogger, const QString &menuName)
{
    const TIniFile definition(Kzmisc::DataFilePath(datalogger.Filename));
    return definition.readString(QStringLiteral("MENU"), menuName);
}

int TIntegrationMenu::ChosenEntry(const QString &choice) const
{
    int chosen = -1;
    for (int index = 0; index < entries.size(); ++index) {
        if (entries[index].isDefault
            || entries[index].caption.compare(choice, Qt::CaseInsensitive) == 0)
            chosen = index;
    }
    return chosen;
}

TDynamicMenuArbitrator::TDynamicMenuArbitrator(QWidget *parent)
    : TOKBottomDlg(parent)
    , Prompt(new QLabel(this))
    , SubMenus(new QComboBox(this))
    , HelpBtn(new QPushButton(QStringLiteral("&Help"), this))
{
    setObjectName(QStringLiteral("DynamicMenuArbitrator"));
    Prompt->setObjectName(QStringLiteral("Prompt"));
    Prompt->setWordWrap(true);
    Prompt->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    SubMenus->setObjectName(QStringLiteral("SubMenus"));
    HelpBtn->setObjectName(QStringLiteral("HelpBtn"));
    HelpBtn->setFixedSize(OKBtn->size());
    // Three buttons under the frame, centred as the two of the base are.
    const int top = OKBtn->y();
    OKBtn->move(36, top);
    CancelBtn->move(119, top);
    HelpBtn->move(202, top);
    // The property is read at the click, so help opens at the context Check set before running the
    // dialog.
    connect(HelpBtn, &QPushButton::clicked, this,
        [this] { HelpShowContext(property("HelpContext").toInt()); });
}

bool TDynamicMenuArbitrator::Check(const TDatalogger &datalogger, const QString &menuName)
{
    const bool integration = isMenu(menuName, "Integration");
    if (!integration && !isMenu(menuName, "Supports"))
        return true;
    QString integrationChoice;
    QString supportsChoice;
    Kzmisc::ReadIntegrationSettings(datalogger.Name, integrationChoice, supportsChoice);
    const TIntegrationMenu menu
        = TIntegrationMenu::Parse(TIntegrationMenu::Description(datalogger, menuName));
    if (menu.entries.isEmpty())
        return true;
    // A reference into the pair read above: the picked caption replaces only this menu's string,
    // and the other menu's choice is written back as it was read.
    QString &choice = integration ? integrationChoice : supportsChoice;
    int offered = -1;
    SubMenus->clear();
    // Each entry that does not match is added, so a list row has the index of its entry and
    // offered serves for both. The first default is preselected, or row 0 when there is none.
    for (int index = 0; index < menu.entries.size(); ++index) {
        const TIntegrationMenu::TEntry &entry = menu.entries[index];
        if (entry.caption.compare(choice, Qt::CaseInsensitive) == 0)
            return true;
        if (entry.isDefault && offered < 0)
            offered = index;
        SubMenus->addItem(entry.caption);
    }
    setWindowTitle(menu.caption);
    Prompt->setText(menu.caption);
    // Must follow the filling of the list and the prompt, whose heights it measures.
    PlaceQuestion();
    setProperty("HelpContext", menu.helpContext);
    SubMenus->setCurrentIndex(std::max(offered, 0));
    if (exec() != 1)
        return false;
    choice = SubMenus->currentText();
    Kzmisc::WriteIntegrationSettings(datalogger.Name, integrationChoice, supportsChoice);
    return true;
}

void TDynamicMenuArbitrator::PlaceQuestion()
{
    // The question stands right above its list, the two together in the middle of the frame,
    // however many lines the question takes.
    const QRect frame = Bevel1->geometry();
    // In a frame 100 high, a question of 30 and a list of 22 make a block of 60 that starts 20
    // below the frame's top. The minimum of 8 keeps the start of a very long question inside the
    // frame.
    const int width = frame.width() - 24;
    const int promptHeight = Prompt->heightForWidth(width);
    const int listHeight = SubMenus->sizeHint().height();
    const int height = promptHeight + 8 + listHeight;
    const int top = frame.top() + std::max(8, (frame.height() - height) / 2);
    Prompt->setGeometry(frame.left() + 12, top, width, promptHeight);
    SubMenus->setGeometry(frame.left() + 12, top + promptHeight + 8, width, listHeight);
}
