// The repair of BDAV transport streams (192-byte packets: a 4-byte arrival
// time header and a 188-byte transport packet). When the first and the
// fourth packet are an intact program association table and clock packet
// the file is copied packet by packet from its start ("copy mode");
// otherwise a new file is built from fixed table packets (one program:
// H.264 video on PID 0x1011, AC-3 audio on PID 0x1100, the clock on PID
// 0x1001) and the damaged file's video and audio packets, the tables
// written again at fixed intervals ("rebuild mode"); its video starts at
// the first unit that carries its parameter sets.
#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <atomic>

class ThreadVideoRepair;
class WindowReader;

// The four table packets of rebuild mode, 192 bytes each.
QByteArray M2tsTablePacket(const char *hexBytes);

class M2tsRepair
{
public:
    M2tsRepair(ThreadVideoRepair &job, WindowReader &input);

    // Writes the repaired file; true when it holds at least one packet of
    // the video (copy mode: at least one packet). A stop ends it early
    // (false); a failed repair leaves no file.
    bool RepairM2ts();

    // What the last repair did (tests).
    bool CopyMode() const { return m_copyMode; }

private:
    enum class Kind { None, Skipped, Copied, CopiedAndCounted };
    static Kind KindAt(const quint8 *p);
    // Whether the 188-byte transport packet at `p` holds a sequence
    // parameter set.
    static bool OpensWithSequenceParameters(const quint8 *p);
    // Calls visit(kind, packet position, packet bytes) for every copied
    // packet from the start on, stepping over the known table packets,
    // until it answers false, a stop or a packet cut by the end of the file.
    template <typename Visit>
    void WalkPackets(Visit &&visit);
    void MaybeShowProgress(quint64 copied);

    ThreadVideoRepair &m_job;
    WindowReader &m_input;
    const std::atomic<bool> *m_stop;
    bool m_copyMode = false;
    quint64 m_shownProgress = 0;
    bool m_progressShown = false;

    // Counters of rebuild mode: unit starts since the last tables, and
    // table groups since the last selection information table.
    quint32 m_M2tsUnitStarts = 0;
    quint32 m_M2tsTableGroups = 0;
};
