/*
 * Reads HEVC parameter sets and slice headers field by field in coded order, because many fields
 * vary in length and a skipped one still has to be decoded to find the next. Parameter sets come
 * first and are looked up by id: a slice header names its picture set, which names the sequence
 * set, and both decide which slice fields exist and how wide they are. HevcPictureOrder then joins
 * the slice's low count bits to the last kept count. Use a parsed object only after Parse returned
 * true, since a failed one may be partly filled.
 */
#include "video_repair/engine/HevcSyntax.h"

#include "video_repair/engine/RbspReader.h"

#include <algorithm>

namespace {

// Copies the 12 general bytes (88 bits of profile, 8 of level) and steps over the sub-layer ones.
// The caller has already limited maxSubLayersMinus1 to 6, which the arrays of eight rely on.
bool SkipProfileTierLevel(RbspReader &r, quint32 maxSubLayersMinus1, std::array<quint8, 12> *general)
{
    for (quint8 &b : *general)
        b = quint8(r.Bits(8));
    std::array<bool, 8> profilePresent{}, levelPresent{};
    for (quint32 i = 0; i < maxSubLayersMinus1; ++i) {
        profilePresent[i] = r.Flag();
        levelPresent[i] = r.Flag();
    }
    // Two alignment bits stand for each unused slot up to eight, but only when sub-layers are
    // coded at all: a value of 2 gives 12 bits.
    if (maxSubLayersMinus1 > 0)
        r.Skip(2 * (8 - maxSubLayersMinus1));
    for (quint32 i = 0; i < maxSubLayersMinus1; ++i) {
        if (profilePresent[i])
            r.Skip(88);
        if (levelPresent[i])
            r.Skip(8);
    }
    return !r.Failed();
}

// No coefficient is kept; the lists are decoded only to reach the field behind them.
void SkipScalingListData(RbspReader &r)
{
    for (int sizeId = 0; sizeId < 4 && !r.Failed(); ++sizeId) {
        // The largest size codes matrices 0 and 3 only, the other sizes all six.
        for (int matrixId = 0; matrixId < 6; matrixId += sizeId == 3 ? 3 : 1) {
            if (!r.Flag()) {
                r.Unsigned(); // scaling_list_pred_matrix_id_delta
                continue;
            }
            // sizeId 0 gives 16 and 1 gives 64; 2 and 3 would give 256 and 1024 but are coded as
            // 64 values, with a DC value in front.
            const int coefficients = std::min(64, 1 << (4 + (sizeId << 1)));
            if (sizeId > 1)
                r.Signed(); // scaling_list_dc_coef_minus8
            for (int i = 0; i < coefficients && !r.Failed(); ++i)
                r.Signed();
        }
    }
}

// st_ref_pic_set(index): a set coded on its own, or predicted from an
// earlier set of `sets` (the sets of the sequence parameter set; a slice's
// own set has index sets.size()).
bool ParseShortTermRps(RbspReader &r, quint32 index, const std::vector<HevcShortTermRps> &sets, HevcShortTermRps *out)
{
    *out = HevcShortTermRps();
    // The first set has no earlier one to be predicted from, so its flag is not in the stream.
    const bool predicted = index != 0 && r.Flag();
    if (predicted) {
        quint32 deltaIndex = 1;
        if (index == sets.size())
            deltaIndex = r.Unsigned() + 1;
        // Keeps the subtraction below from wrapping under zero.
        if (deltaIndex > index)
            return false;
        const HevcShortTermRps &ref = sets[index - deltaIndex];
        const bool negativeSign = r.Flag();
        const quint32 absDelta = r.Unsigned() + 1;
        if (absDelta > 32768)
            return false;
        const qint32 deltaRps = negativeSign ? -qint32(absDelta) : qint32(absDelta);
        // One flag pair per picture of the reference set (negative ones
        // first), then one for the reference set's own picture.
        const size_t n = ref.Count();
        // The second flag is coded only for a picture the current one does not use, so it counts
        // as true when absent. A coded false drops the picture from the new set.
        std::vector<bool> used(n + 1), useDelta(n + 1, true);
        for (size_t j = 0; j <= n; ++j) {
            used[j] = r.Flag();
            if (!used[j])
                useDelta[j] = r.Flag();
        }
        const size_t neg = ref.negative.size();
        auto add = [&](std::vector<qint32> &d, std::vector<bool> &u, qint32 poc, bool usedByCurrent) {
            d.push_back(poc);
            u.push_back(usedByCurrent);
        };
        // The order of the three steps keeps the list nearest first without sorting. With
        // negatives -1, -3, a positive 2 and deltaRps -4, they yield -2, then -4, then -5 and -7.
        for (size_t j = ref.positive.size(); j-- > 0;) {
            const qint32 d = ref.positive[j] + deltaRps;
            if (d < 0 && useDelta[neg + j])
                add(out->negative, out->negativeUsed, d, used[neg + j]);
        }
        if (deltaRps < 0 && useDelta[n])
            add(out->negative, out->negativeUsed, deltaRps, used[n]);
        for (size_t j = 0; j < neg; ++j) {
            const qint32 d = ref.negative[j] + deltaRps;
            if (d < 0 && useDelta[j])
                add(out->negative, out->negativeUsed, d, used[j]);
        }
        // The mirror image for later pictures: the farthest negative lands nearest to zero, so
        // that list is walked backwards.
        for (size_t j = neg; j-- > 0;) {
            const qint32 d = ref.negative[j] + deltaRps;
            if (d > 0 && useDelta[j])
                add(out->positive, out->positiveUsed, d, used[j]);
        }
        if (deltaRps > 0 && useDelta[n])
            add(out->positive, out->positiveUsed, deltaRps, used[n]);
        for (size_t j = 0; j < ref.positive.size(); ++j) {
            const qint32 d = ref.positive[j] + deltaRps;
            if (d > 0 && useDelta[neg + j])
                add(out->positive, out->positiveUsed, d, used[neg + j]);
        }
    } else {
        const quint32 negatives = r.Unsigned();
        const quint32 positives = r.Unsigned();
        if (negatives > HevcShortTermRps::kMaxPictures || positives > HevcShortTermRps::kMaxPictures)
            return false;
        // Each code is the gap to the previous picture less one, so 0 and 1 give -1 and -3. The
        // clamp holds 16 steps to 32768 each, far inside 32 bits.
        qint32 poc = 0;
        for (quint32 i = 0; i < negatives && !r.Failed(); ++i) {
            poc -= qint32(std::min<quint32>(r.Unsigned(), 32767) + 1);
            out->negative.push_back(poc);
            out->negativeUsed.push_back(r.Flag());
        }
        poc = 0;
        for (quint32 i = 0; i < positives && !r.Failed(); ++i) {
            poc += qint32(std::min<quint32>(r.Unsigned(), 32767) + 1);
            out->positive.push_back(poc);
            out->positiveUsed.push_back(r.Flag());
        }
    }
    // Prediction can add the reference set's own picture or move pictures from one side to the
    // other, so the limit must be checked again on the finished lists.
    return !r.Failed() && out->negative.size() <= HevcShortTermRps::kMaxPictures
        && out->positive.size() <= HevcShortTermRps::kMaxPictures;
}

} // namespace

// Reads only as far as the long-term reference fields; what follows them in the unit is not needed
// here.
bool HevcSequenceParameterSet::Parse(const quint8 *unit, quint32 size)
{
    if (size < 4 || (unit[0] & 0x80) || hevc::NalType(unit) != hevc::kSps)
        return false;
    RbspReader r(unit, size, 2);
    r.Skip(4); // sps_video_parameter_set_id
    const quint32 maxSubLayersMinus1 = r.Bits(3);
    if (maxSubLayersMinus1 > 6)
        return false;
    maxSubLayers = maxSubLayersMinus1 + 1;
    temporalIdNesting = r.Flag();
    if (!SkipProfileTierLevel(r, maxSubLayersMinus1, &generalProfileTierLevel))
        return false;
    // The id later selects one of 16 slots in HevcParameterSets, hence the limit of 15.
    id = r.Unsigned();
    chromaFormatIdc = r.Unsigned();
    if (id > 15 || chromaFormatIdc > 3)
        return false;
    // The flag is coded for 4:4:4 only; the short circuit leaves the reader in place for other
    // formats.
    separateColourPlane = chromaFormatIdc == 3 && r.Flag();
    const quint32 fullWidth = r.Unsigned();
    const quint32 fullHeight = r.Unsigned();
    quint64 window[4] = {};
    if (r.Flag())
        for (quint64 &w : window)
            w = r.Unsigned();
    bitDepthLuma = r.Unsigned() + 8;
    bitDepthChroma = r.Unsigned() + 8;
    log2MaxPocLsb = r.Unsigned() + 4;
    // The limit on log2MaxPocLsb also bounds the bit reads and shifts that later use it as a
    // width.
    if (r.Failed() || fullWidth == 0 || fullHeight == 0 || fullWidth > 16888 || fullHeight > 16888 || bitDepthLuma > 16
        || bitDepthChroma > 16 || log2MaxPocLsb > 16)
        return false;
    // The conformance window counts in chroma samples.
    const quint64 unitX = chromaFormatIdc == 1 || chromaFormatIdc == 2 ? 2 : 1;
    const quint64 unitY = chromaFormatIdc == 1 ? 2 : 1;
    // In 4:2:0 a coded height of 1088 with a bottom offset of 4 loses 8 lines and leaves 1080. The
    // 64-bit sums cannot wrap past the check below.
    const quint64 cropX = (window[0] + window[1]) * unitX, cropY = (window[2] + window[3]) * unitY;
    if (cropX >= fullWidth || cropY >= fullHeight)
        return false;
    width = quint32(fullWidth - cropX);
    height = quint32(fullHeight - cropY);

    const bool orderingForAll = r.Flag();
    // Without the flag just one triple is coded, that of the highest sub-layer.
    for (quint32 i = orderingForAll ? 0 : maxSubLayersMinus1; i <= maxSubLayersMinus1; ++i) {
        r.Unsigned(); // sps_max_dec_pic_buffering_minus1
        r.Unsigned(); // sps_max_num_reorder_pics
        r.Unsigned(); // sps_max_latency_increase_plus1
    }
    for (int i = 0; i < 6; ++i)
        r.Unsigned(); // coding and transform block sizes, hierarchy depths
    // The second flag exists only when the first is set, so the evaluation order matters.
    if (r.Flag() && r.Flag()) // scaling_list_enabled_flag, sps_scaling_list_data_present_flag
        SkipScalingListData(r);
    r.Skip(2); // amp_enabled_flag, sample_adaptive_offset_enabled_flag
    if (r.Flag()) { // pcm_enabled_flag
        // Two 4-bit sample depths, then two block sizes and one loop filter flag.
        r.Skip(8);
        r.Unsigned();
        r.Unsigned();
        r.Skip(1);
    }
    const quint32 sets = r.Unsigned();
    if (r.Failed() || sets > 64)
        return false;
    // Emptied first so that parsing into a used object does not append to its old sets; a later
    // set may be predicted from those already stored.
    shortTermSets.clear();
    for (quint32 i = 0; i < sets; ++i) {
        HevcShortTermRps set;
        if (!ParseShortTermRps(r, i, shortTermSets, &set))
            return false;
        shortTermSets.push_back(set);
    }
    longTermRefsPresent = r.Flag();
    longTermPocLsb.clear();
    longTermUsed.clear();
    if (longTermRefsPresent) {
        const quint32 count = r.Unsigned();
        if (count > 32)
            return false;
        for (quint32 i = 0; i < count && !r.Failed(); ++i) {
            longTermPocLsb.push_back(r.Bits(int(log2MaxPocLsb)));
            longTermUsed.push_back(r.Flag());
        }
    }
    return !r.Failed();
}

// Takes just the leading fields, which are the ones a slice header depends on.
bool HevcPictureParameterSet::Parse(const quint8 *unit, quint32 size)
{
    if (size < 3 || (unit[0] & 0x80) || hevc::NalType(unit) != hevc::kPps)
        return false;
    RbspReader r(unit, size, 2);
    id = r.Unsigned();
    spsId = r.Unsigned();
    dependentSliceSegmentsEnabled = r.Flag();
    outputFlagPresent = r.Flag();
    extraSliceHeaderBits = r.Bits(3);
    // These limits let the slice parser index the sequence set arrays by spsId without a check of
    // its own.
    return !r.Failed() && id <= 63 && spsId <= 15;
}

// Needs both parameter sets stored beforehand, and fails when either is absent.
bool HevcSliceHeader::Parse(const quint8 *unit, quint32 size, const HevcParameterSets &sets)
{
    if (size < 3 || (unit[0] & 0x80))
        return false;
    nalType = hevc::NalType(unit);
    temporalId = quint8(unit[1] & 7);
    // Types 22 and 23 are reserved IRAP types, 10..15 reserved non-IRAP.
    if (temporalId == 0 || nalType > hevc::kCra || (nalType >= 10 && nalType <= 15))
        return false;
    --temporalId;
    // An IRAP picture lies in temporal layer 0.
    if (hevc::Irap(nalType) && temporalId != 0)
        return false;
    RbspReader r(unit, size, 2);
    firstSliceInPicture = r.Flag();
    if (hevc::Irap(nalType))
        r.Skip(1); // no_output_of_prior_pics_flag
    ppsId = r.Unsigned();
    // The range test must precede the lookup, as the array has 64 entries.
    if (r.Failed() || ppsId > 63 || !sets.havePps[ppsId])
        return false;
    const HevcPictureParameterSet &pps = sets.pps[ppsId];
    spsId = pps.spsId;
    if (!sets.haveSps[spsId])
        return false;
    const HevcSequenceParameterSet &sps = sets.sps[spsId];
    shortTerm = HevcShortTermRps();
    longTerm.clear();
    pocLsb = 0;
    // A later segment succeeds with pocLsb 0 and empty reference lists; these are not the
    // picture's values.
    if (!firstSliceInPicture)
        return true;
    // A first segment carries no segment address, so the reserved bits follow the parameter set id
    // directly.
    r.Skip(pps.extraSliceHeaderBits);
    const quint32 sliceType = r.Unsigned();
    if (sliceType > 2 || (hevc::Irap(nalType) && sliceType != 2))
        return false;
    if (pps.outputFlagPresent)
        r.Skip(1);
    if (sps.separateColourPlane)
        r.Skip(2);
    // An IDR slice codes neither low count bits nor reference sets: its count is 0 and nothing
    // before it is referred to.
    if (hevc::Idr(nalType))
        return !r.Failed();

    pocLsb = r.Bits(int(sps.log2MaxPocLsb));
    const quint32 setsInSps = quint32(sps.shortTermSets.size());
    if (!r.Flag()) { // short_term_ref_pic_set_sps_flag
        if (!ParseShortTermRps(r, setsInSps, sps.shortTermSets, &shortTerm))
            return false;
    } else {
        // A single set needs no index bits. Five sets take 3 bits, which can also code 5 to 7, so
        // the range is tested next.
        const quint32 index = setsInSps > 1 ? r.Bits(CeilLog2(setsInSps)) : 0;
        if (index >= setsInSps)
            return false;
        shortTerm = sps.shortTermSets[index];
    }
    if (sps.longTermRefsPresent) {
        const quint32 declared = quint32(sps.longTermPocLsb.size());
        const quint32 fromSps = declared > 0 ? r.Unsigned() : 0;
        const quint32 own = r.Unsigned();
        // With both numbers at most 32, the loop below makes no more than 64 entries.
        if (fromSps > declared || own > 32)
            return false;
        const qint64 maxLsb = qint64(1) << sps.log2MaxPocLsb;
        qint64 msbCycle = 0;
        for (quint32 i = 0; i < fromSps + own && !r.Failed(); ++i) {
            quint32 lsb = 0;
            if (i < fromSps) {
                const quint32 index = declared > 1 ? r.Bits(CeilLog2(declared)) : 0;
                if (index >= declared)
                    return false;
                lsb = sps.longTermPocLsb[index];
            } else {
                lsb = r.Bits(int(sps.log2MaxPocLsb));
                r.Skip(1); // used_by_curr_pic_lt_flag
            }
            LongTerm entry;
            entry.poc = lsb;
            // The high-part cycles add up within the entries taken from
            // the sequence parameter set and within the slice's own.
            if (i == 0 || i == fromSps)
                msbCycle = 0;
            if (r.Flag()) { // delta_poc_msb_present_flag
                // With lsb 5, pocLsb 3, a cycle of 1 and maxLsb 16 the entry becomes -14; added to
                // a picture count of 35 this gives 21, whose low four bits are 5 again. The clamp
                // keeps the product within 64 bits.
                msbCycle += std::min<quint32>(r.Unsigned(), 1u << 16);
                // The whole count follows from the picture's own once it
                // is known: kept relative here, resolved by the caller.
                entry.poc = qint64(lsb) - qint64(pocLsb) - msbCycle * maxLsb;
                entry.wholeCount = true;
            }
            longTerm.push_back(entry);
        }
    }
    return !r.Failed();
}

// Leaves the stored count unchanged; Keep has to be called afterwards, in decoding order, for the
// next picture to derive from this one.
qint64 HevcPictureOrder::Count(const HevcSliceHeader &s, const HevcSequenceParameterSet &sps, bool restart) const
{
    const qint64 maxLsb = qint64(1) << sps.log2MaxPocLsb;
    // A restarting CRA picture takes its low bits as the whole count, with a high part of 0.
    if ((hevc::Irap(s.nalType) && restart) || hevc::Idr(s.nalType))
        return hevc::Idr(s.nalType) ? 0 : qint64(s.pocLsb);
    // The mask also splits negative counts correctly: -3 with maxLsb 16 gives 13 and a high part
    // of -16.
    const qint64 prevLsb = m_prevTid0Poc & (maxLsb - 1);
    const qint64 prevMsb = m_prevTid0Poc - prevLsb;
    const qint64 lsb = s.pocLsb;
    qint64 msb = prevMsb;
    // A jump of about half the range or more means the low bits wrapped. With maxLsb 16, low bits
    // 2 after count 30 give 34, and low bits 14 after count 33 give 30.
    if (lsb < prevLsb && prevLsb - lsb >= maxLsb / 2)
        msb = prevMsb + maxLsb;
    else if (lsb > prevLsb && lsb - prevLsb > maxLsb / 2)
        msb = prevMsb - maxLsb;
    return msb + lsb;
}

void HevcPictureOrder::Keep(const HevcSliceHeader &s, qint64 count)
{
    // Sub-layer non-reference pictures (even types up to 14), RADL and
    // RASL pictures do not carry the count on.
    const bool subLayerNonReference = s.nalType <= 14 && s.nalType % 2 == 0;
    // A decoder may leave such pictures out, so a count resting on them would differ with what was
    // decoded.
    if (s.temporalId == 0 && !subLayerNonReference && !(s.nalType >= 6 && s.nalType <= 9))
        m_prevTid0Poc = count;
}
