// The images of tests/fixtures/make_vm_partition_images.sh, made once per
// test program, and the oracles they are checked against.
#pragma once

#include "FixtureRun.h"

#include <QStandardPaths>
#include <QString>
#include <QStringList>

// Makes the images in `folder`: empty when made, else why not; `missing`
// tells that a tool (of the script or among `oracles`) is not installed.
inline QString MakeVmPartitionImages(const QString &folder, const QStringList &oracles, bool *missing)
{
    for (const QString &tool : oracles) {
        *missing = QStandardPaths::findExecutable(tool).isEmpty();
        if (*missing)
            return tool + QStringLiteral(" is missing");
    }
    QString error;
    if (RunFixtureScript(QStringLiteral("make_vm_partition_images.sh"), {folder}, 120000, &error))
        return QString();
    *missing = error.contains(QLatin1String("missing"));
    return error.isEmpty() ? QStringLiteral("the fixture script failed") : error;
}
