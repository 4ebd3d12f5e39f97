// The rebuild of a damaged HEIC file: a new file of fixed header boxes, the
// item boxes of a source file copied whole (the damaged file itself, or a
// healthy sample of the same camera), and a new item location box whose
// tiles point at the damaged file's coded slices, which the data copy
// (HevcDataCopy.cpp) appends behind it.
//
// Written: ftyp; meta { hdlr, [dinf], pitm naming the grid item, iinf,
// iref, iprp, [grpl], idat, iloc }; the header of an mdat box that runs to
// the end of the file. The iloc has an entry for every item of the copied
// item list: tiles 1..T one extent each, at the appended slices in file
// order; the grid item its 8 bytes at the start of idat; any other item
// (thumbnail, Exif) an empty extent, as its data are not carried over.
#include "photo_repair/engine/JpgRepair.h"
#include "photo_repair/engine/PhotoRoads.h"
#include "photo_repair/engine/RepairSample.h"
#include "photo_repair/engine/RepairFileReader.h"
#include "photo_repair/engine/UniqueWorkName.h"
#include "photo_repair/heic/HeicBoxes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <vector>

namespace {

void Be32(QByteArray &to, quint32 v)
{
    const char bytes[] = {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
    to.append(bytes, 4);
}

void Be16(QByteArray &to, quint16 v)
{
    const char bytes[] = {char(v >> 8), char(v)};
    to.append(bytes, 2);
}

void Type(QByteArray &to, const char (&type)[5])
{
    to.append(type, 4);
}

// One entry of a version-1 iloc with 4-byte offsets and lengths.
QByteArray IlocEntry(quint16 item, quint16 constructionMethod, quint32 offset, quint32 length)
{
    QByteArray entry;
    Be16(entry, item);
    Be16(entry, constructionMethod);
    Be16(entry, 0); // data reference: this file
    Be16(entry, 1); // one extent
    Be32(entry, offset);
    Be32(entry, length);
    return entry;
}

// The meta header in front of the item list: meta's type and version, the
// handler box (hdlrSize 33 or 34: an empty name of one or two zero bytes),
// for meta-first files the data information box, then pitm naming G.
QByteArray FixedHeader(int hdlrSize, bool withDinf, quint16 gridItem)
{
    QByteArray header;
    Type(header, "meta");
    Be32(header, 0);
    Be32(header, quint32(hdlrSize));
    Type(header, "hdlr");
    Be32(header, 0);
    Be32(header, 0);
    Type(header, "pict");
    header.append(12 + (hdlrSize - 32), '\0');
    if (withDinf) {
        Be32(header, 36);
        Type(header, "dinf");
        Be32(header, 28);
        Type(header, "dref");
        Be32(header, 0);
        Be32(header, 1);
        Be32(header, 12);
        Type(header, "url ");
        Be32(header, 1); // the data are in this file
    }
    Be32(header, 14);
    Type(header, "pitm");
    Be32(header, 0);
    Be16(header, gridItem);
    return header;
}

// The item IDs of the item list whose type stands at typeAt (16-bit IDs:
// the iloc written holds no others), in list order.
std::vector<quint16> ItemIds(RepairFileReader &reader, quint64 typeAt)
{
    std::vector<quint16> ids;
    const quint64 end = typeAt - 4 + BoxWord(reader, typeAt - 4);
    const quint8 version = reader.Byte(qint64(typeAt + 4));
    const quint32 count = version == 0 ? reader.Pair(qint64(typeAt + 8)) : BoxWord(reader, typeAt + 8);
    quint64 child = typeAt + 8 + (version == 0 ? 2 : 4);
    while (ids.size() < count && ids.size() < 0xFFFF && child + 16 <= end) {
        const quint32 size = BoxWord(reader, child);
        if (size < 16 || BoxWord(reader, child + 4) != FourCC("infe"))
            break;
        const quint8 infeVersion = reader.Byte(qint64(child + 8));
        const quint32 id = infeVersion >= 3 ? BoxWord(reader, child + 12) : reader.Pair(qint64(child + 12));
        if (id <= 0xFFFF)
            ids.push_back(quint16(id));
        child += size;
    }
    return ids;
}

class Rebuild
{
public:
    Rebuild(jpg_repair &engine, QIODevice &source, QIODevice &out)
        : engine_(engine), reader_(&source), size_(quint64(source.size())), out_(out)
    {
    }

    bool Run(quint32 &iinfDistance);

private:
    bool Fail(const QString &why)
    {
        engine_.HeicFailure = why;
        return false;
    }
    bool Put(const QByteArray &bytes)
    {
        written_ = written_ && out_.write(bytes) == bytes.size();
        return written_;
    }
    // Copies the first box of `type` at or after from, whole; its start, or
    // -1 when there is none or it cannot be copied (left out).
    qint64 CopyBox(quint64 from, quint32 type, quint64 *next = nullptr);
    qint64 CopyFound(qint64 typeAt);

    jpg_repair &engine_;
    RepairFileReader reader_;
    quint64 size_;
    QIODevice &out_;
    bool written_ = true;
};

qint64 Rebuild::CopyFound(qint64 typeAt)
{
    if (typeAt < 4)
        return -1;
    const quint64 start = quint64(typeAt) - 4;
    const quint32 boxSize = BoxWord(reader_, start);
    if (boxSize < 8 || boxSize >= size_)
        return -1; // not a box, or larger than the source: left out
    QByteArray piece;
    for (quint64 done = 0; done < boxSize;) {
        const qint64 n = qint64(std::min<quint64>(boxSize - done, 64 * 1024));
        piece.resize(int(n));
        reader_.Read(qint64(start + done), piece.data(), n);
        if (!Put(piece))
            return -1;
        done += quint64(n);
    }
    return qint64(start);
}

qint64 Rebuild::CopyBox(quint64 from, quint32 type, quint64 *next)
{
    const qint64 at = FindBoxType(reader_, from, size_, {type});
    const qint64 start = at < 0 ? -1 : CopyFound(at);
    if (next)
        *next = start >= 0 ? quint64(start) + BoxWord(reader_, quint64(start)) : quint64(at) + 4;
    return start;
}

bool Rebuild::Run(quint32 &iinfDistance)
{
    const HeicOrder order = RepairState::HeicCopyWhole == 1   ? HeicOrder::MetaFirst
                            : RepairState::HeicCopyUnits == 1 ? HeicOrder::MdatFirst
                                                              : HeicOrder::None;
    if (order == HeicOrder::None)
        return Fail(QStringLiteral("not recognised"));
    if (size_ > kLargestHeicFile)
        return Fail(QStringLiteral("4 GiB or larger"));

    const HeicItemList items = FindHeicItemList(reader_, size_);
    const quint64 metaAt = items.metaAt;
    const quint32 n = items.count;
    if (RepairState::AbortRequested)
        return Fail(QStringLiteral("stopped"));

    const quint32 slices = RepairState::HevcSliceCount;
    const QString orderName = HeicOrderName(order);
    HeicProfile profile;
    switch (FindHeicProfile(order, slices, n, &profile)) {
    case HeicProfileResult::NoProfile:
        return Fail(QStringLiteral("no header for %1 slices in %2 order").arg(slices).arg(orderName));
    case HeicProfileResult::ItemsRefused:
        return Fail(QStringLiteral("no header for %1 slices with %2 items in %3 order").arg(slices).arg(n).arg(orderName));
    case HeicProfileResult::Found:
        break;
    }
    // Tiles need slices of their own and the grid item an ID of its own.
    if (profile.tiles == 0 || profile.tiles > std::min<quint32>(slices, jpg_repair::kKeptSliceSizes)
        || profile.gridItem <= profile.tiles || profile.gridItem > 0xFFFF)
        return Fail(QStringLiteral("no header for %1 slices with %2 items in %3 order").arg(slices).arg(n).arg(orderName));
    int hdlrSize = 34;
    if (order == HeicOrder::MetaFirst) {
        if (iinfDistance != 99 && iinfDistance != 100)
            return Fail(QStringLiteral("no header for an item list %1 bytes into meta").arg(iinfDistance));
        hdlrSize = int(iinfDistance) - 66;
    }

    QByteArray head;
    Be32(head, 24);
    Type(head, "ftyp");
    Type(head, "heic");
    Be32(head, 0);
    Type(head, "mif1");
    Type(head, "heic");
    const qint64 metaSizeAt = out_.pos() + head.size();
    Be32(head, 0); // the meta size, once its boxes are written
    head += FixedHeader(hdlrSize, order == HeicOrder::MetaFirst, quint16(profile.gridItem));
    if (!Put(head))
        return Fail(QStringLiteral("the output cannot be written"));
    iinfDistance = 0;

    // The item boxes, each found by its type: from the start of a meta-first
    // source, from the meta box of an mdat-first one.
    const quint64 from = order == HeicOrder::MetaFirst ? 0 : metaAt;
    const qint64 iinfAt = CopyBox(from, FourCC("iinf"));
    CopyBox(from, FourCC("iref"));
    CopyBox(from, FourCC("iprp"));
    if (order == HeicOrder::MetaFirst) {
        // Every grpl in front of the first idat, then that idat.
        for (quint64 pos = 0;;) {
            quint32 type = 0;
            const qint64 at = FindBoxType(reader_, pos, size_, {FourCC("grpl"), FourCC("idat")}, &type);
            if (at < 0)
                break;
            const qint64 start = CopyFound(at);
            if (type == FourCC("idat"))
                break;
            pos = start >= 0 ? quint64(start) + BoxWord(reader_, quint64(start)) : quint64(at) + 4;
        }
    } else {
        CopyBox(from, FourCC("idat"));
    }
    if (RepairState::AbortRequested)
        return Fail(QStringLiteral("stopped"));

    std::vector<quint16> others;
    if (iinfAt >= 0) {
        for (quint16 id : ItemIds(reader_, quint64(iinfAt) + 4)) {
            if ((id >= 1 && id <= profile.tiles) || id == profile.gridItem
                || std::find(others.begin(), others.end(), id) != others.end())
                continue;
            if (profile.tiles + 1 + others.size() < 0xFFFF)
                others.push_back(id);
        }
    }
    const quint32 entries = profile.tiles + 1 + quint32(others.size());
    QByteArray ilocHeader;
    Be32(ilocHeader, 16 + 16 * entries);
    Type(ilocHeader, "iloc");
    Be32(ilocHeader, 0x01000000); // version 1, no flags
    ilocHeader.append(char(0x44)); // 4-byte offsets and lengths
    ilocHeader.append(char(0));    // no base offset, no extent index
    Be16(ilocHeader, quint16(entries));
    if (!Put(ilocHeader))
        return Fail(QStringLiteral("the output cannot be written"));

    // The tiles' data start behind the entries and the mdat header.
    quint64 offset = quint64(out_.pos()) + 16 * quint64(entries) + 8;
    for (quint32 k = 0; k < profile.tiles; ++k) {
        if (RepairState::AbortRequested)
            return Fail(QStringLiteral("stopped"));
        const quint32 length = quint32(engine_.SliceNalSizes[k]);
        if (offset + length > kLargestHeicFile)
            return Fail(QStringLiteral("4 GiB or larger"));
        Put(IlocEntry(quint16(k + 1), 0, quint32(offset), length));
        offset += length;
    }
    QByteArray tail = IlocEntry(quint16(profile.gridItem), 1, 0, 8);
    for (quint16 id : others)
        tail += IlocEntry(id, 0, 0, 0);
    if (!Put(tail))
        return Fail(QStringLiteral("the output cannot be written"));
    const qint64 metaEnd = out_.pos();
    QByteArray mdat;
    Be32(mdat, 0); // runs to the end of the file
    Type(mdat, "mdat");
    QByteArray metaSize;
    Be32(metaSize, quint32(metaEnd - metaSizeAt));
    if (!Put(mdat) || !out_.seek(metaSizeAt) || !Put(metaSize) || !out_.seek(metaEnd + mdat.size()))
        return Fail(QStringLiteral("the output cannot be written"));
    return true;
}

} // namespace

bool jpg_repair::WriteRebuiltHeic(QIODevice &source, quint32 &iinfDistance, QIODevice &out)
{
    HeicFailure.clear();
    return Rebuild(*this, source, out).Run(iinfDistance);
}

QString jpg_repair::GiveUpHeic(const QString &why)
{
    if (!why.isEmpty())
        HeicFailure = why;
    qCDebug(lcPhotoRepair) << "HEIC repair failed:" << HeicFailure;
    RepairState::HeicInput.reset();
    SetHeicOrder(HeicOrder::None);
    return QString();
}

QString jpg_repair::RebuildInto(const QString &wantedName, QIODevice &source, quint32 &iinfDistance)
{
    if (!RepairState::HeicInput)
        return GiveUpHeic(QStringLiteral("cannot be read"));
    if (RepairState::WorkFolder.isEmpty())
        return GiveUpHeic(QStringLiteral("no work folder"));
    const QString folder = RepairState::WorkFolder + QStringLiteral("/HEIC_Repaired");
    if (!QDir().mkpath(folder))
        return GiveUpHeic(QStringLiteral("the output folder cannot be made"));
    // A name written earlier in the run is kept: the new one gets a number.
    const QString name = UniqueWorkName(folder, wantedName);
    auto out = std::make_unique<QFile>(folder + QLatin1Char('/') + name);
    if (!out->open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return GiveUpHeic(QStringLiteral("the output cannot be written"));
    if (!WriteRebuiltHeic(source, iinfDistance, *out)) {
        out->close();
        out->remove();
        return GiveUpHeic(QString());
    }
    RepairState::HeicOutput = std::move(out);
    return name;
}

QString jpg_repair::RebuildHeic(const QString &path)
{
    if (!RepairState::HeicInput)
        return GiveUpHeic(QStringLiteral("cannot be read"));
    return RebuildInto(QFileInfo(path).completeBaseName() + QStringLiteral(".heic"), *RepairState::HeicInput,
                       RepairState::HeicIinfDistance);
}

QString jpg_repair::RebuildHeicWithSample(const QString &damagedPath, const QString &samplePath)
{
    CheckSampleStructure(samplePath);
    const std::unique_ptr<QFile> sample = OpenHeicForReading(samplePath);
    CountHevcSlices(damagedPath);
    if (!sample || !HeicSizeFits(*sample))
        return GiveUpHeic(QStringLiteral("the sample cannot be read"));
    if (RepairState::HeicCopyWhole != 1 && RepairState::HeicCopyUnits != 1)
        return GiveUpHeic(UnknownHeicSampleSentence(samplePath));
    return RebuildInto(QFileInfo(damagedPath).fileName(), *sample, RepairState::SampleIinfDistance);
}
