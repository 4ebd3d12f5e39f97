// Groups the NAL units of an H.264 or HEVC stream into the pictures of a
// movie's video samples, in decoding order, and gives each its picture
// order count, from which the timed movie derives display order.
//
// The stream is what a repair carved out of a damaged movie, so the
// assembler keeps only what a decoder can take without complaint:
// - a unit whose payload holds 00 00 00 or 00 00 02 (which the encoder's
//   emulation prevention never leaves) or ends in 00 was cut by damage;
//   the picture it belongs to is left out;
// - a picture whose first slice is missing is left out;
// - decoding starts at the first picture a decoder can start from (H.264:
//   an IDR picture, or an intra picture with a recovery point; HEVC: an
//   IRAP picture); the pictures before it are left out;
// - HEVC: a picture whose reference picture set names a picture that is
//   not in the stream (left out, or lost) is left out, as is a RASL
//   picture of the IRAP picture decoding starts from;
// - H.264: once a reference picture is missing (left out, or lost: a gap
//   in the frame numbers) the pictures up to the next one decoding can
//   start from are left out, for any of them may predict from it (a
//   decoder complains of the missing picture and shows grey blocks);
//   where their counts would put them among the pictures in front of the
//   loss, an IDR picture went with it, and they start the count afresh.
// Repeats of a parameter set already given are dropped; the first ones
// make the sample description.
#pragma once

#include "video_repair/engine/AvcSyntax.h"
#include "video_repair/engine/HevcSyntax.h"

#include <QByteArray>
#include <QtGlobal>

#include <functional>
#include <vector>

enum class VideoCodec { Avc, Hevc };

struct AssembledPicture
{
    QByteArray sample;     // its units, each behind a 4-byte length
    qint64 order = 0;      // picture order count
    bool restart = false;  // its count starts afresh: every earlier picture is displayed before it
    bool sync = false;     // decoding can start here
    // False for a picture left out (no sample): it keeps its place in the
    // display order, so the pictures around it keep their times and the
    // picture stays in step with the sound.
    bool shown = true;
};

struct AssemblyCounts
{
    quint64 pictures = 0;       // given to the sink
    quint64 damaged = 0;        // left out: a unit of theirs cut, or their first slice missing
    quint64 beforeStart = 0;    // left out before the first picture decoding can start from
    quint64 missingRefs = 0;    // left out: a reference not in the stream
    quint64 unitsDropped = 0;   // units that belong to no picture or cannot be read
};

class PictureAssembler
{
public:
    using Sink = std::function<void(const AssembledPicture &)>;

    PictureAssembler(VideoCodec codec, Sink sink);

    // One NAL unit (no start code, no length).
    void Add(const quint8 *unit, quint32 size);
    // Ends the stream: the last picture goes to the sink.
    void Finish();

    VideoCodec Codec() const { return m_codec; }
    const AssemblyCounts &Counts() const { return m_counts; }
    // The configuration record of the sample description ("avcC" or
    // "hvcC" body) and the frame size, from the first parameter sets;
    // empty before a sequence and a picture parameter set were met.
    QByteArray DecoderConfiguration() const;
    quint32 Width() const { return m_width; }
    quint32 Height() const { return m_height; }

    // Whether the `size` bytes of a unit can be what an encoder wrote.
    static bool UnitLooksWhole(const quint8 *unit, quint32 size);

private:
    struct Pending
    {
        QByteArray sample;
        bool open = false;
        bool damaged = false;
        bool firstSliceSeen = false;
        bool allIntra = true;
        bool recoveryPoint = false;
        AvcSliceHeader avc;
        HevcSliceHeader hevc;
    };

    void AddAvc(const quint8 *unit, quint32 size, bool whole);
    void AddHevc(const quint8 *unit, quint32 size, bool whole);
    struct EntrySet
    {
        quint32 id;
        std::vector<quint8> unit;
    };
    // A parameter set: false when it repeats the one of its id.
    bool NewParameterSet(std::vector<quint8> &stored, const quint8 *unit, quint32 size);
    void ParameterSet(std::vector<EntrySet> &entry, quint32 id, const quint8 *unit, quint32 size);
    void Append(QByteArray &sample, const quint8 *unit, quint32 size);
    void Prefix(const quint8 *unit, quint32 size);
    void Close();
    void CloseAvc(Pending &p);
    void CloseHevc(Pending &p);
    void Emit(const AssembledPicture &picture);
    // A picture left out, at its place in the display order.
    void Hole(qint64 order, bool restart);
    // Keeps the counts of the run's last pictures shown, and how far the
    // run reorders them (the most pictures decoded before one and shown
    // after it).
    void Place(qint64 order, bool restart, bool shown);
    // Whether a picture met after lost ones, counted on from the pictures
    // before them, would be shown before more of those than the run ever
    // reorders: the count restarted with a lost IDR picture, and the
    // picture begins a run of its own.
    bool BeforeItsRun(qint64 order) const;
    // How many of the run's last pictures shown come after `order`.
    quint32 ShownAfter(qint64 order) const;
    qint64 AvcHoleOrder(const AvcSliceHeader &slice);
    qint64 HevcHoleOrder(const HevcSliceHeader &slice, bool restart);
    void EmitAvc(AssembledPicture picture, const AvcSliceHeader &slice);

    const VideoCodec m_codec;
    const Sink m_sink;
    AssemblyCounts m_counts;

    Pending m_current;
    QByteArray m_prefix; // units waiting for the next picture
    bool m_prefixRecoveryPoint = false;
    bool m_started = false;

    AvcParameterSets m_avc;
    AvcPictureOrder m_avcOrder;
    // The counts carried over every picture read, the ones left out too,
    // for the places of those.
    AvcPictureOrder m_avcHoleOrder;
    HevcPictureOrder m_hevcHoleOrder;
    quint32 m_prevRefFrameNum = 0;
    bool m_avcBroken = false; // a reference picture is missing
    // The counts of the current run's last pictures shown, in decoding
    // order (more than the deepest reordering a stream may have), and the
    // deepest reordering met among them.
    static constexpr size_t kRunOrdersKept = 34;
    std::vector<qint64> m_runOrders;
    quint32 m_runReordering = 0;
    // After decoding resumed at an intra picture with a recovery point,
    // the pictures shown before it refer to what is missing.
    bool m_leadingAfterResume = false;
    qint64 m_resumeOrder = 0;
    // A first field waiting for its second.
    bool m_fieldHeld = false;
    AssembledPicture m_heldField;
    AvcSliceHeader m_heldFieldSlice;

    HevcParameterSets m_hevc;
    HevcPictureOrder m_hevcOrder;
    bool m_restartNext = true; // the next IRAP picture starts the count afresh
    bool m_skipRasl = false;   // RASL pictures of the IRAP picture decoding restarted at
    // The reference pictures a decoder holds: their counts, and whether
    // each was decoded (or only made up for a missing one).
    struct Held
    {
        qint64 poc;
        bool real;
    };
    std::vector<Held> m_dpb;

    // The parameter sets of the sample description.
    std::vector<EntrySet> m_entryVps, m_entrySps, m_entryPps;
    bool m_inBandSets = false;
    quint32 m_width = 0, m_height = 0;
};
