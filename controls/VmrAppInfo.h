#pragma once
// Application information: the version information of the program file (or of any other file),
// the program's work and settings folders, the few registry values the maker's programs share,
// and the options of the command line.
//
// Work folder of a program: the command-line option "workdir"; else the value "WorkDir" under
// the per-machine key "SOFTWARE\Velmorr\<product>\<version>", or, when that key does not exist,
// under "SOFTWARE\Velmorr\<product>"; else ~/Velmorrtek/<product>/<version>/. Its settings
// folder is "sys/inifiles/" beneath it. Both are created when missing.
#include <QObject>
#include <QString>
#include <QStringList>

#include <array>

class TVmrAppInfo : public QObject
{
public:
    // Indexes of ReadInfo: the ten texts of the version information, then the file's name.
    enum InfoIndex {
        InfoCompanyName,
        InfoFileDescription,
        InfoFileVersion,
        InfoInternalName,
        InfoLegalCopyright,
        InfoLegalTradeMarks,
        InfoOriginalFilename,
        InfoProductName,
        InfoProductVersion,
        InfoComments,
        InfoFileName,
    };

    // Reads the version information of the running program.
    explicit TVmrAppInfo(QObject *owner = nullptr);

    // Reads the version information of the file instead. A file without any has Valid false and
    // empty texts; the four numbers then keep the values they had.
    void SetFileName(const QString &file);
    QString ReadInfo(int index) const;

    bool Valid() const { return FValid; }
    QString CompanyName() const { return FInfo[InfoCompanyName]; }
    QString FileDescription() const { return FInfo[InfoFileDescription]; }
    // After a successful read: major.minor.release.build, whatever the file's text says.
    QString FileVersion() const { return FInfo[InfoFileVersion]; }
    QString InternalName() const { return FInfo[InfoInternalName]; }
    QString LegalCopyright() const { return FInfo[InfoLegalCopyright]; }
    QString LegalTradeMarks() const { return FInfo[InfoLegalTradeMarks]; }
    QString OriginalFilename() const { return FInfo[InfoOriginalFilename]; }
    QString ProductName() const { return FInfo[InfoProductName]; }
    QString ProductVersion() const { return FInfo[InfoProductVersion]; }
    QString Comments() const { return FInfo[InfoComments]; }
    int MajorVer() const { return FMajorVer; }
    int MinorVer() const { return FMinorVer; }
    int ReleaseVer() const { return FReleaseVer; }
    int BuildVer() const { return FBuildVer; }
    // major.minor, for example "2.1".
    QString getFileVersionShort() const;
    QString FileVersionShort() const { return getFileVersionShort(); }

    // The arguments that getWorkDir takes its option from: the program's own unless set.
    void setArguments(const QStringList &arguments);

    // Both end with '/'.
    QString getWorkDir(const QString &product, const QString &version) const;
    QString getIniDir(const QString &product, const QString &version) const;
    // Empty when neither key holds the value.
    static QString getRegistryWorkDir(const QString &product, const QString &version);
    // The per-machine key of the product that exists, versioned first; false when neither does.
    static bool OpenRegKey(const QString &product, const QString &version, QString *key);

    // "Language" under the current user's "SOFTWARE\Velmorr"; 0 when missing.
    static int getLanguageID();
    static bool setLanguageID(int id);

    // The program of one of the maker's common applications, from its per-machine key
    // "SOFTWARE\Velmorr\<name>": the file "Executable" in the folder "AppDir" (a Windows program
    // name means the Linux program of that name). Empty when the key does not exist.
    static QString getCommonAppExe(const QString &name);

    // The running program's file name without folder and extension.
    static QString getExeBaseName();

private:
    void LoadFileInfo(const QString &file);

    std::array<QString, 11> FInfo;
    bool FValid = false;
    int FMajorVer = 0;
    int FBuildVer = 0;
    int FReleaseVer = 0;
    int FMinorVer = 0;
    QStringList m_arguments;
    bool m_argumentsSet = false;
};

// The value of the option "name=value" among the program's arguments. An argument may start
// with "--", "/" or "-"; names are compared without regard to letter case; the first match wins.
// Empty when no argument matches.
QString getCommandLineOptionValue(const QString &name);
// The same among the given arguments (without the program's name).
QString getCommandLineOptionValue(const QString &name, const QStringList &arguments);
