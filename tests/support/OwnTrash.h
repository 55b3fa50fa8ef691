#pragma once
// The desktop's trash of a home of the test's own, which has no data folder yet, as a new
// account's: what a test sends to the trash lands there, and the user's own trash is untouched.
// The environment is as it was once the object goes.
#include "tests/support/TempDir.h"

#include <QByteArray>
#include <QDir>
#include <QStringList>

class OwnTrash
{
public:
    OwnTrash()
        : m_oldHome(qgetenv("HOME"))
        , m_oldData(qgetenv("XDG_DATA_HOME"))
    {
        qputenv("HOME", m_home.path().toLocal8Bit());
        qputenv("XDG_DATA_HOME", (m_home.path() + "/.local/share").toLocal8Bit());
    }
    ~OwnTrash()
    {
        qputenv("HOME", m_oldHome);
        qputenv("XDG_DATA_HOME", m_oldData);
    }
    OwnTrash(const OwnTrash &) = delete;
    OwnTrash &operator=(const OwnTrash &) = delete;

    // The files in the trash, by name.
    QStringList files() const
    {
        return QDir(m_home.path() + "/.local/share/Trash/files").entryList(QDir::Files);
    }

private:
    TempDir m_home;
    QByteArray m_oldHome;
    QByteArray m_oldData;
};
