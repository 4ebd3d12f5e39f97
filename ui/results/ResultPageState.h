// Program-wide state of the result page that its views, the recover flow
// and the readers' completion read besides the page itself. It lives with
// the page (GUI side) because nothing below the widgets writes it yet.
#pragma once

#include "ui/kit/FileTypeIcon.h"

#include <QElapsedTimer>
#include <QHash>
#include <QIcon>
#include <QString>

#include <array>
#include <atomic>

struct ResultPageState
{
    // The right pane's thumbnail and column views (GlobalApp::DetailsViewActive
    // is the details view; exactly one of the three is 1).
    quint8 ThumbViewShown = 0;
    quint8 ColumnViewShown = 0;
    // "Stop showing items" was pressed; each right-pane listing clears it
    // when it starts.
    std::atomic<quint8> ItemFillStopRequested{0};
    // The saving run's abort question was answered with continue or with
    // saving the current file first.
    std::atomic<quint8> SaveAbortAnswered{0};
    std::atomic<quint8> CleaningFoundLists{0}; // the found lists are being freed
    std::atomic<quint8> ApfsOpenFailed{0};     // an encrypted APFS volume could not be opened
    // The folder whose contents the right pane shows.
    quint64 RightPaneFolderId = 0;
    quint8 ResumedFromScanInfo = 0;            // the result was loaded from a scan-information file
    std::array<quint32, 2> ThumbIconSize{{62, 62}}; // thumbnail icon size (two copies)
    QElapsedTimer ScanElapsedTimer;            // restarted by every scan start
    // The marked data per list (folder tree, File Type, deleted, tags), as
    // the page last published it; the status line reads it.
    struct
    {
        std::array<qint64, 4> Bytes{};
        std::array<qint32, 4> Folders{};
        std::array<qint32, 4> Files{};
    } SelectionTotals;
    // System icons by file extension, filled by the page's icon function;
    // the one cache of the pages' file icons (ui/kit/FileTypeIcon.h).
    QHash<QString, QIcon> &ExtensionIconCache = FileIconCache();
};

extern ResultPageState gPageState;
