/*
 * Reads the fields of H.264 NAL units that are needed to split a stream into pictures and put them
 * in display order. A slice header can only be read once its parameter sets are known: it names a
 * picture parameter set, which names a sequence parameter set, and that one fixes which fields
 * follow and how many bits they take. Consecutive slice headers are then compared to find where a
 * picture begins, and one header per picture, in decoding order, goes through the order counter,
 * which carries state from picture to picture.
 */
#include "video_repair/engine/AvcSyntax.h"

#include "video_repair/engine/RbspReader.h"

#include <algorithm>

namespace {

// The profiles whose sequence parameter sets carry the chroma format, bit
// depths and scaling matrices.
bool HighProfile(quint8 profile)
{
    // A wrong answer here shifts the reading of every later field, since the extra fields lie
    // before the frame number length.
    switch (profile) {
    case 100: case 110: case 122: case 244: case 44: case 83: case 86: case 118: case 128: case 138: case 139: case 134:
    case 135:
        return true;
    default:
        return false;
    }
}

// The values are dropped, but the codes have variable length, so the list must be walked to find
// where the next field begins.
void SkipScalingList(RbspReader &r, int size)
{
    int last = 8, next = 8;
    for (int j = 0; j < size && !r.Failed(); ++j) {
        // Once next is 0 the remaining entries have no code in the stream and take over the last
        // value, so nothing more is read.
        if (next != 0) {
            const qint32 delta = r.Signed();
            if (delta < -128 || delta > 127) {
                r.Skip(~0u); // marks the reader failed
                return;
            }
            // Adding 256 keeps the dividend from going negative: last 8 and delta -10 give 254,
            // while delta -8 gives 0 and ends the codes.
            next = (last + delta + 256) % 256;
        }
        if (next != 0)
            last = next;
    }
}

} // namespace

// Fields are filled while reading, so after false the object may hold a mix of old and new values
// and must not be used.
bool AvcSequenceParameterSet::Parse(const quint8 *unit, quint32 size)
{
    if (size < 4 || (unit[0] & 0x1F) != 7 || (unit[0] & 0x80))
        return false;
    RbspReader r(unit, size, 1);
    profileIdc = quint8(r.Bits(8));
    constraintFlags = quint8(r.Bits(8));
    levelIdc = quint8(r.Bits(8));
    id = r.Unsigned();
    if (id > 31)
        return false;
    // Profiles without these fields mean 4:2:0 at 8 bits; setting them here also clears what an
    // earlier parse left.
    chromaFormatIdc = 1;
    separateColourPlane = false;
    bitDepthLuma = bitDepthChroma = 8;
    if (HighProfile(profileIdc)) {
        chromaFormatIdc = r.Unsigned();
        if (chromaFormatIdc > 3)
            return false;
        if (chromaFormatIdc == 3)
            separateColourPlane = r.Flag();
        bitDepthLuma = r.Unsigned() + 8;
        bitDepthChroma = r.Unsigned() + 8;
        if (bitDepthLuma > 14 || bitDepthChroma > 14)
            return false;
        r.Skip(1); // qpprime_y_zero_transform_bypass_flag
        if (r.Flag()) {
            // Six 4x4 lists come first, then two 8x8 lists, or six for 4:4:4.
            const int lists = chromaFormatIdc == 3 ? 12 : 8;
            for (int i = 0; i < lists; ++i)
                if (r.Flag())
                    SkipScalingList(r, i < 6 ? 16 : 64);
        }
    }
    log2MaxFrameNum = r.Unsigned() + 4;
    // The slice header reads this many bits and the order counter shifts by it, so the range 4 to
    // 16 is enforced here.
    if (log2MaxFrameNum > 16)
        return false;
    // Only the fields of the chosen type are written; those of the other types may be stale and
    // must be read only after testing pocType.
    pocType = r.Unsigned();
    offsetForRefFrame.clear();
    if (pocType == 0) {
        log2MaxPocLsb = r.Unsigned() + 4;
        if (log2MaxPocLsb > 16)
            return false;
    } else if (pocType == 1) {
        deltaPicOrderAlwaysZero = r.Flag();
        offsetForNonRefPic = r.Signed();
        offsetForTopToBottomField = r.Signed();
        const quint32 cycle = r.Unsigned();
        if (cycle > 255)
            return false;
        for (quint32 i = 0; i < cycle && !r.Failed(); ++i)
            offsetForRefFrame.push_back(r.Signed());
    } else if (pocType != 2) {
        return false;
    }
    maxNumRefFrames = r.Unsigned();
    gapsInFrameNumAllowed = r.Flag();
    widthInMbs = r.Unsigned() + 1;
    heightInMapUnits = r.Unsigned() + 1;
    frameMbsOnly = r.Flag();
    if (!frameMbsOnly)
        r.Skip(1); // mb_adaptive_frame_field_flag
    r.Skip(1);     // direct_8x8_inference_flag
    quint32 crop[4] = {};
    if (r.Flag())
        for (quint32 &c : crop)
            c = r.Unsigned();
    // The reads above are not checked one by one; this test catches a unit that ended too early.
    if (r.Failed() || widthInMbs > 2048 || heightInMapUnits > 2048)
        return false;
    // Cropping counts in chroma sample units (luma ones for 4:4:4 and
    // monochrome), twice as high per unit for field-capable streams.
    const quint32 cropX = chromaFormatIdc == 1 || chromaFormatIdc == 2 ? 2 : 1;
    const quint32 cropY = (chromaFormatIdc == 1 ? 2 : 1) * (frameMbsOnly ? 1 : 2);
    const quint64 fullWidth = quint64(widthInMbs) * 16;
    // With field coding a map unit covers two macroblock rows. A 1080-line progressive stream has
    // 68 units, 1088 lines, and a bottom crop of 4 units of 2 lines.
    const quint64 fullHeight = quint64(heightInMapUnits) * 16 * (frameMbsOnly ? 1 : 2);
    const quint64 cropWidth = quint64(crop[0] + crop[1]) * cropX;
    const quint64 cropHeight = quint64(crop[2] + crop[3]) * cropY;
    if (cropWidth >= fullWidth || cropHeight >= fullHeight)
        return false;
    width = quint32(fullWidth - cropWidth);
    height = quint32(fullHeight - cropHeight);
    return true;
}

// Reads only the leading fields that slice headers depend on; the rest of the unit is not
// examined.
bool AvcPictureParameterSet::Parse(const quint8 *unit, quint32 size)
{
    if (size < 2 || (unit[0] & 0x1F) != 8 || (unit[0] & 0x80))
        return false;
    RbspReader r(unit, size, 1);
    id = r.Unsigned();
    spsId = r.Unsigned();
    r.Skip(1); // entropy_coding_mode_flag
    bottomFieldPicOrderInFramePresent = r.Flag();
    // The slice header uses spsId as an array index without a check of its own, so this limit must
    // stay.
    return !r.Failed() && id <= 255 && spsId <= 31;
}

bool AvcSliceHeader::Parse(const quint8 *unit, quint32 size, const AvcParameterSets &sets)
{
    if (size < 2 || (unit[0] & 0x80))
        return false;
    nalType = unit[0] & 0x1F;
    nalRefIdc = (unit[0] >> 5) & 3;
    // Data partitions (types 2 to 4) are refused along with everything that is not a slice.
    if (nalType != 1 && nalType != 5)
        return false;
    RbspReader r(unit, size, 1);
    firstMbInSlice = r.Unsigned();
    sliceType = r.Unsigned();
    ppsId = r.Unsigned();
    if (r.Failed() || sliceType > 9 || ppsId > 255 || !sets.havePps[ppsId])
        return false;
    sliceType %= 5;
    // An IDR picture holds intra slices only.
    if (Idr() && !Intra())
        return false;
    const AvcPictureParameterSet &pps = sets.pps[ppsId];
    spsId = pps.spsId;
    if (!sets.haveSps[spsId])
        return false;
    const AvcSequenceParameterSet &sps = sets.sps[spsId];
    // The bound is the macroblock count of a whole frame: 120 by 68 gives 8160, so 8159 is the
    // last address accepted.
    if (quint64(firstMbInSlice) >= quint64(sps.widthInMbs) * sps.heightInMapUnits * (sps.frameMbsOnly ? 1 : 2))
        return false;
    colourPlaneId = sps.separateColourPlane ? r.Bits(2) : 0;
    frameNum = r.Bits(int(sps.log2MaxFrameNum));
    fieldPic = bottomField = false;
    if (!sps.frameMbsOnly) {
        fieldPic = r.Flag();
        if (fieldPic)
            bottomField = r.Flag();
    }
    idrPicId = Idr() ? r.Unsigned() : 0;
    pocLsb = 0;
    deltaPocBottom = 0;
    deltaPoc = {0, 0};
    if (sps.pocType == 0) {
        pocLsb = r.Bits(int(sps.log2MaxPocLsb));
        // The bottom field's offset is coded only for frames; a field picture carries its own
        // count.
        if (pps.bottomFieldPicOrderInFramePresent && !fieldPic)
            deltaPocBottom = r.Signed();
    } else if (sps.pocType == 1 && !sps.deltaPicOrderAlwaysZero) {
        deltaPoc[0] = r.Signed();
        if (pps.bottomFieldPicOrderInFramePresent && !fieldPic)
            deltaPoc[1] = r.Signed();
    }
    // An IDR picture has frame number 0.
    return !r.Failed() && idrPicId <= 65535 && !(Idr() && frameNum != 0);
}

// Tells whether n, the slice following this one in the stream, opens another picture.
bool AvcSliceHeader::NewPictureAt(const AvcSliceHeader &n, const AvcSequenceParameterSet &sps) const
{
    // Reference use counts only as zero or not: nalRefIdc 3 against 2 stays in one picture, 1
    // against 0 splits.
    if (n.frameNum != frameNum || n.ppsId != ppsId || n.fieldPic != fieldPic || n.bottomField != bottomField
        || (n.nalRefIdc == 0) != (nalRefIdc == 0) || n.Idr() != Idr() || (n.Idr() && n.idrPicId != idrPicId))
        return true;
    if (sps.pocType == 0 && (n.pocLsb != pocLsb || n.deltaPocBottom != deltaPocBottom))
        return true;
    if (sps.pocType == 1 && n.deltaPoc != deltaPoc)
        return true;
    // The same picture's slices, unless the next one starts over at the
    // first macroblock (a picture whose fields above all match, such as
    // two non-reference frames of one frame number in a type 2 stream).
    return n.firstMbInSlice == 0 && n.colourPlaneId == colourPlaneId;
}

// Call once per picture in decoding order; a skipped or repeated picture can spoil the wrap
// detection for those after it.
qint64 AvcPictureOrder::Next(const AvcSliceHeader &s, const AvcSequenceParameterSet &sps)
{
    const qint64 maxFrameNum = qint64(1) << sps.log2MaxFrameNum;
    qint64 top = 0, bottom = 0;
    if (sps.pocType == 0) {
        const qint64 maxLsb = qint64(1) << sps.log2MaxPocLsb;
        if (s.Idr()) {
            m_prevPocMsb = 0;
            m_prevPocLsb = 0;
        }
        qint64 msb = m_prevPocMsb;
        const qint64 lsb = s.pocLsb, prevLsb = m_prevPocLsb;
        // The low part wraps, so a jump of half its range or more means a carry. With maxLsb 16,
        // previous 14 and now 2, msb grows by 16 and the count is 18.
        if (lsb < prevLsb && prevLsb - lsb >= maxLsb / 2)
            msb = m_prevPocMsb + maxLsb;
        else if (lsb > prevLsb && lsb - prevLsb > maxLsb / 2)
            msb = m_prevPocMsb - maxLsb;
        top = msb + lsb;
        bottom = s.fieldPic ? top : top + s.deltaPocBottom;
        // Non-reference pictures leave the base alone, because later pictures are coded relative
        // to the last reference picture.
        if (s.nalRefIdc != 0) {
            m_prevPocMsb = msb;
            m_prevPocLsb = s.pocLsb;
        }
    } else {
        qint64 frameNumOffset = 0;
        // A frame number below the previous one means it wrapped: with a range of 16, going from
        // 15 to 0 adds 16. An IDR picture restarts at 0.
        if (!s.Idr())
            frameNumOffset = m_prevFrameNumOffset + (m_prevFrameNum > s.frameNum ? maxFrameNum : 0);
        if (sps.pocType == 1) {
            const qint64 cycle = qint64(sps.offsetForRefFrame.size());
            // An empty cycle gives 0 here, which also keeps the division by cycle below from being
            // reached.
            qint64 absFrameNum = cycle != 0 ? frameNumOffset + s.frameNum : 0;
            if (s.nalRefIdc == 0 && absFrameNum > 0)
                --absFrameNum;
            qint64 expected = 0;
            if (absFrameNum > 0) {
                qint64 perCycle = 0;
                for (qint32 o : sps.offsetForRefFrame)
                    perCycle += o;
                // With offsets 2 and 4 and absFrameNum 3, one full cycle gives 6 and the first
                // offset adds 2, so expected is 8.
                const qint64 cycles = (absFrameNum - 1) / cycle;
                const qint64 inCycle = (absFrameNum - 1) % cycle;
                expected = cycles * perCycle;
                for (qint64 i = 0; i <= inCycle; ++i)
                    expected += sps.offsetForRefFrame[size_t(i)];
            }
            if (s.nalRefIdc == 0)
                expected += sps.offsetForNonRefPic;
            top = expected + s.deltaPoc[0];
            // A bottom field picture has its own delta in deltaPoc[0]; deltaPoc[1] is used for
            // frames only.
            bottom = s.fieldPic ? expected + sps.offsetForTopToBottomField + s.deltaPoc[0]
                                : top + sps.offsetForTopToBottomField + s.deltaPoc[1];
            if (s.fieldPic && !s.bottomField)
                bottom = top;
            if (s.fieldPic && s.bottomField)
                top = bottom;
        } else {
            // Output order equals decoding order here: frame number 3 gives 6 for a reference
            // picture and 5 for a non-reference one, which leaves room before the reference that
            // shares its number.
            const qint64 t = s.Idr() ? 0 : 2 * (frameNumOffset + s.frameNum) - (s.nalRefIdc == 0 ? 1 : 0);
            top = bottom = t;
        }
        m_prevFrameNumOffset = frameNumOffset;
        m_prevFrameNum = s.frameNum;
    }
    if (s.fieldPic)
        return s.bottomField ? bottom : top;
    // A frame is placed by whichever of its two fields is shown first.
    return std::min(top, bottom);
}
