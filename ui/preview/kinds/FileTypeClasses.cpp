/*
 * Tells which families a file name belongs to by comparing its extension with fixed lists. The
 * name checks go through NameInSet, which cuts out the extension and leaves the comparison to
 * InSet; the check for a bare extension enters at InSet directly. No list is derived from another,
 * so a new file type must be entered in each list where it should count.
 */
#include "ui/preview/kinds/FileTypeClasses.h"

#include <initializer_list>

namespace {

using ExtensionSet = std::initializer_list<const char *>;

// Members of all these sets must be upper case and without a dot, because InSet converts only the
// name's side; a member "mp3" would never match. The array behind each list lives as long as the
// namespace-scope object, so passing the sets by reference is valid.
const ExtensionSet kAudio = {"WMA", "WAV", "MP3", "MIDI", "MID", "AAC", "AIFF", "AIF", "AMR", "AU", "CAF",
                             "DSS", "M4A", "OGG", "RA", "RM", "M4R", "M4B", "AIFC", "F4A", "M4P", "F4B",
                             "OGA", "OGX", "SND", "MPA", "MPE", "M3U", "FLAC", "ADT", "ADTS", "CDA"};
// MP2 counts as video only, and a caller that must choose one family for MPE decides by which
// check it asks first.
const ExtensionSet kVideo = {"WMV",  "AVI",   "MPEG", "MPG",   "ASF",  "MOV",    "MP4",    "3GP",     "3G2",
                             "MTS",  "DIVX",  "FLV",  "M4V",   "VOB",  "WEBM",   "MKV",    "HDMOV",   "MXF",
                             "OGM",  "M1V",   "M2TS", "M2T",   "DV",   "F4V",    "SVI",    "TOD",     "OGV",
                             "MPV",  "AVCHD", "MP2",  "MPE",   "M2V",  "WM",     "AMV",    "MP4V",    "3GP2",
                             "3GPP", "3GPP2", "QT",   "HDV",   "F4P",  "TS",     "PS",     "DVCPRO",  "DVCPROHD",
                             "DAT"};
// Contains every extension of the office converter's table besides PDF, text, source, web and mail
// types; an office type added there needs an entry here to count as a document.
const ExtensionSet kDocument = {"TXT",  "HTM",  "HTML", "C",    "CPP",  "H",    "MHTML", "MHT",  "PHP",  "JSP",
                                "PLIST", "EMLX", "EML", "DOC",  "DOCX", "DOT",  "DOTX",  "XLS",  "XLSX", "PPT",
                                "PPTX", "PPTM", "POT",  "POTX", "POTM", "PPSX", "PPS",   "ODP",  "PDF",  "XLA",
                                "XLAM", "XLT",  "XLSM", "XLSB", "XLTX", "XLTM", "ODT",   "ODS",  "DOCM", "DOTM"};
const ExtensionSet kImage = {"JPEG", "JPG", "TIFF", "TIF", "IIQ", "PNG", "BMP", "GIF", "BAY"};
const ExtensionSet kJpegOrTiff = {"JPEG", "JPG", "TIFF", "TIF", "BAY"};
const ExtensionSet kCameraRaw = {"NEF", "CRW", "CR2", "ORF", "SR2", "SRF", "K25", "KDC", "DCR", "RAF", "MRW",
                                 "PEF", "ARW", "DNG", "ERF", "NRW", "MOS", "RAW", "X3F", "SRW", "CR3"};
// Membership here opens the extractors' shortcut; a raw type left out, such as DCR, is copied by
// its plain walk.
const ExtensionSet kEmbeddedJpegRaw = {"NEF", "CRW", "CR2", "ORF", "SR2", "SRF", "RAF", "MRW", "PEF", "ARW",
                                       "IIQ", "DNG", "ERF", "NRW", "MOS", "RAW", "X3F", "KDC", "SRW", "CR3"};
const ExtensionSet kPicture = {"NEF", "CRW", "CR2", "ORF", "SR2", "SRF",  "K25", "KDC", "DCR", "RAF",
                               "MRW", "PEF", "JPEG", "PNG", "BMP", "JPG", "TIFF", "TIF", "GIF", "ARW",
                               "DNG", "ERF", "NRW", "MOS", "RAW", "X3F", "BAY", "IIQ", "SRW"};

bool InSet(const QString &extension, const ExtensionSet &set)
{
    // Converted once, then compared whole: "Jpg" becomes "JPG" and matches, "jpg2" does not. An
    // empty extension matches nothing, as no set has an empty member.
    const QString upper = extension.toUpper();
    for (const char *member : set) {
        if (upper == QLatin1String(member))
            return true;
    }
    return false;
}

// The extension of a name is everything after its last '.', even when that
// '.' lies in a folder part of a path.
bool NameInSet(const QString &name, const ExtensionSet &set)
{
    // "a.tar.nef" gives "nef" and ".jpg" gives "jpg", while "name." gives an empty extension. For
    // "x.jpg/readme" the text is "jpg/readme", which is in no set.
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    return dot >= 0 && InSet(name.mid(dot + 1), set);
}

} // namespace

bool IsAudioFileExtension(QString name) { return NameInSet(name, kAudio); }
bool IsVideoFileExtension(QString name) { return NameInSet(name, kVideo); }
bool IsDocumentFileExtension(QString name) { return NameInSet(name, kDocument); }
bool IsImageFileExtension(QString name) { return NameInSet(name, kImage); }
bool IsJpegOrTiffFileExtension(QString name) { return NameInSet(name, kJpegOrTiff); }
bool IsCameraRawFileExtension(QString name) { return NameInSet(name, kCameraRaw); }
bool IsEmbeddedJpegRawExtension(QString name) { return NameInSet(name, kEmbeddedJpegRaw); }
bool IsPictureFileExtension(QString name) { return NameInSet(name, kPicture); }
bool IsPictureExtension(QString extension) { return InSet(extension, kPicture); }
