// Lines of the index file "logFile.txt" of one video: where the samples or
// chunks of the damaged file lie, each line enciphered with the job's key
// (IndexCipher), plus a few plain parameter lines of the reference. Every
// line ends with CR LF.
//
//   video sample  "AVC(Vide) at = <offset> Size = <size>"   enciphered
//   audio sample  "AAC(soun) at = <offset> Size = <size>"   enciphered
//   filler        "Zero(Zero) at = <offset> Size = <size>"  enciphered, never read back
//   chunk         "<offset> <size>"                         enciphered
//   parameter     "FrameWidth = <value>" ...                plain
#pragma once

#include "video_repair/engine/IndexCipher.h"

#include <QFile>
#include <QString>
#include <QStringList>

#include <memory>

class QIODevice;
namespace platform {
class TargetFile;
}

enum class SampleKind { Video, Audio, Zero };

// The first token of a sample record of that kind.
QString SampleKindToken(SampleKind kind);

class IndexLogWriter
{
public:
    // Writes to the open index file `log` (nothing while it is closed).
    IndexLogWriter(platform::TargetFile &log, quint64 key);

    // Each returns false when the line was not written whole (log closed,
    // write refused).
    bool WriteSample(SampleKind kind, quint64 offset, quint64 size);
    bool WriteChunk(quint64 offset, quint64 size);
    bool WriteEnciphered(const QString &text);
    bool WritePlain(const QString &name, qint64 value); // "<name> = <value>"

private:
    bool WriteLine(const QString &line);
    platform::TargetFile &m_log;
    IndexCipher m_cipher;
};

struct IndexSample
{
    SampleKind kind = SampleKind::Video;
    quint64 offset = 0;
    quint64 size = 0;
};

class IndexLogReader
{
public:
    // Closes `log` when it is still open, then opens `path` read-only.
    IndexLogReader(platform::TargetFile &log, const QString &path, quint64 key);
    // Over any open device (tests and fuzzing).
    IndexLogReader(QIODevice *device, quint64 key);

    bool IsOpen() const;
    // The tokens of the next line after deciphering: split at each single
    // blank, empty parts kept. A line that does not decipher gives one
    // empty token. False at the end of the file.
    bool NextTokens(QStringList *tokens);
    // The next video or audio sample record (seven tokens, numbers in
    // tokens 3 and 6); every other line is skipped. False at the end.
    bool NextSample(IndexSample *sample);
    // The next chunk record (offset and size in tokens 0 and 1).
    bool NextChunk(quint64 *offset, quint64 *size);

    // A token as an unsigned 64-bit number, white space around it ignored.
    static bool ToNumber(const QString &token, quint64 *value);

private:
    bool NextLine(QByteArray *line);
    std::unique_ptr<QFile> m_file;
    QIODevice *m_device = nullptr;
    IndexCipher m_cipher;
};
