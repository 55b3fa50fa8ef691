#pragma once
// Every user-visible text is looked up by key, group and default text. The translations come
// from the language files "*.str" of the registered products; one loader serves the process.
// Without a loader (the program generator creates none) every lookup gives its default.
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

class QObject;
class QTranslator;

struct TProduct
{
    QString name;
    QString version;
};

struct TStringFile
{
    QString filename;
    QString ProductName;
    QString ProductVersion;
    QString languageName;
    int languageId = 0;
};

struct TTransString
{
    QString name;
    QString EngText;
    QString TransText;
    QString Context;
    QString group;
    bool conflict = false;
    bool verified = false;
};

class TStringLoader
{
public:
    // The one instance, created on first use; every create() needs one release().
    static TStringLoader *create();
    void release();
    // Null while no loader exists.
    static TStringLoader *instance();
    // The main application's loader: its own product and the shared dialogs' products, the
    // language files of the folder (the program folder's "languages/" when empty), and the
    // user's language from the registry, else the default choice.
    static TStringLoader *createForProduct(
        const QString &product, const QString &version, const QString &languageDir = QString());

    TStringLoader(const TStringLoader &) = delete;
    TStringLoader &operator=(const TStringLoader &) = delete;

    void addProduct(const QString &name, const QString &version);
    // Defaults to the program folder's "languages/".
    void setLanguageDir(const QString &folder);
    QString languageDir() const { return FLanguageDir; }
    // Lists the files of the registered products; true when any was accepted.
    bool loadLanguages();
    const QList<TStringFile> &stringFiles() const { return StringFiles; }
    // The listed files' language names, sorted, each once.
    QStringList getavailableLangs() const;

    // Fall back to setToDefaultLanguage when the language cannot be loaded.
    bool setLanguage(const QString &name);
    bool setLanguage(int id);
    bool setLang(const QString &name);
    bool setLang(int id);
    bool setToDefaultLanguage();
    // The system's language as the default choice sees it; tests set their own.
    int systemDefaultLangID() const { return FSystemLangID; }
    void setSystemDefaultLangID(int id) { FSystemLangID = id; }

    QString getString(const QString &key, const QString &group, const QString &def) const;
    // The loaded string itself, or null.
    const TTransString *findString(const QString &key, const QString &group) const;

    // Translates by the component names: a form and everything on it, one component, or every
    // open form (each under its own name).
    void fillApplicationForms();
    void fillForm(QObject *component, const QString &group);
    void fillComponent(QObject *component, const QString &group);

    int languageID() const { return FLanguageID; }
    int charSet() const { return FCharSet; }
    QString getLanguageName() const;
    // Tags of the loaded language for translated file names ("de-ch", "de").
    QString getLanguageExt() const;
    QString getMajorLanguageExt() const;

private:
    struct TGroup
    {
        QString name;
        // Keyed by lower-case name; the first string loaded under a name wins.
        QHash<QString, TTransString> strings;
    };

    TStringLoader();
    ~TStringLoader();
    void loadQtTranslation();
    bool readHeader(const QString &fileName, TStringFile &file) const;
    void loadAppStrings(const TStringFile &file);
    // getString without recording the lookup (StringLookupRecorder.h).
    QString lookup(const QString &key, const QString &group, const QString &def) const;
    void fillOwned(QObject *owner, const QString &group);

    QHash<QString, TProduct> Products; // keyed by lower-case name
    QList<TStringFile> StringFiles;
    int FLanguageID = 1033;
    QHash<QString, TGroup> AppStrings; // keyed by lower-case name
    QString FLanguageDir;
    int FCharSet = 1;
    int FSystemLangID;
    int references = 0;
    // Qt's own texts (a message box's standard buttons) in the loaded language.
    std::unique_ptr<QTranslator> QtTranslation;
};

// The text for the key in the group from the one loader, or the default.
QString getStr(const QString &key, const QString &group, const QString &def);
// Translates a form and what it holds; an empty group means the form's own name.
void fillForm(QObject *form, const QString &group = QString());
