// What the result views call on the scan result page: the Space-key
// handlers of its three kinds of view, its "Tag/bookmark" menu and its
// recover action. The page implements it and registers itself; the views
// reach it through CurrentResultPage(), so the kit needs no page code.
#pragma once

class QAction;
class QMenu;

class ResultPageServices
{
public:
    virtual ~ResultPageServices() = default;

    // Space in a left tree, the details tree, the thumbnail or column list.
    virtual void OnLeftTreeKeyPressed() = 0;
    virtual void OnRightTreeKeyPressed() = 0;
    virtual void OnListKeyPressed() = 0;
    // The page's "Tag/bookmark" menu, built once and kept by the page.
    virtual QMenu *BuildTagMenu() = 0;
    // The page's "&Recover..." action (kept by the page).
    virtual QAction *RecoverAction() = 0;
};

// The result page when it is built and when it goes; it is the page that
// GlobalApp::ScanResultPageSelf names.
void RegisterResultPage(ResultPageServices *page);
void UnregisterResultPage(const ResultPageServices *page);

// Sets GlobalApp::ScanResultPage from GlobalApp::ScanResultPageSelf and
// returns that page; null while there is no result page.
ResultPageServices *CurrentResultPage();
