// The reader of AFF4-L logical images (ForensicImageType 8): one ZIP
// container whose members hold each logical file as a stream of 32 KiB
// chunks (LZ4 blocks where that is shorter) with an index of 12-byte
// entries, beside metadata members (a container description, a version
// text, a JSON manifest, an XML account export).
//
// One parser serves the program (ProgramCloudParser). Analysing an image
// fills the program-wide stream table gApp.CloudFileList (a file's record
// and its segments are CloudFileItem / CloudFileFragment of
// fs/logical_image) and adds one volume-image Drive for it; GetDetails
// gathers the case details for the image pages; ExtractCloudFileToPath
// writes one found file's data. Stream data is always read through
// FeedCloudFile. The image is only ever read.
//
// "TokenOrPassword" is the acquired account's credential: it is kept in
// Details only, never written to a log, and forgotten when another image
// is chosen.
#pragma once

#include "fs/common/ContentFeed.h"

#include <QMap>
#include <QObject>
#include <QString>

class QJsonObject;
struct CloudFileItem;
struct CloudLocalMember;
struct FoundEntry;

class ForensicCloudParser : public QObject
{
    Q_OBJECT
public:
    explicit ForensicCloudParser(QObject *parent = nullptr);
    ~ForensicCloudParser() override;

    int ImageType = 0;
    QString ImagePath;
    // The details of the last GetDetails: "UUID", "av", "ImageId",
    // "VersionCode", "Platform", "DataSource", "StartTime", "Username",
    // "TokenOrPassword".
    QMap<QString, QString> Details;

    // Type and container path; choosing another path forgets the details.
    void SetImage(int type, const QString &path);
    // Type 0; the stream table is forgotten, not freed (FreeStreams first).
    void Reset();
    // Frees the stream table and empties gApp.CloudFileList.
    void FreeStreams();
    // IndexStreams of ImagePath when ImageType is 8.
    void OpenImage();
    // Builds the stream table from the container at `path`: one record per
    // stream in the central-directory order of its first data member, each
    // segment linked to its index member, the size the chunks expand to.
    // The number of streams added.
    int IndexStreams(const QString &path);
    // Adds the image's Drive when the stream table is not empty; whether it did.
    bool AddCloudDrive();
    // Fills Details from the container's metadata members (Details empty
    // when the container is not accepted). Progress goes out through the
    // signals below.
    void GetDetails(const QString &path);
    // The member readers of GetDetails, each on the member whose local
    // header is at `localOffset`.
    void ReadContainerDescription(const QString &path, quint64 localOffset);
    void ReadVersionText(const QString &path, quint64 localOffset);
    void ReadExportXml(const QString &path, quint64 localOffset);
    void ReadManifest(const QString &path, quint64 localOffset);

    // Writes the stream of the found file's id and parent id to `destination`
    // (created anew) and returns `destination`, also when nothing could be
    // written; `result` (optional) gets the walk's outcome, its broken
    // reason set when there is no such stream or the file cannot be made.
    QString ExtractCloudFileToPath(const FoundEntry *entry, const QString &destination,
                                   ContentFeedResult *result = nullptr);

signals:
    void SetMaxProgress(unsigned long maximum);
    void SetProgress(unsigned long value);
    // GetDetails has begun and ended walking an accepted container (the
    // pages show their wait dialog in between).
    void DetailSearchStarted();
    void DetailSearchFinished();

private:
    bool LocalMember(const QString &path, quint64 localOffset, CloudLocalMember *member) const;
    QByteArray ReadChunkMember(const QString &path, quint64 localOffset) const;
    void ReadManifestObject(const QJsonObject &object);

    qint64 m_detailSize = 0; // container bytes while GetDetails reads
};

// The program's parser.
ForensicCloudParser &ProgramCloudParser();

// The analysis of an AFF4-L image as the parse thread runs it: the program's
// parser frees its table, is reset, set to the image at `path`, opens it and
// adds its Drive. The number of streams indexed.
int AnalyseProgramCloudImage(const QString &path);
