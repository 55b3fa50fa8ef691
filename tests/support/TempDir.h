#pragma once
// A scratch folder per test, removed with the fixture.
#include <QTemporaryDir>
#include <QString>

class TempDir
{
public:
    QString path() const { return m_dir.path(); }
    QString file(const QString &name) const { return m_dir.filePath(name); }

private:
    QTemporaryDir m_dir;
};
