// The HEVC syntax the repaired movie's timing needs: from the sequence
// parameter set the frame size, the fields of the configuration record and
// the reference picture sets it declares; from the picture parameter set
// the flags the slice header depends on; from the first slice segment of a
// picture its order count and the pictures it keeps for reference. Each
// Parse takes a whole NAL unit (two header bytes first, emulation
// prevention still in) and checks every value against the standard's
// ranges: a unit out of a damaged movie may be anything.
#pragma once

#include <QtGlobal>

#include <array>
#include <vector>

// NAL unit types by their meaning.
namespace hevc {
constexpr quint8 kRaslN = 8, kRaslR = 9;
constexpr quint8 kBlaWLp = 16, kIdrWRadl = 19, kIdrNLp = 20, kCra = 21, kLastIrap = 23;
constexpr quint8 kVps = 32, kSps = 33, kPps = 34, kDelimiter = 35, kEndOfSequence = 36, kEndOfBitstream = 37;
constexpr quint8 kFiller = 38, kPrefixSei = 39, kSuffixSei = 40;
inline quint8 NalType(const quint8 *unit) { return (unit[0] >> 1) & 0x3F; }
inline bool Irap(quint8 type) { return type >= kBlaWLp && type <= kLastIrap; }
inline bool Idr(quint8 type) { return type == kIdrWRadl || type == kIdrNLp; }
inline bool Rasl(quint8 type) { return type == kRaslN || type == kRaslR; }
} // namespace hevc

// One short-term reference picture set: order count differences to the
// current picture, the earlier ones (negative, nearest first) and the later
// ones (positive, nearest first), and whether the current picture uses each.
struct HevcShortTermRps
{
    static constexpr size_t kMaxPictures = 16;
    std::vector<qint32> negative, positive;
    std::vector<bool> negativeUsed, positiveUsed;
    size_t Count() const { return negative.size() + positive.size(); }
};

struct HevcSequenceParameterSet
{
    quint32 id = 0;
    quint32 maxSubLayers = 1;
    bool temporalIdNesting = false;
    std::array<quint8, 12> generalProfileTierLevel{}; // as the configuration record copies it
    quint32 chromaFormatIdc = 1;
    bool separateColourPlane = false;
    quint32 width = 0; // luma samples inside the conformance window
    quint32 height = 0;
    quint32 bitDepthLuma = 8;
    quint32 bitDepthChroma = 8;
    quint32 log2MaxPocLsb = 4;
    std::vector<HevcShortTermRps> shortTermSets;
    bool longTermRefsPresent = false;
    std::vector<quint32> longTermPocLsb; // declared in the set
    std::vector<bool> longTermUsed;

    bool Parse(const quint8 *unit, quint32 size);
};

struct HevcPictureParameterSet
{
    quint32 id = 0;
    quint32 spsId = 0;
    bool dependentSliceSegmentsEnabled = false;
    bool outputFlagPresent = false;
    quint32 extraSliceHeaderBits = 0;

    bool Parse(const quint8 *unit, quint32 size);
};

struct HevcParameterSets
{
    std::array<std::vector<quint8>, 16> vpsUnits;
    std::array<std::vector<quint8>, 16> spsUnits;
    std::array<HevcSequenceParameterSet, 16> sps;
    std::array<bool, 16> haveSps{};
    std::array<std::vector<quint8>, 64> ppsUnits;
    std::array<HevcPictureParameterSet, 64> pps;
    std::array<bool, 64> havePps{};
};

struct HevcSliceHeader
{
    // A long-term reference: its order count's low bits, or the whole
    // count when the slice gives its high part too.
    struct LongTerm
    {
        qint64 poc = 0;
        bool wholeCount = false;
    };

    quint8 nalType = 0;
    quint8 temporalId = 0;
    bool firstSliceInPicture = false;
    quint32 ppsId = 0;
    quint32 spsId = 0;
    quint32 pocLsb = 0;
    HevcShortTermRps shortTerm;
    std::vector<LongTerm> longTerm;

    // A slice segment (types 0..21) whose parameter sets are known. Only
    // a picture's first segment is read past its parameter set id.
    bool Parse(const quint8 *unit, quint32 size, const HevcParameterSets &sets);
};

// The picture order count of each picture in decoding order, carried as
// the standard derives it from the last picture of temporal layer 0.
class HevcPictureOrder
{
public:
    // The count of the picture of `slice`, its first slice segment.
    // `restart`: an IRAP picture that begins the stream (or follows an end
    // of sequence), whose count starts afresh.
    qint64 Count(const HevcSliceHeader &slice, const HevcSequenceParameterSet &sps, bool restart) const;
    // The picture is decoded: the counts after it derive from it when it
    // lies in temporal layer 0 and other pictures may refer to it.
    void Keep(const HevcSliceHeader &slice, qint64 count);

private:
    qint64 m_prevTid0Poc = 0;
};
