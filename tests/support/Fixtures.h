#pragma once
// Where a test finds a definition file: the tests' own fixtures (files that exist to drive one
// code path, and earlier versions of shipped files whose exact content a test relies on) stand
// in front of what the build ships in its program folder.
#include <QFileInfo>
#include <QString>

inline QString FixtureOrShipped(const QString &file)
{
    const QString fixture = QStringLiteral(ORVANE_FIXTURE_DIR "/") + file;
    return QFileInfo::exists(fixture)
        ? fixture
        : qEnvironmentVariable("ORVANE_BIN_DIR") + QLatin1Char('/') + file;
}
