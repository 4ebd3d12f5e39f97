/*
 * Turns a file name into the two numbers that place it in a view by type, a category id and an
 * extension folder id, and turns such ids back into text. The lookups run on hashes built once
 * from the two key tables and not changed afterwards, so they take no lock. An extension without a
 * fixed id gets one from a counter in the feed and is remembered in gApp.RuntimeExtensionIds; that
 * part needs gApp.FoundModelMutex, which the functions named Locked expect their caller to hold.
 * Keys are compared as upper-case text, the form FileTypeExtensionOf produces.
 */
#include "model/FileTypeTables.h"

#include "core/GlobalApp.h"
#include "model/FoundTreeFeed.h"

#include <QCoreApplication>
#include <QHash>
#include <QMutexLocker>

namespace {

// Category lists, searched row by row in the original lookup; every key is
// in one row only, so a hash from key to row gives the same answers.
struct CategoryRow
{
    quint32 id;
    // Upper-case keys with exactly one space between them. Where a list runs over several
    // literals, each but the last ends in a space: without it XCF and PAT would join into XCFPAT.
    // A space at the very end would add an empty key.
    const char *keys;
};
const CategoryRow kCategoryRows[] = {
    {kTypeCategoryPhotos,
     "NEF NRW CRW CR2 ORF SR2 SRF K25 KDC DCR RAF MRW PEF X3F JPEG JPG BAY TIFF TIF IIQ BMP GIF PNG XCF "
     "PAT PSD PSP EPS INDD ARW DNG ERF FH3 FH5 FH7 FH8 FH9 FH11 MCD VWX RAW TGA MEF JP2 MOS PGM DJVU PCT "
     "IFF ANI EMF WPG WMF MSP MNG PCX PPM DWG VSD CPT CDR WP DS4 DRW SRW HEIC CR3 ARI EIP"},
    {kTypeCategoryAudio,
     "WAV MP3 AIFF AIF RPS MIDI MID AU OGG WMA RA RFL RNS M4A RM AAC NRA SND ACD AT3 AMR CAF DSS M4R M3D "
     "CDA M4B AIFC F4A F4B OGA OGX MPA M3U FLAC ADT ADTS OPUS"},
    {kTypeCategoryVideo,
     "AVI WMV MP4 MOV M4V 3GP MKV MTS DIVX OGM MOI VOB MPG MPEG MXF SVI 3G2 DV AJP VID TOD F4V MQV HDMOV "
     "ASF AVS DVM QT ANM SMJPEG SCR FLC CLK FLV M4P WEBM M1V M2T M2TS OGV MPV AVCHD MP2 MPE M2V WM AMV "
     "MP4V 3GP2 3GPP 3GPP2 HDV F4P TS DVCPRO DVCPROHD SFD AEP BRAW"},
    {kTypeCategoryDocument,
     "DOC DOCX PPT PPTX XLS XLSX CWK PDF QBB QXD QXP QBW PS MDB ACCDB FM3 FMT WK1 WK3 WK4 SDW WPD DOT WBK "
     "DOCM DOTX DOTM DOCB XLT XLM XLSM XLTX XLTM XLSB XLA XLAM XLL XLW POT PPS PPTM POTX POTM PPAM PPSX "
     "PPSM SLDX SLDM ADE ADP MDA MDN MDT MDF MDE LDB AND ACCDR ACCDT ACCDA MDW ACCDE LLACCDB XPS ODT OTT "
     "ODM ODS OTS ODP OTP ODB NUMBERS PAGES KEY BOOK IBOOKS HWP MOBI"},
    {kTypeCategoryText, "RTF TXT"},
    {kTypeCategoryArchive, "ZIP SIT SITX BZ2 RAR HQX 7Z ARJ LZA CAB RPM TAR"},
    {kTypeCategoryApplication,
     "FLA AI SWF C ICS IPHOTO SCPT MAIL HTML FP3 FP5 FP7 EMLX SHW ENC PLIST MUS NSF PMD PTF SIB DCI INDT "
     "EML NTF PST DBX MSG EDB MBOX GWI VCF FCPEVENT SQLITE3"},
    {kTypeCategoryOthers, "NBP TAX MHT MHTML CHM DBF CAS CBK JSP ASPX PHP ABD QDF QSD HLP"},
};

// Fixed extension folder ids: each row gives consecutive ids from its first.
struct IdRow
{
    quint32 first;
    // A key's place in the row is part of its id: in the first row NEF is 2147481000, CRW
    // 2147481001 and CR2 2147481002. Inserting, removing or moving a key shifts those after it,
    // and ids already stored in scan information would then name other extensions.
    const char *keys;
};
// Gaps between rows can be taken: the row from 2147481088 has six keys and ends at TAX with
// 2147481093, and a seventh would get 2147481094, which is kNoExtensionFolderId. The two tables
// need not cover the same keys. HWP has a category but no id here, so it gets a run-time id; CXI
// has an id but no category, so it goes to Others.
const IdRow kIdRows[] = {
    {2147481000u, "NEF CRW CR2 ORF SR2 K25 KDC DCR RAF MRW PEF X3F"},
    {2147481012u, "JPEG TIFF BMP GIF PNG XCF PAT PSD EPS INDD ARW DNG"},
    {2147481024u, "ERF FH3 FH5 FH7 FH8 FH9 FH11 MCD VWX WAV MP3 AIFF"},
    {2147481036u, "RPS MIDI M4A AU OGG WMA RFL RNS"},
    {2147481045u, "3GP"},
    {2147481047u, "ACC AVI"},
    {2147481050u, "MP4 MOV MXF DOC PPT XLS CWK PDF QBB QXD QXP QBW"},
    {2147481062u, "PS"},
    {2147481064u, "RTF ZIP SIT SITX BZ2 RAR HQX FLA AI SWF C ICS"},
    {2147481076u, "IPHOTO SCPT MAIL HTML FP3 FP5 FP7 EMLX SHW ENC PLIST MUS"},
    {2147481088u, "NSF PMD PTF SIB NBP TAX"},
    {2147481095u, "PSP PCT RAW MOS SRF RA RM WMV M4V MKV MTS DIVX"},
    {2147481107u, "OGM MOI VOB"},
    {2147481111u, "MPEG TGA MEF JP2 PGM DJVU NRA SND ACD AT3 AMR CAF"},
    {2147481123u, "DSS"},
    {2147481125u, "SVI 3G2 DV AJP VID TOD F4V MQV NRW WMF MSP MNG"},
    {2147481137u, "PCX PPM DWG VSD CPT CDR WP M3D CDA ASF AVS DVM"},
    {2147481149u, "QT ANM SMJPEG SCR FLC CLK ANI FLV M4P MDB ACCDB FM3"},
    {2147481161u, "FMT WK1 WK3 WK4 SDW WPD DOT WBK DOCM DOTX DOTM DOCB"},
    {2147481173u, "XLT XLM XLSM XLTX XLTM XLSB XLA XLAM XLL XLW POT PPS"},
    {2147481185u, "PPTM POTX POTM PPAM PPSX PPSM SLDX SLDM ADE ADP MDA MDN"},
    {2147481197u, "MDT MDF MDE LDB AND ACCDR ACCDE LLACCDB XPS ODT OTT ODM"},
    {2147481209u, "ODS OTS ODP OTP ODB 7Z ARJ LZA CAB RPM TAR DCI"},
    {2147481221u, "INDT EML NTF PST DBX MSG EDB MBOX GWI VCF MHT MHTML"},
    {2147481233u, "CHM DBF CAS CBK JSP ASPX PHP ABD QDF QSD HLP DOCX"},
    {2147481245u, "PPTX XLSX"},
    {2147490445u, "JPG TIF AIF MID MPG TXT"},
    // Keys with ids of their own.
    {2147484147u, "IFF"}, {2147484152u, "ACCDT"}, {2147484157u, "ACCDA"}, {2147484159u, "WPG"},
    {2147484164u, "M4R"}, {2147484169u, "MDW"}, {2147484174u, "HDMOV"}, {2147484179u, "EMF"},
    {2147484184u, "DS4"}, {2147484189u, "DRW"}, {2147490000u, "M4B"}, {2147490006u, "AIFC"},
    {2147490012u, "F4A"}, {2147490018u, "F4B"}, {2147490025u, "OGA"}, {2147490031u, "OGX"},
    {2147490037u, "MPA"}, {2147490049u, "M3U"}, {2147490055u, "FLAC"}, {2147490061u, "ADT"},
    {2147490067u, "ADTS"}, {2147490073u, "WEBM"}, {2147490079u, "M1V"}, {2147490085u, "M2TS"},
    {2147490091u, "OGV"}, {2147490097u, "MPV"}, {2147490103u, "AVCHD"}, {2147490109u, "MP2"},
    {2147490116u, "MPE"}, {2147490122u, "M2V"}, {2147490128u, "WM"}, {2147490134u, "AMV"},
    {2147490140u, "MP4V"}, {2147490146u, "3GP2"}, {2147490152u, "3GPP"}, {2147490158u, "3GPP2"},
    {2147490164u, "HDV"}, {2147490170u, "F4P"}, {2147490176u, "TS"}, {2147490182u, "DVCPRO"},
    {2147490189u, "DVCPROHD"}, {2147490195u, "M2T"}, {2147490201u, "CXI"}, {2147490207u, "IIQ"},
    {2147490213u, "EIP"}, {2147490219u, "SFD"}, {2147490225u, "FCPEVENT"}, {2147490231u, "SQLITE3"},
    {2147490237u, "SRW"}, {2147490243u, "OPUS"}, {2147490249u, "NUMBERS"}, {2147490255u, "PAGES"},
    {2147490261u, "KEY"}, {2147490267u, "BOOK"}, {2147490273u, "IBOOKS"}, {2147490279u, "BAY"},
    {2147490285u, "HEIC"},
};

struct Tables
{
    QHash<QString, quint32> categoryOf;
    QHash<QString, quint32> idOf;
    QHash<quint32, QString> keyOf;
    QList<QPair<QString, quint32>> ordered;

    Tables()
    {
        for (const CategoryRow &row : kCategoryRows)
            for (const QString &key : QString::fromLatin1(row.keys).split(QLatin1Char(' ')))
                if (!categoryOf.contains(key)) // the first row that names a key decides
                    categoryOf.insert(key, row.id);
        for (const IdRow &row : kIdRows) {
            quint32 id = row.first;
            for (const QString &key : QString::fromLatin1(row.keys).split(QLatin1Char(' '))) {
                // insert() replaces an earlier value, so a key listed twice would keep its last id
                // here and yet appear twice in `ordered`.
                idOf.insert(key, id);
                keyOf.insert(id, key);
                ordered.append({key, id});
                ++id;
            }
        }
        // The rows are not in id order: the one from 2147490445 (JPG) stands before IFF with
        // 2147484147. FixedExtensionIds promises ascending ids, so the list is sorted once here.
        std::sort(ordered.begin(), ordered.end(),
                  [](const auto &a, const auto &b) { return a.second < b.second; });
    }
};

const Tables &TheTables()
{
    // Built on the first call. C++ runs the initialisation of a local static once, even when
    // several threads arrive together.
    static const Tables tables;
    return tables;
}

QString PageTr(const char *text)
{
    // The context has to match the one in the translation files; without a match Qt gives back the
    // text as passed.
    return QCoreApplication::translate("ScanResultPageWdgt", text);
}

} // namespace

QString FileTypeExtensionOf(const QString &name)
{
    const QString trimmed = name.trimmed();
    // Only the last dot counts: "a.tar.gz" gives GZ and ".profile" gives PROFILE. The second trim
    // makes "photo. jpg" give JPG. A name that ends in its dot gives an empty text, the same as a
    // name without a dot.
    const int dot = trimmed.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return QString();
    return trimmed.mid(dot + 1).trimmed().toUpper();
}

quint32 FileTypeCategoryIdOfExtension(const QString &extension)
{
    if (extension.isEmpty())
        return kTypeCategoryOthers;
    // The hash is case-sensitive, so "jpg" would end up in Others; callers pass upper-cased text.
    return TheTables().categoryOf.value(extension, kTypeCategoryOthers);
}

quint32 GetFileTypeCategoryId(QString name)
{
    return FileTypeCategoryIdOfExtension(FileTypeExtensionOf(name));
}

quint32 FileTypeExtensionIdOfExtensionLocked(FoundTreeFeed &page, const QString &extension)
{
    if (extension.isEmpty())
        return kNoExtensionFolderId;
    // 0 can stand for "not found" here and in the next lookup, because neither a fixed nor a
    // run-time id is 0.
    if (const quint32 fixed = TheTables().idOf.value(extension, 0))
        return fixed;
    if (const int known = gApp.RuntimeExtensionIds.value(extension, 0))
        return quint32(known);
    // Run-time ids count down from below every fixed id; a scan with two
    // thousand million distinct extensions cannot occur, but the counter
    // never hands out 0.
    if (page.NextExtensionId <= 1)
        return kNoExtensionFolderId;
    // The counter is lowered before use: from a start of 2100000000 the first new extension gets
    // 2099999999 and the next 2099999998. These values fit the int the hash stores and stay clear
    // of the fixed ids, the lowest of which is 2147481000.
    const quint32 id = --page.NextExtensionId;
    gApp.RuntimeExtensionIds.insert(extension, int(id));
    return id;
}

quint32 GetFileTypeExtensionIdLocked(FoundTreeFeed &page, const QString &name, quint8 fsKind)
{
    Q_UNUSED(fsKind) // the same extension gets the same id on every file system
    return FileTypeExtensionIdOfExtensionLocked(page, FileTypeExtensionOf(name));
}

quint32 GetFileTypeExtensionId(FoundTreeFeed &page, QString name, quint8 fsKind)
{
    QMutexLocker lock(&gApp.FoundModelMutex);
    return GetFileTypeExtensionIdLocked(page, name, fsKind);
}

QString GetFileTypeName(quint32 id)
{
    if (id == kNoExtensionFolderId)
        return PageTr("NO EXTENSION FILES");
    const QString fixed = TheTables().keyOf.value(id);
    if (!fixed.isEmpty())
        return fixed;
    {
        QMutexLocker lock(&gApp.FoundModelMutex);
        // The hash leads from text to id, so the way back is a linear search. Once
        // RuntimeExtensionIds has been emptied, an older run-time id is not found and is named
        // OTHER FILES.
        for (auto it = gApp.RuntimeExtensionIds.cbegin(); it != gApp.RuntimeExtensionIds.cend(); ++it)
            if (quint32(it.value()) == id)
                return it.key();
    }
    return PageTr("OTHER FILES");
}

quint32 FixedExtensionIdOf(const QString &key)
{
    return TheTables().idOf.value(key, 0);
}

QList<QPair<QString, quint32>> FixedExtensionIds()
{
    return TheTables().ordered;
}

bool IsTypeCategoryId(quint32 id)
{
    // A range test is enough because the eight ids run without a gap from 0x800F3B09 to
    // 0x800F3B10. A category added outside that run would not be recognised.
    return id >= kTypeCategoryPhotos && id <= kTypeCategoryOthers;
}

QString TypeCategoryCaption(quint32 categoryId)
{
    switch (categoryId) {
    case kTypeCategoryPhotos: return PageTr("Photos");
    case kTypeCategoryAudio: return PageTr("Audio");
    case kTypeCategoryVideo: return PageTr("Video");
    case kTypeCategoryDocument: return PageTr("Document");
    case kTypeCategoryText: return PageTr("Text");
    case kTypeCategoryArchive: return PageTr("Archive");
    case kTypeCategoryApplication: return PageTr("Application");
    case kTypeCategoryOthers: return PageTr("Others");
    default: return QString();
    }
}
