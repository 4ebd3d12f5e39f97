// The drive monitor's fixture disks (make_monitor_disks.sh) attached to
// loop devices for one test: attached on construction, unmounted and
// detached by the destructor however the test ends.
#pragma once

#include "FixtureRun.h"

#include <QFile>
#include <QMap>
#include <QString>

class MonitorLoopDisks
{
public:
    // `images` is the folder the script's "images" mode filled.
    explicit MonitorLoopDisks(QString images) : m_images(std::move(images))
    {
        m_attached = RunFixtureScript(QStringLiteral("make_monitor_disks.sh"), {QStringLiteral("attach"), m_images},
                                      60000, &m_error);
        if (!m_attached)
            return;
        QFile list(m_images + QStringLiteral("/attached"));
        if (!list.open(QIODevice::ReadOnly))
            return;
        for (const QByteArray &line : list.readAll().split('\n')) {
            const QList<QByteArray> fields = line.split(' ');
            if (fields.size() == 2)
                m_loops.insert(QString::fromUtf8(fields[0]), QString::fromUtf8(fields[1]).mid(5));
        }
    }
    ~MonitorLoopDisks()
    {
        QString ignored;
        RunFixtureScript(QStringLiteral("make_monitor_disks.sh"), {QStringLiteral("detach"), m_images}, 60000,
                         &ignored);
    }
    MonitorLoopDisks(const MonitorLoopDisks &) = delete;
    MonitorLoopDisks &operator=(const MonitorLoopDisks &) = delete;

    bool Attached() const { return m_attached; }
    // The machine has no loop device to give (the test skips).
    bool NoLoopDevice() const { return !m_attached && m_error.contains(QLatin1String("no loop device")); }
    const QString &Error() const { return m_error; }
    // Block name ("loop3") of an image ("mbr", "gpt", "none", "four").
    QString Block(const QString &image) const { return m_loops.value(image); }
    QString Node(const QString &image) const { return QStringLiteral("/dev/") + Block(image); }
    int Count() const { return m_loops.size(); }

private:
    QString m_images;
    QString m_error;
    bool m_attached = false;
    QMap<QString, QString> m_loops;
};
