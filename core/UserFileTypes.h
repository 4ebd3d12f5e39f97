// The making of a user's own file type for the signature list: the header
// text of the manual form and its bytes, the sizes the forms accept, the
// record a new type gets and its type id, and the sample-file way (which
// samples are taken, their first bytes, and the signature they share).
// QtCore only; the file-type editor's forms call it.
#pragma once

#include "core/FileHeaderRecord.h"

#include <QString>
#include <QStringList>

#include <array>
#include <vector>

// Sizes the forms accept, in KB: 1 KB to 2048 MB.
constexpr quint64 kUserTypeMinSizeKb = 1;
constexpr quint64 kUserTypeMaxSizeKb = 2048 * 1024;
// The ids the loader takes for a user's own type.
constexpr quint16 kFirstUserTypeId = 272;
// The fields' byte limits.
constexpr int kTypeNameBytes = 260;
constexpr int kExtensionBytes = 16;

// The header text of the manual form: one to eight groups of one or two
// hexadecimal digits separated by single spaces (one space may end it).
// An empty text is not invalid (the form asks for every field first).
bool IsHeaderTextInvalid(const QString &text);
// The bytes of a header text that passed the check (at most 15).
QByteArray HeaderTextBytes(const QString &text);

// The maximum size typed in a form, in KB: the digits as an unsigned number
// (0 for an empty text or anything else), times 1024 for megabytes; a value
// too large to hold gives kUserTypeMaxSizeKb + 1.
quint64 TypedSizeKb(const QString &text, bool megabytes);

// The UTF-8 form of `text` cut to at most `maxBytes` bytes, never inside a
// character.
QByteArray Utf8Prefix(const QString &text, int maxBytes);

// The id a new type gets: one above the highest id of `list`, at least
// kFirstUserTypeId; 0 when no id is left (the highest is 65535).
quint16 NextUserTypeId(const std::vector<FileHeaderRecord> &list);

// Whether a record's extension text (up to its first NUL, at most 16
// bytes, as UTF-8) equals `extension` trimmed, ignoring case. Whole texts:
// "JPEG, JPG" does not hold "JPG".
bool ExtensionListed(const std::vector<FileHeaderRecord> &list, const QString &extension);

// A user's own type as the forms write it: name and extension cut to their
// fields, ticked, not built in, its own row.
FileHeaderRecord MakeUserTypeRecord(const QString &name, const QString &extension, quint32 signatureOffset,
                                    const QByteArray &signature, quint32 maxSizeKb, quint8 group, quint16 typeId);

// --- Sample files --------------------------------------------------------------------------

// Samples smaller than this are refused.
constexpr qint64 kMinSampleBytes = 256;
// Only the first bytes of each sample take part.
constexpr int kSampleHeadBytes = 16;

// Why candidates were refused by one filtering.
struct SampleRefusals
{
    bool mismatch = false;      // another extension than the first sample's
    bool alreadyListed = false; // the same path is a sample already
    bool tooSmall = false;      // fewer than kMinSampleBytes bytes
    bool bundle = false;        // a folder shown as a file (none on Linux)
};

// The extension of a path: the text after the last dot of its file name,
// empty without a dot.
QString SampleExtension(const QString &path);

// Takes the acceptable `candidates` into `samples` (appended in order) and
// returns them: regular files of at least kMinSampleBytes bytes, not listed
// yet, with the extension of the first sample. Until one is accepted the
// extension is compared case-sensitively; from then on case is ignored.
QStringList FilterSampleFiles(QStringList &samples, const QStringList &candidates, SampleRefusals &refusals);

// The first bytes of one sample: `size` of them were read (0 to 16), the
// rest are zero and match nothing.
struct SampleHead
{
    std::array<quint8, kSampleHeadBytes> bytes{};
    int size = 0;
};

// The heads of the samples that can be opened and read, each read afresh
// into its own zeroed head; the others are left out.
std::vector<SampleHead> ReadSampleHeads(const QStringList &paths);

struct InferredSignature
{
    bool found = false;
    quint32 offset = 0;
    QByteArray bytes; // 3 to 8 bytes when found
};

// The run of 3 to 8 bytes at one offset that at least 70 % of the samples
// (rounded down) share: earlier reference samples first, then longer
// windows, then smaller offsets; only samples from the reference on are
// counted, and windows of zeros alone are skipped.
InferredSignature InferSignature(const std::vector<SampleHead> &heads);
