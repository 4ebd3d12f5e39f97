#include "video_repair/engine/AdtsHeader.h"

#include <QStringList>

namespace {

// MPEG-4 audio sampling frequency indexes 0 to 12.
constexpr quint32 kSampleRates[] = {96000, 88200, 64000, 48000, 44100, 32000, 24000,
                                    22050, 16000, 12000, 11025, 8000,  7350};

// Reads the bits of an AudioSpecificConfig most significant first; past
// the end it reports failure instead of inventing bits.
class BitReader
{
public:
    BitReader(const quint8 *data, int size) : m_data(data), m_bits(qint64(size) * 8) {}
    bool Read(int count, quint32 *value)
    {
        if (m_at + count > m_bits)
            return false;
        quint32 v = 0;
        for (int i = 0; i < count; ++i, ++m_at)
            v = (v << 1) | ((m_data[m_at / 8] >> (7 - m_at % 8)) & 1);
        *value = v;
        return true;
    }
    bool Skip(qint64 count)
    {
        m_at += count;
        return m_at <= m_bits;
    }
    bool AlignToByte()
    {
        m_at = (m_at + 7) / 8 * 8;
        return m_at <= m_bits;
    }

private:
    const quint8 *m_data;
    qint64 m_bits;
    qint64 m_at = 0;
};

// A descriptor's size field: up to four bytes of seven bits each.
bool ReadDescriptorLength(const quint8 *data, int size, int *at, int *length)
{
    quint32 value = 0;
    for (int i = 0; i < 4; ++i) {
        if (*at >= size)
            return false;
        const quint8 b = data[(*at)++];
        value = (value << 7) | (b & 0x7F);
        if (!(b & 0x80)) {
            if (value > quint32(size - *at))
                return false;
            *length = int(value);
            return true;
        }
    }
    return false;
}

// Scale factor bands of long and of short windows at each sampling
// frequency index (ISO/IEC 14496-3, swb_offset tables).
constexpr quint32 kLongBands[] = {41, 41, 47, 49, 49, 51, 47, 47, 43, 43, 43, 40, 40};
constexpr quint32 kShortBands[] = {12, 12, 12, 14, 14, 14, 15, 15, 15, 15, 15, 15, 15};

enum AacElement : quint32 { kSce = 0, kCpe = 1, kDse = 4, kFil = 6 };

// ics_info of one channel stream: reserved bit 0, the window's band count
// within the rate's, no predictor data.
bool PlausibleStreamInfo(BitReader &bits, int rateIndex)
{
    quint32 reserved = 0, sequence = 0, shape = 0, maxBands = 0, grouping = 0, predictor = 0;
    if (!bits.Read(1, &reserved) || reserved != 0 || !bits.Read(2, &sequence) || !bits.Read(1, &shape))
        return false;
    if (sequence == 2) // eight short windows
        return bits.Read(4, &maxBands) && maxBands <= kShortBands[rateIndex] && bits.Read(7, &grouping);
    return bits.Read(6, &maxBands) && maxBands <= kLongBands[rateIndex] && bits.Read(1, &predictor) && predictor == 0;
}

} // namespace

QString ToBinaryString(qint32 value, qint32 width)
{
    QString digits;
    if (value >= 1) {
        for (quint32 v = quint32(value); v != 0; v >>= 1)
            digits.prepend(v & 1 ? QLatin1Char('1') : QLatin1Char('0'));
    }
    while (digits.size() < width)
        digits.prepend(QLatin1Char('0'));
    return digits;
}

QString BitsToHexPairs(const QString &bits)
{
    static const char kHex[] = "0123456789ABCDEF";
    QString text;
    for (int at = 0; at + 4 <= bits.size(); at += 4) {
        int value = 0;
        bool binary = true;
        for (int i = 0; i < 4; ++i) {
            const QChar c = bits.at(at + i);
            binary = binary && (c == QLatin1Char('0') || c == QLatin1Char('1'));
            value = value * 2 + (c == QLatin1Char('1') ? 1 : 0);
        }
        if (binary)
            text += QLatin1Char(kHex[value]);
    }
    if (text.size() >= 3) {
        for (int at = 2; at < text.size(); at += 3)
            text.insert(at, QLatin1Char(' '));
    }
    return text;
}

QString AdtsSampleRateIndex(quint32 rate)
{
    for (int i = 0; i < int(sizeof kSampleRates / sizeof kSampleRates[0]); ++i)
        if (kSampleRates[i] == rate)
            return ToBinaryString(i, 4);
    return {};
}

quint32 AdtsHeaderRate(quint32 rate)
{
    return rate == 0 || rate == 1000 ? 48000 : rate;
}

std::optional<std::array<quint8, 7>> BuildAdtsHeader(qint32 payloadLength, quint32 sampleRate,
                                                    quint32 channelConfiguration)
{
    const QString index = AdtsSampleRateIndex(AdtsHeaderRate(sampleRate));
    if (index.isEmpty() || payloadLength < 0 || payloadLength > kMaxAdtsPayload || channelConfiguration > 7)
        return std::nullopt;
    // syncword, MPEG-4, layer 0, no CRC, AAC LC, rate index, private bit,
    // channels, original/home/copyright bits, frame length, buffer
    // fullness 0x7FF and one raw data block.
    const QString digits = QStringLiteral("111111111111") + QStringLiteral("0") + QStringLiteral("00") + QStringLiteral("1")
        + QStringLiteral("01") + index + QStringLiteral("0") + ToBinaryString(qint32(channelConfiguration), 3)
        + QStringLiteral("0000") + ToBinaryString(payloadLength + 7, 13) + QStringLiteral("1111111111100");
    const QStringList pairs = BitsToHexPairs(digits).split(QLatin1Char(' '));
    std::array<quint8, 7> header{};
    if (pairs.size() != int(header.size()))
        return std::nullopt;
    for (size_t i = 0; i < header.size(); ++i)
        header[i] = quint8(pairs.at(int(i)).toUInt(nullptr, 16));
    return header;
}

quint32 EsdsChannelConfiguration(const quint8 *payload, int size)
{
    int at = 4; // version and flags
    // ES descriptor: its id, flags and the optional fields they announce.
    int length = 0;
    if (at >= size || payload[at++] != 0x03 || !ReadDescriptorLength(payload, size, &at, &length) || length < 3)
        return 0;
    const int esEnd = at + length;
    const quint8 flags = payload[at + 2];
    at += 3;
    if (flags & 0x80)
        at += 2;
    if (flags & 0x40) {
        if (at >= esEnd)
            return 0;
        at += 1 + payload[at];
    }
    if (flags & 0x20)
        at += 2;
    // Decoder configuration: 13 bytes of its own, then the decoder-specific
    // information, the AudioSpecificConfig.
    if (at >= esEnd || payload[at++] != 0x04 || !ReadDescriptorLength(payload, esEnd, &at, &length) || length < 13)
        return 0;
    const int configEnd = at + length;
    at += 13;
    if (at >= configEnd || payload[at++] != 0x05 || !ReadDescriptorLength(payload, configEnd, &at, &length))
        return 0;
    BitReader bits(payload + at, length);
    quint32 objectType = 0, rateIndex = 0, skipped = 0, channels = 0;
    if (!bits.Read(5, &objectType) || (objectType == 31 && !bits.Read(6, &skipped)) || !bits.Read(4, &rateIndex)
        || (rateIndex == 15 && !bits.Read(24, &skipped)) || !bits.Read(4, &channels))
        return 0;
    return channels;
}

quint32 AdtsChannelConfiguration(quint32 esdsConfiguration, quint32 entryChannelCount)
{
    if (esdsConfiguration >= 1 && esdsConfiguration <= 7)
        return esdsConfiguration;
    if (entryChannelCount == 1 || entryChannelCount == 2)
        return entryChannelCount;
    return 2;
}

bool PlausibleAacFrameStart(const quint8 *bytes, quint32 sampleRate, quint32 channelConfiguration)
{
    const quint32 rate = AdtsHeaderRate(sampleRate);
    int rateIndex = 3;
    for (int i = 0; i < 13; ++i)
        if (kSampleRates[i] == rate)
            rateIndex = i;
    BitReader bits(bytes, kAacStartBytes);
    // A few fill or data elements may stand in front of the channel element.
    for (int element = 0; element < 4; ++element) {
        quint32 id = 0, value = 0;
        if (!bits.Read(3, &id))
            return false;
        if (id == kFil) {
            quint32 count = 0;
            if (!bits.Read(4, &count))
                return false;
            if (count == 15) { // an escape count follows
                if (!bits.Read(8, &value))
                    return false;
                count += value - 1;
            }
            if (!bits.Skip(8 * count))
                return false;
            continue;
        }
        if (id == kDse) {
            quint32 tag = 0, align = 0, count = 0;
            if (!bits.Read(4, &tag) || !bits.Read(1, &align) || !bits.Read(8, &count))
                return false;
            if (count == 255) {
                if (!bits.Read(8, &value))
                    return false;
                count += value;
            }
            if (align && !bits.AlignToByte())
                return false;
            if (!bits.Skip(8 * count))
                return false;
            continue;
        }
        const bool wanted = channelConfiguration == 1 ? id == kSce
                          : channelConfiguration == 2 ? id == kCpe
                                                      : id == kSce || id == kCpe;
        quint32 tag = 0;
        if (!wanted || !bits.Read(4, &tag) || tag != 0)
            return false;
        quint32 commonWindow = 0, gain = 0;
        if (id == kCpe) {
            if (!bits.Read(1, &commonWindow))
                return false;
            if (commonWindow) {
                quint32 midSide = 0;
                return PlausibleStreamInfo(bits, rateIndex) && bits.Read(2, &midSide) && midSide != 3;
            }
        }
        // A stream of its own: its global gain, then its info.
        return bits.Read(8, &gain) && PlausibleStreamInfo(bits, rateIndex);
    }
    return false;
}

bool PlausibleAacFrameSpan(const quint8 *bytes, qint64 size)
{
    if (size < 1 || size > kMaxAdtsPayload || bytes[size - 1] == 0)
        return false;
    for (qint64 i = 0, zeros = 0; i < size; ++i) {
        zeros = bytes[i] == 0 ? zeros + 1 : 0;
        if (zeros >= kZerosInsideAacFrame)
            return false;
    }
    // The last two bytes as one number: above the trailing zero bits of the
    // last byte stand the end element's three 1 bits.
    const quint32 tail = (size >= 2 ? quint32(bytes[size - 2]) << 8 : 0) | bytes[size - 1];
    int zeroBits = 0;
    while (((tail >> zeroBits) & 1) == 0)
        ++zeroBits;
    return ((tail >> zeroBits) & 7) == 7;
}
