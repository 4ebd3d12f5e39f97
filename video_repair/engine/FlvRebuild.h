// The FLV rebuild: the audio and video tags of a damaged Flash video that
// are still intact (their previous-tag-size field behind the data matches)
// are recorded in the index file and copied behind a fresh file header and
// a fresh "onMetaData" script tag, whose duration comes from the recorded
// time stamps and whose other values from the file's own script tag. An
// H.264 or AAC sequence header that did not survive is taken from the
// reference, when there is one.
// Numbers are big-endian.
#pragma once

#include <QByteArray>
#include <QString>

#include <atomic>

class ThreadVideoRepair;
class WindowReader;

class FlvRebuild
{
public:
    // `reference`: a healthy video of the same device, or null.
    FlvRebuild(ThreadVideoRepair &job, WindowReader &input, WindowReader *reference = nullptr);

    // Reports the video with WriteStatus, unless a stop was requested.
    void RepairFlv(const QString &fileName);

private:
    bool ScanTags();
    void ReadMetadata();
    bool WriteRebuiltFlv();
    bool TagIsIntact(quint64 t, quint32 *tagSize);
    static bool TagIsIntact(WindowReader &file, quint64 t, quint32 *tagSize);
    // The first intact sequence header tag (packet type 0) of H.264 video
    // (`video`) or AAC sound in the reference, with its size field; empty
    // when it has none.
    QByteArray ReferenceSequenceHeader(bool video);

    ThreadVideoRepair &m_job;
    WindowReader &m_input;
    WindowReader *m_reference;
    const std::atomic<bool> *m_stop;
    // The reference's sequence header tags written before the copied tags.
    QByteArray m_borrowed;

    bool m_found = false;        // a video tag was examined or an audio tag recorded
    bool m_videoRecorded = false;
    bool m_timeSet = false;
    quint32 m_firstTime = 0;
    quint32 m_lastTime = 0;
    double m_duration = 0;
    quint64 m_recordedBytes = 0; // the recorded tags with their size fields
    bool m_metadataFound = false;
    // Whether H.264 video or AAC sound was recorded, and its sequence
    // header tag with it (named when the rebuilt file does not decode).
    bool m_avcVideo = false;
    bool m_avcHeader = false;
    bool m_aacSound = false;
    bool m_aacHeader = false;
    // The eight bytes of each AMF0 number, in the order of kMetadataNames.
    QByteArray m_metadata[7];
};
