/*
 * Finds translated texts in XML language files and puts them on the program's forms. Products and
 * folder are set first, loadLanguages then lists the matching files by their headers alone, and
 * setLang reads the strings of one language into AppStrings, a table of groups and keys. From
 * there texts leave in two ways: code asks for one with getStr, or fillForm walks the object tree
 * and builds keys from object names, such as "okButton.Caption". Choosing a language also swaps
 * Qt's own translation and refills the existing forms. Lookups and shown texts are handed to
 * StringLookupRecorder along the way.
 */
#include "controls/StringLoader.h"

#include "controls/LanguageTags.h"
#include "controls/StringLoaderFillable.h"
#include "controls/StringLookupRecorder.h"
#include "controls/VmrAppInfo.h"
#include "controls/VmrForm.h"
#include "messaging/core/Trace.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QDomDocument>
#include <QElapsedTimer>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextEdit>
#include <QToolBar>
#include <QTranslator>
#include <QTreeWidget>
#include <QXmlStreamReader>

#include <algorithm>

namespace {

// Set by the first create() and null again after the last release(). getStr and the free fillForm
// look here on each call, so they follow the loader as it comes and goes.
TStringLoader *theLoader = nullptr;

// Lines as a list box takes them from one text: CR, LF or CR LF end a line, and a final line
// break adds no empty line.
QStringList splitLines(QString text)
{
    // CR LF has to be replaced before the single CR, or it would count as two line ends.
    // "A\r\nB\r" becomes "A\nB\n", loses its last break and gives the two lines A and B.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"))
        .replace(QLatin1Char('\r'), QLatin1Char('\n'));
    if (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    return text.split(QLatin1Char('\n'));
}

// Qt keeps the pages of a tab widget in an inner stacked widget, so the tab widget is the page's
// grandparent. The indexOf check refuses other widgets that happen to sit at that depth; null
// means the widget is no page.
QTabWidget *tabWidgetOf(QWidget *page)
{
    QWidget *stack = page->parentWidget();
    auto *tabs = stack ? qobject_cast<QTabWidget *>(stack->parentWidget()) : nullptr;
    return tabs && tabs->indexOf(page) >= 0 ? tabs : nullptr;
}

void setHint(QObject *component, const QString &hint)
{
    if (auto *action = qobject_cast<QAction *>(component))
        action->setToolTip(hint);
    else if (auto *widget = qobject_cast<QWidget *>(component))
        widget->setToolTip(hint);
}

// Menus, labels, buttons and group boxes are widgets too, so the general widget branch must stay
// last. There a tab page passes the caption to its tab, and a window, form or tool bar takes it as
// its title; other widgets are left as they are.
void setCaption(QObject *component, const QString &caption)
{
    if (auto *action = qobject_cast<QAction *>(component))
        action->setText(caption);
    else if (auto *menu = qobject_cast<QMenu *>(component))
        menu->setTitle(caption);
    else if (auto *label = qobject_cast<QLabel *>(component))
        label->setText(caption);
    else if (auto *button = qobject_cast<QAbstractButton *>(component))
        button->setText(caption);
    else if (auto *box = qobject_cast<QGroupBox *>(component))
        box->setTitle(caption);
    else if (auto *widget = qobject_cast<QWidget *>(component)) {
        if (QTabWidget *tabs = tabWidgetOf(widget))
            tabs->setTabText(tabs->indexOf(widget), caption);
        else if (widget->isWindow() || qobject_cast<TVmrForm *>(widget)
            || qobject_cast<QToolBar *>(widget))
            widget->setWindowTitle(caption);
    }
}

// Reads back what setCaption would write, with the same tests in the same order. Keep the two in
// step, or texts get recorded under keys that change something else. Separators and components
// without a caption give an empty text.
QString shownCaption(QObject *component)
{
    if (auto *action = qobject_cast<QAction *>(component))
        return action->isSeparator() ? QString() : action->text();
    if (auto *menu = qobject_cast<QMenu *>(component))
        return menu->title();
    if (auto *label = qobject_cast<QLabel *>(component))
        return label->text();
    if (auto *button = qobject_cast<QAbstractButton *>(component))
        return button->text();
    if (auto *box = qobject_cast<QGroupBox *>(component))
        return box->title();
    if (auto *widget = qobject_cast<QWidget *>(component)) {
        if (QTabWidget *tabs = tabWidgetOf(widget))
            return tabs->tabText(tabs->indexOf(widget));
        if (widget->isWindow() || qobject_cast<TVmrForm *>(widget)
            || qobject_cast<QToolBar *>(widget))
            return widget->windowTitle();
    }
    return {};
}

QString shownHint(QObject *component)
{
    if (auto *action = qobject_cast<QAction *>(component)) {
        // An action without a tool tip of its own shows its text as one.
        QString text = action->text();
        // "&Open..." is reduced to "Open", which is also what QAction::toolTip() makes up when no
        // tip was set; such a tip is not a hint of its own and gives an empty text.
        text.remove(QLatin1String("...")).remove(QLatin1Char('&'));
        return action->toolTip() == text ? QString() : action->toolTip();
    }
    if (auto *widget = qobject_cast<QWidget *>(component))
        return widget->toolTip();
    return {};
}

// Covers the same two kinds of component as setItems; anything else gives an empty list, which the
// caller takes as having no items.
QStringList shownItems(QObject *component)
{
    QStringList items;
    if (auto *combo = qobject_cast<QComboBox *>(component))
        for (int i = 0; i < combo->count(); ++i)
            items.append(combo->itemText(i));
    else if (auto *list = qobject_cast<QListWidget *>(component))
        for (int i = 0; i < list->count(); ++i)
            items.append(list->item(i)->text());
    return items;
}

QStringList shownColumnCaptions(QObject *component)
{
    QStringList captions;
    if (auto *view = qobject_cast<QTreeWidget *>(component))
        for (int i = 0; i < view->columnCount(); ++i)
            captions.append(view->headerItem()->text(i));
    return captions;
}

// Numbers, names of things and other data need no translation; a text with a word does.
bool hasWords(const QString &text)
{
    // "100 %" has no letter and is passed over, while "12 px" counts as words.
    return std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c.isLetter(); });
}

// The keys under which a translation of what the component shows now would be found.
void recordShownTexts(QObject *component, const QString &group)
{
    const QString name = component->objectName();
    const auto recordIfWords = [&](QLatin1String suffix, const QString &shown) {
        if (hasWords(shown))
            StringLookupRecorder::record(group, name + suffix, shown);
    };
    // The hint comes before the early return because fillComponent also gives a hint to grids and
    // to components that fill themselves, though it sets no other text on them.
    recordIfWords(QLatin1String(".Hint"), shownHint(component));
    if (dynamic_cast<iStringLoaderFillable *>(component) || qobject_cast<QTableWidget *>(component))
        return;
    recordIfWords(QLatin1String(".Caption"), shownCaption(component));
    // One item per line is the form in which fillComponent reads this key back through splitLines.
    // Column captions are recorded only when the items hold no words, as a translation found for
    // the items keeps the columns from being looked up.
    const QString items = shownItems(component).join(QLatin1Char('\n'));
    if (hasWords(items))
        recordIfWords(QLatin1String(".Items.Text"), items);
    else
        recordIfWords(QLatin1String(".Columns.Captions"),
            shownColumnCaptions(component).join(QLatin1Char('\n')));
}

// The text goes in as plain text, so markup in a translation is shown literally in a QTextEdit. A
// combo box that is not editable changes only when one of its items matches the text.
void setText(QObject *component, const QString &text)
{
    if (auto *edit = qobject_cast<QLineEdit *>(component))
        edit->setText(text);
    else if (auto *memo = qobject_cast<QPlainTextEdit *>(component))
        memo->setPlainText(text);
    else if (auto *rich = qobject_cast<QTextEdit *>(component))
        rich->setPlainText(text);
    else if (auto *combo = qobject_cast<QComboBox *>(component))
        combo->setCurrentText(text);
}

// Items are renamed in place so that selections, check marks and item data survive.
void setItems(QObject *component, const QStringList &lines)
{
    if (auto *combo = qobject_cast<QComboBox *>(component)) {
        // Surplus items go from the end, so the indexes of the others stay valid. With three items
        // and two lines the third is removed and the first two renamed; with four lines one is
        // added.
        while (combo->count() > lines.size())
            combo->removeItem(combo->count() - 1);
        for (int i = 0; i < lines.size(); ++i) {
            if (i < combo->count())
                combo->setItemText(i, lines[i]);
            else
                combo->addItem(lines[i]);
        }
    } else if (auto *list = qobject_cast<QListWidget *>(component)) {
        // takeItem hands the item over to the caller, so it has to be deleted here.
        while (list->count() > lines.size())
            delete list->takeItem(list->count() - 1);
        for (int i = 0; i < lines.size(); ++i) {
            if (i < list->count())
                list->item(i)->setText(lines[i]);
            else
                list->addItem(lines[i]);
        }
    }
}

// All captions or none: unless there is exactly one line per column the header stays as it was, so
// a translation made for another set of columns cannot label the wrong ones.
void setColumnCaptions(QObject *component, const QStringList &lines)
{
    auto *view = qobject_cast<QTreeWidget *>(component);
    if (!view || view->columnCount() != lines.size())
        return;
    for (int i = 0; i < lines.size(); ++i)
        view->headerItem()->setText(i, lines[i]);
}

} // namespace

// The application object must exist by now, since Qt derives the program folder from it. No file
// is read yet; until a language is loaded lookups give their defaults.
TStringLoader::TStringLoader()
    : FLanguageDir(QCoreApplication::applicationDirPath() + QLatin1String("/languages/"))
    , FSystemLangID(LanguageTags::systemDefaultId())
{
}

// Qt does not own an installed translator, so it is taken out of the application before the member
// frees it.
TStringLoader::~TStringLoader()
{
    if (QtTranslation)
        QCoreApplication::removeTranslator(QtTranslation.get());
}

// Later calls return the same loader and only raise the count, so settings made by one holder are
// seen by all the others.
TStringLoader *TStringLoader::create()
{
    if (!theLoader)
        theLoader = new TStringLoader;
    ++theLoader->references;
    return theLoader;
}

// After two create() calls the first release() leaves a count of 1 and returns; the second reaches
// 0 and deletes the loader. A holder must not use its pointer after its own release(). The global
// pointer is cleared first, so nothing finds the loader while it is being destroyed.
void TStringLoader::release()
{
    if (--references > 0)
        return;
    theLoader = nullptr;
    delete this;
}

TStringLoader *TStringLoader::instance()
{
    return theLoader;
}

// Products and folder must be set before loadLanguages, which filters by the one and searches the
// other. Failure to load is only traced: the caller still gets a loader, whose lookups give
// defaults, and owes it one release().
TStringLoader *TStringLoader::createForProduct(
    const QString &product, const QString &version, const QString &languageDir)
{
    TStringLoader *loader = create();
    loader->addProduct(product, version);
    for (const char *shared : {"TeeChartDialogs_50", "VmrDialogs_50", "VmrClientTools_50"})
        loader->addProduct(QLatin1String(shared), QStringLiteral("5.0"));
    if (!languageDir.isEmpty())
        loader->setLanguageDir(languageDir);
    if (!loader->loadLanguages() || !loader->setLanguage(TVmrAppInfo::getLanguageID()))
        trace(QStringLiteral("Unable to Load Language Files"));
    return loader;
}

// Registering a name again, in whatever case, replaces its version. The change counts from the
// next loadLanguages.
void TStringLoader::addProduct(const QString &name, const QString &version)
{
    Products.insert(name.toLower(), {name, version});
}

// Keeps the folder in Qt's form with a closing slash, as the constructor does. Files already
// listed stay listed until loadLanguages runs again.
void TStringLoader::setLanguageDir(const QString &folder)
{
    FLanguageDir = QDir::fromNativeSeparators(folder);
    if (!FLanguageDir.endsWith(QLatin1Char('/')))
        FLanguageDir += QLatin1Char('/');
}

// The header is the product and version seen before the first "languageid" attribute of the
// document; the parse stops there, so a file broken further on is still listed.
bool TStringLoader::readHeader(const QString &fileName, TStringFile &file) const
{
    QFile device(fileName);
    if (!device.open(QIODevice::ReadOnly))
        return false;
    QXmlStreamReader xml(&device);
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        const QXmlStreamAttributes attributes = xml.attributes();
        // Attributes come in document order, so product and version have to precede languageid, in
        // the same element or an earlier one. With languageid first the product name stays empty
        // and loadLanguages passes the file over. An id that is not a decimal number refuses the
        // file.
        for (const QXmlStreamAttribute &attribute : attributes) {
            const QStringView name = attribute.qualifiedName();
            if (name == u"product")
                file.ProductName = attribute.value().toString();
            else if (name == u"version")
                file.ProductVersion = attribute.value().toString();
            else if (name == u"languageid") {
                bool ok = false;
                file.languageId = attribute.value().toInt(&ok);
                return ok;
            }
        }
    }
    return false;
}

bool TStringLoader::loadLanguages()
{
    QElapsedTimer loadTime;
    loadTime.start();
    StringFiles.clear();
    const QDir folder(FLanguageDir);
    // The sorted order matters beyond display: it decides which file's string wins when two define
    // the same key, and which language is the last resort of setToDefaultLanguage.
    const QStringList names = folder.entryList({QStringLiteral("*.str")},
        QDir::Files | QDir::Hidden | QDir::System, QDir::Name | QDir::IgnoreCase);
    for (const QString &name : names) {
        TStringFile file;
        file.filename = folder.filePath(name);
        if (!readHeader(file.filename, file) || file.ProductName.isEmpty())
            continue;
        // The product name is compared without regard to case but the version must match exactly:
        // a file marked "5" is not taken for a product registered as "5.0".
        const auto product = Products.constFind(file.ProductName.toLower());
        if (product == Products.constEnd() || product->version != file.ProductVersion)
            continue;
        file.languageName = LanguageTags::displayName(file.languageId);
        StringFiles.append(file);
    }
    CustomTrace(
        QStringLiteral("StringLoader"), QStringLiteral("LoadTime = %1").arg(loadTime.elapsed()));
    return !StringFiles.isEmpty();
}

// A language usually has one file per product, so its name can occur several times in the list and
// is reduced to one.
QStringList TStringLoader::getavailableLangs() const
{
    QStringList names;
    for (const TStringFile &file : StringFiles)
        names.append(file.languageName);
    names.sort(Qt::CaseInsensitive);
    names.removeDuplicates();
    return names;
}

// False only when the default choice found nothing to load either.
bool TStringLoader::setLanguage(const QString &name)
{
    return setLang(name) || setToDefaultLanguage();
}

bool TStringLoader::setLanguage(int id)
{
    return setLang(id) || setToDefaultLanguage();
}

bool TStringLoader::setLang(const QString &name)
{
    if (name.isEmpty())
        return false;
    // Emptied before the search, so nothing of the former language mixes with the new one. A name
    // that no listed file has therefore leaves no strings at all, and setLanguage goes on to the
    // default language.
    AppStrings.clear();
    bool read = false;
    // The loop does not stop at the first match because the strings of one language may be spread
    // over the files of several products.
    for (const TStringFile &file : std::as_const(StringFiles)) {
        if (file.languageName != name)
            continue;
        loadAppStrings(file);
        read = true;
    }
    if (read) {
        // Has to follow the loop: loadAppStrings sets FLanguageID, from which the Qt translation
        // is chosen. Forms are filled once, when all files are in.
        loadQtTranslation();
        fillApplicationForms();
    }
    return read;
}

// Qt's translations are installed with Qt (Debian's qt6-translations-l10n); a language they lack
// leaves Qt's texts in English.
void TStringLoader::loadQtTranslation()
{
    // The former translation goes first, so that a language for which Qt has none does not keep
    // showing the previous one.
    if (QtTranslation)
        QCoreApplication::removeTranslator(QtTranslation.get());
    QtTranslation.reset();
    const QLocale language(getLanguageExt().replace(QLatin1Char('-'), QLatin1Char('_')));
    auto translation = std::make_unique<QTranslator>();
    // Qt's source texts are English already, so English needs no translator.
    if (language.language() == QLocale::English
        || !translation->load(language, QStringLiteral("qtbase"), QStringLiteral("_"),
            QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return;
    QCoreApplication::installTranslator(translation.get());
    QtTranslation = std::move(translation);
}

// The id is turned into a name by the same function that named the listed files, so both ways of
// choosing a language compare alike.
bool TStringLoader::setLang(int id)
{
    return setLang(LanguageTags::displayName(id));
}

// Tries the system's exact language, then a listed one with the same low byte, then English, then
// the first listed. For a Swiss German system, 2055 or 0x0807, a German file with 1031 or 0x0407
// fits in the second step, as both end in 07.
bool TStringLoader::setToDefaultLanguage()
{
    const QString channel = QStringLiteral("StringLoader");
    const QString systemChoice = QStringLiteral("set to systemDefaultLangID %1").arg(FSystemLangID);
    if (setLang(FSystemLangID)) {
        CustomTrace(channel, systemChoice);
        return true;
    }
    for (const TStringFile &file : std::as_const(StringFiles)) {
        if ((file.languageId & 0xFF) == (FSystemLangID & 0xFF) && setLang(file.languageName)) {
            CustomTrace(channel, systemChoice);
            return true;
        }
    }
    if (setLang(LanguageTags::englishId)) {
        CustomTrace(channel, QStringLiteral("set to ENGLISHID"));
        return true;
    }
    if (StringFiles.isEmpty() || !setLang(StringFiles.first().languageName))
        return false;
    CustomTrace(channel,
        QStringLiteral("set to First available: %1").arg(StringFiles.first().languageName));
    return true;
}

// A file that cannot be parsed as a whole adds no strings: its texts show their defaults.
// Groups and strings without a name are left out, and of two strings with one name in a group
// the first loaded wins.
void TStringLoader::loadAppStrings(const TStringFile &file)
{
    QFile device(file.filename);
    QDomDocument document;
    if (!device.open(QIODevice::ReadOnly) || !document.setContent(&device)) {
        // The id from the header still counts, so the language is taken as chosen and setLang
        // reports success. The character set keeps its former value.
        FLanguageID = file.languageId;
        return;
    }
    const QDomElement root = document.documentElement();
    bool ok = false;
    const int id = root.attribute(QStringLiteral("languageid")).toInt(&ok);
    FLanguageID = ok ? id : LanguageTags::englishId;
    const int charSet = root.attribute(QStringLiteral("CharSet")).toInt(&ok);
    FCharSet = ok ? charSet : 1;

    for (QDomElement groupElement = root.firstChildElement(QStringLiteral("group"));
         !groupElement.isNull();
         groupElement = groupElement.nextSiblingElement(QStringLiteral("group"))) {
        if (!groupElement.hasAttribute(QStringLiteral("name")))
            continue;
        const QString groupName = groupElement.attribute(QStringLiteral("name"));
        // Groups of the same name merge, within a file and across files, whatever their case. The
        // spelling met first is kept as the group's name.
        TGroup &group = AppStrings[groupName.toLower()];
        if (group.name.isEmpty())
            group.name = groupName;
        for (QDomElement element = groupElement.firstChildElement(QStringLiteral("string"));
             !element.isNull(); element = element.nextSiblingElement(QStringLiteral("string"))) {
            if (!element.hasAttribute(QStringLiteral("name")))
                continue;
            TTransString string;
            string.name = element.attribute(QStringLiteral("name"));
            string.group = group.name;
            // A missing element gives an empty text here; an empty translation later makes lookup
            // fall back to the English one.
            string.EngText = element.firstChildElement(QStringLiteral("english")).text();
            string.TransText = element.firstChildElement(QStringLiteral("translated")).text();
            string.Context = element.firstChildElement(QStringLiteral("context")).text();
            // The mere presence of these two elements counts, whatever they contain.
            string.conflict = !element.firstChildElement(QStringLiteral("conflict")).isNull();
            string.verified = !element.firstChildElement(QStringLiteral("verified")).isNull();
            const QString key = string.name.toLower();
            // insert would replace an existing entry, so this test is what lets the first string
            // win.
            if (!group.strings.contains(key))
                group.strings.insert(key, string);
        }
    }
}

// The request is recorded with its default before the search, so found and missing keys are both
// reported.
QString TStringLoader::getString(const QString &key, const QString &group, const QString &def) const
{
    StringLookupRecorder::record(group, key, def);
    return lookup(key, group, def);
}

// The pointer leads into AppStrings and holds only until the next language is loaded. Case does
// not matter in either name.
const TTransString *TStringLoader::findString(const QString &key, const QString &group) const
{
    const auto groupIt = AppStrings.constFind(group.toLower());
    if (groupIt == AppStrings.constEnd())
        return nullptr;
    const auto string = groupIt->strings.constFind(key.toLower());
    return string == groupIt->strings.constEnd() ? nullptr : &*string;
}

// The default stands in only for a key or group that does not exist. An entry without a
// translation gives its English text, and one with neither gives an empty text, not the default.
QString TStringLoader::lookup(const QString &key, const QString &group, const QString &def) const
{
    const auto groupIt = AppStrings.constFind(group.toLower());
    if (groupIt == AppStrings.constEnd())
        return def;
    const auto string = groupIt->strings.constFind(key.toLower());
    if (string == groupIt->strings.constEnd())
        return def;
    return string->TransText.isEmpty() ? string->EngText : string->TransText;
}

// Runs over all widgets, hidden ones included, and so also reaches forms nested in other forms,
// which fillOwned leaves out. Each is filled under its own object name.
void TStringLoader::fillApplicationForms()
{
    const QWidgetList widgets = QApplication::allWidgets();
    for (QWidget *widget : widgets)
        if (auto *form = qobject_cast<TVmrForm *>(widget))
            fillForm(form, QString());
}

void TStringLoader::fillForm(QObject *component, const QString &group)
{
    const QString name = group.isEmpty() ? component->objectName() : group;
    fillComponent(component, name);
    fillOwned(component, name);
}

// Everything placed on a form belongs to it, however deeply nested, except what translates
// itself: a form inside the form, and a component that fills its own parts.
void TStringLoader::fillOwned(QObject *owner, const QString &group)
{
    // The list is a copy, so children added while a component is being filled do not disturb the
    // loop.
    const QObjectList children = owner->children();
    for (QObject *child : children) {
        if (qobject_cast<TVmrForm *>(child))
            continue;
        // A child without a name gets no texts but is still searched, so named components inside
        // an unnamed container are reached.
        fillComponent(child, group);
        if (!dynamic_cast<iStringLoaderFillable *>(child))
            fillOwned(child, group);
    }
}

// Keys are the object name plus a suffix, so a component without a name cannot be translated. An
// empty result means that there is nothing to set, and the component keeps the text it has.
void TStringLoader::fillComponent(QObject *component, const QString &group)
{
    const QString name = component->objectName();
    if (name.isEmpty())
        return;
    // Must come before the texts are set, or the translation would be recorded in place of the
    // text the component showed until now.
    if (StringLookupRecorder::enabled())
        recordShownTexts(component, group);
    // Most of these keys exist for few components: only what a component shows is recorded.
    const auto text = [&](QLatin1String suffix) { return lookup(name + suffix, group, {}); };

    const QString hint = text(QLatin1String(".Hint"));
    if (!hint.isEmpty())
        setHint(component, hint);
    if (auto *fillable = dynamic_cast<iStringLoaderFillable *>(component)) {
        fillable->StringLoaderFill(group, FCharSet);
        return;
    }
    // A grid's cells are data, never texts of the form.
    if (qobject_cast<QTableWidget *>(component))
        return;
    const QString caption = text(QLatin1String(".Caption"));
    if (!caption.isEmpty())
        setCaption(component, caption);
    const QString body = text(QLatin1String(".Text"));
    if (!body.isEmpty())
        setText(component, body);
    // Items take precedence: column captions are looked up only when the component has neither an
    // items text nor a tabs text.
    const QString items = text(QLatin1String(".Items.Text"));
    if (!items.isEmpty())
        setItems(component, splitLines(items));
    else if (text(QLatin1String(".Tabs.Text")).isEmpty()) {
        const QString columns = text(QLatin1String(".Columns.Captions"));
        if (!columns.isEmpty())
            setColumnCaptions(component, splitLines(columns));
    }
}

QString TStringLoader::getLanguageName() const
{
    return LanguageTags::displayName(FLanguageID);
}

// For 2055 the primary part is 7 and the sub part 2, and the tag of that row is returned. An id
// without a row falls back to its abbreviation.
QString TStringLoader::getLanguageExt() const
{
    if (const TXMLLang *row
        = LanguageTags::find(PRIMARYLANGID(FLanguageID), SUBLANGID(FLanguageID)))
        return QString::fromLatin1(row->tag);
    return LanguageTags::abbreviation(FLanguageID);
}

// Looks up the row with sub language 0, the one that stands for the language without a country;
// empty when there is none.
QString TStringLoader::getMajorLanguageExt() const
{
    if (const TXMLLang *row = LanguageTags::find(PRIMARYLANGID(FLanguageID), 0))
        return QString::fromLatin1(row->tag);
    return {};
}

// Works with or without a loader, so callers need no check of their own. The lookup is recorded in
// both cases.
QString getStr(const QString &key, const QString &group, const QString &def)
{
    if (const TStringLoader *loader = TStringLoader::instance())
        return loader->getString(key, group, def);
    StringLookupRecorder::record(group, key, def);
    return def;
}

void fillForm(QObject *form, const QString &group)
{
    if (TStringLoader *loader = TStringLoader::instance()) {
        loader->fillForm(form, group);
    } else if (StringLookupRecorder::enabled()) {
        // A loader without strings changes nothing and records what a loaded one would translate.
        TStringLoader *recorder = TStringLoader::create();
        // With no strings loaded every lookup comes back empty, so no text is set from here. The
        // release() then drops the only reference, and instance() is null again as before the
        // call.
        recorder->fillForm(form, group);
        recorder->release();
    }
}
