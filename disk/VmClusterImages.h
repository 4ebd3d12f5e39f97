// Virtual-machine disks whose data lies in clusters found through tables,
// whole or compressed: streamOptimized VMDK files (deflate-compressed grains
// behind markers, the grain directory in the footer when the header says it
// is at the end) and QCOW2 images of versions 2 and 3 (L1 and L2 tables,
// zlib or zstd compressed clusters, backing files, internal snapshots).
//
// An open checks the file's structures and says in a sentence why it
// refuses one: an encrypted image, incompatible features it does not know,
// tables that cannot be, a backing chain that loops or leaves the image's
// folder. Files are only ever opened read-only. Reads are safe from any
// thread; what cannot be read (clusters past the end of the file, a
// compressed cluster that does not inflate to its size) stays zero and
// makes the read fail.
#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>

#include <memory>

// One internal snapshot of a QCOW2 image.
struct VmImageSnapshot
{
    QString Id;
    QString Name;
    qint64 DateSeconds = 0; // seconds since 1970 (UTC)
    qint64 DiskBytes = 0;   // the virtual disk's size when it was taken
};

class VmClusterImage
{
public:
    virtual ~VmClusterImage();

    // Bytes of the virtual disk.
    quint64 Size() const { return m_size; }
    // `bytes` from byte `offset` of the virtual disk into `out`; what is not
    // read (past the disk, damage, a failed file read) is zero. False when
    // any part was not read.
    virtual bool Read(quint64 offset, quint8 *out, quint64 bytes) = 0;
    // Bytes of the virtual disk whose clusters the tables place at or past
    // the end of the file (its backing files' included); they read as
    // failed. Walks every table once.
    virtual quint64 BytesPastFile() { return 0; }

    // "streamOptimized", "QCOW2 v2", "QCOW2 v3 zstd"...
    QString KindText() const { return m_kindText; }
    // The QCOW2 image's internal snapshots; the reads give its active state.
    const QList<VmImageSnapshot> &Snapshots() const { return m_snapshots; }
    // The file names of the backing chain below this image, nearest first.
    const QStringList &BackingFiles() const { return m_backingFiles; }

protected:
    quint64 m_size = 0;
    QString m_kindText;
    QList<VmImageSnapshot> m_snapshots;
    QStringList m_backingFiles;
};

// True when the file at `path` begins with a VMDK sparse header whose flags
// say its grains are compressed (the streamOptimized layout).
bool IsCompressedVmdkExtent(const QString &path);

// Opens a streamOptimized VMDK extent file; null with `why` set when it
// cannot be read.
std::unique_ptr<VmClusterImage> OpenStreamVmdk(const QString &path, QString *why);

// True when the file begins with the QCOW2 magic "QFI\xfb".
bool IsQcow2File(const QString &path);

// Opens a QCOW2 image and its backing files (only from the image's own
// folder); null with `why` set when it cannot be read.
std::unique_ptr<VmClusterImage> OpenQcow2(const QString &path, QString *why);
