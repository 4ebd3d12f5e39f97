/*
 * Receives the kernel's device events on a netlink socket and turns them into Qt signals. The
 * socket notifier calls ReadPending, which empties the socket and hands each datagram to
 * HandleDatagram; that one drops foreign senders, parses the text and lets the free functions
 * above the class decide which signals apply. One event can raise up to three signals, in the
 * order BlockChanged, StorageChanged, PartitionChanged. The parsing and sorting functions hold no
 * state, so they work on datagrams from any source.
 */
#include "platform/DeviceWatcher.h"

#include <QSocketNotifier>

#include <linux/netlink.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace platform {

namespace {

// The multicast group the kernel sends its device events to (udev's own
// announcements go to group 2 and are not read).
constexpr quint32 kKernelEventGroup = 1;

} // namespace

bool ParseDeviceEvent(const char *data, qsizetype length, DeviceEvent &event)
{
    event = DeviceEvent();
    if (!data || length <= 0)
        return false;
    const char *end = data + length;
    // The first NUL ends the header. In "add@/block/sdb", NUL, "DEVNAME=sdb", NUL, the action is
    // "add", the devpath "/block/sdb", and the fields begin one byte after that NUL.
    const char *headerEnd = static_cast<const char *>(std::memchr(data, '\0', size_t(length)));
    if (!headerEnd)
        return false;
    const char *at = static_cast<const char *>(std::memchr(data, '@', size_t(headerEnd - data)));
    // Both sides of the "@" must hold at least one character.
    if (!at || at == data || at + 1 == headerEnd)
        return false;
    event.action = QByteArray(data, int(at - data));
    event.devpath = QByteArray(at + 1, int(headerEnd - at - 1));
    // Each search is limited to the bytes left before `end`, so a datagram without a closing NUL
    // is not read past its length.
    for (const char *field = headerEnd + 1; field < end;) {
        const char *fieldEnd = static_cast<const char *>(std::memchr(field, '\0', size_t(end - field)));
        if (!fieldEnd)
            break; // cut off
        const char *equals = static_cast<const char *>(std::memchr(field, '=', size_t(fieldEnd - field)));
        // An empty value is kept, an empty key is not. A key that comes twice keeps its last
        // value.
        if (equals && equals != field)
            event.fields.insert(QByteArray(field, int(equals - field)),
                                QByteArray(equals + 1, int(fieldEnd - equals - 1)));
        field = fieldEnd + 1;
    }
    return true;
}

bool IsStorageChange(const DeviceEvent &event)
{
    if (event.fields.value("SUBSYSTEM") != "block")
        return false;
    // The ACTION field goes before the header; the header's action serves when the field is
    // missing.
    const QByteArray action = event.fields.value("ACTION", event.action);
    if (action == "add" || action == "remove")
        return true;
    return action == "change" && event.fields.value("DISK_MEDIA_CHANGE") == "1";
}

bool IsPartitionChange(const DeviceEvent &event, bool *added)
{
    if (event.fields.value("SUBSYSTEM") != "block" || event.fields.value("DEVTYPE") != "partition")
        return false;
    // `added` is written only when the function returns true; on false the caller's value stays as
    // it was.
    const QByteArray action = event.fields.value("ACTION", event.action);
    if (action != "add" && action != "remove")
        return false;
    *added = action == "add";
    return true;
}

QString DeviceEventName(const DeviceEvent &event)
{
    const QByteArray name = event.fields.value("DEVNAME");
    // Without a slash lastIndexOf gives -1, so mid(0) keeps the whole name: "sdb1" and "/dev/sdb1"
    // both give "sdb1".
    if (!name.isEmpty())
        return QString::fromLocal8Bit(name.mid(name.lastIndexOf('/') + 1));
    return QString::fromLocal8Bit(event.devpath.mid(event.devpath.lastIndexOf('/') + 1));
}

bool ReadBlockDeviceEvent(const DeviceEvent &event, BlockDeviceEvent &out)
{
    out = BlockDeviceEvent();
    if (event.fields.value("SUBSYSTEM") != "block")
        return false;
    const QByteArray action = event.fields.value("ACTION", event.action);
    if (action == "add")
        out.kind = BlockDeviceEvent::Kind::Added;
    else if (action == "remove")
        out.kind = BlockDeviceEvent::Kind::Removed;
    else if (action == "change")
        out.kind = event.fields.value("DISK_MEDIA_CHANGE") == "1" ? BlockDeviceEvent::Kind::MediumChanged
                                                                  : BlockDeviceEvent::Kind::Changed;
    else
        return false;
    out.name = DeviceEventName(event);
    out.partition = event.fields.value("DEVTYPE") == "partition";
    out.disk = out.name;
    if (out.partition) {
        // ".../block/sdb/sdb1": the folder above a partition is its disk.
        const QList<QByteArray> parts = event.devpath.split('/');
        // For "/devices/x/block/sdb/sdb1" the last but one part is "sdb". If the path has no such
        // part, `disk` keeps the partition's own name.
        if (parts.size() >= 2 && !parts.at(parts.size() - 2).isEmpty())
            out.disk = QString::fromLocal8Bit(parts.at(parts.size() - 2));
    }
    return !out.name.isEmpty();
}

DeviceWatcher::DeviceWatcher(QObject *parent) : QObject(parent)
{
    // SOCK_NONBLOCK is needed because ReadPending reads until the socket has no more; a blocking
    // socket would hang the GUI thread on the last pass.
    const int fd = ::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, NETLINK_KOBJECT_UEVENT);
    if (fd < 0)
        return;
    sockaddr_nl address{};
    address.nl_family = AF_NETLINK;
    address.nl_groups = kKernelEventGroup;
    if (::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
        ::close(fd);
        // m_socket is still -1 here, so IsListening() reports false and no notifier exists.
        return;
    }
    m_socket = fd;
    m_notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &DeviceWatcher::ReadPending);
}

DeviceWatcher::~DeviceWatcher()
{
    Close();
}

void DeviceWatcher::Close()
{
    // The notifier goes before the descriptor it watches is closed. Resetting both members lets
    // the destructor call Close() again after an explicit call.
    delete m_notifier;
    m_notifier = nullptr;
    if (m_socket >= 0)
        ::close(m_socket);
    m_socket = -1;
}

void DeviceWatcher::ReadPending()
{
    char buffer[kMaxDatagram];
    for (;;) {
        // The address and message header are set up anew on each pass, because recvmsg overwrites
        // msg_namelen with the length it received.
        sockaddr_nl sender{};
        iovec part{buffer, sizeof buffer};
        msghdr message{};
        message.msg_name = &sender;
        message.msg_namelen = sizeof sender;
        message.msg_iov = &part;
        message.msg_iovlen = 1;
        const ssize_t received = ::recvmsg(m_socket, &message, 0);
        if (received < 0) {
            if (errno == EINTR)
                continue;
            return; // EAGAIN: all read; ENOBUFS: events were lost, later ones still come
        }
        // A shorter address would leave nl_pid at the zero set above, which HandleDatagram takes
        // for the kernel.
        if (message.msg_namelen < sizeof sender)
            continue;
        HandleDatagram(buffer, qsizetype(received), sender.nl_pid);
    }
}

void DeviceWatcher::HandleDatagram(const char *data, qsizetype length, quint32 senderPort)
{
    // Any process may send to the group; only the kernel's events count.
    if (senderPort != 0)
        return;
    DeviceEvent event;
    if (!ParseDeviceEvent(data, qMin<qsizetype>(length, kMaxDatagram), event))
        return;
    // The block event goes out before the storage filter below. A loop device's plain "change"
    // therefore raises BlockChanged alone, while an added partition raises all three signals.
    BlockDeviceEvent block;
    if (ReadBlockDeviceEvent(event, block))
        emit BlockChanged(block);
    if (!IsStorageChange(event))
        return;
    const QString name = DeviceEventName(event);
    emit StorageChanged(name);
    bool added = false;
    if (IsPartitionChange(event, &added))
        emit PartitionChanged(name, added);
}

} // namespace platform
