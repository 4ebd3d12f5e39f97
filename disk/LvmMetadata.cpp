#include "disk/LvmMetadata.h"

#include <QLoggingCategory>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <cstring>

Q_LOGGING_CATEGORY(lcLvm, "sx.disk.lvm", QtWarningMsg)

namespace {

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
    static const QRegularExpression re(
        QStringLiteral("[`~!@#$%^&*()_\\x{FFFD}+=|:;<>,?/{}'\"\\[\\]\\\\]"));
    return re;
}

QByteArray Stripped(QString value)
{
    return value.remove(Punctuation()).toUtf8().left(16);
}

qint64 Decimal(const QString &text)
{
    bool ok = false;
    const qint64 v = text.toLongLong(&ok, 10);
    return ok ? v : 0;
}

bool HasKey(const QString &line, const char *key)
{
    return line.contains(QLatin1String(key), Qt::CaseInsensitive);
}

// "key = value": the value as a decimal number when the line is such a
// line for `key`; 0 (and `valid` false) otherwise.
qint64 KeyValue(const QString &line, const char *key, bool *valid = nullptr, QString *raw = nullptr)
{
    const QStringList parts = line.split(QLatin1Char('='), Qt::SkipEmptyParts);
    const bool ok = parts.size() >= 2 && parts.at(0).trimmed().compare(QLatin1String(key), Qt::CaseInsensitive) == 0;
    if (valid)
        *valid = ok;
    if (!ok)
        return 0;
    const QString value = parts.at(1).trimmed();
    if (raw)
        *raw = value;
    const qint64 v = Decimal(value);
    qCDebug(lcLvm).nospace() << key << " = " << value << " -> " << v;
    return v;
}

QString Removed(QString line, const char *a, const char *b)
{
    return line.remove(QLatin1String(a)).remove(QLatin1String(b)).trimmed();
}

class Parser
{
public:
    explicit Parser(const QByteArray &text)
    {
        m_lines = QString::fromUtf8(text).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        for (QString &line : m_lines) {
            line = line.trimmed();
            qCDebug(lcLvm) << "line" << line;
        }
    }

    std::vector<LvmVolume> Run()
    {
        const int n = m_lines.size();
        for (int i = 0; i < n; ++i) {
            const QString &line = m_lines.at(i);
            if (GroupLine(line)) {
            } else if (m_section && HasKey(line, "volume_") && line.contains(QLatin1Char('{'))) {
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
            if (GroupLine(line) || !m_section || !line.contains(QLatin1Char('{')))
                continue;
            if (HasKey(line, "lv")) {
                if (userVolumes++ == 0)
                    continue; // the box's own first volume
                QString number = line;
                number.remove(QLatin1Char('{')).remove(QLatin1String("lv"), Qt::CaseInsensitive);
                QnapPoolLv record;
                record.lvNumber = quint32(UnsignedDecimal(number.trimmed()));
                qCDebug(lcLvm) << "pool volume" << record.lvNumber;
                out.records.push_back(record);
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
    // The volume-group lines every volume takes its values from; true when
    // `line` was one of them.
    bool GroupLine(const QString &line)
    {
        if (HasKey(line, "extent_size"))
            m_extentSize = quint32(KeyValue(line, "extent_size"));
        else if (HasKey(line, "dev_size"))
            m_devSize = KeyValue(line, "dev_size");
        else if (HasKey(line, "pe_start"))
            m_peStart = quint32(KeyValue(line, "pe_start"));
        else if (HasKey(line, "pe_count"))
            m_peCount = quint32(KeyValue(line, "pe_count"));
        else if (HasKey(line, "logical_volumes {"))
            m_section = true;
        else
            return false;
        return true;
    }

    // "tp1_tierdata_0 {" -> 10: the digits left when the name's words go,
    // kept in 8 bits.
    static quint8 PoolNumber(QString line, const char *word)
    {
        line.remove(QLatin1String("tp")).remove(QLatin1Char('_')).remove(QLatin1String(word)).remove(QLatin1Char('{'));
        return quint8(Decimal(line.trimmed()));
    }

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
        segmentCount = quint32(count);
        if (!valid || count == 0)
            return at;
        int last = at;
        for (;;) {
            const int h = NextSegmentHeader(last);
            if (h >= n)
                return n - 1;
            const qint64 number = Decimal(Removed(m_lines.at(h), "segment", "{"));
            last = h;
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
        LvmVolume &v = into.back();
        return ReadSegments(header, v.segmentCount, [&](int h, int &last) {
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
        for (qint64 i = 0; i < s.stripeCount; ++i) {
            const int q = p + 1 + int(i);
            if (q >= n)
                return false;
            last = q;
            const QString &line = m_lines.at(q);
            if (!HasKey(line, "pv"))
                continue;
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
};

} // namespace

std::vector<LvmVolume> ParseLvmMetadata(const QByteArray &text)
{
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
    if (!sector || bytes < 120 || std::memcmp(sector, "LABELONE", 8) != 0 || std::memcmp(sector + 24, "LVM", 3) != 0)
        return false;
    out.areaOffset = Le64(sector + 104);
    out.areaSize = Le64(sector + 112);
    return true;
}

bool ParseLvmAreaHeader(const quint8 *sector, quint32 bytes, const LvmLabel &label, LvmTextLocation &out)
{
    if (!sector || bytes < 56 || std::memcmp(sector + 5, "LVM", 3) != 0 || Le64(sector + 24) != label.areaOffset
        || Le64(sector + 32) != label.areaSize)
        return false;
    out.offset = Le64(sector + 40);
    out.size = Le64(sector + 48);
    return true;
}

quint32 PhysicalVolumeNumber(const QByteArray &name)
{
    bool ok = false;
    const quint32 n = QString::fromUtf8(name).remove(QLatin1String("pv")).toUInt(&ok, 10);
    return ok ? n : 0;
}
