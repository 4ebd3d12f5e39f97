// Fakes of the platform services for tests: they record what the code under
// test asked for and answer with what the test set up.
#pragma once

#include "platform/Platform.h"

#include <QDeadlineTimer>
#include <QMap>
#include <QMutex>
#include <QMutexLocker>
#include <QStringList>
#include <QWaitCondition>
#include <QVariantMap>

#include <memory>
#include <utility>
#include <vector>

namespace fakes {

class FakePlatformPaths final : public platform::PlatformPaths
{
public:
    QString applicationDir;
    QString tempDir;
    QString ApplicationDir() const override { return applicationDir; }
    QString TempDir() const override { return tempDir; }
    QString TranslationDir() const override { return applicationDir + QStringLiteral("/Translation"); }
};

class FakeProcessRunner final : public platform::ProcessRunner
{
public:
    struct Call
    {
        QString program;
        QStringList arguments;
        int timeoutMs;
        QString workingDirectory;
        bool hadStopCheck = false;
        bool ownProcessGroup = false;
    };
    // What a run with exactly these arguments prints and ends with; runs
    // without an answer get nextResult.
    struct Answer
    {
        QStringList arguments;
        QByteArray output;
        int exitCode = 0;
    };
    std::vector<Call> calls;
    platform::ProcessResult nextResult;
    std::vector<Answer> answers;

    // While held, every run waits inside Run until Release; WaitForHeldRuns
    // follows the runs as they arrive. Runs may come from any thread.
    void Hold()
    {
        QMutexLocker lock(&m_lock);
        m_held = true;
    }
    void Release()
    {
        QMutexLocker lock(&m_lock);
        m_held = false;
        m_changed.wakeAll();
    }
    // True once `count` runs are waiting in the hold (false after 30 s).
    bool WaitForHeldRuns(int count = 1)
    {
        QMutexLocker lock(&m_lock);
        QDeadlineTimer deadline(30000);
        while (m_waiting < count)
            if (!m_changed.wait(&m_lock, deadline))
                return false;
        return true;
    }
    // Runs that are inside Run now (held or answering).
    int RunsInside()
    {
        QMutexLocker lock(&m_lock);
        return m_waiting;
    }
    // An answer given once, to the next run with its arguments, before
    // `answers` is looked at; queued answers of the same arguments go in
    // order. Safe while runs go on.
    void QueueAnswer(Answer answer)
    {
        QMutexLocker lock(&m_lock);
        m_queued.push_back(std::move(answer));
    }
    // Copies, so a test may read while runs go on.
    std::vector<Call> Calls()
    {
        QMutexLocker lock(&m_lock);
        return calls;
    }

    platform::ProcessResult Run(const QString &program, const QStringList &arguments,
                                int timeoutMs) override
    {
        return Answered({program, arguments, timeoutMs, QString(), false});
    }
    platform::ProcessResult Run(const QString &program, const QStringList &arguments,
                                const platform::ProcessOptions &options) override
    {
        return Answered({program, arguments, options.timeoutMs, options.workingDirectory,
                         bool(options.stopRequested), options.ownProcessGroup});
    }

private:
    platform::ProcessResult Answered(Call call)
    {
        QMutexLocker lock(&m_lock);
        const QStringList arguments = call.arguments;
        calls.push_back(std::move(call));
        ++m_waiting;
        m_changed.wakeAll();
        while (m_held)
            m_changed.wait(&m_lock);
        --m_waiting;
        for (auto queued = m_queued.begin(); queued != m_queued.end(); ++queued) {
            if (queued->arguments != arguments)
                continue;
            platform::ProcessResult result;
            result.started = result.finished = true;
            result.exitCode = queued->exitCode;
            result.standardOutput = queued->output;
            m_queued.erase(queued);
            return result;
        }
        for (const Answer &answer : answers) {
            if (answer.arguments != arguments)
                continue;
            platform::ProcessResult result;
            result.started = result.finished = true;
            result.exitCode = answer.exitCode;
            result.standardOutput = answer.output;
            return result;
        }
        return nextResult;
    }

    QMutex m_lock;
    QWaitCondition m_changed;
    bool m_held = false;
    int m_waiting = 0;
    std::vector<Answer> m_queued;
};

class FakeCompanionLauncher final : public platform::CompanionLauncher
{
public:
    struct Launch
    {
        QString program;
        QString workingDir;
        QStringList arguments;
    };
    std::vector<Launch> launches;
    bool startSucceeds = true;

    using platform::CompanionLauncher::StartDetached;
    bool StartDetached(const QString &program, const QStringList &arguments, const QString &workingDir) override
    {
        launches.push_back({program, workingDir, arguments});
        return startSucceeds;
    }
};

// Disks that answer the ATA queries with canned blocks; every command sent
// is logged as "<node> <command>".
class FakeSmartQuery final : public platform::SmartQuery
{
public:
    struct Disk
    {
        bool identifyOk = false;
        bool identifyPacketOk = false;
        bool smartEnableOk = false;
        bool readDataOk = false;
        bool readThresholdsOk = false;
        platform::AtaBlock identify{};
        platform::AtaBlock data{};
        platform::AtaBlock thresholds{};
    };
    QMap<QString, Disk> disks; // by device node; other nodes do not open
    QStringList commands;

    std::unique_ptr<platform::AtaDevice> Open(const QString &deviceNode) override
    {
        if (!disks.contains(deviceNode))
            return nullptr;
        return std::make_unique<Device>(*this, deviceNode);
    }

private:
    class Device final : public platform::AtaDevice
    {
    public:
        Device(FakeSmartQuery &owner, QString node) : m_owner(owner), m_node(std::move(node)) {}
        bool Identify(platform::AtaBlock &block) override
        {
            return Answer("identify", disk().identifyOk, disk().identify, block);
        }
        bool IdentifyPacket(platform::AtaBlock &block) override
        {
            return Answer("identify-packet", disk().identifyPacketOk, disk().identify, block);
        }
        bool SmartEnable() override
        {
            Log("smart-enable");
            return disk().smartEnableOk;
        }
        bool SmartReadData(platform::AtaBlock &block) override
        {
            return Answer("smart-read-data", disk().readDataOk, disk().data, block);
        }
        bool SmartReadThresholds(platform::AtaBlock &block) override
        {
            return Answer("smart-read-thresholds", disk().readThresholdsOk, disk().thresholds, block);
        }

    private:
        const Disk &disk() const { return m_owner.disks[m_node]; }
        void Log(const char *command) { m_owner.commands << m_node + QLatin1Char(' ') + QLatin1String(command); }
        bool Answer(const char *command, bool ok, const platform::AtaBlock &canned, platform::AtaBlock &block)
        {
            Log(command);
            if (ok)
                block = canned;
            return ok;
        }
        FakeSmartQuery &m_owner;
        QString m_node;
    };
};

// Keeps every store in memory; stores opened twice on one location share values.
class MemorySettingsProvider final : public platform::SettingsProvider
{
public:
    QMap<QString, QVariantMap> stores; // key: organisation + "|" + application
    bool syncSucceeds = true;

    std::unique_ptr<platform::SettingsStore> Open(const platform::SettingsLocation &location) override
    {
        return std::make_unique<Store>(*this, location.organisation + QLatin1Char('|') + location.application);
    }

private:
    class Store final : public platform::SettingsStore
    {
    public:
        Store(MemorySettingsProvider &owner, QString key) : m_owner(owner), m_key(std::move(key)) {}
        QVariant Value(const QString &name, const QVariant &defaultValue) const override
        {
            return m_owner.stores.value(m_key).value(name, defaultValue);
        }
        void SetValue(const QString &name, const QVariant &value) override
        {
            m_owner.stores[m_key].insert(name, value);
        }
        bool Contains(const QString &name) const override
        {
            return m_owner.stores.value(m_key).contains(name);
        }
        void Remove(const QString &name) override { m_owner.stores[m_key].remove(name); }
        bool Sync() override { return m_owner.syncSucceeds; }

    private:
        MemorySettingsProvider &m_owner;
        QString m_key;
    };
};

// Maps disk and volume numbers to files (image files in tests), so that the
// sector dispatcher runs without real disks.
class FakeDiskEnumerator final : public platform::DiskEnumerator
{
public:
    QMap<int, QString> nodes; // disk index -> path
    // Geometry the system reports for a disk; others are read from their file.
    QMap<int, platform::DiskGeometry> geometry;
    int refreshes = 0;
    void Refresh() override { ++refreshes; }
    QString DiskNode(int diskIndex) const override { return nodes.value(diskIndex); }
    platform::DiskGeometry Geometry(int diskIndex) const override
    {
        return geometry.contains(diskIndex) ? geometry.value(diskIndex) : DiskEnumerator::Geometry(diskIndex);
    }
};

// Volumes by letter index: `nodes` names files for sector reads alone;
// `volumes` is the full report of the volume list (its nodes are used when
// `nodes` has no entry for the index).
class FakeVolumeEnumerator final : public platform::VolumeEnumerator
{
public:
    QMap<int, QString> nodes; // letter index -> path
    std::vector<platform::VolumeInfo> volumes;
    QString VolumeNode(int letterIndex) const override
    {
        if (nodes.contains(letterIndex))
            return nodes.value(letterIndex);
        return letterIndex >= 0 && size_t(letterIndex) < volumes.size() ? volumes[size_t(letterIndex)].node
                                                                          : QString();
    }
    std::vector<platform::VolumeInfo> ListVolumes() const override { return volumes; }
};

} // namespace fakes
