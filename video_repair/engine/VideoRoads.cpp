/*
 * Maps a file suffix to a repair road, names the roads, and assembles the table of routines behind
 * them. DefaultVideoRoads passes one table through three helpers that each add rows to it, then
 * sets the rows that simply forward to the job.
 */
#include "video_repair/engine/VideoRoads.h"

#include "video_repair/engine/ContainerRoads.h"
#include "video_repair/engine/MovieIndexRoutes.h"
#include "video_repair/engine/StreamRoutes.h"
#include "video_repair/engine/ThreadVideoRepair.h"

#include <QHash>

VideoRoad RoadForSuffix(const QString &suffix)
{
    // Built once, on the first call, and only read afterwards. The lookup is case-sensitive: "AVI"
    // and "avi" give Avi, while "Avi" misses and falls to the default, as does an empty suffix.
    static const QHash<QString, VideoRoad> table = {
        {QStringLiteral("AVI"), VideoRoad::Avi},       {QStringLiteral("avi"), VideoRoad::Avi},
        {QStringLiteral("DIVX"), VideoRoad::Avi},      {QStringLiteral("divx"), VideoRoad::Avi},
        {QStringLiteral("FLV"), VideoRoad::Flv},       {QStringLiteral("flv"), VideoRoad::Flv},
        {QStringLiteral("DAT"), VideoRoad::Dat},       {QStringLiteral("dat"), VideoRoad::Dat},
        {QStringLiteral("wmv"), VideoRoad::Asf},       {QStringLiteral("asf"), VideoRoad::Asf},
        {QStringLiteral("WMV"), VideoRoad::Asf},       {QStringLiteral("ASF"), VideoRoad::Asf},
        {QStringLiteral("MTS"), VideoRoad::Mts},       {QStringLiteral("mts"), VideoRoad::Mts},
        {QStringLiteral("MKV"), VideoRoad::Matroska},  {QStringLiteral("mkv"), VideoRoad::Matroska},
        {QStringLiteral("WEBM"), VideoRoad::Matroska}, {QStringLiteral("webm"), VideoRoad::Matroska},
        {QStringLiteral("MPEG"), VideoRoad::Mpeg},     {QStringLiteral("MPG"), VideoRoad::Mpeg},
        {QStringLiteral("mpeg"), VideoRoad::Mpeg},     {QStringLiteral("mpg"), VideoRoad::Mpeg},
    };
    return table.value(suffix, VideoRoad::IsoBmff);
}

QString RoadName(VideoRoad road)
{
    switch (road) {
    case VideoRoad::IsoBmff:
        return QStringLiteral("ISO BMFF");
    case VideoRoad::Avi:
        return QStringLiteral("AVI");
    case VideoRoad::Flv:
        return QStringLiteral("FLV");
    case VideoRoad::Dat:
        return QStringLiteral("DAT");
    case VideoRoad::Asf:
        return QStringLiteral("ASF");
    case VideoRoad::Mts:
        return QStringLiteral("MTS");
    case VideoRoad::Matroska:
        return QStringLiteral("Matroska");
    case VideoRoad::Mpeg:
        // Leaves the switch for the return below it, so a value outside the enum also gets a
        // string and the function returns on every path.
        break;
    }
    return QStringLiteral("MPEG");
}

VideoRoads DefaultVideoRoads()
{
    VideoRoads roads;
    AddContainerRebuildRoads(roads);
    AddMovieIndexRoutes(roads);
    AddStreamRoutes(roads);
    // These lambdas capture nothing: the job comes in as an argument at each call, so the table
    // can be built before a job exists, copied, and used for several jobs.
    roads.IsoBmff = [](ThreadVideoRepair &job, const QString &reference) { return job.RepairIsoBmffVideo(reference); };
    roads.Iso.RebuildFromIndex = [](ThreadVideoRepair &job, const QString &index) { job.RebuildFromIndex(index); };
    // A failed check hands its reason back through the caller's pointer.
    roads.CheckOutput = [](ThreadVideoRepair &job, const QString &path, QString *why) { return job.DecodesCleanly(path, why); };
    roads.MeasureKept = [](ThreadVideoRepair &job, const QString &path) { return job.KeptPartOf(path); };
    return roads;
}
