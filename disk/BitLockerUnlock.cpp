#include "disk/BitLockerUnlock.h"

#include "disk/BitLockerVolume.h"

#include <QStringList>

#include <cstring>

namespace {

class UnavailableEngine final : public BitLockerUnlockEngine
{
public:
    bool Available() const override { return false; }
    bool OpenVolume(const platform::RawDevice &, BitLockerVolumeContext &) override { return false; }
    bool ReadMetadata(const platform::RawDevice &, BitLockerVolumeContext &, const QByteArray &, bool *) override
    {
        return false;
    }
    bool ReadKeyFile(const platform::RawDevice &, BitLockerVolumeContext &, QFile &, QByteArray &) override
    {
        return false;
    }
    void FreeMetadata(BitLockerVolumeContext &) override {}
    bool GetFvek(BitLockerVolumeContext &, const QByteArray *, const QByteArray *) override { return false; }
    bool VerifyKey(const platform::RawDevice &, BitLockerVolumeContext &, QByteArray &) override { return false; }
};

UnavailableEngine g_unavailable;
BitLockerUnlockEngine *g_engine = nullptr; // null: the real engine

} // namespace

BitLockerUnlockEngine &BitLockerEngine()
{
    return g_engine ? *g_engine : RealBitLockerEngine();
}

void SetBitLockerEngine(BitLockerUnlockEngine *engine)
{
    g_engine = engine;
}

BitLockerUnlockEngine &UnavailableBitLockerEngine()
{
    return g_unavailable;
}

bool IsRecoveryPassword(const QString &text)
{
    if (!text.contains(QLatin1Char('-')))
        return false;
    const QStringList groups = text.split(QLatin1Char('-'), Qt::SkipEmptyParts);
    if (groups.size() != 8)
        return false;
    for (const QString &group : groups)
        if (group.size() == 6)
            return true;
    return false;
}

void WipeBytes(QByteArray &bytes)
{
    if (!bytes.isEmpty())
        std::memset(bytes.data(), 0, size_t(bytes.size()));
    bytes.clear();
}

void WipeText(QString &text)
{
    if (!text.isEmpty())
        std::memset(static_cast<void *>(text.data()), 0, size_t(text.size()) * sizeof(QChar));
    text.clear();
}
