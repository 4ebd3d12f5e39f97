#include "core/GlobalApp.h"


namespace {

// Extensions of each category, upper case, in the order they are listed.
const char *const kDocumentExtensions[] = {
    "MDB", "ACCDB", "PDF", "PS", "CWK", "FM3", "FMT", "WK1", "WK3", "WK4", "DOC", "DOCX",
    "XLS", "XLSX", "PPT", "PPTX", "SDW", "QXD", "QXP", "QBB", "QBW", "WPD", "DOT", "WBK",
    "DOCM", "DOTX", "DOTM", "DOCB", "XLT", "XLM", "XLSM", "XLTX", "XLTM", "XLSB", "XLA",
    "XLAM", "XLL", "XLW", "POT", "PPS", "PPTM", "POTX", "POTM", "PPAM", "PPSX", "PPSM",
    "SLDX", "SLDM", "ADE", "ADP", "MDA", "MDN", "MDT", "MDF", "MDE", "LDB", "AND", "ACCDR",
    "ACCDT", "ACCDA", "MDW", "ACCDE", "LLACCDB", "XPS", "ODT", "OTT", "ODM", "ODS", "OTS",
    "ODP", "OTP", "ODB", "NUMBERS", "PAGES", "KEY", "BOOK", "IBOOKS", "HWP", "MOBI",
};
const char *const kEmailExtensions[] = {
    "EMLX", "PST", "MSG", "EDB", "MBOX", "NSF", "GWI", "EML", "DBX", "DCI", "VCF",
};
const char *const kPhotoExtensions[] = {
    "NEF", "CRW", "CR2", "ORF", "SR2", "SRF", "K25", "KDC", "DCR", "RAF", "MRW", "PEF",
    "X3F", "JPEG", "JPG", "TIFF", "TIF", "BMP", "GIF", "PNG", "XCF", "PAT", "ARW", "DNG",
    "PSP", "PCT", "RAW", "MOS", "PSD", "EPS", "INDD", "ERF", "FH3", "FH5", "FH7", "FH8",
    "FH9", "FH11", "MCD", "VWX", "MEF", "WP", "CDR", "CPT", "VSD", "DWG", "PGM", "PPM",
    "PCX", "MNG", "MSP", "WMF", "WPG", "EMF", "ANI", "NRW", "TGA", "JP2", "DJVU", "IFF",
    "IIQ", "EIP", "SRW", "BAY", "HEIC", "ARI", "CR3",
};
const char *const kAudioExtensions[] = {
    "WAV", "AIFF", "RPS", "MIDI", "MID", "M4A", "AU", "OGG", "WMA", "AAC", "RFL", "RNS",
    "RA", "RM", "MP3", "M3D", "CDA", "SND", "AIF", "NRA", "ACD", "AT3", "AMR", "CAF",
    "DSS", "M4R", "M4B", "AIFC", "F4A", "F4B", "OGA", "OGX", "MPA", "M3U", "FLAC", "ADT",
    "ADTS", "OPUS",
};
const char *const kVideoExtensions[] = {
    "AVI", "WMV", "ASF", "MP4", "MOV", "M4V", "3GP", "MXF", "MKV", "MTS", "DIVX", "OGM",
    "MOI", "VOB", "MPEG", "MPG", "AVS", "DVM", "QT", "ANM", "SMJPEG", "SCR", "FLC", "CLK",
    "FLV", "M4P", "M4B", "SVI", "3G2", "DV", "AJP", "VID", "TOD", "F4V", "MQV", "HDMOV",
    "WEBM", "M1V", "M2T", "M2TS", "OGV", "MPV", "AVCHD", "MP2", "MPE", "M2V", "WM", "AMV",
    "MP4V", "DAT", "3GP2", "3GPP", "3GPP2", "HDV", "F4P", "TS", "DVCPRO", "DVCPROHD", "SFD",
    "AEP", "BRAW",
};

static_assert(std::size(kDocumentExtensions) == 79, "document extensions");
static_assert(std::size(kEmailExtensions) == 11, "e-mail extensions");
static_assert(std::size(kPhotoExtensions) == 67, "photo extensions");
static_assert(std::size(kAudioExtensions) == 38, "audio extensions");
static_assert(std::size(kVideoExtensions) == 61, "video extensions");

template <size_t N>
void AppendExtensions(QList<QByteArray> &list, const char *const (&extensions)[N])
{
    for (const char *extension : extensions)
        list.append(QByteArray(extension));
}

// The part after the last dot; a text without a dot is its own extension.
template <typename Text>
Text ExtensionOf(const Text &text, int dot)
{
    return dot < 0 ? text : text.mid(dot + 1);
}

} // namespace

void GlobalApp::ResetScanCategoryFlags()
{
    auto chosen = [this](RecoverCategory category) -> quint8 {
        return RecoverCategoryChoice[category] != 0 ? 1 : 0;
    };
    const bool everything = RecoverCategoryChoice[RecoverEverything] != 0;

    if (Product == ProductDataRecovery) {
        ScanCategoryFlags[ScanAll] = everything ? 1 : 0;
        ScanCategoryFlags[ScanDocuments] = everything ? 1 : chosen(RecoverDocuments);
        ScanCategoryFlags[ScanEmails] = everything ? 1 : chosen(RecoverEmails);
        ScanCategoryFlags[ScanPhotos] = everything ? 1 : chosen(RecoverPhotos);
        ScanCategoryFlags[ScanVideos] = everything ? 1 : chosen(RecoverVideos);
        ScanCategoryFlags[ScanAudio] = everything ? 1 : chosen(RecoverAudio);
    } else if (Product == ProductPhotoRecovery) {
        // The photo edition never scans for everything: it always filters by category.
        ScanCategoryFlags[ScanAll] = 0;
        ScanCategoryFlags[ScanDocuments] = 0;
        ScanCategoryFlags[ScanEmails] = 0;
        ScanCategoryFlags[ScanPhotos] = everything ? 1 : chosen(RecoverPhotos);
        ScanCategoryFlags[ScanVideos] = everything ? 1 : chosen(RecoverVideos);
        ScanCategoryFlags[ScanAudio] = everything ? 1 : chosen(RecoverAudio);
    }
}

void GlobalApp::BuildSelectedExtensionList()
{
    SelectedExtList.clear();
    if (ScanCategoryFlags[ScanAll] == 1)
        return;
    if (ScanCategoryFlags[ScanDocuments] == 1)
        AppendExtensions(SelectedExtList, kDocumentExtensions);
    if (ScanCategoryFlags[ScanEmails] == 1)
        AppendExtensions(SelectedExtList, kEmailExtensions);
    if (ScanCategoryFlags[ScanPhotos] == 1)
        AppendExtensions(SelectedExtList, kPhotoExtensions);
    if (ScanCategoryFlags[ScanAudio] == 1)
        AppendExtensions(SelectedExtList, kAudioExtensions);
    if (ScanCategoryFlags[ScanVideos] == 1)
        AppendExtensions(SelectedExtList, kVideoExtensions);
}

int GlobalApp::IsExtensionInList(const char16_t *fileName, const QList<QByteArray> *nameList,
                                 int invert)
{
    if (!nameList)
        return 1;
    const int matchResult = invert ? 0 : 1;

    int length = 0;
    while (fileName && length < 255 && fileName[length] != u'\0')
        ++length;
    const QString name = QString::fromUtf16(fileName, length);
    const QString nameExtension = ExtensionOf(name, name.lastIndexOf(QLatin1Char('.')));

    for (const QByteArray &entry : *nameList) {
        const QByteArray text(entry.constData()); // up to its NUL
        const QString entryExtension =
            QString::fromLatin1(ExtensionOf(text, text.lastIndexOf('.')));
        if (nameExtension.compare(entryExtension, Qt::CaseInsensitive) == 0)
            return matchResult;
    }
    return invert ? 1 : 0;
}
