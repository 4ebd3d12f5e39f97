// What a thumbnail of a picture should look like, from outside decoders:
// djpeg's own 1/8 scaling and ImageMagick's resize, and the distance of two
// pictures, for the thumbnail tests of the result page.
#pragma once

#include <QImage>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QtGlobal>

// Mean difference per colour channel of two pictures of one size; 255 when
// the sizes differ.
inline double MeanError(const QImage &a, const QImage &b)
{
    if (a.size() != b.size() || a.isNull())
        return 255;
    const QImage x = a.convertToFormat(QImage::Format_RGB32);
    const QImage y = b.convertToFormat(QImage::Format_RGB32);
    double sum = 0;
    for (int row = 0; row < x.height(); ++row)
        for (int col = 0; col < x.width(); ++col) {
            const QRgb p = x.pixel(col, row), q = y.pixel(col, row);
            sum += qAbs(qRed(p) - qRed(q)) + qAbs(qGreen(p) - qGreen(q)) + qAbs(qBlue(p) - qBlue(q));
        }
    return sum / (3.0 * x.width() * x.height());
}

// What djpeg -scale 1/8 and convert -resize WxH! make of a JPEG (by its
// extension, either case); what convert -resize WxH! makes of any other
// picture.
inline QImage Oracle(const QString &path, int edge)
{
    const QString size = QStringLiteral("%1x%1!").arg(edge);
    QProcess convert;
    if (path.endsWith(QLatin1String(".jpg"), Qt::CaseInsensitive)) {
        QProcess djpeg;
        djpeg.setStandardOutputProcess(&convert);
        djpeg.start(QStringLiteral("djpeg"), {QStringLiteral("-scale"), QStringLiteral("1/8"), QStringLiteral("-pnm"), path});
        convert.start(QStringLiteral("convert"), {QStringLiteral("-"), QStringLiteral("-resize"), size, QStringLiteral("png:-")});
        djpeg.waitForFinished(-1);
    } else {
        convert.start(QStringLiteral("convert"), {path, QStringLiteral("-resize"), size, QStringLiteral("png:-")});
    }
    convert.waitForFinished(-1);
    return QImage::fromData(convert.readAllStandardOutput(), "PNG");
}
