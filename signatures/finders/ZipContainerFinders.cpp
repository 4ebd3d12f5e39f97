// Size finders of ZIP archives and of the formats built on ZIP: office-XML
// packages, OpenDocument files, office bundles, two e-book containers and
// raw-session bundles. All match the local-header signature; they share one
// walk over the local and central headers, in which the first bytes of the
// entry names ("word", "QuickLook", ...) tell the formats apart. The dispatch
// tries their ids in ascending order (72, 92, 237, 247, 248, 249, 257-264),
// and each finder leaves verdict flags that tell those of higher ids on the
// same header what it saw.
#include "core/ByteOrder.h"
#include "core/GlobalApp.h"
#include "model/FoundEntry.h"
#include "signatures/engine/RawFileSys.h"
#include "signatures/engine/SizeFinderRegistry.h"
#include "signatures/engine/SourceWindow.h"
#include "signatures/finders/FinderOutputs.h"
#include "signatures/finders/WindowValues.h"

#include <cstring>

namespace {

constexpr quint32 kLocalHeader = 0x04034B50;
constexpr quint32 kCentralHeader = 0x02014B50;
constexpr quint32 kEndRecord = 0x06054B50;
constexpr quint32 kDescriptor = 0x08074B50;
// General-purpose flag bit 3: the entry's CRC and sizes follow its data.
constexpr quint16 kSizesAfterData = 0x0008;
constexpr quint64 kMiB = 1024 * 1024;

enum class Container { Zip, Ooxml, Eip, IWork, Epub, IBook, Odf };

enum class Step { GoOn, End, Reject };

struct WalkResult
{
    quint64 size = 0;            // end of the end record, or the offset reached
    bool endRecord = false;
    bool rejected = false;       // a marker that this finder refuses at once
    bool dataDescriptor = false; // stopped at a header whose sizes follow its data
    int records = 0;             // records met with a known signature
    int centralHeaders = 0;
    bool calculationEngine = false;
};

void ClearOfficeParts(RawFileFlags &f) { f.RawDocFlag = f.RawXlsFlag = f.RawPptFlag = 0; }
bool AnyOfficePart(const RawFileFlags &f) { return f.RawDocFlag || f.RawXlsFlag || f.RawPptFlag; }
bool AnyBundle(const RawFileFlags &f) { return f.RawPagesFlag || f.RawNumbersFlag || f.RawKeyFlag; }

// The flags every container finder clears once the signature is there.
void ResetVerdicts(RawFileFlags &f, Container c)
{
    f.RawQuickLookFlag = f.RawOpsFolderFlag = f.RawOdfFlag = 0;
    f.RawOdtFlag = f.RawOttFlag = f.RawOdsFlag = f.RawOdbFlag = 0;
    f.RawOtsFlag = f.RawOdmFlag = f.RawOdpFlag = f.RawOtpFlag = 0;
    ClearOfficeParts(f);
    f.RawSessionBundleFlag = 0;
    f.RawPagesFlag = f.RawNumbersFlag = f.RawKeyFlag = 0;
    f.RawPlainZipFlag = (c == Container::Zip || c == Container::Ooxml) ? 1 : 0;
}

// An OpenDocument file keeps its mimetype, stored, as its first entry; the
// text after "application/vnd.oasis." falls at offset 60.
bool HasOdfMimetype(SourceWindow &w) { return w.Equals(60, "opendocument.", 13); }

// An EPUB book keeps its mimetype the same way, as the stored first entry.
bool HasEpubMimetype(SourceWindow &w)
{
    if (!w.Need(0, 30) || !w.Equals(30, "mimetype", 8))
        return false;
    const quint8 *h = w.At(0);
    return w.Equals(30 + quint64(ReadLittleEndian16(h + 26)) + ReadLittleEndian16(h + 28), "application/epub+zip", 20);
}

void OfficePart(RawFileFlags &f, Container c, quint8 RawFileFlags::*part)
{
    if (c == Container::Odf || c == Container::Epub || c == Container::IBook || c == Container::IWork)
        ClearOfficeParts(f);
    f.*part = 1;
    f.RawPlainZipFlag = f.RawSessionBundleFlag = 0;
    if (c != Container::Zip && c != Container::Eip) {
        f.RawOoxmlFlag = 1;
        f.RawOleOfficeFlag = 0;
    }
}

void SessionBundle(RawFileFlags &f, Container c)
{
    f.RawSessionBundleFlag = 1;
    f.RawPlainZipFlag = 0;
    if (c == Container::Ooxml)
        f.RawPptFlag = 0;
    else if (c != Container::Zip)
        ClearOfficeParts(f);
    if (c != Container::Zip && c != Container::Eip)
        f.RawOleOfficeFlag = f.RawOoxmlFlag = 0;
}

// "QuickLook", "OPS/" and "META-INF": a book container.
void BookFolder(RawFileFlags &f, bool quickLook)
{
    ClearOfficeParts(f);
    f.RawPlainZipFlag = f.RawSessionBundleFlag = f.RawPagesFlag = 0;
    f.RawOleOfficeFlag = f.RawOoxmlFlag = 0;
    f.RawQuickLookFlag = quickLook ? 1 : 0;
    f.RawOpsFolderFlag = quickLook ? 0 : 1;
}

// An office-bundle index entry, as the office-bundle finder reads it.
void BundleIndex(RawFileFlags &f)
{
    ClearOfficeParts(f);
    f.RawPlainZipFlag = f.RawSessionBundleFlag = 0;
    f.RawOleOfficeFlag = f.RawOoxmlFlag = 0;
}

// The marker tests on the entry name at `name`, in their fixed order; only
// the first that matches acts. False in `ok` when the bytes a test compares
// cannot be read.
Step TestMarkers(SourceWindow &w, quint64 name, Container c, RawFileFlags &f, WalkResult &r, bool &ok)
{
    ok = true;
    auto is = [&](const char *text) {
        const quint32 n = quint32(std::strlen(text));
        if (!ok)
            return false;
        if (!w.Need(name, n)) {
            ok = false;
            return false;
        }
        return std::memcmp(w.At(name), text, n) == 0;
    };
    const bool zip = c == Container::Zip;
    const auto officeStep = (zip || c == Container::Ooxml || c == Container::Odf) ? Step::GoOn : Step::End;
    if (is("word")) {
        OfficePart(f, c, &RawFileFlags::RawDocFlag);
        return officeStep;
    }
    if (is("xl")) {
        OfficePart(f, c, &RawFileFlags::RawXlsFlag);
        return officeStep;
    }
    if (is("ppt")) {
        OfficePart(f, c, &RawFileFlags::RawPptFlag);
        return officeStep;
    }
    if (is("CaptureOne")) {
        SessionBundle(f, c);
        return zip ? Step::Reject : c == Container::Eip ? Step::GoOn : Step::End;
    }
    if (is("Index/CalculationEngin")) {
        if (c == Container::IWork) {
            BundleIndex(f);
            r.calculationEngine = true;
            return Step::GoOn;
        }
        f.RawPlainZipFlag = 0;
        f.RawPagesFlag = f.RawNumbersFlag = f.RawKeyFlag = 1;
        return zip ? Step::Reject : Step::End;
    }
    if (c == Container::IWork) {
        if (is("Index/Tables")) {
            BundleIndex(f);
            f.RawNumbersFlag = 1;
            return Step::GoOn;
        }
        if (is("Index/MasterSlide")) {
            BundleIndex(f);
            f.RawKeyFlag = 1;
            return Step::GoOn;
        }
    }
    if (is("QuickLook")) {
        BookFolder(f, true);
        return zip ? Step::Reject : c == Container::Epub ? Step::GoOn : Step::End;
    }
    if (is("OPS/")) {
        BookFolder(f, false);
        return zip ? Step::Reject : c == Container::IBook ? Step::GoOn : Step::End;
    }
    if (c == Container::Odf && is("META-INF")) {
        BookFolder(f, false);
        return Step::GoOn;
    }
    return Step::GoOn;
}

bool IsZipHeader(quint32 signature)
{
    return signature == kLocalHeader || signature == kCentralHeader || signature == kEndRecord
        || signature == 0x06064B50; // the ZIP64 end record
}

// Where the data of an entry whose sizes follow it ends: the data
// descriptor after the data holds the compressed size, which must be the
// distance from the data's start. With its signature (08 07 4B 50, sizes of
// 4 or, in ZIP64 archives, 8 bytes) or without it, when the next header
// follows the 12 bytes of CRC and sizes. The offset after the descriptor;
// 0 when none is found within the search's range.
quint64 EndOfDescribedData(SourceWindow &w, quint64 data)
{
    constexpr quint64 kSearch = 1024 * kMiB;
    for (quint64 from = data; from < data + kSearch;) {
        const qint64 hit = w.Find(from, data + kSearch, "PK", 2);
        if (hit < 0)
            return 0;
        const quint64 q = quint64(hit);
        from = q + 1;
        if (!w.Need(q, 4))
            continue;
        const quint32 signature = ReadLittleEndian32(w.At(q));
        if (signature == kDescriptor && w.Need(q, 28)) {
            // 4-byte sizes, or 8-byte ones (ZIP64): the one after which a
            // header follows, when the low half of a ZIP64 size matches too.
            const bool short32 = ReadLittleEndian32(w.At(q + 8)) == q - data;
            const bool long64 = ReadLittleEndian64(w.At(q + 8)) == q - data;
            if (short32 && (!long64 || IsZipHeader(ReadLittleEndian32(w.At(q + 16)))))
                return q + 16;
            if (long64)
                return q + 24;
        } else if ((signature == kLocalHeader || signature == kCentralHeader) && q >= data + 12
                   && w.Need(q - 12, 12) && ReadLittleEndian32(w.At(q - 8)) == q - 12 - data) {
            return q;
        }
        if (FinderStopped())
            return 0;
    }
    return 0;
}

// The compressed size a local header's ZIP64 extra field (id 1) gives: the
// field holds the original size, then the compressed one, when the header's
// own fields are all ones (Info-ZIP writes so for input it reads from a
// pipe). False when the extra field holds no such record.
bool Zip64CompressedSize(SourceWindow &w, quint64 extra, quint16 extraLength, quint64 &size)
{
    if (!w.Need(extra, extraLength))
        return false;
    for (quint64 at = extra; at + 4 <= extra + extraLength;) {
        const quint16 id = ReadLittleEndian16(w.At(at));
        const quint16 length = ReadLittleEndian16(w.At(at + 2));
        if (at + 4 + length > extra + extraLength)
            return false;
        if (id == 0x0001 && length >= 16) {
            size = ReadLittleEndian64(w.At(at + 4 + 8));
            return true;
        }
        at += 4 + length;
    }
    return false;
}

// The offset after the local header at `a` and its data, its sizes taken
// from the header (or its ZIP64 extra field) or, when they follow the data,
// from the data descriptor; 0 when that cannot be found.
quint64 EndOfEntry(SourceWindow &w, quint64 a)
{
    const quint8 *h = w.At(a);
    const quint16 nameLength = ReadLittleEndian16(h + 26);
    const quint16 extraLength = ReadLittleEndian16(h + 28);
    const quint64 data = a + 30 + nameLength + extraLength;
    if (ReadLittleEndian16(h + 6) & kSizesAfterData)
        return EndOfDescribedData(w, data);
    const quint32 compressed = ReadLittleEndian32(h + 18);
    if (compressed != 0xFFFFFFFFu)
        return data + compressed;
    quint64 size = 0;
    if (!Zip64CompressedSize(w, a + 30 + nameLength, extraLength, size) || size > (quint64(1) << 48))
        return 0;
    return data + size;
}

// Where the end record stands after the last central header at `at`: right
// there, or after the ZIP64 end record and its locator (Info-ZIP writes them
// for entries whose sizes it did not know beforehand). 0 when a ZIP64 end
// record there is cut or not followed by its locator.
quint64 EndRecordAfterZip64(SourceWindow &w, quint64 at)
{
    constexpr quint32 kZip64EndRecord = 0x06064B50;
    constexpr quint32 kZip64Locator = 0x07064B50;
    if (!w.Need(at, 4) || ReadLittleEndian32(w.At(at)) != kZip64EndRecord)
        return at;
    // The record's size counts what follows its size field.
    if (!w.Need(at, 12))
        return 0;
    const quint64 length = ReadLittleEndian64(w.At(at + 4));
    if (length < 44 || length > kMiB)
        return 0;
    const quint64 locator = at + 12 + length;
    if (!w.Need(locator, 20) || ReadLittleEndian32(w.At(locator)) != kZip64Locator)
        return 0;
    return locator + 20;
}

// Walks the records from offset `a` on. An entry whose sizes follow its data
// is passed by its data descriptor; when none can be found the walk ends
// there (with the data-descriptor rule as `dataDescriptor`).
WalkResult Walk(SourceWindow &w, quint64 a, Container c, bool dataDescriptorRule, RawFileFlags &f)
{
    WalkResult r;
    for (;;) {
        if (!w.Need(a, 4))
            break;
        const quint32 signature = ReadLittleEndian32(w.At(a));
        if (signature == kLocalHeader) {
            if (!w.Need(a, 30))
                break;
            const bool described = ReadLittleEndian16(w.At(a) + 6) & kSizesAfterData;
            bool ok = true;
            const Step step = TestMarkers(w, a + 30, c, f, r, ok);
            if (!ok)
                break;
            if (step == Step::Reject) {
                r.rejected = true;
                break;
            }
            if (step == Step::End)
                break;
            if (!w.Need(a, 30))
                break;
            const quint64 next = EndOfEntry(w, a);
            if (next == 0) {
                if (described && dataDescriptorRule) {
                    ++r.records;
                    r.dataDescriptor = true;
                }
                break;
            }
            a = next;
        } else if (signature == kCentralHeader) {
            if (!w.Need(a, 46))
                break;
            const quint8 *h = w.At(a);
            // Name, extra field and the entry's comment.
            const quint64 end = a + 46 + ReadLittleEndian16(h + 28) + ReadLittleEndian16(h + 30)
                + ReadLittleEndian16(h + 32);
            if (!w.Need(end, 4))
                break;
            ++r.centralHeaders;
            const quint64 record = EndRecordAfterZip64(w, end);
            if (record && w.Need(record, 4) && ReadLittleEndian32(w.At(record)) == kEndRecord) {
                if (!w.Need(record, 22))
                    break;
                ++r.records;
                // The archive comment follows the end record.
                r.size = record + 22 + ReadLittleEndian16(w.At(record + 20));
                r.endRecord = true;
                return r;
            }
            a = end;
        } else {
            break;
        }
        ++r.records;
        if (FinderStopped())
            break;
    }
    r.size = a;
    return r;
}

// The common start: no stop request, the local-header signature, the
// verdicts reset, and the OpenDocument test (false: reject).
bool OpenContainer(SourceWindow &w, Container c, RawFileFlags &f)
{
    if (FinderStopped() || !w.Need(0, 4) || ReadLittleEndian32(w.At(0)) != kLocalHeader)
        return false;
    ResetVerdicts(f, c);
    if (HasOdfMimetype(w)) {
        f.RawOdfFlag = 1;
        return c == Container::Odf;
    }
    if (c != Container::Odf && HasEpubMimetype(w)) {
        // A book, as a "QuickLook" entry would say: not a plain archive.
        BookFolder(f, true);
        return c != Container::Zip;
    }
    return c != Container::Odf;
}

// The end of the first entry (`next`); false in `firstDescriptor` when its
// sizes follow its data and no data descriptor was found for them. False
// when its header cannot be read.
bool SkipFirstEntry(SourceWindow &w, quint64 &next, bool &firstDescriptor)
{
    if (!w.Need(0, 30))
        return false;
    next = EndOfEntry(w, 0);
    firstDescriptor = next == 0;
    return true;
}

void Accept(const SizeFinderCall &call, quint64 size, bool skip)
{
    call.entry->size = size;
    if (skip && call.skipFlag)
        *call.skipFlag = 1;
}

// ZIP archives and raw-session bundles walk one 8 MiB window (read as far as
// the walk goes; the other containers' windows of 4 MiB too) and size their
// first entry apart: its name is not tested, and when its sizes follow its
// data and no descriptor tells them there is nothing to walk (the finder
// accepts with size 0, which the dispatch takes as no file). False in
// `walked` then.
bool WalkFromSecondEntry(const SizeFinderCall &call, Container c, WalkResult &r, bool &walked)
{
    SourceWindow w(call, 8 * kMiB, SourceWindow::Fill::InSteps);
    if (!OpenContainer(w, c, call.engine.Flags))
        return false;
    quint64 a = 0;
    bool firstDescriptor = false;
    if (!SkipFirstEntry(w, a, firstDescriptor))
        return false;
    walked = !firstDescriptor;
    if (walked)
        r = Walk(w, a, c, true, call.engine.Flags);
    return true;
}

bool GetZipSize(const SizeFinderCall &call)
{
    RawFileFlags &f = call.engine.Flags;
    WalkResult r;
    bool walked = false;
    if (!WalkFromSecondEntry(call, Container::Zip, r, walked))
        return false;
    if (!walked)
        return true;
    if (r.rejected || r.records == 0)
        return false;
    if (AnyOfficePart(f) || AnyBundle(f) || f.RawSessionBundleFlag || f.RawOdfFlag || f.RawQuickLookFlag
        || f.RawOpsFolderFlag)
        return false;
    if (r.centralHeaders == 0)
        call.engine.RawFileDetailText = QString::number(call.startSector) + QStringLiteral("_partial");
    Accept(call, r.size, true);
    return true;
}

bool GetOoxmlSize(const SizeFinderCall &call)
{
    RawFileFlags &f = call.engine.Flags;
    if (f.RawPlainZipFlag || f.RawQuickLookFlag || f.RawOpsFolderFlag || f.RawSessionBundleFlag || AnyBundle(f)
        || f.RawOdfFlag)
        return false;
    SourceWindow w(call, 4 * kMiB, SourceWindow::Fill::InSteps);
    if (!OpenContainer(w, Container::Ooxml, f))
        return false;
    const WalkResult r = Walk(w, 0, Container::Ooxml, false, f);
    if (r.centralHeaders == 0)
        return false;
    if (f.RawPlainZipFlag || f.RawSessionBundleFlag || f.RawOdfFlag || AnyBundle(f) || f.RawQuickLookFlag
        || f.RawOpsFolderFlag)
        return false;
    Accept(call, r.size, true);
    return true;
}

bool GetEipSize(const SizeFinderCall &call)
{
    RawFileFlags &f = call.engine.Flags;
    if (AnyOfficePart(f) || f.RawQuickLookFlag || f.RawOpsFolderFlag || AnyBundle(f) || f.RawOdfFlag)
        return false;
    WalkResult r;
    bool walked = false;
    if (!WalkFromSecondEntry(call, Container::Eip, r, walked))
        return false;
    if (!walked)
        return true;
    if (r.rejected || (r.centralHeaders == 0 && !r.dataDescriptor))
        return false;
    if (AnyOfficePart(f) || AnyBundle(f) || f.RawPlainZipFlag || f.RawOpsFolderFlag || f.RawOdfFlag
        || f.RawQuickLookFlag)
        return false;
    Accept(call, r.size, true);
    return true;
}

bool GetIWorkSize(const SizeFinderCall &call)
{
    RawFileFlags &f = call.engine.Flags;
    if (AnyOfficePart(f) || f.RawSessionBundleFlag || f.RawQuickLookFlag || f.RawOpsFolderFlag || f.RawOdfFlag)
        return false;
    SourceWindow w(call, 4 * kMiB, SourceWindow::Fill::InSteps);
    if (!OpenContainer(w, Container::IWork, f))
        return false;
    const WalkResult r = Walk(w, 0, Container::IWork, false, f);
    if (r.centralHeaders == 0)
        return false;
    // A bundle with a calculation engine and neither tables nor master
    // slides is a text document.
    if (r.calculationEngine && !f.RawKeyFlag && !f.RawNumbersFlag)
        f.RawPagesFlag = 1;
    if (AnyOfficePart(f) || f.RawPlainZipFlag || f.RawSessionBundleFlag || f.RawOdfFlag || f.RawOpsFolderFlag
        || f.RawQuickLookFlag)
        return false;
    Accept(call, r.size, true);
    return true;
}

// The two book containers: one takes "QuickLook" entries, the other "OPS/".
bool GetBookSize(const SizeFinderCall &call, Container c)
{
    RawFileFlags &f = call.engine.Flags;
    const quint8 RawFileFlags::*refused = c == Container::Epub ? &RawFileFlags::RawOpsFolderFlag
                                                               : &RawFileFlags::RawQuickLookFlag;
    auto refuses = [&] {
        return AnyOfficePart(f) || f.RawSessionBundleFlag || AnyBundle(f) || f.*refused || f.RawOdfFlag;
    };
    if (refuses())
        return false;
    SourceWindow w(call, 4 * kMiB, SourceWindow::Fill::InSteps);
    if (!OpenContainer(w, c, f))
        return false;
    const WalkResult r = Walk(w, 0, c, false, f);
    if (r.centralHeaders == 0 || refuses() || f.RawPlainZipFlag)
        return false;
    Accept(call, r.size, true);
    return true;
}

bool GetEpubSize(const SizeFinderCall &call) { return GetBookSize(call, Container::Epub); }
bool GetIBookSize(const SizeFinderCall &call) { return GetBookSize(call, Container::IBook); }

bool GetOdfSize(const SizeFinderCall &call)
{
    RawFileFlags &f = call.engine.Flags;
    if (AnyOfficePart(f) || f.RawQuickLookFlag || f.RawOpsFolderFlag || f.RawSessionBundleFlag || AnyBundle(f))
        return false;
    SourceWindow w(call, 4 * kMiB, SourceWindow::Fill::InSteps);
    if (!OpenContainer(w, Container::Odf, f))
        return false;
    // The kind, from the mimetype text; a longer text before its prefix.
    static const struct
    {
        const char *text;
        quint8 RawFileFlags::*flag;
    } kinds[] = {
        {"opendocument.text-template", &RawFileFlags::RawOttFlag},
        {"opendocument.text-master", &RawFileFlags::RawOdmFlag},
        {"opendocument.text", &RawFileFlags::RawOdtFlag},
        {"opendocument.spreadsheet", &RawFileFlags::RawOdsFlag},
        {"opendocument.presentation-template", &RawFileFlags::RawOtpFlag},
        {"opendocument.presentation", &RawFileFlags::RawOdpFlag},
        {"opendocument.base", &RawFileFlags::RawOdbFlag},
    };
    for (const auto &kind : kinds) {
        if (w.Equals(60, kind.text, quint32(std::strlen(kind.text)))) {
            f.*kind.flag = 1;
            break;
        }
    }
    const WalkResult r = Walk(w, 0, Container::Odf, true, f);
    if (r.centralHeaders == 0 && !r.dataDescriptor)
        return false;
    if (AnyOfficePart(f) || f.RawPlainZipFlag || f.RawSessionBundleFlag || f.RawQuickLookFlag || AnyBundle(f))
        return false;
    if (r.dataDescriptor) {
        // The sizes of that entry are unknown (its data descriptor was not
        // found): allow the record's maximum twice over, and let the scan
        // look inside.
        Accept(call, r.size + 2048ull * call.maximumKb, false);
        return true;
    }
    Accept(call, r.size, true);
    return true;
}

} // namespace

void RegisterZipContainerFinders(SizeFinderRegistry &registry)
{
    registry.Register(72, GetZipSize);
    registry.Register(92, GetOoxmlSize);
    registry.Register(237, GetEipSize);
    registry.Register(247, GetIWorkSize);
    registry.Register(248, GetEpubSize);
    registry.Register(249, GetIBookSize);
    for (quint16 id = 257; id <= 264; ++id)
        registry.Register(id, GetOdfSize);
}
