// list_drives --forensic on an AFF4-L logical image: the streams the
// program's parser indexes, the case details (the account's token or
// password masked) and the Drive the image adds:
//   cloud <streams> <container bytes>
//   stream <name> <bytes> <segments>
//   detail <key> <value>
// then the Drive in the drive-line form. A container that gives no
// streams: one line on stderr, exit code 1.
#pragma once

#include "core/GlobalApp.h"
#include "disk/DriveRecords.h"
#include "forensic/image/CloudContainer.h"
#include "forensic/image/ForensicCloudParser.h"
#include "fs/logical_image/LogicalImageFile.h"

#include <QFileInfo>
#include <QTextStream>

#include <cstdio>

// Named *.aff4l, or a container that starts as AFF4-L writes one.
inline bool IsCloudImageName(const QString &file)
{
    return QFileInfo(file).suffix().compare(QLatin1String("aff4l"), Qt::CaseInsensitive) == 0
           || IsCloudContainer(file);
}

template <typename PrintDriveLine>
int ListCloudImage(const QString &file, PrintDriveLine printDrive)
{
    const QString path = QFileInfo(file).absoluteFilePath();
    const int streams = AnalyseProgramCloudImage(path);
    ForensicCloudParser &parser = ProgramCloudParser();
    if (streams == 0) {
        std::fprintf(stderr, "list_drives: %s holds no AFF4-L streams\n", qPrintable(file));
        return 1;
    }
    parser.GetDetails(path);
    QTextStream out(stdout);
    out << "cloud\t" << streams << '\t' << QFileInfo(path).size() << '\n';
    for (const CloudFileItem *i = gApp.CloudFileList; i; i = i->next) {
        int segments = 0;
        for (const CloudFileFragment *f = i->fragments; f; f = f->next)
            ++segments;
        out << "stream\t" << i->name << '\t' << i->size << '\t' << segments << '\n';
    }
    for (auto d = parser.Details.cbegin(); d != parser.Details.cend(); ++d)
        out << "detail\t" << d.key() << '\t'
            << (d.key() == QLatin1String("TokenOrPassword") ? QStringLiteral("********") : d.value()) << '\n';
    for (const Drive *d = gApp.DriveList; d; d = d->Next)
        printDrive(out, d);
    out.flush();
    parser.FreeStreams();
    return 0;
}
