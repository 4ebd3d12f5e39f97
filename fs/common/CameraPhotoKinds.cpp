#include "fs/common/CameraPhotoKinds.h"

#include <QSet>

bool IsCameraPhotoKind(const QString &extension)
{
    static const QSet<QString> kinds{
        QStringLiteral("ARW"), QStringLiteral("BAY"), QStringLiteral("CR2"), QStringLiteral("CR3"),
        QStringLiteral("CRW"), QStringLiteral("DCR"), QStringLiteral("DNG"), QStringLiteral("ERF"),
        QStringLiteral("IIQ"), QStringLiteral("JPEG"), QStringLiteral("JPG"), QStringLiteral("K25"),
        QStringLiteral("KDC"), QStringLiteral("MOS"), QStringLiteral("MRW"), QStringLiteral("NEF"),
        QStringLiteral("NRW"), QStringLiteral("ORF"), QStringLiteral("PEF"), QStringLiteral("RAF"),
        QStringLiteral("RAW"), QStringLiteral("SR2"), QStringLiteral("SRF"), QStringLiteral("SRW"),
        QStringLiteral("TIF"), QStringLiteral("TIFF"), QStringLiteral("X3F")};
    return kinds.contains(extension);
}

bool IsCameraPhotoExtension(const QString &name)
{
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    return dot >= 0 && IsCameraPhotoKind(name.mid(dot + 1).toUpper());
}
