// Fakes of the platform services for tests: they record what the code under
// test asked for and answer with what the test set up.
#pragma once

#include "platform/Platform.h"

#include <QMap>
#include <QVariantMap>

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
    };
    std::vector<Call> calls;
    platform::ProcessResult nextResult;

    platform::ProcessResult Run(const QString &program, const QStringList &arguments,
                                int timeoutMs) override
    {
        calls.push_back({program, arguments, timeoutMs});
        return nextResult;
    }
};

class FakeCompanionLauncher final : public platform::CompanionLauncher
{
public:
    struct Launch
    {
        QString program;
        QString workingDir;
    };
    std::vector<Launch> launches;
    bool startSucceeds = true;

    bool StartDetached(const QString &program, const QString &workingDir) override
    {
        launches.push_back({program, workingDir});
        return startSucceeds;
    }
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
    QString DiskNode(int diskIndex) const override { return nodes.value(diskIndex); }
};

class FakeVolumeEnumerator final : public platform::VolumeEnumerator
{
public:
    QMap<int, QString> nodes; // letter index -> path
    QString VolumeNode(int letterIndex) const override { return nodes.value(letterIndex); }
};

} // namespace fakes
