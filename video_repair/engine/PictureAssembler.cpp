/*
 * Builds pictures out of single H.264 or HEVC NAL units and hands them to the sink, one sample of
 * length-prefixed units per frame or unpaired field, together with empty holes for pictures left
 * out. Add sorts a unit by type: parameter sets, SEI and delimiters close the open picture and
 * wait in m_prefix, while slices open a picture or extend the open one. Close then judges the
 * finished picture through CloseAvc or CloseHevc, which track whether its references survived, and
 * ends in Emit or Hole. The last picture, and a field waiting for its partner, stay inside until
 * Finish is called. DecoderConfiguration writes the avcC or hvcC payload from the parameter sets
 * that came before the first picture.
 */
#include "video_repair/engine/PictureAssembler.h"

#include "core/ByteOrder.h"

#include <algorithm>
#include <cstring>

namespace {

// H.264 unit types.
constexpr quint8 kAvcSlice = 1, kAvcIdr = 5, kAvcSei = 6, kAvcSps = 7, kAvcPps = 8, kAvcDelimiter = 9;
constexpr quint8 kAvcEndOfSequence = 10, kAvcEndOfStream = 11, kAvcFiller = 12;

// A recovery point message (payload type 6) among the SEI messages of an
// H.264 SEI unit.
bool HasRecoveryPoint(const quint8 *unit, quint32 size)
{
    // Starts behind the one-byte NAL header. A message's type and length are each a run of FF
    // bytes plus one closing byte, all added up, so FF 05 reads as 260. In 06 06 01 C4 80 the walk
    // reads type 6 and length 1 and returns true before it looks at the payload.
    quint32 at = 1;
    while (at < size && unit[at] != 0x80) { // 0x80: the trailing bits
        quint32 type = 0, length = 0;
        while (at < size && unit[at] == 0xFF)
            type += unit[at++];
        if (at >= size)
            return false;
        type += unit[at++];
        while (at < size && unit[at] == 0xFF)
            length += unit[at++];
        if (at >= size)
            return false;
        length += unit[at++];
        if (type == 6)
            return true;
        // Emulation prevention bytes inside the payload make this walk
        // land early at worst, which only misses a later message.
        if (length > size - at)
            return false;
        at += length;
    }
    return false;
}

// Stores the low 16 bits, high byte first: 300 becomes 01 2C.
void AppendBigEndian16(QByteArray &out, quint32 value)
{
    out.append(char(value >> 8)).append(char(value));
}

} // namespace

PictureAssembler::PictureAssembler(VideoCodec codec, Sink sink) : m_codec(codec), m_sink(std::move(sink)) {}

// Tells from the bytes alone whether a unit can be complete. A NAL unit does not end in a zero
// byte, so a trailing zero fails it, as does an empty unit.
bool PictureAssembler::UnitLooksWhole(const quint8 *unit, quint32 size)
{
    if (size == 0 || unit[size - 1] == 0)
        return false;
    // 00 00 00, 00 00 01 and 00 00 02 never stand inside a unit.
    for (const quint8 *p = unit, *end = unit + size; p + 2 < end;) {
        // The search stops two bytes before the end, so p[1] and p[2] stay inside the unit. In 65
        // 88 00 00 03 01 the zero at index 2 is followed by 00 03, which is allowed, and the walk
        // goes on one byte further, because zeros can overlap: in 00 00 00 01 two positions match.
        const void *zero = std::memchr(p, 0, size_t(end - p - 2));
        if (!zero)
            break;
        p = static_cast<const quint8 *>(zero);
        if (p[1] == 0 && p[2] <= 2)
            return false;
        ++p;
    }
    return true;
}

void PictureAssembler::Add(const quint8 *unit, quint32 size)
{
    // A unit that is not whole is treated by kind: a slice still joins its picture and marks it
    // damaged, so that Close can report a hole, while a parameter set, SEI or delimiter is
    // dropped.
    const bool whole = UnitLooksWhole(unit, size);
    if (m_codec == VideoCodec::Avc)
        AddAvc(unit, size, whole);
    else
        AddHevc(unit, size, whole);
}

// Writes the unit behind a 4-byte big-endian length, so a 5-byte unit adds 9 bytes.
// DecoderConfiguration announces this length size; the two must change together.
void PictureAssembler::Append(QByteArray &sample, const quint8 *unit, quint32 size)
{
    char length[4];
    WriteBigEndian32(length, size);
    sample.append(length, 4).append(reinterpret_cast<const char *>(unit), int(size));
}

// Units of this kind stand in front of a picture's first slice, so their arrival also proves that
// the open picture is complete. They are copied into the sample of the next picture that opens.
void PictureAssembler::Prefix(const quint8 *unit, quint32 size)
{
    Close();
    Append(m_prefix, unit, size);
}

// Compares with the latest set of the same id, byte for byte. A repeated set returns false and the
// callers stop there, so it neither closes the open picture nor enters the stream again. The
// sequence A, B, A counts as new three times.
bool PictureAssembler::NewParameterSet(std::vector<quint8> &stored, const quint8 *unit, quint32 size)
{
    if (stored.size() == size && std::equal(stored.begin(), stored.end(), unit))
        return false;
    stored.assign(unit, unit + size);
    return true;
}

void PictureAssembler::ParameterSet(std::vector<EntrySet> &entry, quint32 id, const quint8 *unit, quint32 size)
{
    // Before the first picture a set goes into the sample description,
    // replacing an earlier one of its id; after it, into the stream, in
    // front of the next picture.
    if (m_counts.pictures == 0 && !m_current.open && !m_fieldHeld) {
        // The open picture and the held field are tested above because neither is counted in
        // m_counts.pictures yet, although both come before this set. Pictures dropped as holes are
        // not counted, so sets that follow them can still land here.
        const auto same = std::find_if(entry.begin(), entry.end(), [id](const EntrySet &e) { return e.id == id; });
        if (same != entry.end())
            same->unit.assign(unit, unit + size);
        else
            entry.push_back({id, std::vector<quint8>(unit, unit + size)});
        return;
    }
    // Makes DecoderConfiguration clear the completeness bit of its HEVC arrays, so its result
    // depends on the units added so far.
    m_inBandSets = true;
    Prefix(unit, size);
}

void PictureAssembler::AddAvc(const quint8 *unit, quint32 size, bool whole)
{
    const quint8 type = unit[0] & 0x1F;
    // The top bit of a NAL header must be zero. The low five bits are the type: 65 hex gives 5, an
    // IDR slice.
    if (unit[0] & 0x80) {
        ++m_counts.unitsDropped;
        return;
    }
    switch (type) {
    case kAvcSlice:
    case kAvcIdr: {
        AvcSliceHeader slice;
        if (!slice.Parse(unit, size, m_avc)) {
            ++m_counts.unitsDropped;
            return;
        }
        // Compares with the slice that opened the picture, since later slices do not replace
        // m_current.avc. Close has to run before the fields below are set, because it takes
        // m_current away and resets it.
        if (!m_current.open || m_current.avc.NewPictureAt(slice, m_avc.sps[m_current.avc.spsId])) {
            Close();
            m_current.open = true;
            m_current.sample = m_prefix;
            m_current.recoveryPoint = m_prefixRecoveryPoint;
            // A picture that opens with a slice not starting at macroblock 0 has lost its
            // beginning, and Close turns it into a hole.
            m_current.firstSliceSeen = slice.firstMbInSlice == 0;
            m_current.avc = slice;
            m_prefix.clear();
            m_prefixRecoveryPoint = false;
        }
        // One damaged slice spoils the whole picture, and one slice that is not intra clears
        // allIntra for good. CloseAvc needs allIntra to accept a recovery point as a place to
        // start.
        m_current.damaged = m_current.damaged || !whole;
        m_current.allIntra = m_current.allIntra && slice.Intra();
        Append(m_current.sample, unit, size);
        return;
    }
    case kAvcSps: {
        AvcSequenceParameterSet sps;
        if (!whole || !sps.Parse(unit, size)) {
            ++m_counts.unitsDropped;
            return;
        }
        if (!NewParameterSet(m_avc.spsUnits[sps.id], unit, size))
            return;
        m_avc.sps[sps.id] = sps;
        m_avc.haveSps[sps.id] = true;
        ParameterSet(m_entrySps, sps.id, unit, size);
        // The picture size follows the sequence set of the sample description while that is the
        // sole one; a set with another id leaves the size as it is.
        if (m_entrySps.size() == 1 && m_entrySps.front().id == sps.id) {
            m_width = sps.width;
            m_height = sps.height;
        }
        return;
    }
    case kAvcPps: {
        AvcPictureParameterSet pps;
        if (!whole || !pps.Parse(unit, size)) {
            ++m_counts.unitsDropped;
            return;
        }
        if (!NewParameterSet(m_avc.ppsUnits[pps.id], unit, size))
            return;
        m_avc.pps[pps.id] = pps;
        m_avc.havePps[pps.id] = true;
        ParameterSet(m_entryPps, pps.id, unit, size);
        return;
    }
    case kAvcSei:
        if (!whole) {
            ++m_counts.unitsDropped;
            return;
        }
        Prefix(unit, size);
        // The flag belongs to the picture that follows, so it is kept until the next slice opens
        // one, and a second SEI unit without the message does not clear it.
        m_prefixRecoveryPoint = m_prefixRecoveryPoint || HasRecoveryPoint(unit, size);
        return;
    case kAvcDelimiter:
    case 13: // sequence parameter set extension
    case 14: // prefix unit
    case 15: // subset sequence parameter set
        if (!whole) {
            ++m_counts.unitsDropped;
            return;
        }
        Prefix(unit, size);
        return;
    case kAvcEndOfSequence:
    case kAvcEndOfStream:
    case 19: // auxiliary slice
    case 20: // extension slice
        // These units follow the slices they belong to, so they extend the open picture. Without
        // one, or when damaged, they leave the switch and are counted as dropped.
        if (m_current.open && whole) {
            Append(m_current.sample, unit, size);
            return;
        }
        break;
    case kAvcFiller:
    default:
        break;
    }
    ++m_counts.unitsDropped;
}

void PictureAssembler::AddHevc(const quint8 *unit, quint32 size, bool whole)
{
    // The base layer only.
    if (size < 2 || (unit[0] & 0x80) || ((unit[0] & 1) << 5 | unit[1] >> 3) != 0) {
        ++m_counts.unitsDropped;
        return;
    }
    const quint8 type = hevc::NalType(unit);
    if (type < hevc::kVps) {
        HevcSliceHeader slice;
        if (!slice.Parse(unit, size, m_hevc)) {
            ++m_counts.unitsDropped;
            return;
        }
        // HEVC marks a picture's first slice segment with a flag, so no comparison of headers is
        // needed. If that segment is lost, the later ones of its picture run into the picture
        // still open.
        if (slice.firstSliceInPicture || !m_current.open) {
            Close();
            m_current.open = true;
            m_current.sample = m_prefix;
            m_current.firstSliceSeen = slice.firstSliceInPicture;
            m_current.hevc = slice;
            m_prefix.clear();
        } else if (slice.ppsId != m_current.hevc.ppsId) {
            // All slice segments of a picture must name the same picture parameter set, so a
            // different id shows that segments of two pictures have been mixed.
            m_current.damaged = true;
        }
        m_current.damaged = m_current.damaged || !whole;
        Append(m_current.sample, unit, size);
        return;
    }
    switch (type) {
    case hevc::kVps:
    case hevc::kSps:
    case hevc::kPps: {
        HevcSequenceParameterSet sps;
        HevcPictureParameterSet pps;
        quint32 id = 0;
        // The third byte must exist because the id of a video parameter set is its top four bits:
        // 40 01 0C gives id 0.
        bool parsed = whole && size >= 3;
        if (parsed && type == hevc::kVps)
            id = unit[2] >> 4;
        else if (parsed && type == hevc::kSps)
            parsed = sps.Parse(unit, size), id = sps.id;
        else if (parsed)
            parsed = pps.Parse(unit, size), id = pps.id;
        if (!parsed) {
            ++m_counts.unitsDropped;
            return;
        }
        std::vector<quint8> &stored = type == hevc::kVps ? m_hevc.vpsUnits[id]
                                      : type == hevc::kSps ? m_hevc.spsUnits[id]
                                                           : m_hevc.ppsUnits[id];
        if (!NewParameterSet(stored, unit, size))
            return;
        if (type == hevc::kSps) {
            m_hevc.sps[id] = sps;
            m_hevc.haveSps[id] = true;
        } else if (type == hevc::kPps) {
            m_hevc.pps[id] = pps;
            m_hevc.havePps[id] = true;
        }
        ParameterSet(type == hevc::kVps ? m_entryVps : type == hevc::kSps ? m_entrySps : m_entryPps, id, unit, size);
        if (type == hevc::kSps && m_entrySps.size() == 1 && m_entrySps.front().id == id) {
            m_width = sps.width;
            m_height = sps.height;
        }
        return;
    }
    case hevc::kDelimiter:
    case hevc::kPrefixSei:
    // The reserved types 41 to 44 and the unspecified types 48 to 55 start a new access unit when
    // they follow a picture's slices, just as a delimiter does.
    case 41: case 42: case 43: case 44:
    case 48: case 49: case 50: case 51: case 52: case 53: case 54: case 55:
        if (!whole) {
            ++m_counts.unitsDropped;
            return;
        }
        Prefix(unit, size);
        return;
    case hevc::kEndOfSequence:
    case hevc::kEndOfBitstream:
        m_restartNext = true;
        [[fallthrough]];
    case hevc::kSuffixSei:
        if (m_current.open && whole) {
            Append(m_current.sample, unit, size);
            return;
        }
        break;
    default: // filler data, reserved and unspecified types
        break;
    }
    ++m_counts.unitsDropped;
}

// Does nothing without an open picture, so callers need not check first. A picture without its
// beginning or with a damaged slice goes no further than this method.
void PictureAssembler::Close()
{
    if (!m_current.open)
        return;
    Pending p = std::move(m_current);
    // Moving leaves plain members such as open at their old values, so the picture has to be reset
    // by assignment.
    m_current = Pending();
    if (!p.firstSliceSeen || p.damaged) {
        ++m_counts.damaged;
        // H.264 needs m_avcBroken to remember that a reference picture was lost; losing a picture
        // with nalRefIdc 0 harms no other. HEVC needs no such flag, because its slices name their
        // references and CloseHevc looks them up in m_dpb.
        if (m_codec == VideoCodec::Avc) {
            if (m_started && p.avc.nalRefIdc != 0)
                m_avcBroken = true;
            Hole(AvcHoleOrder(p.avc), p.avc.Idr());
        } else if (p.firstSliceSeen) {
            // (Only a picture's first segment holds its count.)
            Hole(HevcHoleOrder(p.hevc, hevc::Idr(p.hevc.nalType)), hevc::Idr(p.hevc.nalType));
        }
        return;
    }
    if (m_codec == VideoCodec::Avc)
        CloseAvc(p);
    else
        CloseHevc(p);
}

void PictureAssembler::CloseAvc(Pending &p)
{
    const AvcSliceHeader &slice = p.avc;
    const AvcSequenceParameterSet &sps = m_avc.sps[slice.spsId];
    // Decoding can begin, or resume after a loss, at an IDR picture or at an all-intra picture
    // announced by a recovery point message. Until one arrives, pictures become holes.
    const bool startable = slice.Idr() || (p.allIntra && p.recoveryPoint);
    if (!m_started && !startable) {
        ++m_counts.beforeStart;
        Hole(AvcHoleOrder(slice), slice.Idr());
        return;
    }
    // A reference picture carries the frame number on by one; a larger
    // step means reference pictures were lost.
    const quint32 maxFrameNum = 1u << sps.log2MaxFrameNum;
    // With log2MaxFrameNum 4 the number wraps at 16: after 15 both 15 and 0 are accepted, while 1
    // counts as a jump. Streams whose sequence set allows gaps are exempt.
    const bool jumped = m_started && !slice.Idr() && !sps.gapsInFrameNumAllowed && slice.frameNum != m_prevRefFrameNum
                        && slice.frameNum != (m_prevRefFrameNum + 1) % maxFrameNum;
    m_avcBroken = m_avcBroken || jumped;
    if (m_avcBroken && !startable) {
        ++m_counts.missingRefs;
        const qint64 order = AvcHoleOrder(slice);
        Hole(order, jumped && BeforeItsRun(order));
        return;
    }
    const bool resumed = m_avcBroken || !m_started;
    m_avcBroken = false;
    m_started = true;
    // Next advances the count, so the old state is kept in case the picture turns out to be a
    // leading one and has to be undone.
    const AvcPictureOrder before = m_avcOrder;
    const qint64 order = m_avcOrder.Next(slice, sps);
    if (slice.Idr()) {
        m_leadingAfterResume = false;
    } else if (resumed) {
        // After a resume at a picture that is not IDR, pictures shown before it may refer to what
        // was lost. Resuming at order 20 drops a following picture of order 16 and keeps one of
        // order 24; an IDR picture ends this.
        m_leadingAfterResume = true;
        m_resumeOrder = order;
    } else if (m_leadingAfterResume && order < m_resumeOrder) {
        m_avcOrder = before; // a decoder never sees it
        ++m_counts.missingRefs;
        Hole(AvcHoleOrder(slice), false);
        return;
    }
    // Holes count on from the last kept picture in their own counter, so that m_avcOrder follows
    // just the pictures a decoder will see.
    m_avcHoleOrder = m_avcOrder;
    if (slice.nalRefIdc != 0)
        m_prevRefFrameNum = slice.frameNum;
    AssembledPicture picture;
    picture.sample = std::move(p.sample);
    picture.order = order;
    // Must be worked out before Emit, because Place raises the reordering depth that BeforeItsRun
    // compares against.
    picture.restart = slice.Idr() || m_counts.pictures == 0 || (jumped && BeforeItsRun(order));
    picture.sync = startable;
    EmitAvc(std::move(picture), slice);
}

void PictureAssembler::EmitAvc(AssembledPicture picture, const AvcSliceHeader &slice)
{
    if (!slice.fieldPic) {
        if (m_fieldHeld) {
            m_fieldHeld = false;
            Emit(m_heldField);
        }
        Emit(picture);
        return;
    }
    // The second field of a frame joins its first in one sample.
    if (m_fieldHeld && m_heldFieldSlice.bottomField != slice.bottomField && m_heldFieldSlice.frameNum == slice.frameNum
        && (!slice.Idr() || m_heldFieldSlice.Idr())) {
        m_fieldHeld = false;
        m_heldField.sample += picture.sample;
        m_heldField.order = std::min(m_heldField.order, picture.order);
        Emit(m_heldField);
        return;
    }
    // The waiting field found no partner and goes out alone, before the new one takes its place.
    if (m_fieldHeld)
        Emit(m_heldField);
    m_fieldHeld = true;
    m_heldField = std::move(picture);
    m_heldFieldSlice = slice;
}

void PictureAssembler::CloseHevc(Pending &p)
{
    const HevcSliceHeader &slice = p.hevc;
    const HevcSequenceParameterSet &sps = m_hevc.sps[slice.spsId];
    const bool irap = hevc::Irap(slice.nalType);
    if (!m_started && !irap) {
        ++m_counts.beforeStart;
        Hole(HevcHoleOrder(slice, false), false);
        return;
    }
    // BLA types 16..18 and IDR restart the count like a first picture.
    const bool restart = irap && (!m_started || m_restartNext || slice.nalType <= hevc::kIdrNLp);
    if (restart)
        m_skipRasl = true;
    else if (irap)
        m_skipRasl = false;
    if (hevc::Rasl(slice.nalType) && m_skipRasl) {
        ++m_counts.missingRefs;
        Hole(HevcHoleOrder(slice, false), false);
        return;
    }
    const qint64 poc = m_hevcOrder.Count(slice, sps, restart);
    // With log2MaxPocLsb 8 the mask is 255, so a long-term reference known by low bits 5 matches a
    // held picture of count 261.
    const qint64 mask = (qint64(1) << sps.log2MaxPocLsb) - 1;

    // The pictures the reference picture set names: order counts, used by
    // this picture or kept for later ones, and whether a long-term one is
    // known by its low bits only.
    struct Ref
    {
        qint64 poc;
        bool used;
        bool lowBitsOnly;
    };
    std::vector<Ref> refs;
    const HevcShortTermRps &st = slice.shortTerm;
    // The stored distances are relative to this picture: -4 at count 16 names count 12. Long-term
    // references are entered as used in any case.
    for (size_t i = 0; i < st.negative.size(); ++i)
        refs.push_back({poc + st.negative[i], st.negativeUsed[i], false});
    for (size_t i = 0; i < st.positive.size(); ++i)
        refs.push_back({poc + st.positive[i], st.positiveUsed[i], false});
    for (const HevcSliceHeader::LongTerm &lt : slice.longTerm)
        refs.push_back({lt.wholeCount ? poc + lt.poc : lt.poc, true, !lt.wholeCount});
    auto find = [&](const Ref &r) {
        return std::find_if(m_dpb.begin(), m_dpb.end(), [&](const Held &h) {
            return r.lowBitsOnly ? (h.poc & mask) == r.poc : h.poc == r.poc;
        });
    };
    if (restart)
        m_dpb.clear();
    // A decoder makes up a missing reference of an IRAP picture silently,
    // of any other with a complaint; a made-up picture is grey, so a
    // picture that uses one is left out too.
    if (!irap) {
        // Returning here leaves m_dpb and m_hevcOrder untouched, so a later picture that names the
        // dropped one is not IRAP-exempt and fails the same test.
        for (const Ref &r : refs) {
            const auto held = find(r);
            if (held == m_dpb.end() || (r.used && !held->real)) {
                ++m_counts.missingRefs;
                Hole(HevcHoleOrder(slice, false), false);
                return;
            }
        }
    }
    // The new list holds what the reference picture set names plus this picture; anything else is
    // gone for later pictures too. With 0, 4 and 8 held, a picture of count 12 naming 8 and 4
    // leaves 8, 4 and 12. It is built apart because find still searches the old list.
    std::vector<Held> dpb;
    for (const Ref &r : refs) {
        const auto held = find(r);
        dpb.push_back(held != m_dpb.end() ? *held : Held{r.poc, false});
    }
    dpb.push_back({poc, true});
    m_dpb = std::move(dpb);
    m_hevcOrder.Keep(slice, poc);
    m_hevcHoleOrder = m_hevcOrder;
    m_started = true;
    if (irap)
        m_restartNext = false;

    AssembledPicture picture;
    picture.sample = std::move(p.sample);
    picture.order = poc;
    picture.restart = restart;
    picture.sync = irap;
    Emit(picture);
}

qint64 PictureAssembler::AvcHoleOrder(const AvcSliceHeader &slice)
{
    return m_avcHoleOrder.Next(slice, m_avc.sps[slice.spsId]);
}

// Count alone does not store the new state, hence the Keep. A kept picture later overwrites this
// counter with m_hevcOrder.
qint64 PictureAssembler::HevcHoleOrder(const HevcSliceHeader &slice, bool restart)
{
    const qint64 poc = m_hevcHoleOrder.Count(slice, m_hevc.sps[slice.spsId], restart);
    m_hevcHoleOrder.Keep(slice, poc);
    return poc;
}

quint32 PictureAssembler::ShownAfter(qint64 order) const
{
    return quint32(std::count_if(m_runOrders.begin(), m_runOrders.end(), [order](qint64 o) { return o > order; }));
}

// Normal reordering puts a picture before no more shown pictures than the depth seen so far. After
// orders 0, 8, 4, 2, 16, 12 the depth is 2; a new order 0 has five pictures above it, so it must
// belong to a new run.
bool PictureAssembler::BeforeItsRun(qint64 order) const
{
    return ShownAfter(order) > m_runReordering;
}

void PictureAssembler::Place(qint64 order, bool restart, bool shown)
{
    if (restart) {
        m_runOrders.clear();
        m_runReordering = 0;
    }
    if (!shown)
        return;
    // The depth is the largest number of already shown pictures that a picture had to precede.
    // Holes return above and leave it alone, though a hole can start a new run.
    m_runReordering = std::max(m_runReordering, ShownAfter(order));
    m_runOrders.push_back(order);
    // Dropping the oldest order bounds the memory and the cost of ShownAfter in a long run.
    if (m_runOrders.size() > kRunOrdersKept)
        m_runOrders.erase(m_runOrders.begin());
}

// Reports a left-out picture with an empty sample. It does not raise m_counts.pictures, so the
// first picture emitted by CloseAvc still counts as a restart.
void PictureAssembler::Hole(qint64 order, bool restart)
{
    Place(order, restart, false);
    AssembledPicture hole;
    hole.order = order;
    hole.restart = restart;
    hole.shown = false;
    m_sink(hole);
}

void PictureAssembler::Emit(const AssembledPicture &picture)
{
    Place(picture.order, picture.restart, true);
    ++m_counts.pictures;
    m_sink(picture);
}

void PictureAssembler::Finish()
{
    // Close comes first because the last picture may be a field that completes the held one or
    // takes its place.
    Close();
    if (m_fieldHeld) {
        m_fieldHeld = false;
        Emit(m_heldField);
    }
    if (!m_prefix.isEmpty())
        ++m_counts.unitsDropped;
    m_prefix.clear();
}

QByteArray PictureAssembler::DecoderConfiguration() const
{
    // avcC stores the number of sequence sets in five bits and of picture sets in eight, hence 31
    // and 255. An empty result means that no description can be built.
    if (m_entrySps.empty() || m_entryPps.empty() || m_entrySps.size() > 31 || m_entryPps.size() > 255)
        return {};
    QByteArray c;
    auto appendUnit = [&](const EntrySet &e) {
        AppendBigEndian16(c, quint32(e.unit.size()));
        c.append(reinterpret_cast<const char *>(e.unit.data()), int(e.unit.size()));
    };
    if (m_codec == VideoCodec::Avc) {
        const std::vector<quint8> &first = m_entrySps.front().unit;
        AvcSequenceParameterSet sps;
        sps.Parse(first.data(), quint32(first.size()));
        // Version 1, profile, its constraint flags and level, 4-byte lengths.
        c.append(char(1)).append(char(first[1])).append(char(first[2])).append(char(first[3])).append(char(0xFF));
        // The top three bits are reserved ones, so two sequence sets give E2.
        c.append(char(0xE0 | m_entrySps.size()));
        for (const auto &u : m_entrySps)
            appendUnit(u);
        c.append(char(m_entryPps.size()));
        for (const auto &u : m_entryPps)
            appendUnit(u);
        // avcC carries chroma format and bit depths for these High profiles; 8-bit 4:2:0 gives FD
        // F8 F8, and the closing 0 says that no sequence set extensions follow.
        if (sps.profileIdc == 100 || sps.profileIdc == 110 || sps.profileIdc == 122 || sps.profileIdc == 244) {
            c.append(char(0xFC | sps.chromaFormatIdc)).append(char(0xF8 | (sps.bitDepthLuma - 8)));
            c.append(char(0xF8 | (sps.bitDepthChroma - 8))).append(char(0));
        }
        return c;
    }
    if (m_entryVps.empty())
        return {};
    HevcSequenceParameterSet sps;
    sps.Parse(m_entrySps.front().unit.data(), quint32(m_entrySps.front().unit.size()));
    c.append(char(1));
    c.append(reinterpret_cast<const char *>(sps.generalProfileTierLevel.data()), 12);
    // No spatial segmentation or parallelism given; chroma format, bit
    // depths; no frame rate; layers, nesting and 4-byte lengths.
    c.append(char(0xF0)).append(char(0x00)).append(char(0xFC));
    c.append(char(0xFC | sps.chromaFormatIdc)).append(char(0xF8 | (sps.bitDepthLuma - 8)));
    c.append(char(0xF8 | (sps.bitDepthChroma - 8))).append(char(0)).append(char(0));
    // One sub-layer with nesting gives 0F: 1 in bits 3 to 5, the nesting bit 4, and 3 for 4-byte
    // lengths. The cap at 7 keeps the sub-layers within their three bits.
    c.append(char((std::min<quint32>(sps.maxSubLayers, 7) << 3) | (sps.temporalIdNesting ? 4 : 0) | 3));
    c.append(char(3));
    const std::pair<quint8, const std::vector<EntrySet> *> arrays[] = {
        {hevc::kVps, &m_entryVps}, {hevc::kSps, &m_entrySps}, {hevc::kPps, &m_entryPps}};
    for (const auto &array : arrays) {
        // Complete (no set of the kind stands in the samples) unless a
        // changed set went into the stream.
        c.append(char((m_inBandSets ? 0 : 0x80) | array.first));
        AppendBigEndian16(c, quint32(array.second->size()));
        for (const auto &u : *array.second)
            appendUnit(u);
    }
    return c;
}
