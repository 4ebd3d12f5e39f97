/*
 * Walks the syntax of one raw AAC-LC frame bit by bit to learn where it ends, without computing
 * any samples. AacFrameLength picks the band tables for the sampling rate and starts a
 * FrameReader, whose Run goes through the elements and, for each channel, through its side
 * information and Huffman-coded spectrum. All parts draw on one shared bit position, so each has
 * to consume exactly its own bits or everything after it is misread. Any broken rule makes the
 * part return false, and this travels up until Run returns 0. WholeAacFrame uses the length to
 * check that a span of bytes is exactly one frame.
 */
#include "video_repair/engine/AacFrameSyntax.h"

#include "video_repair/engine/AacCodebooks.h"
#include "video_repair/engine/AdtsHeader.h"

#include <algorithm>
#include <array>
#include <vector>

using namespace aac_tables;

namespace {

// The position in this list is also the index into kBandsByRate, so both must keep the same order
// and length.
constexpr quint32 kSampleRates[] = {96000, 88200, 64000, 48000, 44100, 32000, 24000, 22050, 16000, 12000, 11025};

// Band offsets of long and short windows at a sampling frequency index.
struct Bands
{
    // Spectrum reads the offset after the last band too, so each table needs one entry more than
    // its count.
    const quint16 *longOffsets;
    int longCount;
    const quint16 *shortOffsets;
    int shortCount;
};

const Bands kBandsByRate[] = {
    {kBandsLong96, 41, kBandsShort96, 12}, {kBandsLong96, 41, kBandsShort96, 12},
    {kBandsLong64, 47, kBandsShort96, 12}, {kBandsLong48, 49, kBandsShort48, 14},
    {kBandsLong48, 49, kBandsShort48, 14}, {kBandsLong32, 51, kBandsShort48, 14},
    {kBandsLong24, 47, kBandsShort24, 15}, {kBandsLong24, 47, kBandsShort24, 15},
    {kBandsLong16, 43, kBandsShort16, 15}, {kBandsLong16, 43, kBandsShort16, 15},
    {kBandsLong16, 43, kBandsShort16, 15},
};

enum Element : quint32 { kSce = 0, kCpe = 1, kCce = 2, kLfe = 3, kDse = 4, kPce = 5, kFil = 6, kEnd = 7 };
enum Codebook : quint32 { kZeroBook = 0, kEscBook = 11, kReservedBook = 12, kNoiseBook = 13, kIntensity2 = 14, kIntensity = 15 };

// Most significant bit first; every read past the end fails.
class Bits
{
public:
    Bits(const quint8 *data, qint64 size) : m_data(data), m_bits(size * 8) {}

    bool Read(int count, quint32 *value)
    {
        // A failed read leaves the position and the value untouched.
        if (m_at + count > m_bits)
            return false;
        quint32 v = 0;
        // Bit 10, for example, lies in byte 1 (10 >> 3) and is shifted down by 7 - 2 = 5.
        for (int i = 0; i < count; ++i, ++m_at)
            v = (v << 1) | ((m_data[m_at >> 3] >> (7 - (m_at & 7))) & 1);
        *value = v;
        return true;
    }
    bool Bit(quint32 *value) { return Read(1, value); }
    bool Skip(qint64 count)
    {
        // The position moves even when the skip fails. It then lies past the end, so later reads
        // fail as well.
        m_at += count;
        return m_at <= m_bits;
    }
    qint64 Position() const { return m_at; }

private:
    const quint8 *m_data;
    qint64 m_bits;
    qint64 m_at = 0;
};

// A prefix code as a binary tree: node i's children at 2i and 2i+1; a
// leaf holds -(index + 1), an unused branch 0 (the codes are complete, so
// none stays unused).
class Huffman
{
public:
    template <typename Code>
    Huffman(const Code *codes, const quint8 *lengths, int count) : m_nodes(2, 0)
    {
        for (int index = 0; index < count; ++index) {
            int node = 0;
            for (int bit = lengths[index] - 1; bit >= 0; --bit) {
                // Code 10 of length 2 for index 4: the bit 1 leads to slot 1, where node 1 is
                // created with slots 2 and 3; the bit 0 then stores -5 in slot 2. Decode follows
                // the same path and returns 5 - 1 = 4.
                const int branch = 2 * node + int((codes[index] >> bit) & 1);
                if (bit == 0) {
                    m_nodes[size_t(branch)] = -(index + 1);
                } else {
                    if (m_nodes[size_t(branch)] == 0) {
                        // Two slots make a node, so half the current size is the number of the
                        // node appended next.
                        m_nodes[size_t(branch)] = qint32(m_nodes.size() / 2);
                        m_nodes.resize(m_nodes.size() + 2, 0);
                    }
                    node = m_nodes[size_t(branch)];
                }
            }
        }
    }

    bool Decode(Bits &bits, int *index) const
    {
        qint32 node = 0;
        for (;;) {
            quint32 bit = 0;
            if (!bits.Bit(&bit))
                return false;
            node = m_nodes[size_t(2 * node + qint32(bit))];
            if (node < 0) {
                *index = -node - 1;
                return true;
            }
            // No branch leads back to the root, which is why 0 can stand for an unused branch.
            if (node == 0)
                return false;
        }
    }

private:
    std::vector<qint32> m_nodes;
};

const Huffman &ScaleFactorCode()
{
    // Built on first use and then shared by all readers; C++ makes this initialisation
    // thread-safe.
    static const Huffman code(kScaleFactorCodes, kScaleFactorBits, 121);
    return code;
}

const Huffman &SpectralCode(quint32 book)
{
    static const std::array<Huffman, 11> codes = {
        Huffman(kCodes1, kBits1, 81),   Huffman(kCodes2, kBits2, 81),   Huffman(kCodes3, kBits3, 81),
        Huffman(kCodes4, kBits4, 81),   Huffman(kCodes5, kBits5, 81),   Huffman(kCodes6, kBits6, 81),
        Huffman(kCodes7, kBits7, 64),   Huffman(kCodes8, kBits8, 64),   Huffman(kCodes9, kBits9, 169),
        Huffman(kCodes10, kBits10, 169), Huffman(kCodes11, kBits11, 289),
    };
    // The book must be 1 to 11. Sections refuses book 12, and Spectrum passes over book 0 and
    // books from 13 up before it asks.
    return codes[book - 1];
}

// Must not be below the largest count in kBandsByRate, as the codebook arrays are indexed by band.
constexpr int kMaxBands = 51;
constexpr int kMaxGroups = 8;

// ics_info: the window sequence, its band count and window groups.
struct StreamInfo
{
    bool shortWindows = false;
    quint32 maxBands = 0;
    int groups = 1;
    std::array<int, kMaxGroups> groupLength{{1}};
};

class FrameReader
{
public:
    FrameReader(const quint8 *bytes, qint64 size, const Bands &bands) : m_bits(bytes, size), m_bands(bands) {}

    qint32 Run(quint32 channelConfiguration)
    {
        // The channel elements each configuration carries, in order.
        static const std::array<std::vector<quint32>, 8> kLayouts = {{
            {},
            {kSce},
            {kCpe},
            {kSce, kCpe},
            {kSce, kCpe, kSce},
            {kSce, kCpe, kCpe},
            {kSce, kCpe, kCpe, kLfe},
            {kSce, kCpe, kCpe, kCpe, kLfe},
        }};
        // The configuration is used as an index unchecked; AacFrameLength lets only 1 to 7
        // through.
        const std::vector<quint32> &layout = kLayouts[channelConfiguration];
        size_t next = 0;
        // The limit bounds the work on input that strings together fill or data elements.
        for (int elements = 0; elements < 64; ++elements) {
            quint32 id = 0;
            if (!m_bits.Read(3, &id))
                return 0;
            if (id == kEnd) {
                // The end mark counts only when the channel elements of the layout have all been
                // read.
                if (next != layout.size())
                    return 0;
                // The frame is padded to a whole byte: 1001 bits give (1001 + 7) / 8 = 126 bytes.
                return qint32((m_bits.Position() + 7) / 8);
            }
            if (id == kFil) {
                if (!SkipFill())
                    return 0;
                continue;
            }
            if (id == kDse) {
                if (!SkipData())
                    return 0;
                continue;
            }
            // Channel elements must come in the layout's order. Coupling and program configuration
            // elements appear in no layout, so they end the walk here too.
            if (next >= layout.size() || id != layout[next] || !ChannelElement(id))
                return 0;
            ++next;
        }
        return 0;
    }

private:
    bool SkipFill()
    {
        quint32 count = 0, more = 0;
        if (!m_bits.Read(4, &count))
            return false;
        if (count == 15) {
            if (!m_bits.Read(8, &more))
                return false;
            // The extension byte counts from 14: a value of 0 gives 14 bytes, where the unsigned
            // wrap cancels out, and 255 gives 269.
            count += more - 1;
        }
        return m_bits.Skip(8 * qint64(count));
    }

    bool SkipData()
    {
        quint32 tag = 0, align = 0, count = 0, more = 0;
        if (!m_bits.Read(4, &tag) || !m_bits.Read(1, &align) || !m_bits.Read(8, &count))
            return false;
        if (count == 255) {
            if (!m_bits.Read(8, &more))
                return false;
            count += more;
        }
        // Alignment is counted from the start of the frame: at bit 13 it skips 3 bits, at bit 16
        // none.
        if (align && !m_bits.Skip((8 - m_bits.Position() % 8) % 8))
            return false;
        return m_bits.Skip(8 * qint64(count));
    }

    bool ChannelElement(quint32 id)
    {
        quint32 tag = 0;
        if (!m_bits.Read(4, &tag))
            return false;
        if (id != kCpe)
            return ChannelStream(nullptr, id == kLfe);
        quint32 commonWindow = 0;
        if (!m_bits.Bit(&commonWindow))
            return false;
        // Without a common window each channel brings its own stream info. The && also fixes the
        // order in which the two streams are read.
        if (!commonWindow)
            return ChannelStream(nullptr, false) && ChannelStream(nullptr, false);
        StreamInfo info;
        quint32 midSide = 0;
        if (!ReadStreamInfo(&info) || !m_bits.Read(2, &midSide) || midSide == 3)
            return false;
        // Mode 1 carries one mid/side bit for each band of each group; modes 0 and 2 (none or all
        // bands) carry no mask, and 3 is reserved.
        if (midSide == 1 && !m_bits.Skip(qint64(info.groups) * info.maxBands))
            return false;
        return ChannelStream(&info, false) && ChannelStream(&info, false);
    }

    bool ReadStreamInfo(StreamInfo *info)
    {
        quint32 reserved = 0, sequence = 0, shape = 0;
        if (!m_bits.Bit(&reserved) || reserved != 0 || !m_bits.Read(2, &sequence) || !m_bits.Bit(&shape))
            return false;
        info->shortWindows = sequence == 2;
        if (info->shortWindows) {
            quint32 grouping = 0;
            if (!m_bits.Read(4, &info->maxBands) || info->maxBands > quint32(m_bands.shortCount)
                || !m_bits.Read(7, &grouping))
                return false;
            info->groups = 1;
            info->groupLength = {{1}};
            // A set bit adds the next window to the current group, a clear bit opens a new one:
            // 1100111 gives groups of 3, 1 and 4. The lengths add up to 8 windows, and seven clear
            // bits give 8 groups, the size of the array.
            for (int bit = 6; bit >= 0; --bit) {
                if ((grouping >> bit) & 1)
                    ++info->groupLength[size_t(info->groups - 1)];
                else
                    info->groupLength[size_t(info->groups++)] = 1;
            }
            return true;
        }
        quint32 predictor = 0;
        info->groups = 1;
        info->groupLength = {{1}};
        // A set predictor flag is refused, since prediction is not part of the LC profile.
        return m_bits.Read(6, &info->maxBands) && info->maxBands <= quint32(m_bands.longCount) && m_bits.Bit(&predictor)
            && predictor == 0;
    }

    // individual_channel_stream; `common` holds the pair's shared info.
    bool ChannelStream(const StreamInfo *common, bool lfe)
    {
        quint32 globalGain = 0;
        if (!m_bits.Read(8, &globalGain))
            return false;
        StreamInfo own;
        if (!common && !ReadStreamInfo(&own))
            return false;
        // From here on the parts read the stream in its fixed order; the codebooks from Sections
        // decide what ScaleFactors and Spectrum have to read.
        const StreamInfo &info = common ? *common : own;
        if (lfe && info.shortWindows)
            return false;
        // Zeroed at the start, so bands above maxBands stay at the zero book.
        std::array<std::array<quint8, kMaxBands>, kMaxGroups> books{};
        if (!Sections(info, &books) || !ScaleFactors(info, books, int(globalGain)))
            return false;
        quint32 present = 0;
        if (!m_bits.Bit(&present) || (present && !Pulses(info)))
            return false;
        if (!m_bits.Bit(&present) || (present && !NoiseShaping(info)))
            return false;
        // Gain control belongs to the SSR profile, not to LC.
        if (!m_bits.Bit(&present) || present)
            return false;
        return Spectrum(info, books);
    }

    bool Sections(const StreamInfo &info, std::array<std::array<quint8, kMaxBands>, kMaxGroups> *books)
    {
        const int lengthBits = info.shortWindows ? 3 : 5;
        // A step with all bits set means that the length goes on: for long windows 31 followed by
        // 4 is a section of 35 bands, and 31 followed by 0 is one of 31.
        const quint32 escape = (1u << lengthBits) - 1;
        for (int g = 0; g < info.groups; ++g) {
            for (quint32 band = 0; band < info.maxBands;) {
                quint32 book = 0, length = 0, step = 0;
                if (!m_bits.Read(4, &book) || book == kReservedBook)
                    return false;
                do {
                    if (!m_bits.Read(lengthBits, &step))
                        return false;
                    length += step;
                } while (step == escape);
                // A zero length would not move the band forward, and a longer one would write
                // beyond the bands that were announced.
                if (length == 0 || band + length > info.maxBands)
                    return false;
                for (quint32 end = band + length; band < end; ++band)
                    (*books)[size_t(g)][band] = quint8(book);
            }
        }
        return true;
    }

    bool ScaleFactors(const StreamInfo &info, const std::array<std::array<quint8, kMaxBands>, kMaxGroups> &books,
                      int globalGain)
    {
        int scale = globalGain;
        // Lives outside the group loop: only the first noise band of the whole channel has the
        // plain 9-bit energy, later ones use the Huffman code.
        bool firstNoise = true;
        for (int g = 0; g < info.groups; ++g) {
            for (quint32 band = 0; band < info.maxBands; ++band) {
                const quint32 book = books[size_t(g)][band];
                if (book == kZeroBook)
                    continue;
                if (book == kNoiseBook && firstNoise) {
                    quint32 energy = 0;
                    if (!m_bits.Read(9, &energy))
                        return false;
                    firstNoise = false;
                    continue;
                }
                int index = 0;
                if (!ScaleFactorCode().Decode(m_bits, &index))
                    return false;
                // Noise and intensity bands consume a code word but keep their own running values,
                // so they must not change the scale.
                if (book == kNoiseBook || book == kIntensity || book == kIntensity2)
                    continue;
                // Index 60 means no change: from a scale of 120, index 63 leads to 123 and index
                // 58 to 118.
                scale += index - 60;
                if (scale < 0 || scale > 255)
                    return false;
            }
        }
        return true;
    }

    bool Pulses(const StreamInfo &info)
    {
        quint32 count = 0, startBand = 0;
        if (info.shortWindows || !m_bits.Read(2, &count) || !m_bits.Read(6, &startBand)
            || startBand >= quint32(m_bands.longCount))
            return false;
        quint32 at = m_bands.longOffsets[startBand];
        // The field holds the number of pulses less one, hence the <= and at least one round.
        for (quint32 i = 0; i <= count; ++i) {
            quint32 offset = 0, amplitude = 0;
            if (!m_bits.Read(5, &offset) || !m_bits.Read(4, &amplitude))
                return false;
            // Each offset counts from the pulse before it: from a band start of 100, offsets 5 and
            // 7 give 105 and 112. A long window ends at coefficient 1023.
            at += offset;
            if (at > 1023)
                return false;
        }
        return true;
    }

    bool NoiseShaping(const StreamInfo &info)
    {
        const int windows = info.shortWindows ? 8 : 1;
        const int filterBits = info.shortWindows ? 1 : 2;
        const int lengthBits = info.shortWindows ? 4 : 6;
        const int orderBits = info.shortWindows ? 3 : 5;
        const quint32 maxOrder = info.shortWindows ? 7 : 12;
        for (int w = 0; w < windows; ++w) {
            quint32 filters = 0, resolution = 0;
            if (!m_bits.Read(filterBits, &filters))
                return false;
            // The resolution bit is present only when the window has at least one filter.
            if (filters && !m_bits.Bit(&resolution))
                return false;
            for (quint32 f = 0; f < filters; ++f) {
                quint32 length = 0, order = 0, direction = 0, compress = 0;
                if (!m_bits.Read(lengthBits, &length) || !m_bits.Read(orderBits, &order) || order > maxOrder)
                    return false;
                // A filter of order 0 ends after its order field, without direction, compression
                // or coefficients.
                if (order == 0)
                    continue;
                // A coefficient takes 3 bits, one more at the fine resolution and one less when
                // compressed, so 2 to 4; order 12 at the fine resolution without compression skips
                // 48 bits.
                if (!m_bits.Bit(&direction) || !m_bits.Bit(&compress)
                    || !m_bits.Skip(qint64(order) * (3 + resolution - compress)))
                    return false;
            }
        }
        return true;
    }

    // One escape of the escape codebook: up to 8 leading ones, a zero, and
    // 4 more bits than ones.
    bool Escape()
    {
        int ones = 0;
        for (quint32 bit = 1;; ++ones) {
            if (!m_bits.Bit(&bit))
                return false;
            if (!bit)
                break;
            if (ones == 8)
                return false;
        }
        // The bits 110 mean two ones, so 6 more bits follow and the escape takes 9 in all.
        return m_bits.Skip(ones + 4);
    }

    bool Spectrum(const StreamInfo &info, const std::array<std::array<quint8, kMaxBands>, kMaxGroups> &books)
    {
        const quint16 *offsets = info.shortWindows ? m_bands.shortOffsets : m_bands.longOffsets;
        for (int g = 0; g < info.groups; ++g) {
            for (quint32 band = 0; band < info.maxBands;) {
                const quint32 book = books[size_t(g)][band];
                quint32 end = band;
                // Neighbouring bands with the same book are read as one run, whether or not they
                // came from the same section.
                while (end < info.maxBands && books[size_t(g)][end] == book)
                    ++end;
                // The windows of a group are interleaved, so a run covers its width once for each
                // window: 8 coefficients in a group of 3 make 24.
                const quint32 coefficients = quint32(offsets[end] - offsets[band]) * quint32(info.groupLength[size_t(g)]);
                band = end;
                // Zero, noise and intensity bands have no coefficients in the stream.
                if (book == kZeroBook || book >= kNoiseBook)
                    continue;
                const bool quads = book < 5;
                // Books 1, 2, 5 and 6 code the sign within the index; the others add a sign bit
                // for each nonzero value.
                const bool unsignedValues = book != 1 && book != 2 && book != 5 && book != 6;
                const quint32 modulo = book < 5 ? 3 : book < 7 ? 9 : book < 9 ? 8 : book < 11 ? 13 : 17;
                const Huffman &code = SpectralCode(book);
                for (quint32 n = 0; n < coefficients; n += quads ? 4 : 2) {
                    int index = 0;
                    if (!code.Decode(m_bits, &index))
                        return false;
                    if (!unsignedValues)
                        continue;
                    std::array<quint32, 4> values{};
                    const int count = quads ? 4 : 2;
                    // The index is a number in base modulo with the last value as its lowest
                    // digit. In book 3, index 29 is 1, 0, 0, 2 in base 3, so two sign bits follow.
                    for (int i = count - 1; i >= 0; --i) {
                        values[size_t(i)] = quint32(index) % modulo;
                        index /= int(modulo);
                    }
                    int signs = 0;
                    for (int i = 0; i < count; ++i)
                        signs += values[size_t(i)] != 0;
                    if (!m_bits.Skip(signs))
                        return false;
                    // The value 16 marks an escape, read after the signs of the pair. Index 275 is
                    // 16 * 17 + 3, the pair 16 and 3: two sign bits, then one escape.
                    if (book == kEscBook)
                        for (int i = 0; i < 2; ++i)
                            if (values[size_t(i)] == 16 && !Escape())
                                return false;
                }
            }
        }
        return true;
    }

    Bits m_bits;
    // Refers to an entry of the static table, which outlives the reader.
    const Bands &m_bands;
};

} // namespace

// Returns -1 when the rate or channel configuration is not covered, 0 when the bytes do not parse
// as a frame, and otherwise the frame's length in bytes, which may be less than size.
qint32 AacFrameLength(const quint8 *bytes, qint64 size, quint32 sampleRate, quint32 channelConfiguration)
{
    const quint32 rate = AdtsHeaderRate(sampleRate);
    int rateIndex = -1;
    for (int i = 0; i < int(sizeof kSampleRates / sizeof kSampleRates[0]); ++i)
        if (kSampleRates[i] == rate)
            rateIndex = i;
    if (rateIndex < 0 || channelConfiguration < 1 || channelConfiguration > 7)
        return -1;
    if (size <= 0)
        return 0;
    // The cap keeps the walk within the largest payload, however much data follows the frame.
    const qint32 length = FrameReader(bytes, std::min<qint64>(size, kMaxAdtsPayload), kBandsByRate[rateIndex])
                              .Run(channelConfiguration);
    return length;
}

bool WholeAacFrame(const quint8 *bytes, qint64 size, quint32 sampleRate, quint32 channelConfiguration)
{
    if (size < 1 || size > kMaxAdtsPayload)
        return false;
    const qint32 read = AacFrameLength(bytes, size, sampleRate, channelConfiguration);
    // A frame of 369 bytes in a span of 371 is refused, as is a length of 0. Only a -1, where the
    // syntax could not be tried, falls back to the plausibility test.
    return read >= 0 ? read == size : PlausibleAacFrameSpan(bytes, size);
}
