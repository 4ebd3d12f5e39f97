/*
 * Writes index records as text lines and finds them again by their shape. The writer formats a
 * record, enciphers it and ends it with CR LF; the reader fetches a line, deciphers it, splits it
 * at blanks and passes over what does not fit the wanted record. Reading only moves forward, and
 * NextSample and NextChunk share one position, so lines skipped by one are gone for the other.
 */
#include "video_repair/engine/IndexLog.h"

#include "platform/TargetFiles.h"

#include <QIODevice>

namespace {

// Index lines are a few dozen bytes; anything much longer is no line of ours
// and is skipped without holding it in memory.
constexpr qint64 kMaxLineBytes = 256 * 1024;

} // namespace

QString SampleKindToken(SampleKind kind)
{
    switch (kind) {
    case SampleKind::Video:
        return QStringLiteral("AVC(Vide)");
    case SampleKind::Audio:
        return QStringLiteral("AAC(soun)");
    case SampleKind::Zero:
        break;
    }
    return QStringLiteral("Zero(Zero)");
}

// --- Writer ------------------------------------------------------------------------

IndexLogWriter::IndexLogWriter(platform::TargetFile &log, quint64 key) : m_log(log), m_cipher(key) {}

bool IndexLogWriter::WriteLine(const QString &line)
{
    if (!m_log.IsOpen())
        return false;
    const QByteArray bytes = (line + QStringLiteral("\r\n")).toUtf8();
    return m_log.WriteAll(bytes.constData(), bytes.size());
}

bool IndexLogWriter::WriteEnciphered(const QString &text)
{
    return WriteLine(m_cipher.EncryptToString(text));
}

bool IndexLogWriter::WriteSample(SampleKind kind, quint64 offset, quint64 size)
{
    // The reader finds the numbers by position, so the blanks here are part of the format:
    // "AVC(Vide) at = 100 Size = 50" splits into seven tokens, with 100 in token 3 and 50 in token
    // 6.
    return WriteEnciphered(QStringLiteral("%1 at = %2 Size = %3").arg(SampleKindToken(kind)).arg(offset).arg(size));
}

bool IndexLogWriter::WriteChunk(quint64 offset, quint64 size)
{
    return WriteEnciphered(QStringLiteral("%1 %2").arg(offset).arg(size));
}

bool IndexLogWriter::WritePlain(const QString &name, qint64 value)
{
    return WriteLine(QStringLiteral("%1 = %2").arg(name).arg(value));
}

// --- Reader ------------------------------------------------------------------------

IndexLogReader::IndexLogReader(platform::TargetFile &log, const QString &path, quint64 key) : m_cipher(key)
{
    log.Close();
    m_file = std::make_unique<QFile>(path);
    // If opening fails, m_device stays null and every read returns false.
    if (m_file->open(QIODevice::ReadOnly))
        m_device = m_file.get();
}

// The device is not owned and must outlive the reader.
IndexLogReader::IndexLogReader(QIODevice *device, quint64 key) : m_device(device), m_cipher(key) {}

bool IndexLogReader::IsOpen() const
{
    return m_device && m_device->isOpen();
}

bool IndexLogReader::NextLine(QByteArray *line)
{
    for (;;) {
        if (!IsOpen() || m_device->atEnd())
            return false;
        QByteArray chunk = m_device->readLine(kMaxLineBytes);
        // An empty line still holds its line feed, so nothing at all means the read failed.
        if (chunk.isEmpty())
            return false;
        // A last line without a line feed is accepted; only a line cut by the limit is dropped.
        if (!chunk.endsWith('\n') && !m_device->atEnd()) {
            // An overlong line: skip the rest of it.
            while (!chunk.endsWith('\n') && !m_device->atEnd()) {
                chunk = m_device->readLine(kMaxLineBytes);
                if (chunk.isEmpty())
                    return false;
            }
            continue;
        }
        if (chunk.endsWith('\n'))
            chunk.chop(1);
        if (chunk.endsWith('\r'))
            chunk.chop(1);
        *line = chunk;
        return true;
    }
}

bool IndexLogReader::NextTokens(QStringList *tokens)
{
    // Plain parameter lines pass through here too. "FrameWidth = 1920" decodes to a first byte of
    // 22, not the version 3, and so gives one empty token.
    QByteArray line;
    if (!NextLine(&line))
        return false;
    *tokens = m_cipher.DecryptToString(QString::fromLatin1(line)).split(QLatin1Char(' '));
    return true;
}

bool IndexLogReader::ToNumber(const QString &token, quint64 *value)
{
    bool ok = false;
    *value = token.trimmed().toULongLong(&ok);
    return ok;
}

bool IndexLogReader::NextSample(IndexSample *sample)
{
    static const QString video = SampleKindToken(SampleKind::Video);
    static const QString audio = SampleKindToken(SampleKind::Audio);
    QStringList t;
    while (NextTokens(&t)) {
        if (t.size() != 7 || (t[0] != video && t[0] != audio))
            continue;
        // A failed conversion still writes to the output, so the sample is meaningful only after
        // true.
        if (!ToNumber(t[3], &sample->offset) || !ToNumber(t[6], &sample->size))
            continue;
        sample->kind = t[0] == video ? SampleKind::Video : SampleKind::Audio;
        return true;
    }
    return false;
}

bool IndexLogReader::NextChunk(quint64 *offset, quint64 *size)
{
    QStringList t;
    while (NextTokens(&t)) {
        if (t.size() == 2 && ToNumber(t[0], offset) && ToNumber(t[1], size))
            return true;
    }
    return false;
}
