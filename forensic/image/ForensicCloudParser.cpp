#include "forensic/image/ForensicCloudParser.h"

#include "core/GlobalApp.h"
#include "disk/DriveList.h"
#include "disk/DriveRecords.h"
#include "forensic/image/CloudContainer.h"
#include "forensic/image/ForensicImageParser.h"
#include "fs/logical_image/LogicalImageFile.h"
#include "model/FoundEntry.h"
#include "platform/FileBytesAt.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QXmlStreamReader>

#include <lz4.h>

#include <vector>

Q_LOGGING_CATEGORY(lcCloudImage, "sx.forensic.cloud", QtWarningMsg)

namespace {

// Metadata texts read at most (a container description or version text
// is a line; the export and manifest are one chunk).
constexpr quint32 kTextLimit = 1 << 16;
constexpr quint32 kChunkMemberLimit = 1 << 20;

const QByteArray kExportSuffix = QByteArrayLiteral("Accounts%20Information\\Export.xml\\00000000");
const QByteArray kManifestSuffix = QByteArrayLiteral("manifest.json\\00000000");

bool IsMetadataName(const QByteArray &name)
{
    return name.startsWith("container.description") || name.startsWith("information.turtle")
           || name.startsWith("version.txt");
}

QString BaseName(const QByteArray &bytes)
{
    return QString::fromUtf8(bytes).replace(QLatin1String("%20"), QLatin1String(" "));
}

// The decimal segment number of eight digits, false when they are none.
bool SegmentNumber(const QByteArray &digits, quint32 *number)
{
    if (digits.size() != 8)
        return false;
    quint32 n = 0;
    for (char c : digits) {
        if (c < '0' || c > '9')
            return false;
        n = n * 10 + quint32(c - '0');
    }
    *number = n;
    return true;
}

// What a central-directory name holds for the indexer.
enum class MemberKind { Skipped, FragmentIndex, SingleIndex, FragmentData, SingleData };

struct Classified
{
    MemberKind kind = MemberKind::Skipped;
    QString base;
    quint32 segment = 0;
};

Classified Classify(const QByteArray &n)
{
    Classified c;
    const int size = n.size();
    if (n.endsWith("\\map") || n.endsWith("\\idx") || IsMetadataName(n))
        return c;
    if (n.endsWith(".index")) {
        const bool fragment = size >= 20 && n.mid(size - 20, 6) == "\\data\\";
        if (size < 15 || !SegmentNumber(n.mid(size - 14, 8), &c.segment))
            return c;
        c.kind = fragment ? MemberKind::FragmentIndex : MemberKind::SingleIndex;
        c.base = BaseName(n.left(size - (fragment ? 20 : 15)));
        return c;
    }
    if (size >= 14 && n.mid(size - 14, 6) == "\\data\\") {
        if (!SegmentNumber(n.right(8), &c.segment))
            return c;
        c.kind = MemberKind::FragmentData;
        c.base = BaseName(n.left(size - 14));
        return c;
    }
    if (size <= 9)
        return c;
    c.kind = MemberKind::SingleData;
    c.base = BaseName(n.left(size - 9));
    return c;
}

struct IndexMember
{
    quint32 segment;
    quint64 localOffset;
    quint32 size;
};

struct IndexGroup
{
    std::vector<IndexMember> members;
};

const IndexMember *MemberOfSegment(const IndexGroup &group, quint32 segment)
{
    for (const IndexMember &m : group.members)
        if (m.segment == segment)
            return &m;
    return nullptr;
}

} // namespace

ForensicCloudParser::ForensicCloudParser(QObject *parent) : QObject(parent) {}

ForensicCloudParser::~ForensicCloudParser() = default;

void ForensicCloudParser::SetImage(int type, const QString &path)
{
    if (path != ImagePath)
        Details.clear();
    ImageType = type;
    ImagePath = path;
}

void ForensicCloudParser::Reset()
{
    ImageType = ForensicImageNone;
    gApp.CloudFileList = nullptr;
}

void ForensicCloudParser::FreeStreams()
{
    FreeCloudFileList(gApp.CloudFileList);
    gApp.CloudFileList = nullptr;
}

void ForensicCloudParser::OpenImage()
{
    if (ImageType == ForensicImageLogical)
        IndexStreams(ImagePath);
}

int ForensicCloudParser::IndexStreams(const QString &path)
{
    CloudDirectory directory;
    if (!FindCloudDirectory(path, &directory))
        return 0;
    CloudFileItem *tail = gApp.CloudFileList;
    while (tail && tail->next)
        tail = tail->next;
    std::vector<IndexGroup> groups;
    QHash<QString, std::vector<int>> groupsByName; // in the order they were made
    QHash<QString, CloudFileItem *> streamByName;  // the first stream of a name
    std::vector<CloudFileItem *> added;
    const auto append = [&](const QString &base, quint8 fragmented, quint32 segment, quint64 localOffset) {
        auto *item = new CloudFileItem;
        item->name = base;
        item->fragmented = fragmented;
        item->fragments = new CloudFileFragment;
        item->fragments->segment = segment;
        item->fragments->dataHeaderOffset = qint64(localOffset);
        (tail ? tail->next : gApp.CloudFileList) = item;
        tail = item;
        added.push_back(item);
        if (!streamByName.contains(base))
            streamByName.insert(base, item);
    };
    WalkCloudDirectory(path, directory, [&](const CloudZipMember &m) {
        if (m.problem) {
            qCDebug(lcCloudImage) << "member skipped:" << m.problem;
            return true;
        }
        const Classified c = Classify(m.name);
        if (c.kind == MemberKind::Skipped)
            return true;
        if (m.method != 0) {
            qCDebug(lcCloudImage) << "member skipped: compressed by the ZIP method" << m.method;
            return true;
        }
        switch (c.kind) {
        case MemberKind::FragmentIndex:
        case MemberKind::SingleIndex: {
            if (m.compressedSize > 0xFFFFFFFFu) {
                qCDebug(lcCloudImage) << "member skipped: an index over 4 GiB";
                return true;
            }
            if (c.kind == MemberKind::SingleIndex)
                qCDebug(lcCloudImage).noquote() << "Single Index:" << QString::fromUtf8(m.name);
            const IndexMember member{c.segment, m.localOffset, quint32(m.compressedSize)};
            std::vector<int> &named = groupsByName[c.base];
            if (c.kind == MemberKind::FragmentIndex && !named.empty()) {
                groups[size_t(named.front())].members.push_back(member);
            } else {
                named.push_back(int(groups.size()));
                groups.push_back(IndexGroup{{member}});
            }
            return true;
        }
        case MemberKind::FragmentData: {
            qCDebug(lcCloudImage).noquote() << "Fragmented Data:" << QString::fromUtf8(m.name);
            CloudFileItem *stream = streamByName.value(c.base);
            if (!stream) {
                append(c.base, 1, c.segment, m.localOffset);
                return true;
            }
            CloudFileFragment *last = stream->fragments;
            while (last->next)
                last = last->next;
            last->next = new CloudFileFragment;
            last->next->segment = c.segment;
            last->next->dataHeaderOffset = qint64(m.localOffset);
            stream->fragmented = 1;
            return true;
        }
        case MemberKind::SingleData:
            qCDebug(lcCloudImage).noquote() << "Single Data:" << QString::fromUtf8(m.name);
            append(c.base, 0, 0, m.localOffset);
            return true;
        case MemberKind::Skipped:
            break;
        }
        return true;
    });
    // Each segment to its index member; the stream's bytes as its chunks expand.
    const quint64 size = quint64(directory.containerSize);
    for (CloudFileItem *stream : added) {
        const auto named = groupsByName.constFind(stream->name);
        if (named == groupsByName.constEnd())
            continue;
        const IndexGroup *group = nullptr;
        if (stream->fragmented) {
            group = &groups[size_t(named->front())];
        } else {
            for (int g : *named)
                if (groups[size_t(g)].members.front().segment == stream->fragments->segment) {
                    group = &groups[size_t(g)];
                    break;
                }
        }
        if (!group)
            continue;
        for (CloudFileFragment *f = stream->fragments; f; f = f->next) {
            const IndexMember *m = stream->fragmented ? MemberOfSegment(*group, f->segment) : &group->members.front();
            if (!m)
                continue;
            f->indexHeaderOffset = qint64(m->localOffset);
            f->indexLength = m->size;
            stream->size += CloudFragmentBytes(path, *f, size);
        }
    }
    return int(added.size());
}

bool ForensicCloudParser::AddCloudDrive()
{
    if (!gApp.CloudFileList)
        return false;
    const Drive *last = gApp.DriveList;
    while (last && last->Next)
        last = last->Next;
    Drive *drive = NewDrive(DriveKindVolumeImage);
    drive->Id = last ? quint16(last->Id + 1) : 0;
    drive->SetImagePath(ImagePath);
    drive->SetDisplayName(QFileInfo(ImagePath).fileName());
    VolumeRecord *v = drive->Volume();
    const qint64 bytes = qMax<qint64>(platform::FileSizeAt(ImagePath), 0);
    v->SetFsName(QStringLiteral("Cloud"));
    v->StartSector = 0;
    v->SectorCount = bytes / 512;
    v->EndSector = v->StartSector + v->SectorCount;
    v->FileSysKind = FileSysLogicalImage;
    v->CloudItemKind = quint8(ImageType);
    AppendDrive(drive);
    return true;
}

bool ForensicCloudParser::LocalMember(const QString &path, quint64 localOffset, CloudLocalMember *member) const
{
    // GetDetails knows the size; a reader called on its own asks for it.
    const qint64 size = m_detailSize > 0 ? m_detailSize : platform::FileSizeAt(path);
    return size > 0 && ReadCloudLocalMember(path, quint64(size), localOffset, member);
}

// The member's data taken as one chunk: LZ4-expanded when it is a block
// of at most a chunk, else as stored.
QByteArray ForensicCloudParser::ReadChunkMember(const QString &path, quint64 localOffset) const
{
    CloudLocalMember m;
    if (!LocalMember(path, localOffset, &m))
        return {};
    const QByteArray stored = ReadCloudMemberData(path, m.dataStart, m.compressedSize, kChunkMemberLimit);
    if (stored.isEmpty() || stored.size() == int(kCloudChunkBytes))
        return stored;
    QByteArray chunk(int(kCloudChunkBytes), '\0');
    const int n = LZ4_decompress_safe(stored.constData(), chunk.data(), stored.size(), chunk.size());
    if (n < 0)
        return stored;
    chunk.truncate(n);
    return chunk;
}

void ForensicCloudParser::ReadContainerDescription(const QString &path, quint64 localOffset)
{
    CloudLocalMember m;
    if (!LocalMember(path, localOffset, &m))
        return;
    QByteArray text = ReadCloudMemberData(path, m.dataStart, qMin(m.uncompressedSize, m.compressedSize), kTextLimit);
    const int nul = text.indexOf('\0');
    if (nul >= 0)
        text.truncate(nul);
    Details.insert(QStringLiteral("UUID"), QString::fromUtf8(text));
}

void ForensicCloudParser::ReadVersionText(const QString &path, quint64 localOffset)
{
    CloudLocalMember m;
    if (!LocalMember(path, localOffset, &m))
        return;
    const QByteArray text = ReadCloudMemberData(path, m.dataStart, qMin(m.uncompressedSize, m.compressedSize), kTextLimit);
    const QStringList parts = QString::fromUtf8(text).split(QLatin1Char('='), Qt::SkipEmptyParts);
    if (!parts.isEmpty())
        Details.insert(QStringLiteral("av"), parts.last());
}

void ForensicCloudParser::ReadExportXml(const QString &path, quint64 localOffset)
{
    const QByteArray data = ReadChunkMember(path, localOffset);
    if (data.isEmpty())
        return;
    const QString user = QStringLiteral("Username"), token = QStringLiteral("TokenOrPassword");
    QXmlStreamReader xml(data);
    bool inHit = false, nextIsUser = false, nextIsToken = false;
    while (!xml.atEnd() && !xml.hasError()) {
        const QXmlStreamReader::TokenType t = xml.readNext();
        if (t == QXmlStreamReader::DTD || t == QXmlStreamReader::EntityReference) {
            // Declarations and entities are never expanded: the export has none.
            qCDebug(lcCloudImage) << "Export.xml: a DOCTYPE or entity reference, reading stops";
            return;
        }
        if (t == QXmlStreamReader::StartElement) {
            qCDebug(lcCloudImage) << xml.name();
            if (xml.name() == QLatin1String("Hit"))
                inHit = true;
            if (inHit && xml.name() == QLatin1String("Fragment")) {
                for (const QXmlStreamAttribute &a : xml.attributes()) {
                    qCDebug(lcCloudImage).nospace() << "  Attribute:" << a.name() << "=" << a.value();
                    if (a.name() == QLatin1String("name") && a.value() == user)
                        nextIsUser = true;
                    else if (a.name() == QLatin1String("name") && a.value() == token)
                        nextIsToken = true;
                }
            }
        } else if (t == QXmlStreamReader::Characters && !xml.isWhitespace()) {
            const QString text = xml.text().toString();
            if (!nextIsToken)
                qCDebug(lcCloudImage).nospace() << "  Text:" << text;
            if (nextIsUser && !Details.contains(user))
                Details.insert(user, text);
            if (nextIsToken && !Details.contains(token))
                Details.insert(token, text);
            if (Details.contains(user) && Details.contains(token))
                return;
            nextIsUser = nextIsToken = false;
        }
    }
    // The reader's error names the place, never the text it stopped at.
    if (xml.hasError())
        qCDebug(lcCloudImage) << "Error parsing XML: line" << xml.lineNumber() << "column" << xml.columnNumber();
}

void ForensicCloudParser::ReadManifestObject(const QJsonObject &object)
{
    for (const char *key : {"ImageId", "VersionCode"}) {
        const QJsonValue v = object.value(QLatin1String(key));
        if (v.isString())
            Details.insert(QLatin1String(key), v.toString());
    }
    const QJsonValue entries = object.value(QLatin1String("Entries"));
    if (!entries.isArray())
        return;
    for (const QJsonValue &e : entries.toArray()) {
        if (!e.isObject())
            continue;
        const QJsonObject entry = e.toObject();
        for (const char *key : {"Platform", "DataSource", "StartTime"}) {
            const QJsonValue v = entry.value(QLatin1String(key));
            if (v.isString() && !Details.contains(QLatin1String(key)))
                Details.insert(QLatin1String(key), v.toString());
        }
    }
}

void ForensicCloudParser::ReadManifest(const QString &path, quint64 localOffset)
{
    const QByteArray data = ReadChunkMember(path, localOffset);
    if (data.isEmpty())
        return;
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(data, &error);
    if (error.error != QJsonParseError::NoError) {
        qCWarning(lcCloudImage) << "JSON parse error:" << error.errorString();
        return;
    }
    if (doc.isObject()) {
        ReadManifestObject(doc.object());
        return;
    }
    for (const QJsonValue &v : doc.array())
        if (v.isObject())
            ReadManifestObject(v.toObject());
}

void ForensicCloudParser::GetDetails(const QString &path)
{
    Details.clear();
    CloudDirectory directory;
    if (!FindCloudDirectory(path, &directory))
        return;
    m_detailSize = directory.containerSize;
    emit DetailSearchStarted();
    emit SetMaxProgress(directory.entries);
    bool exportRead = false;
    unsigned long found = 0;
    WalkCloudDirectory(path, directory, [&](const CloudZipMember &m) {
        emit SetProgress(++found);
        if (m.problem) {
            qCDebug(lcCloudImage) << "member skipped:" << m.problem;
            return true;
        }
        const QByteArray &n = m.name;
        if (m.method != 0 && (IsMetadataName(n) || n.endsWith(kExportSuffix) || n.endsWith(kManifestSuffix))) {
            qCDebug(lcCloudImage) << "member skipped: compressed by the ZIP method" << m.method;
            return true;
        }
        if (n.startsWith("container.description")) {
            qCDebug(lcCloudImage) << "container.description key";
            ReadContainerDescription(path, m.localOffset);
        } else if (n.startsWith("information.turtle")) {
            qCDebug(lcCloudImage) << "Information.turtle key";
        } else if (n.startsWith("version.txt")) {
            qCDebug(lcCloudImage) << "version.txt key... ";
            ReadVersionText(path, m.localOffset);
        } else {
            if (!exportRead && n.endsWith(kExportSuffix)) {
                qCDebug(lcCloudImage) << "Export.xml";
                exportRead = true;
                ReadExportXml(path, m.localOffset);
            }
            if (n.endsWith(kManifestSuffix)) {
                qCDebug(lcCloudImage) << "Manifest.json";
                ReadManifest(path, m.localOffset);
            }
        }
        return true;
    });
    m_detailSize = 0;
    emit DetailSearchFinished();
}

QString ForensicCloudParser::ExtractCloudFileToPath(const FoundEntry *entry, const QString &destination,
                                                    ContentFeedResult *result)
{
    ContentFeedResult r;
    QFile out(destination);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        r.Broken("the destination file cannot be made");
    } else if (const CloudFileItem *item =
                   entry ? FindCloudFileItem(gApp.CloudFileList, entry->id, entry->parentId) : nullptr) {
        r = FeedCloudFile(ImagePath, *item, item->size, [&](const quint8 *bytes, quint32 n) {
            return out.write(reinterpret_cast<const char *>(bytes), n) == qint64(n);
        });
        if (r.stopped && !r.broken)
            r.broken = "the destination file cannot be written";
    } else {
        r.Broken("the image holds no such file");
    }
    if (result)
        *result = r;
    return destination;
}

ForensicCloudParser &ProgramCloudParser()
{
    static ForensicCloudParser parser;
    return parser;
}

int AnalyseProgramCloudImage(const QString &path)
{
    ForensicCloudParser &parser = ProgramCloudParser();
    parser.FreeStreams();
    parser.Reset();
    parser.SetImage(ForensicImageLogical, path);
    parser.OpenImage();
    parser.AddCloudDrive();
    int streams = 0;
    for (const CloudFileItem *i = gApp.CloudFileList; i; i = i->next)
        ++streams;
    return streams;
}
