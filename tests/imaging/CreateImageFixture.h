// What the Create Image page's tests share: the main-window environment,
// a folder locator standing for the user's folders, hand-built drive
// lists, and the page built, shown and filled as the main window brings it
// in.
#pragma once

#include "tests/ui/setup/SetupDrives.h"
#include "tests/ui/setup/SetupTestSupport.h"

#include "imaging/CreateImageWdgt.h"

#include <memory>

class CreateImageFixture
{
protected:
    void StartFixture()
    {
        m_env = new MainWindowEnvironment;
        m_locations = std::make_unique<platform::ScopedLocations>(&m_locator);
        // No disk of the machine lends its name to a test disk.
        m_disks = std::make_unique<platform::ScopedDisks>(&m_noDisks);
    }
    void EndFixture()
    {
        m_disks.reset();
        m_locations.reset();
        delete m_env;
        m_env = nullptr;
    }
    void ResetState()
    {
        ClearTestDrives();
        gApp.LanguageFlags.fill(0);
        gApp.UiScale = 1.0f;
        gApp.Theme = ThemeDark;
        gApp.ScanRunning = 0;
        gApp.ScanPaused = 0;
        gApp.SelectedDrive = nullptr;
        gApp.SegmentStart = gApp.SegmentEnd = 0;
        gApp.SegmentFirstSector = gApp.SegmentEndSector = 0;
        gApp.SegmentRangeStale = false;
        m_locator.mountPoint = QStringLiteral("/");
    }

    std::unique_ptr<CreateImageWdgt> Page()
    {
        auto page = std::make_unique<CreateImageWdgt>();
        page->resize(1050, 553);
        page->show();
        page->ResetSelection();
        page->RefreshDriveList();
        return page;
    }

    MainWindowEnvironment *m_env = nullptr;
    TestFolderLocator m_locator;
    fakes::FakeDiskEnumerator m_noDisks;
    std::unique_ptr<platform::ScopedLocations> m_locations;
    std::unique_ptr<platform::ScopedDisks> m_disks;
};
