// The H.264 syntax the repaired movie's timing needs: from the sequence
// parameter set the frame size, the frame number and picture order count
// fields; from the picture parameter set the one flag the slice header
// depends on; from a slice header what tells its picture apart and orders
// it for display. Each Parse takes a whole NAL unit (header byte first,
// emulation prevention still in) and checks every value against the
// standard's ranges: a unit out of a damaged movie may be anything.
#pragma once

#include <QtGlobal>

#include <array>
#include <vector>

struct AvcSequenceParameterSet
{
    quint32 id = 0;
    quint8 profileIdc = 0;
    quint8 constraintFlags = 0;
    quint8 levelIdc = 0;
    quint32 chromaFormatIdc = 1;
    bool separateColourPlane = false;
    quint32 bitDepthLuma = 8;
    quint32 bitDepthChroma = 8;
    quint32 log2MaxFrameNum = 4;
    quint32 pocType = 0;
    quint32 log2MaxPocLsb = 4;             // type 0
    bool deltaPicOrderAlwaysZero = false;  // type 1
    qint32 offsetForNonRefPic = 0;         // type 1
    qint32 offsetForTopToBottomField = 0;  // type 1
    std::vector<qint32> offsetForRefFrame; // type 1, up to 255
    quint32 maxNumRefFrames = 0;
    bool gapsInFrameNumAllowed = false;
    bool frameMbsOnly = true;
    quint32 widthInMbs = 0;
    quint32 heightInMapUnits = 0;
    quint32 width = 0; // luma samples after cropping
    quint32 height = 0;

    bool Parse(const quint8 *unit, quint32 size);
};

struct AvcPictureParameterSet
{
    quint32 id = 0;
    quint32 spsId = 0;
    bool bottomFieldPicOrderInFramePresent = false;

    bool Parse(const quint8 *unit, quint32 size);
};

// The parameter sets seen so far, by id; a later set replaces one of its id.
struct AvcParameterSets
{
    std::array<std::vector<quint8>, 32> spsUnits;
    std::array<AvcSequenceParameterSet, 32> sps;
    std::array<bool, 32> haveSps{};
    std::array<std::vector<quint8>, 256> ppsUnits;
    std::array<AvcPictureParameterSet, 256> pps;
    std::array<bool, 256> havePps{};
};

struct AvcSliceHeader
{
    quint8 nalType = 0;
    quint8 nalRefIdc = 0;
    quint32 firstMbInSlice = 0;
    quint32 sliceType = 0; // 0..4 (the 5..9 forms folded)
    quint32 ppsId = 0;
    quint32 spsId = 0;
    quint32 colourPlaneId = 0;
    quint32 frameNum = 0;
    bool fieldPic = false;
    bool bottomField = false;
    quint32 idrPicId = 0;
    quint32 pocLsb = 0;
    qint32 deltaPocBottom = 0;
    std::array<qint32, 2> deltaPoc{};

    bool Idr() const { return nalType == 5; }
    bool Intra() const { return sliceType == 2 || sliceType == 4; }
    // Parses a slice (types 1 and 5) whose parameter sets are known.
    bool Parse(const quint8 *unit, quint32 size, const AvcParameterSets &sets);
    // Whether `next`, the slice after this one, begins another picture
    // (the first-slice tests of the standard's access unit rules).
    bool NewPictureAt(const AvcSliceHeader &next, const AvcSequenceParameterSet &sps) const;
};

// The picture order count of each picture in decoding order (types 0, 1
// and 2), carried from one picture to the next as the standard derives it.
class AvcPictureOrder
{
public:
    // A frame's count is the smaller of its fields'. A second field gets
    // its own count; the caller pairs it with its first field.
    qint64 Next(const AvcSliceHeader &slice, const AvcSequenceParameterSet &sps);

private:
    qint64 m_prevPocMsb = 0;
    quint32 m_prevPocLsb = 0;
    quint32 m_prevFrameNum = 0;
    qint64 m_prevFrameNumOffset = 0;
};
