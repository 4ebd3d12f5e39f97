#include "fs/logical_image/CloudFileSys.h"

#include "core/ByteOrder.h"
#include "core/FileHashTable.h"
#include "disk/DriveRecords.h"
#include "fs/common/FoundFileHashing.h"
#include "fs/logical_image/LogicalImageFile.h"
#include "model/FileTypeView.h"
#include "model/FoundModel.h"

#include <QFileInfo>
#include <QLoggingCategory>
#include <QMutexLocker>
#include <QPair>

#include <algorithm>
#include <cstring>

namespace {

Q_LOGGING_CATEGORY(lcCloudScan, "sx.fs.cloud", QtWarningMsg)

constexpr int kForensicImageLogical = 8;
constexpr int kRecordHeadBytes = 21;    // u64 size, u32 parent, u32 id, byte, u32 fragment count
constexpr int kRecordFragmentBytes = 24; // u32 segment, s64 data header, s64 index header, u32 index length
// Fragments a restored record may carry (the container reader makes one
// per numbered segment; a ZIP holds at most 2^32 members, 24 bytes each).
constexpr quint32 kMaxRestoredFragments = 1u << 24;

// Header fields of a scan-information file this engine reads back.
constexpr int kHeaderImagePath = 368;  // 260 UTF-16 units
constexpr int kHeaderDriveKind = 1157;
constexpr int kHeaderImageType = 1174; // u32
constexpr int kHeaderScanMode = 1267;
constexpr int kHeaderDefinedBytes = 2033;

QString ShownName(const QString &name)
{
    return name.left(kMaxEntryNameUnits);
}

} // namespace

CloudFileSys::CloudFileSys()
{
    gApp.ScanStopRequested = 0;
    SetTreeFeed(nullptr);
}

CloudFileSys::~CloudFileSys()
{
    if (RootKindLogicalImage < gApp.LoadFileTypeFilers.size())
        gApp.LoadFileTypeFilers[RootKindLogicalImage] = nullptr;
}

void CloudFileSys::SetTreeFeed(FoundTreeFeed *feed)
{
    m_feed = feed ? feed : &m_ownFeed;
    SetLoadFileTypeFiler(RootKindLogicalImage, *m_feed, m_typeFolders);
}

void CloudFileSys::ResetScanData()
{
    NextId = 3;
    TreeFolders.clear();
    SetSourcePathText(QString());
    ClearNewScanMarks();
    m_typeFolders.Clear();
}

void CloudFileSys::SetSource(const QString &path, int imageType)
{
    ImageType = imageType;
    SetSourcePathText(path);
}

void CloudFileSys::BuildTree()
{
    if (ImageType != kForensicImageLogical)
        return;
    // The folders every backslash-holding name implies, as a trie of
    // (parent node, name) keys: memory grows with the names' length, never
    // with their depth squared.
    struct Pending
    {
        int parent; // -1: under the root
        QString name;
        int depth;
    };
    std::vector<Pending> nodes;
    QHash<QPair<int, QString>, int> byKey;
    std::vector<int> folderOfStream; // per stream: its folder node, -2 no entry
    for (const CloudFileItem *i = gApp.CloudFileList; i; i = i->next) {
        const int cut = i->name.lastIndexOf(QLatin1Char('\\'));
        if (cut < 0) {
            folderOfStream.push_back(-2);
            continue;
        }
        int parent = -1;
        int depth = 0;
        for (const QStringRef &part : i->name.leftRef(cut).split(QLatin1Char('\\'), Qt::SkipEmptyParts)) {
            if (depth >= kMaxFolderDepth)
                break;
            const QPair<int, QString> key(parent, ShownName(part.toString()));
            auto found = byKey.constFind(key);
            if (found == byKey.constEnd()) {
                found = byKey.insert(key, int(nodes.size()));
                nodes.push_back({parent, key.second, depth + 1});
                qCDebug(lcCloudScan).noquote() << "folder path:" << key.second << "depth" << depth + 1;
            }
            parent = *found;
            ++depth;
        }
        folderOfStream.push_back(parent);
    }
    // Shallow folders first, equal depths in order of first appearance.
    std::vector<int> order(nodes.size());
    for (size_t k = 0; k < order.size(); ++k)
        order[k] = int(k);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return nodes[size_t(a)].depth < nodes[size_t(b)].depth; });
    std::vector<quint32> idOfNode(nodes.size(), 0);
    TreeFolders.reserve(nodes.size());
    for (int k : order) {
        if (gApp.ScanStopRequested)
            break;
        const Pending &p = nodes[size_t(k)];
        const quint32 parentId = p.parent < 0 || idOfNode[size_t(p.parent)] == 0 ? 2 : idOfNode[size_t(p.parent)];
        CloudFolderNode node;
        node.id = NextId++;
        node.parentId = parentId;
        node.name = p.name;
        qCDebug(lcCloudScan).noquote() << "folder" << node.name << "id" << node.id << "parent" << node.parentId;
        if (AddFolderNode(node))
            idOfNode[size_t(k)] = node.id;
        TreeFolders.push_back(std::move(node));
    }
    byKey.clear();
    nodes.clear();
    // Files in table order; each stream takes its file's ids.
    size_t s = 0;
    for (CloudFileItem *i = gApp.CloudFileList; i; i = i->next, ++s) {
        if (folderOfStream[s] == -2 || gApp.ScanStopRequested)
            continue;
        const quint32 parentId = folderOfStream[s] < 0 || idOfNode[size_t(folderOfStream[s])] == 0
                                     ? 2
                                     : idOfNode[size_t(folderOfStream[s])];
        const QString name = ShownName(i->name.mid(i->name.lastIndexOf(QLatin1Char('\\')) + 1));
        i->parentId = parentId;
        i->id = NextId;
        qCDebug(lcCloudScan).noquote() << "file" << name << "id" << NextId << "parent" << parentId;
        AddFileEntry(NextId, parentId, name, i->size);
        ++NextId;
    }
    // The names are released: the table keeps ids, sizes and fragments.
    for (CloudFileItem *i = gApp.CloudFileList; i; i = i->next)
        i->name = QString();
}

bool CloudFileSys::AddFolderNode(CloudFolderNode &node)
{
    if (!gApp.FoundListHead)
        CreateRootEntry(RootKindLogicalImage);
    if (!gApp.RootFolderItemCreated) {
        {
            QMutexLocker lock(&gApp.FoundModelMutex);
            ++gApp.FoundEntryCount;
        }
        gApp.RootFolderItemCreated = 1;
        CreateRootFolderTreeItem(*m_feed);
    }
    FoundEntry record = FolderRecord(node.id, node.parentId, FsLogicalImage);
    record.treeMark = kMarkUnchecked;
    if (!AddFolderEntry(*m_feed, record, node.name.isEmpty() ? QString::number(node.id) : node.name))
        return false;
    node.added = true;
    return true;
}

FoundEntry *CloudFileSys::AddFileEntry(quint32 id, quint32 parentId, const QString &name, quint64 size)
{
    if (!gApp.FoundListHead)
        CreateRootEntry(RootKindLogicalImage);
    FoundEntry record{};
    record.attributes = kAttrFile;
    record.id = id;
    record.parentId = parentId;
    record.size = size;
    record.treeMark = kMarkUnchecked;
    record.fsKind = FsLogicalImage;
    const QString shown = name.isEmpty() ? QString::number(id) : name;
    FoundEntry *e = FileAttachedFoundRecord(record, NameView(shown));
    if (e)
        AddFileToTypeTree(e);
    return e;
}

bool CloudFileSys::AddFileToTypeTree(FoundEntry *entry)
{
    if (!entry)
        return false;
    // The view of an earlier scan was cleared: its folders are gone.
    if (gApp.TypeTreeRootCreated == 0)
        m_typeFolders.Clear();
    if (!FileEntryByType(*m_feed, m_typeFolders, entry, RootKindLogicalImage, nullptr, "CloudFileSys"))
        return false;
    if (HashWhileScanning(*entry))
        HashFoundFile(entry);
    return true;
}

bool CloudFileSys::HashFoundFile(const FoundEntry *entry)
{
    if (!entry)
        return false;
    const QString container = SourcePath;
    return HashFoundEntry(*entry, [this, entry, &container](const ContentSink &sink) {
        QMutexLocker lock(&m_readLock);
        const CloudFileItem *item = FindCloudFileItem(gApp.CloudFileList, entry->id, entry->parentId);
        if (!item) {
            ContentFeedResult none;
            return entry->size ? none.Broken("the image holds no stream of this file") : none;
        }
        return FeedCloudFile(container, *item, entry->size, sink);
    });
}

void CloudFileSys::ClearFileTree()
{
    TreeFolders.clear();
    TreeFolders.shrink_to_fit();
    gApp.RootFolderItemCreated = 0;
    gApp.TypeTreeRootCreated = 0;
    m_typeFolders.Clear();
}

QByteArray CloudFileSys::SavedRecords(quint32 &count)
{
    QByteArray out;
    count = 0;
    for (const CloudFileItem *i = gApp.CloudFileList; i; i = i->next, ++count) {
        char head[kRecordHeadBytes] = {};
        WriteLittleEndian64(head, i->size);
        WriteLittleEndian32(head + 8, i->parentId);
        WriteLittleEndian32(head + 12, i->id);
        head[16] = char(i->fragmented);
        quint32 fragments = 0;
        for (const CloudFileFragment *f = i->fragments; f; f = f->next)
            ++fragments;
        WriteLittleEndian32(head + 17, fragments);
        out.append(head, kRecordHeadBytes);
        for (const CloudFileFragment *f = i->fragments; f; f = f->next) {
            char piece[kRecordFragmentBytes] = {};
            WriteLittleEndian32(piece, f->segment);
            WriteLittleEndian64(piece + 4, quint64(f->dataHeaderOffset));
            WriteLittleEndian64(piece + 12, quint64(f->indexHeaderOffset));
            WriteLittleEndian32(piece + 20, f->indexLength);
            out.append(piece, kRecordFragmentBytes);
        }
    }
    return out;
}

bool CloudFileSys::RestoreRecord(const QByteArray &record)
{
    if (record.size() < kRecordHeadBytes)
        return false;
    const char *p = record.constData();
    const quint32 fragments = ReadLittleEndian32(p + 17);
    if (fragments > kMaxRestoredFragments
        || quint64(record.size()) != quint64(kRecordHeadBytes) + quint64(fragments) * kRecordFragmentBytes)
        return false;
    auto *item = new CloudFileItem;
    item->size = ReadLittleEndian64(p);
    item->parentId = ReadLittleEndian32(p + 8);
    item->id = ReadLittleEndian32(p + 12);
    item->fragmented = quint8(p[16]);
    CloudFileFragment **link = &item->fragments;
    for (quint32 k = 0; k < fragments; ++k) {
        const char *f = p + kRecordHeadBytes + qsizetype(k) * kRecordFragmentBytes;
        auto *fragment = new CloudFileFragment;
        fragment->segment = ReadLittleEndian32(f);
        fragment->dataHeaderOffset = qint64(ReadLittleEndian64(f + 4));
        fragment->indexHeaderOffset = qint64(ReadLittleEndian64(f + 12));
        fragment->indexLength = ReadLittleEndian32(f + 20);
        *link = fragment;
        link = &fragment->next;
    }
    CloudFileItem **tail = &gApp.CloudFileList;
    while (*tail)
        tail = &(*tail)->next;
    *tail = item;
    return true;
}

bool CloudFileSys::BeginScan(const char *header, int size)
{
    if (!header || size < kHeaderDefinedBytes)
        return false;
    TakeSavedScanMode(quint8(header[kHeaderScanMode]));
    ClearFoundCounts();
    QString path;
    for (int k = 0; k < 260; ++k) {
        const char16_t unit = ReadLittleEndian16(header + kHeaderImagePath + 2 * k);
        if (!unit)
            break;
        path += QChar(unit);
    }
    SetSourcePathText(path);
    ImageType = int(ReadLittleEndian32(header + kHeaderImageType));
    const quint8 kind = quint8(header[kHeaderDriveKind]);
    if (kind == DriveKindOpticalDisc)
        return true;
    if (kind < DriveKindDiskImage || kind > DriveKindImageVolume)
        return false;
    if (QFileInfo(SourcePath).isFile())
        return true;
    if (gApp.SendHintOfDrive)
        gApp.SendHintOfDrive(SourcePath);
    return false;
}

CloudFileSys *EnsureCloudReader()
{
    return EnsureReader(gApp.CloudReader);
}

void DeleteCloudReader()
{
    DeleteReader(gApp.CloudReader);
}
