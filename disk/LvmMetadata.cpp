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
            if (HasKey(line, "extent_size")) {
                m_extentSize = quint32(KeyValue(line, "extent_size"));
            } else if (HasKey(line, "dev_size")) {
                m_devSize = KeyValue(line, "dev_size");
            } else if (HasKey(line, "pe_start")) {
                m_peStart = quint32(KeyValue(line, "pe_start"));
            } else if (HasKey(line, "pe_count")) {
                m_peCount = quint32(KeyValue(line, "pe_count"));
            } else if (HasKey(line, "logical_volumes {")) {
                m_section = true;
            } else if (m_section && HasKey(line, "volume_") && line.contains(QLatin1Char('{'))) {
                i = ReadVolume(i);
                if (i < 0)
                    break;
            }
        }
        return std::move(m_volumes);
    }

private:
    // The volume whose header is line `header`; the last line read, or -1
    // when the text ended before its segment count.
    int ReadVolume(int header)
    {
        const int n = m_lines.size();
        LvmVolume volume;
        volume.extentSectors = m_extentSize;
        volume.peStart = m_peStart;
        volume.peCount = m_peCount;
        volume.devSize = m_devSize;
        volume.lvNumber = quint8(Decimal(Removed(m_lines.at(header), "volume_", "{")));
        qCDebug(lcLvm) << "logical volume" << volume.lvNumber;
        m_volumes.push_back(std::move(volume));
        LvmVolume &v = m_volumes.back();

        int at = header + 1;
        while (at < n && !HasKey(m_lines.at(at), "segment_count"))
            ++at;
        if (at >= n)
            return -1;
        bool valid = false;
        const qint64 count = KeyValue(m_lines.at(at), "segment_count", &valid);
        v.segmentCount = quint32(count);
        if (!valid || count == 0)
            return at;

        int last = at;
        for (;;) {
            int h = last + 1;
            while (h < n && !(HasKey(m_lines.at(h), "segment") && m_lines.at(h).contains(QLatin1Char('{'))))
                ++h;
            if (h >= n)
                return n - 1;
            const qint64 number = Decimal(Removed(m_lines.at(h), "segment", "{"));
            last = h;
            if (h + 1 >= n)
                return last;
            v.segments.emplace_back();
            LvmSegment &s = v.segments.back();
            if (!ReadSegment(h, s, last))
                return last;
            if (number == count)
                return last;
        }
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
