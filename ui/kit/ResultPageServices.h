// What the result views and the preview window call on the scan result
// page: the Space-key handlers of its three kinds of view, its
// "Tag/bookmark" menu, its recover action and the preview's Recover and
// paging. The page implements it and registers itself; the views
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
    // The preview window's Recover: recovers the item selected in the
    // page's current view, the file being previewed.
    virtual void OnRecoverSelectedFiles() = 0;
    // The preview window's paging buttons; nothing until the page shows
    // PDF pages.
    virtual void ShowPDFPreviousPage() {}
    virtual void ShowPDFNextPage() {}
};

// The result page when it is built and when it goes; it is the page that
// GlobalApp::ScanResultPageSelf names.
void RegisterResultPage(ResultPageServices *page);
void UnregisterResultPage(const ResultPageServices *page);

// Sets GlobalApp::ScanResultPage from GlobalApp::ScanResultPageSelf and
// returns that page; null while there is no result page.
ResultPageServices *CurrentResultPage();
