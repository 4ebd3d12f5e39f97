// Size finders of compound files (OLE2): office documents and four other
// formats kept in one. A compound file has no length field: its end is the
// last sector that its allocation table uses, and when the table cannot be
// read whole it is estimated from one allocation-table sector, on the
// assumption that the chains are stored in order. The directory names which
// kind of document it holds. For the estimate compound-file sectors are
// taken as 512 bytes (sector s lies at byte (s + 1) x 512), whatever the
// source's sector size.
#include "core/ByteOrder.h"
#include "core/GlobalApp.h"
#include "core/TimeConverters.h"
#include "model/FoundEntry.h"
#include "platform/FileTime.h"
#include "signatures/engine/RawFileSys.h"
#include "signatures/engine/SizeFinderRegistry.h"
#include "signatures/engine/SourceWindow.h"
#include "signatures/finders/FinderOutputs.h"
#include "signatures/finders/WindowValues.h"

#include <QDateTime>
#include <QLocale>

#include <cstring>
#include <vector>

namespace {

constexpr quint64 kCompoundSector = 512;
constexpr quint64 kLargestDocument = 0x40000000; // 1 GiB
constexpr quint64 kUnknownEnd = 0x1400000;       // 20 MiB
const char kSignature[] = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";

// An ASCII name as the directory stores it (UTF-16, little-endian); the
// comparisons below take the number of bytes the format's readers compare.
QByteArray Utf16Name(const char *ascii)
{
    QByteArray out;
    for (const char *c = ascii; *c; ++c) {
        out.append(*c);
        out.append('\0');
    }
    return out;
}

bool NameAt(SourceWindow &w, quint64 offset, const char *ascii, int bytes)
{
    const QByteArray name = Utf16Name(ascii);
    return w.Equals(offset, name.constData(), quint32(qMin(bytes, name.size())));
}

// The end of the file as the allocation-table sector at `x` shows it: one
// past the last sector named in it, plus the chain ends and table sectors
// after that entry. 0 when the sector cannot be read.
quint64 EstimateCompoundEnd(const SizeFinderCall &call, quint64 x, int kind)
{
    if (FinderStopped())
        return 0;
    SourceWindow w(call, 2 * call.engine.SectorBytes());
    if (!w.Need(x, kCompoundSector))
        return 0;
    const quint8 *table = w.At(x);
    quint64 last = x;
    quint64 after = 0;
    int special = 0;
    for (int i = 0; i < 128; ++i) {
        const quint32 v = ReadLittleEndian32(table + 4 * i);
        if (v >= 0xFFFFFFFC) { // free, chain end, table sector, DIFAT sector
            ++special;
            if (v != 0xFFFFFFFF)
                ++after;
        } else {
            last = v;
            after = 0;
        }
    }
    if ((kind == 1 && special < 5) || (kind == 2 && (special < 5 || special > 127)))
        return kUnknownEnd;
    return (last + 1 + after) * kCompoundSector;
}

// The end of the file from its allocation table: one past the last sector
// in use (sector s lies at (s + 1) sector lengths, after the header). The
// table's sectors are listed by the header (its first 109) and the DIFAT
// chain; they are read from the last one back until one names a sector in
// use. 0 when the header or the lists do not hold together.
quint64 CompoundFileEnd(const SizeFinderCall &call)
{
    SourceWindow head(call, 2 * call.engine.SectorBytes());
    if (!head.Need(0, kCompoundSector))
        return 0;
    const quint8 *h = head.At(0);
    const quint16 shift = ReadLittleEndian16(h + 0x1E);
    if (shift != 9 && shift != 12)
        return 0;
    const quint64 sectorLength = quint64(1) << shift;
    const quint64 perSector = sectorLength / 4;
    const quint64 lastSector = kLargestDocument / sectorLength;
    const quint32 tableCount = ReadLittleEndian32(h + 0x2C);
    quint32 difat = ReadLittleEndian32(h + 0x44);
    const quint32 difatCount = ReadLittleEndian32(h + 0x48);
    if (tableCount == 0 || tableCount > lastSector / perSector + 1)
        return 0;
    std::vector<quint32> tables;
    tables.reserve(tableCount);
    for (int i = 0; i < 109 && tables.size() < tableCount; ++i)
        tables.push_back(ReadLittleEndian32(h + 0x4C + 4 * i));
    SourceWindow w(call, 64 * 1024);
    for (quint32 n = 0; n < difatCount && tables.size() < tableCount; ++n) {
        if (difat >= lastSector || !w.Need((quint64(difat) + 1) * sectorLength, sectorLength) || FinderStopped())
            return 0;
        const quint8 *list = w.At((quint64(difat) + 1) * sectorLength);
        for (quint64 i = 0; i + 1 < perSector && tables.size() < tableCount; ++i)
            tables.push_back(ReadLittleEndian32(list + 4 * i));
        difat = ReadLittleEndian32(list + 4 * (perSector - 1));
    }
    if (tables.size() != tableCount)
        return 0;
    for (size_t t = tables.size(); t-- > 0;) {
        const quint32 table = tables[t];
        if (table >= lastSector || !w.Need((quint64(table) + 1) * sectorLength, sectorLength) || FinderStopped())
            return 0;
        const quint8 *entries = w.At((quint64(table) + 1) * sectorLength);
        // A chain that leads past the largest document: the table is
        // damaged, and the estimate decides.
        for (quint64 i = 0; i < perSector; ++i) {
            const quint32 next = ReadLittleEndian32(entries + 4 * i);
            if (next < 0xFFFFFFFC && next >= lastSector)
                return 0;
        }
        for (quint64 i = perSector; i-- > 0;) {
            if (ReadLittleEndian32(entries + 4 * i) != 0xFFFFFFFF)
                return (t * perSector + i + 2) * sectorLength;
        }
    }
    return 0;
}

void SetDocumentDate(const SizeFinderCall &call, quint64 fileTime)
{
    SystemTime st;
    FileTimeToDate(st, fileTime);
    quint64 converted = 0;
    if (platform::SystemTimeToFileTime(st, &converted))
        SetContentTime(*call.entry, converted + kContentTimeShift);
    const QString digits = QString::asprintf("%.2d%.2d%d %.2d%.2d%.2d", st.month, st.day, st.year, st.hour,
                                             st.minute, st.second);
    const QDate date = QDate::fromString(digits.left(8), QStringLiteral("MMddyyyy"));
    const QTime time = QTime::fromString(digits.mid(9), QStringLiteral("hhmmss"));
    QString text;
    if (date.isValid() && time.isValid() && digits.size() == 15)
        text = QLocale::c().toString(QDateTime(date, time, Qt::UTC), QStringLiteral("MMM dd, yyyy hh:mm AP"));
    QString &detail = call.engine.RawFileDetailText;
    if (!text.isEmpty()) {
        if (!detail.isEmpty())
            detail += QLatin1Char('-');
        detail += text;
        detail.replace(QLatin1Char(':'), QLatin1Char('-'));
    }
    FinishDetailText(call.engine.RawFileDetailText, call.startSector);
}

// Checks the directory at `d` for the kind and, for office documents, sets
// the text, workbook or presentation flag from the first stream name met
// within `budget` bytes.
bool ReadCompoundDirectory(const SizeFinderCall &call, quint64 d, quint64 budget, int kind)
{
    RawFileFlags &f = call.engine.Flags;
    f.RawDocFlag = f.RawPptFlag = f.RawXlsFlag = 0;
    f.RawPagesFlag = f.RawNumbersFlag = f.RawKeyFlag = 0;
    if (kind < 1 || kind > 4 || FinderStopped())
        return false;
    SourceWindow w(call, 8 * call.engine.SectorBytes());
    if (!w.LoadAt(d))
        return false;
    quint64 q = d;
    const bool rootEntry = NameAt(w, d, "Root Entry", 19);
    if (rootEntry)
        q = d + 19;
    else if (kind == 2 || !w.Equals(d, "\0R\0\0", 4))
        return false;

    const auto starWriter = [&] { return NameAt(w, q + 2157, "StarWriterDocument", 35); };
    const auto visio = [&] { return NameAt(w, q + 109, "VisioDocument", 25); };
    bool found = false;
    if (kind == 2) {
        found = NameAt(w, d + 256, "DocInfo", 14);
    } else if (kind == 3) {
        found = starWriter();
    } else if (kind == 4) {
        found = visio();
    } else if (!starWriter() && !visio()) {
        if (w.Equals(q, "\0R\0\0", 4))
            q += 4;
        static const struct
        {
            const char *name;
            int bytes;
            quint8 RawFileFlags::*flag;
        } streams[] = {
            {"WordDocument", 23, &RawFileFlags::RawDocFlag},
            {"PowerPoint Doc", 27, &RawFileFlags::RawPptFlag},
            {"Pictures", 15, &RawFileFlags::RawPptFlag},
            {"Workbook", 15, &RawFileFlags::RawXlsFlag},
        };
        // The stream name that begins first within the budget and the
        // directory's eight sectors.
        const quint64 bufferEnd = w.End();
        qint64 first = -1;
        quint8 RawFileFlags::*flag = nullptr;
        for (const auto &s : streams) {
            const QByteArray name = Utf16Name(s.name).left(s.bytes);
            const quint64 room = bufferEnd >= quint64(name.size()) ? bufferEnd - quint64(name.size()) + 1 : 0;
            const qint64 at = w.Find(q, qMin(q + budget, room), name.constData(), quint32(name.size()));
            if (at >= 0 && (first < 0 || at < first)) {
                first = at;
                flag = s.flag;
            }
        }
        if (flag) {
            f.*flag = 1;
            found = true;
        }
    }
    if (rootEntry && w.Need(d + 108, 8)) {
        const quint64 modified = ReadLittleEndian64(w.At(d + 108));
        if (modified != 0)
            SetDocumentDate(call, modified);
    }
    return found;
}

// Kinds: 1 office documents, 2 "DocInfo" files, 3 StarWriter, 4 Visio.
bool GetOleDocSize(const SizeFinderCall &call, int kind)
{
    const quint64 sector = call.engine.SectorBytes();
    SourceWindow head(call, 2 * sector);
    if (!head.Need(0, kCompoundSector) || std::memcmp(head.At(0), kSignature, 8) != 0)
        return false;
    RawFileFlags &f = call.engine.Flags;
    f.RawOleOfficeFlag = 1;
    f.RawOoxmlFlag = 0;
    const quint8 *h = head.At(0);
    const quint64 d = (quint64(ReadLittleEndian32(h + 0x30)) + 1) * kCompoundSector;
    const quint64 firstDifat = ReadLittleEndian32(h + 0x44);
    const quint64 difatSectors = ReadLittleEndian32(h + 0x48);

    auto estimate = [&](quint64 x) { return EstimateCompoundEnd(call, x, kind); };
    // Kind 2 follows the estimate once per DIFAT sector.
    auto estimateChain = [&](quint64 x) {
        for (quint64 i = 0; i < difatSectors; ++i)
            x = estimate(x);
        return x;
    };
    quint64 g = 0;
    bool directory = false;
    if (difatSectors == 0) {
        // The header's own DIFAT array leads to the last allocation-table sector.
        const quint64 lastTable = estimate(0);
        if (d < lastTable) {
            directory = ReadCompoundDirectory(call, d, 8 * sector, kind);
            g = estimate(lastTable);
        } else if (lastTable < d) {
            g = estimate(lastTable);
            directory = ReadCompoundDirectory(call, d, 10 * sector, kind);
        } else {
            return false;
        }
    } else {
        if (kind == 2) {
            if (difatSectors + 1 > 32)
                return false;
            g = (firstDifat + 1) * kCompoundSector;
        } else {
            g = (firstDifat + difatSectors) * kCompoundSector;
        }
        if (d < g) {
            directory = ReadCompoundDirectory(call, d, 8 * sector, kind);
            g = kind == 1 ? estimate(g) : kind == 2 ? estimateChain(g) : 0;
        } else if (g == d) {
            return false;
        } else {
            quint64 budget = 0;
            if (kind == 1) {
                g = estimate(g);
                budget = 10 * sector;
            } else {
                g = kind == 2 ? estimateChain(g) : 0;
            }
            directory = ReadCompoundDirectory(call, d, budget, kind);
        }
    }
    if (!directory)
        return false;
    const quint64 end = CompoundFileEnd(call);
    if (end > d)
        g = end;
    if (g <= d)
        g = d + 10 * sector;
    if (g > kLargestDocument) {
        call.entry->size = 0;
        if (call.entry->extent)
            call.entry->extent->values[0] = call.entry->extent->values[1] = 0;
        return false;
    }
    call.entry->size = g;
    return true;
}

// The authoring formats whose size is the largest file their allocation
// table can describe; the directory's first entries name the format.
enum class Authoring { Flash, CorelPresentation, PageMaker };

bool GetAuthoringSize(const SizeFinderCall &call, Authoring kind)
{
    SourceWindow head(call, call.engine.SectorBytes());
    if (!head.Need(0, kCompoundSector) || std::memcmp(head.At(0), kSignature, 8) != 0)
        return false;
    const quint64 size = quint64(ReadLittleEndian32(head.At(0x2C))) * 65536 + 512;
    const quint64 d = (quint64(ReadLittleEndian32(head.At(0x30))) + 1) * kCompoundSector;
    SourceWindow dir(call, 2 * call.engine.SectorBytes());
    if (!dir.Need(d, kCompoundSector))
        return false;
    const bool rootEntry = NameAt(dir, d, "Root Entry", 19);
    bool accepted = false;
    switch (kind) {
    case Authoring::Flash:
        accepted = (rootEntry || dir.Equals(d, "\0R", 2)) && NameAt(dir, d + 128, "Contents", 16);
        break;
    case Authoring::CorelPresentation:
        accepted = rootEntry
            && (NameAt(dir, d + 128, "Perfect", 14) || NameAt(dir, d + 256, "Perfect", 14)
                || NameAt(dir, d + 384, "Perfect", 14) || NameAt(dir, d + 128, "Main", 8)
                || NameAt(dir, d + 128, "SlideS", 12));
        break;
    case Authoring::PageMaker:
        accepted = rootEntry && NameAt(dir, d + 128, "PageMake", 16) && dir.Equals(d + 144, "r", 1);
        break;
    }
    if (!accepted)
        return false;
    call.entry->size = size;
    return true;
}

} // namespace

void RegisterCompoundFileFinders(SizeFinderRegistry &registry)
{
    const std::pair<quint16, int> documents[] = {{71, 1}, {256, 2}, {178, 3}, {188, 4}};
    for (const auto &[id, kind] : documents)
        registry.Register(id, [kind = kind](const SizeFinderCall &c) { return GetOleDocSize(c, kind); });
    registry.Register(75, [](const SizeFinderCall &c) { return GetAuthoringSize(c, Authoring::Flash); });
    registry.Register(159, [](const SizeFinderCall &c) { return GetAuthoringSize(c, Authoring::CorelPresentation); });
    registry.Register(166, [](const SizeFinderCall &c) { return GetAuthoringSize(c, Authoring::PageMaker); });
}
