/*
 * Builds file-type records from what a user types, and finds a signature that sample files have in
 * common. Typed header text can be checked by IsHeaderTextInvalid, turned into bytes by
 * HeaderTextBytes and stored by MakeUserTypeRecord. For samples, FilterSampleFiles picks the
 * files, ReadSampleHeads loads their first bytes and InferSignature searches those bytes. Nothing
 * is kept between calls: lists and results belong to the caller.
 */
#include "core/UserFileTypes.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstring>

namespace {

// Takes both letter cases; -1 marks a character that is no hex digit, and callers test for a
// negative value.
int HexValue(QChar c)
{
    const ushort u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    return -1;
}

} // namespace

// Also accepts text that is still being typed: empty, "4" and "4D " pass, while "4D5" fails
// because position 2 must be a space.
bool IsHeaderTextInvalid(const QString &text)
{
    // Every third position (2, 5, 8, ...) separates two groups; the others
    // hold digits.
    for (int at = 0; at < text.size(); ++at) {
        const bool separator = at % 3 == 2;
        if (separator ? text.at(at) != QLatin1Char(' ') : HexValue(text.at(at)) < 0)
            return true;
    }
    return false;
}

// Reads one group every three characters and does not look at the separators. A group with a
// single digit counts as its low half, so "4D 5" gives the bytes 4D and 05. Reading stops at the
// first group without a leading hex digit, or once the length limit is reached.
QByteArray HeaderTextBytes(const QString &text)
{
    QByteArray bytes;
    for (int at = 0; at < text.size() && bytes.size() < kMaxSignatureLength; at += 3) {
        const int high = HexValue(text.at(at));
        const int low = at + 1 < text.size() ? HexValue(text.at(at + 1)) : -1;
        if (high < 0)
            break;
        bytes.append(char(low < 0 ? high : high * 16 + low));
    }
    return bytes;
}

// Empty text and text with other characters give 0, the same as a typed zero. Too many digits give
// one above the limit, so a range check by the caller rejects them.
quint64 TypedSizeKb(const QString &text, bool megabytes)
{
    if (text.isEmpty() || !std::all_of(text.begin(), text.end(), [](QChar c) { return c >= '0' && c <= '9'; }))
        return 0;
    // Leading zeros aside, beyond twelve digits nothing can be in range
    // (and nothing wraps).
    int first = 0;
    while (first < text.size() && text.at(first) == QLatin1Char('0'))
        ++first;
    const QString digits = text.mid(first);
    if (digits.size() > 12)
        return kUserTypeMaxSizeKb + 1;
    const quint64 number = digits.isEmpty() ? 0 : digits.toULongLong();
    // At most twelve digits get here, so multiplying by 1024 stays far inside 64 bits.
    return megabytes ? number * 1024 : number;
}

QByteArray Utf8Prefix(const QString &text, int maxBytes)
{
    QByteArray bytes = text.toUtf8();
    if (bytes.size() <= maxBytes)
        return bytes;
    // bytes.at(cut) is the first byte dropped; if it is a continuation byte, its character began
    // before the cut and must go as a whole. With a limit of 1, a two-byte character leaves an
    // empty result.
    int cut = maxBytes;
    // Back over the continuation bytes of the character cut in two.
    while (cut > 0 && (quint8(bytes.at(cut)) & 0xC0) == 0x80)
        --cut;
    bytes.truncate(cut);
    return bytes;
}

// Takes one above the highest id in the list, built-in records included, so gaps are not filled. 0
// means that no id is left.
quint16 NextUserTypeId(const std::vector<FileHeaderRecord> &list)
{
    quint32 highest = 0;
    for (const FileHeaderRecord &record : list)
        highest = std::max<quint32>(highest, record.typeId);
    if (highest >= 0xFFFF)
        return 0;
    return quint16(std::max<quint32>(highest + 1, kFirstUserTypeId));
}

bool ExtensionListed(const std::vector<FileHeaderRecord> &list, const QString &extension)
{
    const QString wanted = extension.trimmed();
    return std::any_of(list.begin(), list.end(), [&wanted](const FileHeaderRecord &record) {
        // The stored bytes may run on after a NUL, so the text is cut there before comparing. The
        // wanted text is trimmed, the stored one is not.
        const QByteArray text = record.extension.left(kExtensionBytes);
        const int nul = text.indexOf('\0');
        return QString::fromUtf8(nul < 0 ? text : text.left(nul)).compare(wanted, Qt::CaseInsensitive) == 0;
    });
}

FileHeaderRecord MakeUserTypeRecord(const QString &name, const QString &extension, quint32 signatureOffset,
                                    const QByteArray &signature, quint32 maxSizeKb, quint8 group, quint16 typeId)
{
    FileHeaderRecord r;
    r.name = Utf8Prefix(name, kTypeNameBytes);
    // Both lengths are counted after the cut and in bytes, not characters.
    r.nameLength = quint32(r.name.size());
    r.extension = Utf8Prefix(extension, kExtensionBytes);
    r.extensionLength = quint32(r.extension.size());
    r.signatureOffset = signatureOffset;
    // The clamp must come before the copy, since it keeps memcpy within the record's signature
    // array.
    r.signatureLength = quint8(std::min(int(signature.size()), kMaxSignatureLength));
    std::memcpy(r.signature.data(), signature.constData(), r.signatureLength);
    r.selected = 1;
    r.secondFlag = 1;
    r.typeId = typeId;
    r.maxSizeKiB = maxSizeKb;
    r.builtIn = 0;
    r.group = group;
    r.rowHead = 1;
    return r;
}

// --- Sample files --------------------------------------------------------------------------

QString SampleExtension(const QString &path)
{
    // Only the part after the last dot counts: "a.tar.gz" gives "gz". No dot, or a dot at the end,
    // gives an empty text.
    const QString name = QFileInfo(path).fileName();
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : name.mid(dot + 1);
}

// Appends accepted files to `samples` while the loop runs, so a path that occurs twice among the
// candidates is refused the second time. The refusal flags add up over all candidates, and one
// candidate can set several. A path refused solely for not being a regular file sets none.
QStringList FilterSampleFiles(QStringList &samples, const QStringList &candidates, SampleRefusals &refusals)
{
    refusals = SampleRefusals();
    QString reference = samples.isEmpty() ? QString() : SampleExtension(samples.first());
    bool firstTaken = false;
    QStringList accepted;
    for (const QString &candidate : candidates) {
        const QString extension = SampleExtension(candidate);
        // Until one is taken the case counts; an empty reference matches
        // anything then, and only an empty extension afterwards.
        const bool extensionFits = firstTaken ? extension.compare(reference, Qt::CaseInsensitive) == 0
                                              : reference.isEmpty() || extension == reference;
        const QFileInfo info(candidate);
        const bool bundle = info.isBundle();
        const bool listed = samples.contains(candidate);
        const bool small = info.size() < kMinSampleBytes;
        refusals.mismatch |= !extensionFits;
        refusals.alreadyListed |= listed;
        // A bundle is reported as a bundle only, whatever its size.
        refusals.tooSmall |= small && !bundle;
        refusals.bundle |= bundle;
        if (!extensionFits || listed || small || bundle || !info.isFile())
            continue;
        samples.append(candidate);
        accepted.append(candidate);
        if (!firstTaken) {
            firstTaken = true;
            reference = extension;
        }
    }
    return accepted;
}

// Files that can't be read are skipped, so the result may be shorter than `paths`; the order is
// kept.
std::vector<SampleHead> ReadSampleHeads(const QStringList &paths)
{
    std::vector<SampleHead> heads;
    heads.reserve(size_t(paths.size()));
    for (const QString &path : paths) {
        // Only regular files: a sample replaced by a pipe would block the
        // read.
        QFile file(path);
        if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly))
            continue;
        SampleHead head;
        const qint64 read = file.read(reinterpret_cast<char *>(head.bytes.data()), kSampleHeadBytes);
        if (read < 0)
            continue;
        // A file shorter than the head sets a smaller size, and the search must not look past it.
        // An empty file stays in the list with size 0.
        head.size = int(read);
        heads.push_back(head);
    }
    return heads;
}

// Tries each head as reference, longer windows first and then the lowest offset, and returns the
// first window that enough heads hold at the same offset. A three-byte match from an earlier head
// therefore wins over a longer one found only from a later head.
InferredSignature InferSignature(const std::vector<SampleHead> &heads)
{
    InferredSignature result;
    const size_t n = heads.size();
    // Seventy percent, rounded down: 7 of 10 samples, 2 of 3.
    const size_t threshold = n * 70 / 100;
    for (size_t i = 0; i < n; ++i) {
        const SampleHead &reference = heads[i];
        for (int length = 8; length >= 3; --length) {
            for (int offset = 0; offset + length <= reference.size; ++offset) {
                const quint8 *window = reference.bytes.data() + offset;
                // Runs of zeros are common padding and would match between unrelated files.
                if (std::all_of(window, window + length, [](quint8 b) { return b == 0; }))
                    continue;
                size_t sharing = 0;
                // Heads before i need no count: had one held this window, the search with that
                // head as reference would have counted at least as many matches and returned
                // already.
                for (size_t m = i; m < n; ++m) {
                    if (heads[m].size >= offset + length
                        && std::memcmp(heads[m].bytes.data() + offset, window, size_t(length)) == 0)
                        ++sharing;
                }
                if (sharing >= threshold) {
                    result.found = true;
                    result.offset = quint32(offset);
                    result.bytes = QByteArray(reinterpret_cast<const char *>(window), length);
                    return result;
                }
            }
        }
    }
    return result;
}
