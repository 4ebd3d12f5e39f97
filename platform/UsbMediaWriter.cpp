/*
 * Turns an identified USB disk into boot media, with a gate in front and a string as the result of
 * each step. Reidentify must succeed first: it stores the node, device number, size and identity
 * that the later steps rely on, and clears the node when it refuses. Clean writes through a
 * descriptor of its own, while partitioning, formatting, copying and the read-back go through
 * RunTool, which calls StillTheDisk before it starts a program. An empty string means success, so
 * a caller stops at the first text that is not empty and shows it.
 */
#include "platform/UsbMediaWriter.h"

#include "platform/DeviceEnumerators.h"
#include "platform/RawDevice.h"
#include "platform/SysfsDiskIdentity.h"
#include "platform/SystemDisk.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace platform {

namespace {

// The unit of the erase and of the file comparison, and the divisor that turns partition bytes
// into the MiB figures given to parted and mtools.
constexpr qint64 kMiB = qint64(1) << 20;
constexpr int kPartitionLimitMs = 120000;
constexpr int kFormatLimitMs = 600000;
// The boot image is more than half a gigabyte; a slow stick takes long.
constexpr int kCopyLimitMs = 3 * 3600 * 1000;
// All four limits are milliseconds held in an int; the longest, three hours, is 10,800,000 and
// fits easily.
constexpr int kReadBackLimitMs = 600000;

const QStringList &ToolNames()
{
    static const QStringList names = {QStringLiteral("parted"), QStringLiteral("mkfs.vfat"), QStringLiteral("mcopy")};
    return names;
}

// The text is copied into a QString at once, because strerror may reuse its buffer on the next
// call.
QString ErrnoText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Returns at most 4 MiB, and an empty array when the file cannot be opened. For the sysfs device
// number that emptiness leads to a refusal, since "" never equals a "major:minor" text.
QByteArray ReadSmallFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.read(1 << 22);
}

// The first line the tool printed on its error output, else on its output.
QString FirstLine(const ProcessResult &result)
{
    // Standard error goes first because tools put their complaint there. Blank lines are skipped,
    // so a message that starts with an empty line still yields its text.
    for (const QByteArray &text : {result.standardError, result.standardOutput}) {
        for (const QByteArray &line : text.split('\n')) {
            const QString trimmed = QString::fromLocal8Bit(line).trimmed();
            if (!trimmed.isEmpty())
                return trimmed;
        }
    }
    return {};
}

// Compares in blocks of 1 MiB, so a large loader is never held in memory whole. The sizes are
// compared first, which lets the loop follow the left file alone; a file that cannot be opened
// counts as different.
bool SameFileContents(const QString &a, const QString &b)
{
    QFile left(a);
    QFile right(b);
    if (!left.open(QIODevice::ReadOnly) || !right.open(QIODevice::ReadOnly) || left.size() != right.size())
        return false;
    while (!left.atEnd()) {
        if (left.read(kMiB) != right.read(kMiB))
            return false;
    }
    return true;
}

} // namespace

// The runner is kept by reference and must outlive the writer; the environment is the writer's
// own.
UsbMediaWriter::UsbMediaWriter(ProcessRunner &runner, UsbWriterEnvironment environment)
    : m_runner(runner), m_env(std::move(environment))
{
}

QString UsbMediaWriter::Tool(const QString &name) const
{
    // The fixed folders come before PATH because a desktop user's PATH often lacks the sbin
    // folders, where parted and mkfs.vfat usually live. An empty result means the tool is in
    // neither place.
    const QString inFolders = QStandardPaths::findExecutable(name, m_env.toolFolders);
    return inFolders.isEmpty() ? QStandardPaths::findExecutable(name) : inFolders;
}

// Stops at the first thing lacking, so the reason names one problem at a time. It stores nothing
// and does not replace Reidentify, which the writing steps need.
MediaCreationAvailability UsbMediaWriter::IsMediaCreationAvailable(const QString &mediaFolder,
                                                                   const QString &diskNode) const
{
    MediaCreationAvailability answer;
    if (!QFileInfo(QDir(mediaFolder).filePath(UefiLoaderPath())).isFile()) {
        answer.reason = QStringLiteral("the media folder %1 has no UEFI loader %2.").arg(mediaFolder, UefiLoaderPath());
        return answer;
    }
    for (const QString &name : ToolNames()) {
        if (Tool(name).isEmpty()) {
            answer.reason = QStringLiteral("the program %1 is not installed.").arg(name);
            return answer;
        }
    }
    // The empty node is tested first, so access() is asked only about a real path. access()
    // answers for the real user id, not the effective one.
    if (diskNode.isEmpty() || ::access(QFile::encodeName(diskNode).constData(), W_OK) != 0) {
        answer.reason = QStringLiteral("Administrator (root) rights are needed to write to %1.").arg(diskNode);
        return answer;
    }
    answer.available = true;
    return answer;
}

QString UsbMediaWriter::Reidentify(const UsbDiskIdentity &listed)
{
    // Forgetting the previous disk before any check means a refusal leaves no node behind, and
    // StillTheDisk then stops each later step. Without this, a failed second call would leave the
    // first disk open to writing.
    m_node.clear();
    m_rdev = 0;
    m_size = 0;
    const QString &node = listed.node;
    if (node.isEmpty())
        return QStringLiteral("No USB drive is selected.");
    // The kernel's name of the disk, "sdb" for "/dev/sdb", is the key for the sysfs lookups and
    // for the comparison with the system disks.
    const QString name = QFileInfo(node).fileName();
    const SysfsDiskIdentity identity = ReadSysfsDiskIdentity(name, m_env.sysRoot);
    if (!identity.present || !identity.removable || !identity.usb)
        return QStringLiteral("The drive %1 is not a removable USB drive.").arg(node);
    if (identity.serial != listed.serial)
        return QStringLiteral("The drive at %1 is not the one that was listed: its serial number changed.").arg(node);

    // stat follows the node to what is there now. A regular file that took the place of a vanished
    // node is refused by S_ISBLK.
    struct stat st {};
    if (::stat(QFile::encodeName(node).constData(), &st) != 0 || !S_ISBLK(st.st_mode))
        return QStringLiteral("The drive %1 is not there any more.").arg(node);
    // Ties the two sources together: the sysfs facts were read by name, but writing goes to the
    // node. For a node with major 8 and minor 16 the sysfs file must read "8:16", otherwise the
    // checks above described another device.
    const QString number = QString::fromLatin1(ReadSmallFile(m_env.sysRoot + QStringLiteral("/block/") + name +
                                                             QStringLiteral("/dev")))
                               .trimmed();
    if (number != QStringLiteral("%1:%2").arg(major(st.st_rdev)).arg(minor(st.st_rdev)))
        return QStringLiteral("The drive at %1 is not the one that was listed: its device number changed.").arg(node);

    const QStringList system = DisksHoldingRoot(ReadSmallFile(m_env.mountInfoPath), m_env.sysRoot);
    if (system.contains(name))
        return QStringLiteral("The drive %1 holds the running system and is never written.").arg(node);

    // This handle stays open to the end of the method, so the size, the comparison with the listed
    // device and the stored identity all come from the same opened disk.
    const RawDevice reader = RawDevice::Open(node);
    if (!reader.IsOpen()) {
        if (reader.OpenError() == EACCES || reader.OpenError() == EPERM)
            return QStringLiteral("Administrator (root) rights are needed to write to %1.").arg(node);
        return QStringLiteral("The drive %1 cannot be opened: %2.").arg(node, ErrnoText(reader.OpenError()));
    }
    const qint64 size = reader.Size();
    if (size != listed.sizeBytes)
        return QStringLiteral("The drive at %1 is not the one that was listed: its size changed.").arg(node);
    // A list that did not open the device gives no identity to compare; serial, size and device
    // number then have to suffice.
    if (listed.device.IsKnown()) {
        const QString changed = CheckChosenDevice(reader, listed.device, m_env.sysRoot);
        if (!changed.isEmpty())
            return changed + QStringLiteral(" Nothing was written.");
    }
    // The limit is 8,193 MiB, or 8,590,983,168 bytes: 8,192 for the partition and one in front of
    // it. A disk of exactly 8,192 MiB is therefore refused.
    if (size < kMinimumDiskBytes)
        return QStringLiteral("The selected USB drive is smaller than the 8 GB the recovery drive needs.");

    // Looks for mounts of the disk itself and of its partitions. With the disk at 8:16, a mounted
    // partition 8:17 does not match by its own number but does through its whole disk. The
    // exclusive open below would refuse too, but could not name the mount point.
    for (const MountEntry &mount : ParseMountInfo(ReadSmallFile(m_env.mountInfoPath))) {
        const StorageIdentity mounted = IdentityOfBlockDevice(makedev(mount.major, mount.minor));
        if (mounted.rdev == st.st_rdev || mounted.wholeDisk == st.st_rdev)
            return QStringLiteral("A file system of the drive %1 is mounted at %2: unmount it first.")
                .arg(node, mount.mountPoint);
    }

    // No one else may hold the disk: the kernel refuses an exclusive open
    // of a disk with a mounted or otherwise claimed partition.
    const int fd = ::open(QFile::encodeName(node).constData(), O_RDWR | O_EXCL | O_CLOEXEC);
    if (fd < 0) {
        // errno is saved before any string is built, since a later call may change it.
        const int error = errno;
        if (error == EACCES || error == EPERM)
            return QStringLiteral("Administrator (root) rights are needed to write to %1.").arg(node);
        if (error == EBUSY)
            return QStringLiteral("The drive %1 is in use by another program.").arg(node);
        return QStringLiteral("The drive %1 cannot be opened for writing: %2.").arg(node, ErrnoText(error));
    }
    ::close(fd);
    // Reached only when every check has passed and the trial descriptor is closed; the steps open
    // the node themselves. These four values are what "the identified disk" means from here on, so
    // they are set together.
    m_node = node;
    m_rdev = st.st_rdev;
    m_size = size;
    m_device = IdentityOfOpenDevice(reader, node, m_env.sysRoot);
    return {};
}

// A quick test by path, cheap enough to run before each tool: the node must still be a block
// device with the stored number. It does not look at size or identity again; Clean does that. The
// text starts in lower case because callers put "<step>: " in front.
QString UsbMediaWriter::StillTheDisk() const
{
    if (m_node.isEmpty())
        return QStringLiteral("no drive was identified before writing.");
    struct stat st {};
    if (::stat(QFile::encodeName(m_node).constData(), &st) != 0 || !S_ISBLK(st.st_mode) || st.st_rdev != m_rdev)
        return QStringLiteral("the drive %1 is not the identified disk any more.").arg(m_node);
    return {};
}

// Runs one outside program against the identified disk and turns its outcome into a sentence, such
// as "Formatting the USB drive failed: mkfs.vfat ended with exit code 1 (<first line>)." The disk
// is checked before each start, because minutes or hours may lie between two steps.
QString UsbMediaWriter::RunTool(const QString &step, const QString &tool, const QStringList &arguments,
                                int timeoutMs) const
{
    const QString still = StillTheDisk();
    if (!still.isEmpty())
        return step + QStringLiteral(": ") + still;
    const QString program = Tool(tool);
    if (program.isEmpty())
        return step + QStringLiteral(": the program %1 is not installed.").arg(tool);
    const ProcessResult result = m_runner.Run(program, arguments, timeoutMs);
    if (result.Succeeded())
        return {};
    // The order matters: an exit code says something only for a program that started, was not
    // stopped by the time limit and did not crash.
    QString why;
    if (!result.started)
        why = QStringLiteral("%1 could not be started: %2").arg(tool, result.errorText);
    else if (result.timedOut)
        why = QStringLiteral("%1 did not finish within %2 seconds").arg(tool).arg(timeoutMs / 1000);
    else if (result.crashed)
        why = QStringLiteral("%1 crashed").arg(tool);
    else
        why = QStringLiteral("%1 ended with exit code %2").arg(tool).arg(result.exitCode);
    const QString line = FirstLine(result);
    return step + QStringLiteral(": ") + why + (line.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(line)) +
           QLatin1Char('.');
}

QString UsbMediaWriter::Clean()
{
    const QString step = QStringLiteral("Erasing the USB drive failed");
    const QString still = StillTheDisk();
    if (!still.isEmpty())
        return step + QStringLiteral(": ") + still;
    // The comparison below is made on the opened handle, and the writes use that same handle, so
    // what was checked is what gets erased even if the node changes meanwhile.
    const RawDevice disk = RawDevice::Open(m_node, RawDevice::Access::ReadWrite);
    if (!disk.IsOpen())
        return step + QStringLiteral(": %1 cannot be opened: %2.").arg(m_node, ErrnoText(disk.OpenError()));
    if (disk.Identity().rdev != m_rdev || disk.Size() != m_size
        || IdentityOfOpenDevice(disk, m_node, m_env.sysRoot) != m_device)
        return step + QStringLiteral(": the drive %1 is not the identified disk any more.").arg(m_node);
    const QByteArray zeros(int(kMiB), '\0');
    // The first MiB holds an MBR and the main GPT, the last one the backup GPT, which a tool could
    // otherwise find and restore. The minimum size Reidentify demands keeps the second offset
    // positive and the two ranges apart.
    for (const qint64 offset : {qint64(0), m_size - kMiB}) {
        // A short write counts as a failure too.
        if (disk.WriteAt(offset, zeros.constData(), kMiB) != kMiB)
            return step + QStringLiteral(": writing to %1 failed: %2.").arg(m_node, ErrnoText(errno));
    }
    // Errors of buffered writes may show up only here, and the zeros should be on the disk before
    // parted reads it.
    if (::fsync(disk.Descriptor()) != 0)
        return step + QStringLiteral(": flushing %1 failed: %2.").arg(m_node, ErrnoText(errno));
    return {};
}

QString UsbMediaWriter::Partition()
{
    // The end is counted from the start of the disk: 1 MiB + 8,192 MiB gives "8193MiB". With -s
    // parted asks no questions, and "fat32" only sets the partition's type; Format creates the
    // file system.
    const QString end = QStringLiteral("%1MiB").arg((kPartitionStart + kPartitionBytes) / kMiB);
    return RunTool(QStringLiteral("Partitioning the USB drive failed"), QStringLiteral("parted"),
                   {QStringLiteral("-s"), m_node, QStringLiteral("mklabel"), QStringLiteral("msdos"),
                    QStringLiteral("mkpart"), QStringLiteral("primary"), QStringLiteral("fat32"),
                    QStringLiteral("%1MiB").arg(kPartitionStart / kMiB), end, QStringLiteral("set"),
                    QStringLiteral("1"), QStringLiteral("boot"), QStringLiteral("on")},
                   kPartitionLimitMs);
}

QString UsbMediaWriter::Format(const QString &label)
{
    // The file system goes inside the partition through an offset on the
    // identified whole disk, so no partition node is needed; -I because
    // the disk now carries the partition table it was just given.
    return RunTool(QStringLiteral("Formatting the USB drive failed"), QStringLiteral("mkfs.vfat"),
                   {QStringLiteral("-I"), QStringLiteral("-F"), QStringLiteral("32"), QStringLiteral("-n"), label,
                    QStringLiteral("--offset"), QString::number(kPartitionStart / 512), m_node,
                    QString::number(kPartitionBytes / 1024)},
                   kFormatLimitMs);
}

// For "/dev/sdb" this gives "/dev/sdb@@1M", the offset at which Format put the file system. Both
// derive from kPartitionStart and must stay in step.
QString UsbMediaWriter::Image() const
{
    return m_node + QStringLiteral("@@%1M").arg(kPartitionStart / kMiB);
}

QString UsbMediaWriter::CopyMedia(const QString &mediaFolder)
{
    const QString step = QStringLiteral("Copying the boot files onto the USB drive failed");
    const QDir folder(mediaFolder);
    // Hidden and system entries are asked for explicitly, or QDir would leave them out and the
    // stick would lack them. Folders are listed by their top entry only; mcopy's -s brings their
    // contents.
    const QFileInfoList entries =
        folder.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    // A folder that does not exist lists nothing as well, so it ends here too.
    if (entries.isEmpty())
        return step + QStringLiteral(": the media folder %1 is empty.").arg(mediaFolder);
    QStringList arguments{QStringLiteral("-s"), QStringLiteral("-i"), Image()};
    // Absolute paths: a name that begins with "-" stays a name.
    for (const QFileInfo &entry : entries)
        arguments << entry.absoluteFilePath();
    // mcopy takes its last argument as the target; "::/" is the root of the image given with -i.
    arguments << QStringLiteral("::/");
    return RunTool(step, QStringLiteral("mcopy"), arguments, kCopyLimitMs);
}

QString UsbMediaWriter::FlushAndVerify(const QString &mediaFolder)
{
    const QString step = QStringLiteral("Checking the written USB drive failed");
    const QString still = StillTheDisk();
    if (!still.isEmpty())
        return step + QStringLiteral(": ") + still;
    {
        // fsync on a block device writes out its cached data, including what mcopy wrote through
        // its own descriptor. The block closes the handle before the read-back starts.
        const RawDevice disk = RawDevice::Open(m_node, RawDevice::Access::ReadWrite);
        if (!disk.IsOpen() || ::fsync(disk.Descriptor()) != 0)
            return step + QStringLiteral(": flushing %1 failed: %2.").arg(m_node, ErrnoText(errno));
    }
    // Removed with its contents when the method returns, on failure as well.
    QTemporaryDir scratch;
    if (!scratch.isValid())
        return step + QStringLiteral(": no temporary folder for the read-back.");
    const QString copy = scratch.filePath(QStringLiteral("loader"));
    const QString read = RunTool(step, QStringLiteral("mcopy"),
                                 {QStringLiteral("-n"), QStringLiteral("-i"), Image(),
                                  QStringLiteral("::/") + UefiLoaderPath(), copy},
                                 kReadBackLimitMs);
    if (!read.isEmpty())
        return read;
    // Only the loader is compared; the other files rest on mcopy's exit code.
    if (!SameFileContents(copy, QDir(mediaFolder).filePath(UefiLoaderPath())))
        return step + QStringLiteral(": the UEFI loader read back from %1 differs from the media folder's.").arg(m_node);
    return {};
}

} // namespace platform
