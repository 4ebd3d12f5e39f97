#include "model/DriveFacts.h"

#include <QCoreApplication>

namespace {

bool IsImageKind(quint8 kind) { return kind >= 6 && kind <= 10; }

bool IsVolumeKind(quint8 kind)
{
    switch (kind) {
    case 1: case 2: case 3: case 13: case 14: case 17: case 18: case 19:
    case 24: case 25: case 26: case 27:
        return true;
    default:
        return false;
    }
}

QString UntitledDisk()
{
    return QCoreApplication::translate("FoundModel", "Untitled Disk");
}

} // namespace

QString RootNameFor(const DriveFacts &drive, RootNameRule rule)
{
    const quint8 kind = drive.driveKind;
    if (!drive.present)
        return QString();
    if (IsImageKind(kind))
        return drive.displayName;
    if (IsVolumeKind(kind)) {
        if (!drive.hasVolume)
            return QString();
        QString root = drive.volumeRootPath;
        root.remove(QLatin1Char('\\'));
        return drive.volumeLabel + QStringLiteral(" (") + root + QLatin1Char(')');
    }
    if (rule != RootNameRule::Full || (kind != 0 && kind != 4))
        return QString();

    QString name;
    if (drive.hasDiskIdentity) {
        const QString &model = drive.diskModel;
        if (kind == 0) {
            const QString &serial = drive.diskSerial;
            name = model.isEmpty() ? QStringLiteral("(") : model + QStringLiteral(" (");
            name += serial.isEmpty() ? UntitledDisk() : serial;
            name += QLatin1Char(')');
        } else {
            name = model;
        }
    }
    if (name.isEmpty())
        name = UntitledDisk();
    return name;
}

bool IsCategoryPathDrive(const DriveKindFacts &drive)
{
    if (!drive.present)
        return false;
    switch (drive.driveKind) {
    case 0: case 4: case 6: case 9:
        return true;
    case 1: case 2: case 3: case 7: case 10: case 13: case 14: case 17: case 18: case 19:
    case 24: case 25: case 26: case 27:
        return drive.hasVolume && drive.volumeRawMark == 16 && drive.fileSysKind == 2;
    default:
        return false;
    }
}
