// What the recover-from page's tests share: the main-window environment,
// a folder locator standing for the user's folders, and the page built,
// shown and filled from the hand-built drive list.
#pragma once

#include "SetupDrives.h"
#include "SetupTestSupport.h"

#include "ui/setup/RecoverFromWdgt.h"

#include <memory>

class RecoverFromFixture
{
protected:
    void StartFixture()
    {
        m_env = new MainWindowEnvironment;
        m_locations = std::make_unique<platform::ScopedLocations>(&m_locator);
    }
    void EndFixture()
    {
        m_locations.reset();
        delete m_env;
        m_env = nullptr;
    }

    // The page of the product, shown at its form size, its tiles built as
    // when the main window brings it in (switch hidden).
    std::unique_ptr<RecoverFromWdgt> Page(quint8 product = ProductDataRecovery)
    {
        m_env->UseEdition(product, 0, false);
        auto page = std::make_unique<RecoverFromWdgt>();
        page->resize(1050, 553);
        page->show();
        page->RefreshDriveTiles();
        page->HideDeepScanSwitch();
        return page;
    }

    MainWindowEnvironment *m_env = nullptr;
    TestFolderLocator m_locator;
    std::unique_ptr<platform::ScopedLocations> m_locations;
};
