// PhotoRec (package testdisk) as a peer of the signature searches: runs it
// over an image and reads back what it carved from its report.xml.
#pragma once

#include <QDir>
#include <QFile>
#include <QList>
#include <QProcess>
#include <QString>
#include <QXmlStreamReader>

struct CarvedFile
{
    QString name;     // PhotoRec's file name ("f0053352.jpg")
    QString path;     // where it wrote the file
    qint64 size = 0;
    qint64 offset = -1; // first byte in the image
};

// PhotoRec over `image` into `folder` (made when missing) with `search`
// ("freespace,search" or "wholespace,search"), every file type enabled;
// `options` ("mode_ext2," ...) go to its options menu after the defaults.
// Empty when it did not run or wrote no report.
inline QList<CarvedFile> RunPhotoRec(const QString &image, const QString &folder, const QString &search,
                                     const QString &options = QString())
{
    QDir().mkpath(folder);
    QProcess p;
    p.setWorkingDirectory(folder);
    p.start(QStringLiteral("photorec"),
            {QStringLiteral("/log"), QStringLiteral("/d"), folder + QStringLiteral("/recup"), QStringLiteral("/cmd"),
             image,
             QStringLiteral("partition_none,options,paranoid,keep_corrupted_file_no,") + options
                 + QStringLiteral("fileopt,everything,enable,") + search});
    if (!p.waitForFinished(-1))
        return {};
    QFile report(folder + QStringLiteral("/recup.1/report.xml"));
    if (!report.open(QIODevice::ReadOnly))
        return {};
    QList<CarvedFile> carved;
    QXmlStreamReader xml(&report);
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        if (xml.name() == QLatin1String("fileobject")) {
            carved << CarvedFile{};
        } else if (!carved.isEmpty() && xml.name() == QLatin1String("filename")) {
            carved.last().name = xml.readElementText();
            carved.last().path = folder + QStringLiteral("/recup.1/") + carved.last().name;
        } else if (!carved.isEmpty() && xml.name() == QLatin1String("filesize")) {
            carved.last().size = xml.readElementText().toLongLong();
        } else if (!carved.isEmpty() && xml.name() == QLatin1String("byte_run") && carved.last().offset < 0) {
            carved.last().offset = xml.attributes().value(QLatin1String("img_offset")).toLongLong();
        }
    }
    return xml.hasError() ? QList<CarvedFile>{} : carved;
}
