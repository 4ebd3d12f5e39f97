// What a scan found, as Digital Forensics XML: the fileobject elements
// fiwalk and the TSK-based tools write (filename, name_type, filesize,
// alloc or unalloc, times, byte_runs and hashdigest), in one volume element
// placed where the source holds the volume, so that forensic tools read the
// result. A file's byte runs and digests come from one walk of its reader
// over its data (the walk the preview and saving take), told by the readers'
// read witness where on the source each piece it handed on was read.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <vector>

#include <memory>

class QSaveFile;
class QXmlStreamWriter;
struct FoundEntry;

namespace headless {

struct TreeEntry;

// One piece of a file: `bytes` at `fileOffset` of the file, read from byte
// `sourceOffset` of the source; `zeros`: a hole that no read gave.
struct ByteRun
{
    quint64 fileOffset = 0;
    quint64 sourceOffset = 0;
    quint64 bytes = 0;
    bool zeros = false;
};

// Where a file's data lies and its digests, as one walk found them.
struct FileRuns
{
    std::vector<ByteRun> runs;
    quint64 walked = 0;   // bytes the walk handed on
    bool whole = false;   // the walk went through the file's size without a break
    bool located = false; // every byte walked lies in a run (read from the source, or a hole)
    QByteArray md5, sha256; // hex, of the walked bytes; empty unless whole
};

// Walks `entry` with the reader of file-system kind `readerKind` (a
// volume's FileSysKind; 2 for the signature scan's files). The runs count
// only when the source, read again through the reader, holds the walked
// bytes at each run's place: a reader may change a buffer after reading it
// (NTFS record fixups), and a run that points at other bytes is no run of
// the file.
FileRuns WalkFileRuns(quint8 readerKind, FoundEntry &entry);

// The report, written as the entries come and kept only when Finish says so.
class DfxmlReport
{
public:
    DfxmlReport();
    ~DfxmlReport();
    // Opens `file` (which must not exist) and writes the head: the creator
    // with the command line, the source file and the volume at byte
    // `volumeOffset` of it with its sector size and file-system name. False
    // with the reason in `why`.
    bool Begin(const QString &file, const QStringList &commandLine, const QString &source, quint64 volumeOffset,
               quint32 sectorSize, const QString &fileSystem, QString *why);
    // One fileobject: a folder with its name and times; a file with its
    // runs (given relative to the source) and digests when located.
    void Add(const TreeEntry &entry, qint64 modified, qint64 created, const FileRuns *runs);
    // Closes the elements, writes the file and reads it back: true when it
    // is well-formed XML holding every fileobject added.
    bool Finish(QString *why);
    int Count() const { return m_count; }

private:
    std::unique_ptr<QSaveFile> m_file;
    std::unique_ptr<QXmlStreamWriter> m_xml;
    QString m_path;
    quint64 m_volumeOffset = 0;
    int m_count = 0;
};

} // namespace headless
