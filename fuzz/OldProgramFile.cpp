// Hostile older program files: the bytes are read as the record sequence of an older program
// and, when they are one, its device sensors are renumbered. An empty corpus folder is seeded
// with files the test writer makes.
#include "model/import/kzimport25.h"
#include "tests/model/import/OldProgramWriter.h"

#include <QDir>
#include <QFile>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    for (int i = 1; i < *argc; ++i) {
        const QString folder = QString::fromLocal8Bit((*argv)[i]);
        if (folder.startsWith(QLatin1Char('-')) || !QFileInfo(folder).isDir()
            || !QDir(folder).isEmpty())
            continue;
        TOldProgramSample plain;
        TOldProgramSample devices;
        devices.version = "Version 1.1";
        devices.devices = 2;
        devices.deviceOutputs = true;
        devices.storageRates = {"1", "5"};
        devices.advancedCount = 1;
        const QByteArray seeds[] = {plain.Bytes(), devices.Bytes()};
        for (qsizetype n = 0; n < qsizetype(std::size(seeds)); ++n) {
            QFile seed(QDir(folder).filePath(QStringLiteral("seed%1").arg(n)));
            if (seed.open(QIODevice::WriteOnly))
                seed.write(seeds[n]);
        }
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    TImportContext context;
    context.modelNames = {QStringLiteral("QL7X")};
    context.modelFiles = {QStringLiteral("QL7X.DLF")};
    kzimport25::TImportedProgram imported;
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const auto anyVersion = [](const QString &) { return true; };
    if (kzimport25::ReadOldProgram(bytes, QStringLiteral("fuzz.kzw"), context, anyVersion, imported)
        == kzimport25::Imported)
        kzimport25::RenumberOldMultiplexerSensors(*imported.datalogger);
    return 0;
}
