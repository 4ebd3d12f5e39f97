// Storage arrivals and removals as the kernel announces them: a netlink
// socket of the kernel's device events (no udev needed, so it works in
// containers too), read in the GUI thread through a socket notifier.
#pragma once

#include <QByteArray>
#include <QMap>
#include <QMetaType>
#include <QObject>
#include <QString>

class QSocketNotifier;

namespace platform {

// One kernel device event: "ACTION@DEVPATH", then NUL-separated KEY=VALUE
// fields.
struct DeviceEvent
{
    QByteArray action;  // from the header
    QByteArray devpath; // from the header
    QMap<QByteArray, QByteArray> fields;
};

// Reads a datagram within its `length`; fields without "=" and a last field
// cut off without its NUL are skipped. False when the header is not
// "ACTION@DEVPATH".
bool ParseDeviceEvent(const char *data, qsizetype length, DeviceEvent &event);

// A block device added or removed, or a medium changed in a card reader
// ("change" with DISK_MEDIA_CHANGE=1). Loop devices attached or detached
// give only plain "change" events and do not count.
bool IsStorageChange(const DeviceEvent &event);

// An "add" or "remove" of a partition (DEVTYPE=partition); `added` tells
// which. False for every other event.
bool IsPartitionChange(const DeviceEvent &event, bool *added);

// The device's name: DEVNAME, else the last part of the path.
QString DeviceEventName(const DeviceEvent &event);

// A block device's event as the drive list weighs it: which device, the
// whole disk it belongs to and what happened. Plain "change" events count
// here too (a loop device's file attached, a resize, a rescan asked for):
// whether they concern storage the program lists is for the list to say.
struct BlockDeviceEvent
{
    enum class Kind { Added, Removed, MediumChanged, Changed };
    QString name; // "sdb1", "loop3"
    QString disk; // the whole disk: "sdb", "loop3"
    Kind kind = Kind::Changed;
    bool partition = false;
};

// False for an event of another subsystem or one without an action the
// block layer sends.
bool ReadBlockDeviceEvent(const DeviceEvent &event, BlockDeviceEvent &out);

class DeviceWatcher : public QObject
{
    Q_OBJECT
public:
    explicit DeviceWatcher(QObject *parent = nullptr);
    ~DeviceWatcher() override;

    // False when the system gave no event socket (then nothing is reported).
    bool IsListening() const { return m_socket >= 0; }
    // Stops reading the kernel's events (tests that feed datagrams
    // themselves keep other devices' events out).
    void Close();

    // One received datagram and the netlink port it came from: only the
    // kernel's (port 0) are read.
    void HandleDatagram(const char *data, qsizetype length, quint32 senderPort);

    // The largest datagram read; longer ones are read cut to this length.
    static constexpr int kMaxDatagram = 8192;

signals:
    void StorageChanged(const QString &deviceName);
    // A partition came (added true) or went; emitted after StorageChanged
    // for the same event. Whole disks and medium changes do not count.
    void PartitionChanged(const QString &deviceName, bool added);
    // Every block device's event of the kernel, the plain changes too;
    // emitted before StorageChanged.
    void BlockChanged(const platform::BlockDeviceEvent &event);

private:
    void ReadPending();

    int m_socket = -1;
    QSocketNotifier *m_notifier = nullptr;
};

} // namespace platform
Q_DECLARE_METATYPE(platform::BlockDeviceEvent)
