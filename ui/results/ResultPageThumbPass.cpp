// Thumbnails of found pictures in the right pane's thumbnail view: when the
// list scrolls (or has just been filled), the items in sight are walked
// from the first one; picture items are extracted through the source's
// reader into a temporary file, optionally converted, loaded, squeezed into
// the square thumbnail and deleted again, each once per thumbnail size;
// every other item gets its type icon redrawn at that size. All of it runs
// in the GUI thread, with the event loop turned at each item.
#include "ui/results/ScanResultPageWdgt.h"

#include "core/FoundChildren.h"
#include "core/GlobalApp.h"
#include "core/StartupChoices.h"
#include "model/FoundEntry.h"
#include "platform/Platform.h"
#include "ui/kit/ResultItems.h"
#include "ui/kit/ResultViews.h"
#include "ui/preview/kinds/FileTypeClasses.h"
#include "ui/results/ResultPageState.h"

#include <QCoreApplication>
#include <QFile>
#include <QIcon>
#include <QImage>
#include <QImageReader>
#include <QMutexLocker>
#include <QPixmap>
#include <QScrollBar>
#include <QTimer>

#include <vector>

namespace {

// Longest name handed to an extractor, in UTF-16 code units.
constexpr int kThumbNameUnits = 512;

// A boolean of the user store; false when the key is missing.
bool UserFlag(const char *key)
{
    auto store = platform::Settings().Open(UserStoreLocation(gApp.Product));
    return store && store->Value(QLatin1String(key), false).toBool();
}

// `picture` squeezed into exactly `size` (the aspect ratio is not kept),
// smoothly, as the item's icon; false when nothing usable came of it.
bool SetSqueezedIcon(ImageItem &item, const QImage &picture, const QSize &size)
{
    if (picture.isNull())
        return false;
    const QPixmap pixmap = QPixmap::fromImage(picture.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    if (pixmap.isNull())
        return false;
    const QIcon icon(pixmap);
    if (icon.isNull())
        return false;
    item.setIcon(icon);
    return true;
}

// The picture at `path`, a JPEG decoded at 1/2, 1/4 or 1/8 of its size
// where that still covers `size` (the decoder's own scaling: the same
// thumbnail for far less time and memory).
QImage ReadForThumbnail(const QString &path, const QSize &size)
{
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    const QSize full = reader.size();
    if (reader.format() == "jpeg" && full.isValid()) {
        int denominator = 1;
        while (denominator < 8 && full.width() / (2 * denominator) >= size.width()
               && full.height() / (2 * denominator) >= size.height())
            denominator *= 2;
        if (denominator > 1)
            reader.setScaledSize(QSize((full.width() + denominator - 1) / denominator,
                                       (full.height() + denominator - 1) / denominator));
    }
    return reader.read();
}

} // namespace

void ScanResultPageWdgt::OnStepChange(int value)
{
    if (gApp.RightPaneFillBusy)
        return;
    if (value != 0 && UserFlag("ShowThumbPreview"))
        QTimer::singleShot(0, this, &ScanResultPageWdgt::OnVerticalSliderChangedThread);
}

void ScanResultPageWdgt::OnVerticalSliderChangedThread()
{
    if (gPageState.ThumbViewShown)
        m_ConvertImageThread.StartConvert();
}

void ScanResultPageWdgt::OnVerticalSliderChanged()
{
    if (!gPageState.ThumbViewShown || gApp.RightPaneFillBusy || gApp.PreviewExtractBusy)
        return;
    QScrollBar *bar = m_pThumbList->verticalScrollBar();
    bar->setEnabled(false);
    const int visibleHeight = m_pThumbList->rect().height();
    const QSize size(int(gPageState.ThumbIconSize[0]), int(gPageState.ThumbIconSize[1]));

    // The type icon of an item that is no picture, at the thumbnail size.
    const auto redrawTypeIcon = [&](ImageItem &item) {
        const QIcon icon = GetItemIcon(item.m_FullName, item.m_Flags, item.m_Deleted);
        SetSqueezedIcon(item, icon.pixmap(size, QIcon::Normal, QIcon::Off).toImage(), size);
        item.m_ThumbWidth = size.width();
        item.m_ThumbHeight = size.height();
        m_pThumbList->setViewMode(QListView::IconMode);
        m_pThumbList->setIconSize(size);
        m_pThumbList->setUpdatesEnabled(true);
    };
    // One attempt from the entry's copy: whatever comes of it, the item
    // counts as rendered at this size.
    const auto render = [&](ImageItem &item, FoundEntry &entry, bool convert) {
        int units = 0;
        while (entry.name && units < kThumbNameUnits && entry.name[units])
            ++units;
        const QString name = entry.name ? QString::fromUtf16(entry.name, units) : QString();
        const qint64 limit = qint64(qMin<quint64>(entry.size, quint64(INT64_MAX)));
        const QString extracted = m_pPreviewer->GetFileForPreview(entry, limit, name, false);
        QString path = extracted;
        if (!path.isEmpty() && convert && IsPictureFileExtension(name))
            path = ResultPagePreviewer::ConvertImageForPreview(path);
        if (!path.isEmpty())
            SetSqueezedIcon(item, ReadForThumbnail(path, size), size);
        item.m_ThumbWidth = size.width();
        item.m_ThumbHeight = size.height();
        item.m_IconFinal = 1;
        for (const QString &file : {extracted, path})
            if (!file.isEmpty())
                QFile::remove(file);
    };

    for (int i = 0; i < m_pThumbList->count(); ++i) {
        if (!gPageState.ThumbViewShown)
            break;
        gApp.PreviewExtractBusy = 1;
        QCoreApplication::processEvents();
        auto *item = dynamic_cast<ImageItem *>(m_pThumbList->item(i));
        if (!item)
            continue;
        if (!IsPictureExtension(item->m_SecondText)) {
            redrawTypeIcon(*item);
            continue;
        }
        if (item->m_IconFinal && (item->m_ThumbWidth == size.width() || item->m_ThumbHeight == size.height()))
            continue;
        const QRect area = m_pThumbList->visualItemRect(item);
        if (area.top() < 0 && area.bottom() < 0)
            continue;
        if (area.top() >= visibleHeight)
            break;
        QCoreApplication::processEvents();
        // The events may have left the view; the list itself stays as it
        // is while the flag is set, but the item is fetched again.
        if (!gPageState.ThumbViewShown)
            break;
        item = dynamic_cast<ImageItem *>(m_pThumbList->item(i));
        if (!item)
            continue;
        m_pThumbList->setViewMode(QListView::IconMode);
        m_pThumbList->setIconSize(size);
        const bool convert = UserFlag("CovertThumbPreview");
        // The extraction reads through the scan's reader.
        WaitUntilPausedScanStands();

        // Copies of the entries the item stands for: the model may grow
        // while a copy runs.
        std::vector<FoundEntry> entries;
        const quint32 parentId = FindLinkedEntryId(item->m_EntryId, item->m_Flags, int(item->m_EntryKind));
        {
            QMutexLocker lock(&gApp.FoundModelMutex);
            ForEachFoundChild(parentId, [&](const FoundEntry *e) {
                if (!e || e->id != item->m_EntryId || (e->attributes & item->m_Flags) == 0
                    || e->fsKind != item->m_EntryKind)
                    return;
                FoundEntry copy = *e;
                copy.extent = nullptr;
                copy.forks = nullptr;
                entries.push_back(copy);
            });
        }
        // Names stay owned by the model, which keeps its entries while the
        // flag is set.
        for (FoundEntry &entry : entries)
            render(*item, entry, convert);
    }
    gApp.PreviewExtractBusy = 0;
    bar->setEnabled(true);
}
