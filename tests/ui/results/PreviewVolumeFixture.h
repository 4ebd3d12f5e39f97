// A result page that has scanned a FAT32 volume made by a fixture script,
// for the tests of the preview's roads: the settings store faked, the
// volume's digest kept to prove that previews never write to it.
#pragma once

#include "../kit/KitTestSupport.h"
#include "FakePlatform.h"
#include "FatScanSupport.h"
#include "FixtureRun.h"
#include "HashOracle.h"
#include "model/FoundEntry.h"
#include "ui/results/ScanResultPageWdgt.h"

#include <QTemporaryDir>

#include <memory>

struct PreviewVolumeFixture
{
    QTemporaryDir dir;
    QString image;
    QByteArray imageSum;
    std::unique_ptr<ScanResultPageWdgt> page;
    fakes::MemorySettingsProvider settings;
    std::unique_ptr<platform::ScopedSettings> scopedSettings;

    enum class Outcome { Ready, Skip, Fail };

    // Runs `script` into the folder and scans its `imageName`. Skip (with
    // `why`) when a tool is missing, Fail when the script fails.
    Outcome Prepare(const QString &script, const QString &imageName, QString *why)
    {
        PrepareKitEnvironment();
        scopedSettings = std::make_unique<platform::ScopedSettings>(&settings);
        if (!HasFatTools()) {
            *why = QStringLiteral("mtools, dosfstools or sleuthkit missing");
            return Outcome::Skip;
        }
        gApp.Product = ProductDataRecovery;
        if (!RunFixtureScript(script, {dir.path()}, 300000, why))
            return why->contains(QLatin1String("missing")) ? Outcome::Skip : Outcome::Fail;
        image = dir.filePath(imageName);
        imageSum = FileSha256(image);
        page = std::make_unique<ScanResultPageWdgt>();
        ScanFatImage(*page, image);
        return Outcome::Ready;
    }

    // True when the volume is as the script left it (or was never made).
    bool Finish()
    {
        const bool untouched = !page || FileSha256(image) == imageSum;
        page.reset();
        ClearFoundModel();
        FreeGlobalDriveList();
        DeleteFatReader();
        scopedSettings.reset();
        FinishKitEnvironment();
        return untouched;
    }

    QString Source(const QString &name) const { return dir.filePath(QStringLiteral("src/") + name); }

    // The live file of that name.
    static const FoundEntry *File(const QString &name)
    {
        for (FoundEntry *e = gApp.FoundListHead; e; e = e->next) {
            int n = 0;
            while (e->name && n < 255 && e->name[n])
                ++n;
            if (!IsFolderEntry(*e) && e->name && QString::fromUtf16(e->name, n) == name)
                return e;
        }
        return nullptr;
    }
};

// The steps of an initTestCase on the fixture.
#define PREPARE_PREVIEW_VOLUME(fixture, script, image)                                                          \
    do {                                                                                                        \
        QString why_;                                                                                           \
        switch ((fixture).Prepare(QStringLiteral(script), QStringLiteral(image), &why_)) {                      \
        case PreviewVolumeFixture::Outcome::Skip: QSKIP(qPrintable(why_));                                      \
        case PreviewVolumeFixture::Outcome::Fail: QFAIL(qPrintable(why_));                                      \
        case PreviewVolumeFixture::Outcome::Ready: break;                                                       \
        }                                                                                                       \
    } while (false)
