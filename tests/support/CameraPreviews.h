// The previews a camera photo's save writes beside it ("IMG_0003-T1.jpg":
// pictures inside the photo, no file of the card), and their oracle: the
// EXIF thumbnail exiftool takes out of the photo.
#pragma once

#include "ProgramOutput.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QRegularExpression>
#include <QString>

inline bool IsPhotoPreview(const QString &path)
{
    static const QRegularExpression preview(QStringLiteral("-T[12]\\.jpg$"));
    return preview.match(path).hasMatch();
}

// The sha256 (hex) of the EXIF thumbnail of the photo at `path`; empty when
// it holds none.
inline QByteArray ThumbnailSha256(const QString &path)
{
    const QByteArray thumbnail =
        RunProgramBytes(QStringLiteral("exiftool"), {QStringLiteral("-b"), QStringLiteral("-ThumbnailImage"), path});
    return thumbnail.isEmpty() ? QByteArray() : QCryptographicHash::hash(thumbnail, QCryptographicHash::Sha256).toHex();
}
