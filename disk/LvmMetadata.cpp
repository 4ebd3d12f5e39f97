/*
 * Turns the metadata LVM2 keeps on a physical volume into lists of volumes and segments, working
 * on buffers the caller has already read. The label sector gives the metadata area, and the area's
 * header, checked against that label, gives the place, size and checksum of the text. The text is
 * read in two ways: Parser scans it line by line and takes segment fields by their position, while
 * ConfigReader follows the grammar and builds a tree that becomes an LvmVolumeGroup.
 * LinearGroupVolumes then reduces such a group to the LvmVolume form that Parser also produces.
 */
#include "disk/LvmMetadata.h"

#include <QLoggingCategory>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <array>
#include <cstring>

Q_LOGGING_CATEGORY(lcLvm, "sx.disk.lvm", QtWarningMsg)

namespace {

// Builds the value from the highest byte down, so host byte order and alignment do not matter:
// bytes 01 02 and six zeros give 0x0201. The caller must have checked that eight bytes are there.
quint64 Le64(const quint8 *p)
{
    quint64 v = 0;
    for (int i = 7; i >= 0; --i)
        v = (v << 8) | p[i];
    return v;
}

// The characters a Synology box never puts in a segment type or a
// physical-volume name: whatever of them a damaged text holds is dropped.
const QRegularExpression &Punctuation()
{
    // Compiled once and shared. U+FFFD is in the set because fromUtf8 puts it in place of bytes
    // that are not UTF-8. Hyphens, dots, letters and digits are kept, so a type such as
    // "thin-pool" survives whole.
    static const QRegularExpression re(
        QStringLiteral("[`~!@#$%^&*()_\\x{FFFD}+=|:;<>,?/{}'\"\\[\\]\\\\]"));
    return re;
}

// Takes its own copy because remove() edits in place. The quotes go here as well, so "striped"
// with its quotes becomes the bare word. The limit of 16 counts UTF-8 bytes after the removal, not
// characters.
QByteArray Stripped(QString value)
{
    return value.remove(Punctuation()).toUtf8().left(16);
}

// The whole text has to be a number: "8192" gives 8192, while "8192 x" or a quoted string gives 0.
// A caller cannot tell that 0 from a real one.
qint64 Decimal(const QString &text)
{
    bool ok = false;
    const qint64 v = text.toLongLong(&ok, 10);
    return ok ? v : 0;
}

// A substring test, so the key may stand anywhere in the line and the order in which callers try
// their keys matters. KeyValue is stricter and compares the whole name before the "=".
bool HasKey(const QString &line, const char *key)
{
    return line.contains(QLatin1String(key), Qt::CaseInsensitive);
}

// "key = value": the value as a decimal number when the line is such a
// line for `key`; 0 (and `valid` false) otherwise.
qint64 KeyValue(const QString &line, const char *key, bool *valid = nullptr, QString *raw = nullptr)
{
    // "extent_size = 8192" splits into two parts. A line with nothing after the "=" leaves one
    // part and is not valid, and whatever follows a second "=" is ignored.
    const QStringList parts = line.split(QLatin1Char('='), Qt::SkipEmptyParts);
    const bool ok = parts.size() >= 2 && parts.at(0).trimmed().compare(QLatin1String(key), Qt::CaseInsensitive) == 0;
    if (valid)
        *valid = ok;
    if (!ok)
        return 0;
    const QString value = parts.at(1).trimmed();
    if (raw)
        *raw = value;
    // A quoted value gives 0 here, so callers that want text, such as a segment type, take it from
    // `raw`.
    const qint64 v = Decimal(value);
    qCDebug(lcLvm).nospace() << key << " = " << value << " -> " << v;
    return v;
}

// Leaves the number of a header: "volume_3 {" without "volume_" and "{" is "3". The removal is
// case-sensitive, although HasKey is not.
QString Removed(QString line, const char *a, const char *b)
{
    return line.remove(QLatin1String(a)).remove(QLatin1String(b)).trimmed();
}

// Reads the text by lines and not by grammar, so damaged text still yields the volumes that can be
// made out. An object serves one run: the section state and group values stay set after it, and
// Run() moves its volumes out.
class Parser
{
public:
    explicit Parser(const QByteArray &text)
    {
        // Empty lines are dropped before anything is counted, since segment fields are found by
        // their distance from the header. A line of blanks only is trimmed to nothing but still
        // holds a position.
        m_lines = QString::fromUtf8(text).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        for (QString &line : m_lines) {
            line = line.trimmed();
            qCDebug(lcLvm) << "line" << line;
        }
        // Needs the finished line list and has to come before a run, because SectionEnd() looks up
        // the depths by line index.
        NestLines();
    }

    std::vector<LvmVolume> Run()
    {
        const int n = m_lines.size();
        for (int i = 0; i < n; ++i) {
            const QString &line = m_lines.at(i);
            LeaveEndedSection(i);
            if (GroupLine(line, i)) {
            } else if (m_section && HasKey(line, "volume_") && line.contains(QLatin1Char('{'))) {
                // ReadVolume returns the last line it used, and the loop's ++i moves on from
                // there, so a volume's own lines are not scanned again. A -1 ends the scan.
                // "volume_2 {" gives number 2, kept in 8 bits.
                i = ReadVolume(i, quint8(Decimal(Removed(m_lines.at(i), "volume_", "{"))), m_volumes);
                if (i < 0)
                    break;
            }
        }
        return std::move(m_volumes);
    }

    // A QNAP box's text: its pool user volumes, tier-data and pool
    // metadata volumes.
    QnapPoolMetadata RunPool()
    {
        QnapPoolMetadata out;
        const int n = m_lines.size();
        int userVolumes = 0;
        for (int i = 0; i < n; ++i) {
            const QString &line = m_lines.at(i);
            LeaveEndedSection(i);
            if (GroupLine(line, i) || !m_section || !line.contains(QLatin1Char('{')))
                continue;
            // Tried before the "tp" names, so a header with "lv" anywhere in it is taken as a user
            // volume.
            if (HasKey(line, "lv")) {
                // The count goes up before the skip, so just the first such header is passed over.
                // Its inner lines then go through the loop like others, and its segment headers
                // match none of the names below.
                if (userVolumes++ == 0)
                    continue; // the box's own first volume
                QString number = line;
                number.remove(QLatin1Char('{')).remove(QLatin1String("lv"), Qt::CaseInsensitive);
                QnapPoolLv record;
                record.lvNumber = quint32(UnsignedDecimal(number.trimmed()));
                qCDebug(lcLvm) << "pool volume" << record.lvNumber;
                out.records.push_back(record);
                // The record is filled in place through a reference into the vector, so nothing
                // may be added to out.records while ReadPoolVolume runs.
                i = ReadPoolVolume(i, out.records.back());
            } else if (HasKey(line, "tp") && HasKey(line, "_tierdata_")) {
                i = ReadVolume(i, PoolNumber(line, "tierdata"), out.tierData);
            } else if (HasKey(line, "tp") && HasKey(line, "_tmeta")) {
                i = ReadVolume(i, PoolNumber(line, "tmeta"), out.poolMetadata);
            } else if (HasKey(line, "tp") && HasKey(line, "_tdata")) {
                i = ReadVolume(i, PoolNumber(line, "tdata"), out.poolData);
            } else {
                continue;
            }
            if (i < 0)
                break;
        }
        // Whether a pool mixes both kinds is known only once all records are read, hence a second
        // pass. One thin and one thick volume are enough to mark every record, not just those two.
        bool thin = false;
        bool thick = false;
        for (const QnapPoolLv &r : out.records) {
            thin = thin || r.type.contains("thin");
            thick = thick || r.type.contains("thick");
        }
        if (thin && thick) {
            for (QnapPoolLv &r : out.records)
                r.mixed = 1;
        }
        return out;
    }

private:
    // The brace depth after each line, counting only braces outside quoted
    // strings and comments. LVM2 closes the volume group before its footer,
    // whose "description" repeats the command that wrote the text, so a
    // footer may hold "lv", "volume_" and braces of a --config argument.
    void NestLines()
    {
        // One entry is pushed per line, so m_depthAfter always has the length of m_lines. `depth`
        // and `quoted` carry over from line to line, whereas a comment ends with its line.
        m_depthAfter.reserve(size_t(m_lines.size()));
        int depth = 0;
        bool quoted = false;
        for (const QString &line : qAsConst(m_lines)) {
            for (int c = 0; c < line.size(); ++c) {
                const QChar ch = line.at(c);
                if (quoted) {
                    // Steps over the escaped character, so \" does not end the string and braces
                    // after it stay uncounted.
                    if (ch == QLatin1Char('\\'))
                        ++c;
                    else if (ch == QLatin1Char('"'))
                        quoted = false;
                } else if (ch == QLatin1Char('"')) {
                    quoted = true;
                } else if (ch == QLatin1Char('#')) {
                    break;
                } else if (ch == QLatin1Char('{')) {
                    ++depth;
                } else if (ch == QLatin1Char('}')) {
                    --depth;
                }
            }
            m_depthAfter.push_back(depth);
        }
    }

    // Where the section opened at line `at` closes: the first later line
    // that brings the depth back to the one before it; past the text when
    // its brace never closes (a damaged or cut text keeps the section).
    int SectionEnd(int at) const
    {
        const int n = m_lines.size();
        // With "vg {" followed by "logical_volumes {", the depth before the second line is 1 and
        // after it 2. The section ends at the first later line whose depth is back at 1; closing
        // braces of volumes inside it only come down to 2.
        const int before = at > 0 ? m_depthAfter[size_t(at - 1)] : 0;
        if (m_depthAfter[size_t(at)] <= before)
            return n;
        for (int j = at + 1; j < n; ++j) {
            if (m_depthAfter[size_t(j)] <= before)
                return j;
        }
        return n;
    }

    // Lines after the section's closing brace are not volumes.
    void LeaveEndedSection(int i)
    {
        // The closing line itself still counts as inside. The test is "past the end" and not "at
        // the end" because reading a volume moves the index over several lines at once.
        if (m_section && i > m_sectionEnd)
            m_section = false;
    }

    // The volume-group lines every volume takes its values from; true when
    // `line` (line `i`) was one of them.
    bool GroupLine(const QString &line, int i)
    {
        // These values are kept as the latest seen and copied into a volume when its header is
        // read, so a later line changes only later volumes. With several physical volumes the last
        // pe_start, pe_count and dev_size before the volume count. A line that holds the key but
        // is no key-value line sets 0.
        if (HasKey(line, "extent_size"))
            m_extentSize = quint32(KeyValue(line, "extent_size"));
        else if (HasKey(line, "dev_size"))
            m_devSize = KeyValue(line, "dev_size");
        else if (HasKey(line, "pe_start"))
            m_peStart = quint32(KeyValue(line, "pe_start"));
        else if (HasKey(line, "pe_count"))
            m_peCount = quint32(KeyValue(line, "pe_count"));
        else if (HasKey(line, "logical_volumes {")) {
            m_section = true;
            m_sectionEnd = SectionEnd(i);
        }
        else
            return false;
        return true;
    }

    // "tp1_tierdata_0 {" -> 10: the digits left when the name's words go,
    // kept in 8 bits.
    static quint8 PoolNumber(QString line, const char *word)
    {
        // The underscores go before `word`, so callers pass the word without them. "tp2_tmeta {"
        // with "tmeta" leaves "2". "tp12_tierdata_34 {" leaves 1234, of which 8 bits keep 210.
        line.remove(QLatin1String("tp")).remove(QLatin1Char('_')).remove(QLatin1String(word)).remove(QLatin1Char('{'));
        return quint8(Decimal(line.trimmed()));
    }

    // Covers the full unsigned 64-bit range, which Decimal does not. A minus sign or a stray
    // character gives 0.
    static quint64 UnsignedDecimal(const QString &text)
    {
        bool ok = false;
        const quint64 v = text.toULongLong(&ok, 10);
        return ok ? v : 0;
    }

    // Finds the "segment_count" line after `header`: its index (the count
    // in `count`, `valid` when it is a key-value line), or -1 when the text
    // ends first.
    int SegmentCount(int header, qint64 &count, bool &valid) const
    {
        const int n = m_lines.size();
        int at = header + 1;
        while (at < n && !HasKey(m_lines.at(at), "segment_count"))
            ++at;
        // Without another "segment_count" before the text's end, no later volume could be read
        // either, which is why the callers stop scanning on -1.
        if (at >= n)
            return -1;
        count = KeyValue(m_lines.at(at), "segment_count", &valid);
        return at;
    }

    // The next segment header after line `last`, or the text's end.
    int NextSegmentHeader(int last) const
    {
        const int n = m_lines.size();
        int h = last + 1;
        // The brace is what tells "segment1 {" from "segment_count = 1", as both contain the word.
        while (h < n && !(HasKey(m_lines.at(h), "segment") && m_lines.at(h).contains(QLatin1Char('{'))))
            ++h;
        return h;
    }

    // The segments of the volume whose header is line `header`: finds its
    // "segment_count" line (the count into `segmentCount`), then each
    // segment header, and lets `body(h, last)` read the segment at header
    // `h` (false when the text ended inside it; `last` follows the lines
    // read) until the segment number equals the count. The last line read,
    // or -1 when the text ended before the segment count.
    template <typename Body>
    int ReadSegments(int header, quint32 &segmentCount, Body body)
    {
        const int n = m_lines.size();
        qint64 count = 0;
        bool valid = false;
        const int at = SegmentCount(header, count, valid);
        if (at < 0)
            return -1;
        // This is the count the text states. The segments actually read can be fewer when the text
        // is cut.
        segmentCount = quint32(count);
        if (!valid || count == 0)
            return at;
        int last = at;
        for (;;) {
            const int h = NextSegmentHeader(last);
            // Returning the last index makes the caller's ++i end its loop, while the volume read
            // so far is kept.
            if (h >= n)
                return n - 1;
            const qint64 number = Decimal(Removed(m_lines.at(h), "segment", "{"));
            last = h;
            // With a count of 2, "segment1 {" is read and the loop goes on, and "segment2 {" is
            // read and ends it. The number is compared after `body`, so the last segment is not
            // lost. If no number equals the count, reading goes on until the headers run out.
            if (h + 1 >= n || !body(h, last) || number == count)
                return last;
        }
    }

    // A pool user volume: its segments by position (start, count, type,
    // then the thin device id six lines after the header), all written
    // into the one record. The last line read, or -1 as for ReadVolume.
    int ReadPoolVolume(int header, QnapPoolLv &r)
    {
        const int n = m_lines.size();
        return ReadSegments(header, r.segmentCount, [&](int h, int &last) {
            r.hasSegment = true;
            // The null entries are lines that are passed over unread but still hold a position.
            // Every segment writes the same fields, so a volume with several segments ends up with
            // the values of the last one that has them.
            static const char *const keys[] = {"start_extent", "extent_count", "type", nullptr, nullptr, "device_id"};
            for (int k = 0; k < 6; ++k) {
                const int p = h + 1 + k;
                if (p >= n)
                    return false;
                last = p;
                if (!keys[k] || !HasKey(m_lines.at(p), keys[k]))
                    continue;
                QString raw;
                const qint64 value = KeyValue(m_lines.at(p), keys[k], nullptr, &raw);
                switch (k) {
                case 0: r.startExtent = value; break;
                case 1: r.extentCount = value; break;
                case 2: r.type = Stripped(raw); break;
                // Only position 5, the device id, gets here, since positions 3 and 4 have no key.
                default: r.deviceId = quint32(UnsignedDecimal(raw)); break;
                }
            }
            // The line after the device id closes the segment.
            if (h + 7 >= n)
                return false;
            last = h + 7;
            return true;
        });
    }

    // The volume whose header is line `header`, appended to `into` as
    // volume `number`; the last line read, or -1 when the text ended
    // before its segment count.
    int ReadVolume(int header, quint8 number, std::vector<LvmVolume> &into)
    {
        LvmVolume volume;
        volume.extentSectors = m_extentSize;
        volume.peStart = m_peStart;
        volume.peCount = m_peCount;
        volume.devSize = m_devSize;
        volume.lvNumber = number;
        qCDebug(lcLvm) << "logical volume" << volume.lvNumber;
        into.push_back(std::move(volume));
        // Taken after the push, which may move the vector's storage. It stays valid because
        // nothing else is appended to `into` while the segments are read.
        LvmVolume &v = into.back();
        return ReadSegments(header, v.segmentCount, [&](int h, int &last) {
            // Appended before it is read, so a text that ends inside a segment leaves it with the
            // fields found so far.
            v.segments.emplace_back();
            return ReadSegment(h, v.segments.back(), last);
        });
    }

    // The lines after segment header `h`, by position; false when a
    // position lies past the text. `last` follows the lines read.
    bool ReadSegment(int h, LvmSegment &s, int &last)
    {
        const int n = m_lines.size();
        static const char *const keys[] = {"start_extent", "extent_count", "type", "stripe_count"};
        for (int k = 0; k < 4; ++k) {
            const int p = h + 1 + k;
            if (p >= n)
                return false;
            last = p;
            const QString &line = m_lines.at(p);
            // A position holding some other line leaves its field untouched. The field is not
            // searched for further down.
            if (!HasKey(line, keys[k]))
                continue;
            QString raw;
            const qint64 value = KeyValue(line, keys[k], nullptr, &raw);
            switch (k) {
            case 0: s.startExtent = value; break;
            case 1: s.extentCount = value; break;
            case 2: s.type = Stripped(raw); break;
            default: s.stripeCount = value; break;
            }
        }
        const int p = h + 5;
        if (p >= n)
            return false;
        last = p;
        if (!(HasKey(m_lines.at(p), "stripes") && m_lines.at(p).contains(QLatin1Char('['))))
            return true;
        // Ends at the stated count or at the text's end, whichever comes first, so a huge count
        // from damaged text cannot run past the lines. A count of zero or less reads nothing.
        for (qint64 i = 0; i < s.stripeCount; ++i) {
            const int q = p + 1 + int(i);
            if (q >= n)
                return false;
            last = q;
            const QString &line = m_lines.at(q);
            // The line still uses up one of the counted positions, so `stripes` can hold fewer
            // entries than stripeCount.
            if (!HasKey(line, "pv"))
                continue;
            // A stripe line such as "pv0", 128 splits at the comma into the quoted name, which
            // Stripped reduces to pv0, and start extent 128.
            const QStringList parts = line.split(QLatin1Char(','), Qt::SkipEmptyParts);
            if (parts.size() < 2 || !parts.at(0).contains(QLatin1String("pv")))
                continue;
            LvmStripe stripe;
            stripe.physicalVolume = Stripped(parts.at(0).trimmed());
            stripe.startExtent = quint64(Decimal(parts.at(1).trimmed()));
            qCDebug(lcLvm) << "stripe" << stripe.physicalVolume << stripe.startExtent;
            s.stripes.push_back(stripe);
        }
        return true;
    }

    QStringList m_lines;
    std::vector<LvmVolume> m_volumes;
    quint32 m_extentSize = 0;
    quint32 m_peStart = 0;
    quint32 m_peCount = 0;
    qint64 m_devSize = 0;
    bool m_section = false;
    // Means something only while m_section is true. It equals the line count when the section's
    // brace never closes.
    int m_sectionEnd = 0;
    std::vector<int> m_depthAfter;
};

} // namespace

std::vector<LvmVolume> ParseLvmMetadata(const QByteArray &text)
{
    // The text ends at its first zero byte; what follows in the buffer is not metadata and must
    // not reach the parser. Without a zero byte the whole buffer is read.
    const int end = text.indexOf('\0');
    return Parser(end >= 0 ? text.left(end) : text).Run();
}

QnapPoolMetadata ParsePoolMetadata(const QByteArray &text)
{
    const int end = text.indexOf('\0');
    return Parser(end >= 0 ? text.left(end) : text).RunPool();
}

bool ParseLvmLabel(const quint8 *sector, quint32 bytes, LvmLabel &out)
{
    // 120 bytes cover the last field read, eight bytes at offset 112. On false, `out` is left as
    // it was.
    if (!sector || bytes < 120 || std::memcmp(sector, "LABELONE", 8) != 0 || std::memcmp(sector + 24, "LVM", 3) != 0)
        return false;
    out.areaOffset = Le64(sector + 104);
    out.areaSize = Le64(sector + 112);
    // Copies the 32 characters, so the label does not depend on the sector buffer. They have no
    // hyphens, unlike the ids in the metadata text.
    out.pvUuid = QByteArray(reinterpret_cast<const char *>(sector + 32), 32);
    return true;
}

bool ParseLvmAreaHeader(const quint8 *sector, quint32 bytes, const LvmLabel &label, LvmTextLocation &out)
{
    // The header records its own start and size, and both must equal what the label says. This
    // refuses a header that belongs to another area. 64 bytes cover the last field, at offset 56.
    if (!sector || bytes < 64 || std::memcmp(sector + 5, "LVM", 3) != 0 || Le64(sector + 24) != label.areaOffset
        || Le64(sector + 32) != label.areaSize)
        return false;
    out.offset = Le64(sector + 40);
    out.size = Le64(sector + 48);
    // The checksum is the low half of the eight bytes at offset 56. It is only handed on here and
    // not compared with the text.
    out.checksum = quint32(Le64(sector + 56) & 0xFFFFFFFFu);
    return true;
}

// "pv3" gives 3. A name that leaves no plain number gives 0, the same as "pv0".
quint32 PhysicalVolumeNumber(const QByteArray &name)
{
    bool ok = false;
    const quint32 n = QString::fromUtf8(name).remove(QLatin1String("pv")).toUInt(&ok, 10);
    return ok ? n : 0;
}

// --- The text format read as its grammar -----------------------------------------

namespace {

struct ConfigValue
{
    bool isString = false;
    QByteArray text;   // a string's characters, or a number's digits
    qint64 number = 0;
};

// Either a section with `children` or a key with `values`. A single value and a list of one look
// the same, and an empty list has no values.
struct ConfigNode
{
    QByteArray key;
    bool section = false;
    std::vector<ConfigValue> values;
    std::vector<ConfigNode> children;

    const ConfigNode *Child(const char *name) const
    {
        // Names are compared exactly, and of duplicates the first wins. The pointer leads into
        // this node's children, so it holds only while the tree stays unchanged.
        for (const ConfigNode &c : children) {
            if (c.key == name)
                return &c;
        }
        return nullptr;
    }
    // `otherwise` is returned for a missing key, a section, a string or a list that has not
    // exactly one value. It lets a caller tell a missing number from a stored 0.
    qint64 Number(const char *name, qint64 otherwise = 0) const
    {
        const ConfigNode *c = Child(name);
        return c && !c->section && c->values.size() == 1 && !c->values[0].isString ? c->values[0].number : otherwise;
    }
    QByteArray String(const char *name) const
    {
        const ConfigNode *c = Child(name);
        return c && !c->section && c->values.size() == 1 && c->values[0].isString ? c->values[0].text : QByteArray();
    }
};

// The format's grammar: sections "name {" ... "}", "key = value" with a
// number, a quoted string or a bracketed list of them; "#" to the line's
// end is a comment.
class ConfigReader
{
public:
    // Keeps bare pointers into the text, so the byte array must outlive the reader.
    explicit ConfigReader(const QByteArray &text) : m_p(text.constData()), m_end(text.constData() + text.size()) {}

    // The top level, up to the text's end; false (with `fault`) when the
    // text leaves the grammar. What was read before stays in `root`.
    bool Read(ConfigNode &root, QByteArray &fault)
    {
        const bool ok = Body(root, 0, true);
        if (!ok)
            fault = m_fault;
        return ok;
    }

private:
    // Body calls itself for each section, so this bounds the stack that damaged text can use. The
    // top level is depth 0, which allows sections nested 16 deep.
    static constexpr int kMaxDepth = 16;
    static constexpr int kMaxNodes = 200000;

    bool Fail(const char *why)
    {
        // The first reason is kept, as it is the most exact one: a list that fails because a
        // string is not closed reports the string, not "a list is damaged".
        if (m_fault.isEmpty())
            m_fault = why;
        return false;
    }

    void Skip()
    {
        while (m_p < m_end) {
            if (*m_p == '#') {
                while (m_p < m_end && *m_p != '\n')
                    ++m_p;
            } else if (*m_p == ' ' || *m_p == '\t' || *m_p == '\n' || *m_p == '\r') {
                ++m_p;
            } else {
                break;
            }
        }
    }

    static bool NameChar(char c)
    {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '.'
            || c == '+' || c == '-';
    }

    bool Value(ConfigValue &v)
    {
        Skip();
        if (m_p >= m_end)
            return Fail("the text ends inside a value");
        if (*m_p == '"') {
            v.isString = true;
            for (++m_p; m_p < m_end && *m_p != '"'; ++m_p) {
                // The backslash is dropped and the next character taken as it is, so an escaped
                // quote joins the string instead of ending it.
                if (*m_p == '\\' && m_p + 1 < m_end)
                    ++m_p;
                v.text += *m_p;
            }
            if (m_p >= m_end)
                return Fail("a string is not closed");
            ++m_p;
            return true;
        }
        const char *start = m_p;
        if (*m_p == '-')
            ++m_p;
        while (m_p < m_end && ((*m_p >= '0' && *m_p <= '9') || *m_p == '.'))
            ++m_p;
        if (m_p == start)
            return Fail("a value is neither a number nor a string");
        v.text = QByteArray(start, int(m_p - start));
        bool ok = false;
        v.number = v.text.toLongLong(&ok);
        if (!ok)
            v.number = 0; // a fraction or a number past 64 bits counts as none
        return true;
    }

    bool Body(ConfigNode &node, int depth, bool top)
    {
        if (depth > kMaxDepth)
            return Fail("sections nest too deep");
        for (;;) {
            Skip();
            if (m_p >= m_end)
                return top ? true : Fail("a section is not closed");
            if (*m_p == '}') {
                if (top)
                    return Fail("a section closes that was never opened");
                ++m_p;
                return true;
            }
            const char *start = m_p;
            while (m_p < m_end && NameChar(*m_p))
                ++m_p;
            if (m_p == start)
                return Fail("a line starts with neither a name nor a section's end");
            if (++m_nodes > kMaxNodes)
                return Fail("too many entries");
            ConfigNode child;
            child.key = QByteArray(start, int(m_p - start));
            Skip();
            if (m_p < m_end && *m_p == '{') {
                ++m_p;
                child.section = true;
                const bool ok = Body(child, depth + 1, false);
                // Added even when reading it failed, so that the part of the tree before the
                // damage reaches the caller. The move has to come after Body, which fills `child`.
                node.children.push_back(std::move(child));
                if (!ok)
                    return false;
                continue;
            }
            if (m_p >= m_end || *m_p != '=')
                return Fail("a name is followed by neither \"=\" nor \"{\"");
            ++m_p;
            Skip();
            if (m_p < m_end && *m_p == '[') {
                ++m_p;
                // Commas are optional between entries, and one after the last entry does no harm.
                // At the text's end Value fails, which is what ends the loop for a list that is
                // never closed.
                for (;;) {
                    Skip();
                    if (m_p < m_end && *m_p == ']') {
                        ++m_p;
                        break;
                    }
                    ConfigValue v;
                    if (!Value(v) || child.values.size() >= size_t(kMaxNodes))
                        return Fail("a list is damaged");
                    child.values.push_back(v);
                    Skip();
                    if (m_p < m_end && *m_p == ',')
                        ++m_p;
                }
            } else {
                ConfigValue v;
                if (!Value(v))
                    return false;
                child.values.push_back(v);
            }
            node.children.push_back(std::move(child));
        }
    }

    const char *m_p;
    const char *m_end;
    int m_nodes = 0;
    QByteArray m_fault;
};

LvmSegment GroupSegment(const ConfigNode &s)
{
    LvmSegment out;
    // A missing start or count becomes -1, not 0, so LinearGroupVolumes refuses the segment
    // instead of taking it for one at extent 0.
    out.startExtent = s.Number("start_extent", -1);
    out.extentCount = s.Number("extent_count", -1);
    out.type = s.String("type").left(16);
    out.stripeCount = s.Number("stripe_count");
    if (const ConfigNode *stripes = s.Child("stripes")) {
        // The list holds pairs of name and start extent: "pv0", 0, "pv1", 256 makes two stripes. A
        // name left over at the end has no partner and is dropped.
        for (size_t i = 0; i + 1 < stripes->values.size(); i += 2) {
            if (!stripes->values[i].isString || stripes->values[i + 1].isString)
                continue;
            LvmStripe stripe;
            stripe.physicalVolume = stripes->values[i].text.left(16);
            stripe.startExtent = quint64(qMax<qint64>(stripes->values[i + 1].number, 0));
            out.stripes.push_back(stripe);
        }
    }
    return out;
}

} // namespace

LvmVolumeGroup ParseLvmVolumeGroup(const QByteArray &text)
{
    const int end = text.indexOf('\0');
    ConfigNode root;
    LvmVolumeGroup group;
    // The result is not tested on purpose: whatever was read before a fault is still used, and
    // group.fault tells the caller that the text was damaged.
    ConfigReader(end >= 0 ? text.left(end) : text).Read(root, group.fault);
    const ConfigNode *vg = nullptr;
    // The volume group is the first section at the top level; plain keys beside it are passed
    // over.
    for (const ConfigNode &c : root.children) {
        if (c.section) {
            vg = &c;
            break;
        }
    }
    if (!vg) {
        if (group.fault.isEmpty())
            group.fault = "no volume group";
        return group;
    }
    group.name = vg->key;
    group.id = vg->String("id");
    group.extentSize = quint64(qMax<qint64>(vg->Number("extent_size"), 0));
    if (const ConfigNode *pvs = vg->Child("physical_volumes")) {
        for (const ConfigNode &pv : pvs->children) {
            if (!pv.section)
                continue;
            LvmGroupPhysicalVolume p;
            p.name = pv.key;
            // The text writes the id with hyphens and the label without, so they are removed to
            // let the two be compared.
            p.id = pv.String("id").replace('-', "");
            p.peStart = quint64(qMax<qint64>(pv.Number("pe_start"), 0));
            p.peCount = quint64(qMax<qint64>(pv.Number("pe_count"), 0));
            group.physicalVolumes.push_back(p);
        }
    }
    if (const ConfigNode *lvs = vg->Child("logical_volumes")) {
        for (const ConfigNode &lv : lvs->children) {
            if (!lv.section)
                continue;
            LvmGroupVolume v;
            v.name = lv.key;
            if (const ConfigNode *status = lv.Child("status")) {
                for (const ConfigValue &flag : status->values)
                    v.visible = v.visible || (flag.isString && flag.text == "VISIBLE");
            }
            for (const ConfigNode &s : lv.children) {
                // The section test keeps out "segment_count", which starts with the same word but
                // is a plain key.
                if (s.section && s.key.startsWith("segment"))
                    v.segments.push_back(GroupSegment(s));
            }
            // LinearGroupVolumes expects each segment to start where the one before it ended, so
            // the order in the text must not matter.
            std::sort(v.segments.begin(), v.segments.end(),
                      [](const LvmSegment &a, const LvmSegment &b) { return a.startExtent < b.startExtent; });
            group.logicalVolumes.push_back(std::move(v));
        }
    }
    return group;
}

// Keeps the visible volumes that lie in one unbroken run on one physical volume. For a visible
// volume it refuses, a line with the reason goes into `left` when the caller gave a list; hidden
// ones are passed over silently.
std::vector<LvmVolume> LinearGroupVolumes(const LvmVolumeGroup &group, QStringList *left)
{
    std::vector<LvmVolume> out;
    quint8 number = 0;
    const auto leave = [left, &group](const LvmGroupVolume &v, const char *why) {
        if (left)
            *left << QStringLiteral("%1/%2: %3")
                         .arg(QString::fromUtf8(group.name), QString::fromUtf8(v.name), QLatin1String(why));
    };
    for (const LvmGroupVolume &v : group.logicalVolumes) {
        if (!v.visible)
            continue;
        if (v.segments.empty()) {
            leave(v, "no segment");
            continue;
        }
        const LvmGroupPhysicalVolume *pv = nullptr;
        bool linear = true;
        qint64 nextExtent = 0;
        quint64 nextPvExtent = 0;
        for (const LvmSegment &s : v.segments) {
            // Segments must follow each other without a gap, both in the volume and on the disk.
            // Extents 0 to 99 stored at 0 and 100 to 149 stored at 100 form one run; with the
            // second part stored at 200 the volume is refused.
            if (s.type != "striped" || s.stripeCount != 1 || s.stripes.size() != 1 || s.extentCount <= 0
                || s.startExtent != nextExtent) {
                linear = false;
                break;
            }
            const LvmStripe &stripe = s.stripes.front();
            if (!pv) {
                for (const LvmGroupPhysicalVolume &p : group.physicalVolumes) {
                    if (p.name == stripe.physicalVolume)
                        pv = &p;
                }
                // `linear` stays true here, which is how the message below tells a physical volume
                // that is not in the group from extents that are not in one run.
                if (!pv)
                    break;
            } else if (stripe.physicalVolume != pv->name || stripe.startExtent != nextPvExtent) {
                linear = false;
                break;
            }
            nextExtent = s.startExtent + s.extentCount;
            nextPvExtent = stripe.startExtent + quint64(s.extentCount);
        }
        if (!linear || !pv) {
            leave(v, !pv && linear ? "its physical volume is not in the group" : "not one run of extents");
            continue;
        }
        // Both values are narrowed to 32 bits below, so larger ones are refused instead of being
        // cut. The extent count is merely capped at the 32-bit limit.
        if (group.extentSize == 0 || group.extentSize > 0xFFFFFFFFu || pv->peStart > 0xFFFFFFFFu) {
            leave(v, "extent size or data start out of range");
            continue;
        }
        LvmVolume volume;
        volume.extentSectors = quint32(group.extentSize);
        volume.peStart = quint32(pv->peStart);
        volume.peCount = quint32(qMin<quint64>(pv->peCount, 0xFFFFFFFFu));
        volume.segmentCount = quint32(v.segments.size());
        volume.lvNumber = ++number;
        volume.segments = v.segments;
        volume.name = group.name + '/' + v.name;
        out.push_back(std::move(volume));
        // The number has 8 bits and the next one would wrap to 0, so the list ends at 255 volumes.
        // Volumes after that are not entered in `left`.
        if (number == 255)
            break;
    }
    return out;
}

// A table-driven CRC-32 with the bits reflected, but with LVM's own start value and no final
// inversion, so a common CRC-32 routine gives other results. Empty input returns the start value.
quint32 LvmChecksum(const QByteArray &bytes)
{
    static const auto table = [] {
        std::array<quint32, 256> t{};
        for (quint32 i = 0; i < 256; ++i) {
            quint32 c = i;
            for (int k = 0; k < 8; ++k)
                c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    quint32 crc = 0xF597A6CFu;
    for (char ch : bytes)
        crc = table[(crc ^ quint8(ch)) & 0xFF] ^ (crc >> 8);
    return crc;
}
