// The right pane's thumbnail and column views: one folder's entries as tiles
// (icons 62 x scale) or as a column of small items (16 x scale), with the
// current list's check marks, and the icon of a found entry that every
// listing and the preview use. The listing yields to the event loop like
// the details listings and stops at "Stop showing items".
#include "ui/results/ScanResultPageWdgt.h"

#include "core/FoundChildren.h"
#include "core/GlobalApp.h"
#include "model/FoundEntry.h"
#include "core/StartupChoices.h"
#include "platform/Platform.h"
#include "platform/SystemIcons.h"
#include "ui/kit/KitButtons.h"
#include "ui/kit/ResultItems.h"
#include "ui/kit/ResultViews.h"
#include "ui/results/DetailsRows.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QMutexLocker>
#include <QPixmap>
#include <QProgressBar>
#include <QTimer>

namespace {

// Whole resource paths, so that the build's picture check finds each one.
QString Picture(const char *path)
{
    return QLatin1String(path);
}

QIcon PictureIcon(const QString &path)
{
    QIcon icon;
    icon.addFile(path);
    return icon;
}

// Whether `part` may name a file: no separators, no characters that
// Windows refuses in names, no control characters.
bool IsPlainNamePart(const QString &part)
{
    if (part.isEmpty())
        return false;
    for (const QChar c : part) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            return false;
        switch (c.unicode()) {
        case '\\': case '/': case ':': case '*': case '?': case '"': case '<': case '>': case '|':
            return false;
        default: break;
        }
    }
    return true;
}

} // namespace

bool ScanResultPageWdgt::HasCachedIcon(const QString &key)
{
    const auto it = gPageState.ExtensionIconCache.constFind(key);
    return it != gPageState.ExtensionIconCache.cend() && !it->isNull();
}

QIcon ScanResultPageWdgt::GetItemIcon(const QString &name, quint8 flags, quint8 deleted)
{
    const bool thumb = gPageState.ThumbViewShown != 0;
    const bool isDeleted = (deleted & 1) != 0;
    const bool folder = (flags & kAttrFolder) != 0;
    const bool track = (flags & 0xC0) != 0;
    const int dot = name.indexOf(QLatin1Char('.'));
    const auto folderPicture = [&] {
        if (isDeleted)
            return PictureIcon(Picture(thumb ? ":/images/Resources/img_ThumbFolderDeleted.png" : ":/images/Resources/img_FolderDeleted.png"));
        return PictureIcon(Picture(thumb ? ":/images/Resources/img_ThumbFolder.png" : ":/images/Resources/img_Folder.png"));
    };
    const auto filePicture = [&] {
        if (isDeleted)
            return PictureIcon(Picture(thumb ? ":/images/Resources/img_ThumbFileInfoDeleted.png" : ":/images/Resources/img_FileInfoDeleted.png"));
        return PictureIcon(Picture(thumb ? ":/images/Resources/img_ThumbFile.png" : ":/images/Resources/img_File.png"));
    };
    if (dot < 0) {
        if (track)
            return PictureIcon(QStringLiteral(":/images/CDDVD/audiotrack.png"));
        return folder ? folderPicture() : filePicture();
    }
    if (folder)
        return folderPicture();
    if (isDeleted)
        return filePicture();
    // The desktop's icon for the text after the first dot, asked once.
    const QString part = name.mid(dot + 1);
    const QString key = QStringLiteral("1.") + part;
    if (HasCachedIcon(key))
        return gPageState.ExtensionIconCache.value(key);
    if (!IsPlainNamePart(part))
        return QIcon();
    const QIcon icon = platform::SystemIconForName(key, track);
    gPageState.ExtensionIconCache.insert(key, icon);
    return icon;
}

void ScanResultPageWdgt::ShowRightThumbAndListWidgetItem(QTreeWidgetItem *item)
{
    if (!item)
        return;
    gApp.RightPaneFillBusy = 1;
    m_pThumbList->clear();
    const quint32 folderId = item->text(1).toUInt();
    const int fsKind = item->text(8).toInt();
    const int group = item->text(7).toInt();
    gPageState.RightPaneFolderId = folderId;
    QList<FoundEntry *> entries;
    {
        QMutexLocker lock(&gApp.FoundModelMutex);
        entries = FoundChildren(folderId);
    }
    const bool thumb = gPageState.ThumbViewShown != 0;
    const qreal scale = gApp.UiScale;
    const int s = thumb ? int(62 * scale) : int(16 * scale);
    m_pThumbList->setIconSize(QSize(s, s));
    gPageState.ItemFillStopRequested = 0;
    const int n = entries.size();
    m_pItemLoadProgress->show();
    m_pItemLoadProgress->reset();
    m_pItemLoadProgress->setMaximum(n);
    m_pItemStopButton->show();
    const int period = ListingProgressStep(n);

    m_pThumbList->setMovement(QListView::Static);
    m_pThumbList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_pThumbList->setWrapping(true);
    m_pThumbList->setSpacing(thumb ? int(3 * scale) : 0);
    // While the fill yields to the event loop, a shown list lays out only its
    // first items at each yield instead of every item added so far (a
    // listing of n items would cost n * n / step steps); the whole list is
    // laid out once after the fill.
    const QListView::LayoutMode layoutBefore = m_pThumbList->layoutMode();
    const int batchBefore = m_pThumbList->batchSize();
    m_pThumbList->setLayoutMode(QListView::Batched);
    m_pThumbList->setBatchSize(1024);

    QFont font(QStringLiteral("Roboto"));
    font.setPointSize(10);
    const QSize itemSize = thumb ? QSize(int(100 * scale), int(90 * scale)) : QSize(int(300 * scale), int(22 * scale));
    // A name is cut once, to the room its tile really gives it. Names of
    // one camera or of one deep scan differ near their end (the number and
    // the extension): a tile keeps the end, a row of the list both ends.
    m_pThumbList->setTextElideMode(thumb ? Qt::ElideLeft : Qt::ElideMiddle);
    const QBrush background(QColor(87, 87, 100));
    const QColor textColour = gApp.Theme == ThemeVibrant || gApp.Theme == ThemeDark ? QColor(255, 255, 255)
                              : gApp.Theme == ThemeLight                            ? QColor(60, 60, 60)
                                                                                    : QColor(0, 0, 0);
    // One scaled copy per picture for the whole listing; every item shares it.
    QHash<qint64, QIcon> scaled;
    const auto scaledOf = [&](const QIcon &icon) {
        auto it = scaled.constFind(icon.cacheKey());
        if (it != scaled.cend())
            return *it;
        const QIcon copy(icon.pixmap(QSize(s, s), QIcon::Active, QIcon::On));
        scaled.insert(icon.cacheKey(), copy);
        return copy;
    };
    const QIcon fallback(QPixmap(Picture(":/images/Resources/img_File.png")).scaled(s, s, Qt::IgnoreAspectRatio, Qt::FastTransformation));
    const quint32 mode = gApp.ResultViewMode;
    const auto takes = [&](const FoundEntry &e) {
        switch (mode) {
        case 1: return e.parentId != 0 && EntryMatchesSource(e, folderId, fsKind);
        case 2: return e.typeParentId != 0 && group >= 0 && group <= 2 && e.typeState == group + 1;
        case 3: return e.inDeletedList != 0 && e.parentId != 0 && EntryMatchesSource(e, folderId, fsKind);
        case 4: return e.tagged != 0 && e.parentId != 0 && EntryMatchesSource(e, folderId, fsKind);
        default: return false;
        }
    };

    QListWidgetItem *firstFolder = nullptr;
    int taken = 0;
    for (int i = 0; i < n; ++i) {
        if (gPageState.ItemFillStopRequested.load() || gPageState.CleaningFoundLists.load())
            break;
        FoundEntry *e = entries[i];
        if (!e || !takes(*e))
            continue;
        ++taken;
        if (taken % period == 0 || i <= 10) {
            m_pItemLoadProgress->setValue(taken);
            QCoreApplication::processEvents();
            // The found lists may have begun to be freed meanwhile.
            if (gPageState.CleaningFoundLists.load())
                break;
        }
        const QString name = e->name ? QString::fromUtf16(e->name).left(kMaxEntryNameUnits) : QString();
        const bool folder = IsFolderEntry(*e);
        QString extension;
        if (!folder) {
            const int dot = name.lastIndexOf(QLatin1Char('.'));
            if (dot >= 0)
                extension = name.mid(dot + 1).toUpper();
        }
        const QIcon icon = GetItemIcon(name, e->attributes, e->entryFlags);
        const QIcon shown = icon.isNull() && !folder ? fallback : icon.isNull() ? QIcon() : scaledOf(icon);
        const quint32 parent = mode == 2 ? e->typeParentId : e->parentId;
        // Made whole before it joins the list: each value set on an item
        // that names a list but is not in it yet makes Qt search the list's
        // items for it (a listing of n items cost n * n steps).
        auto *tile = new ImageItem(e->fsKind, s, s, name, extension, e->attributes, e->entryFlags & kEntryDeleted,
                                   folder ? 1 : 0, int(parent), int(e->id), shown,
                                   name, nullptr);
        const quint8 *code = ListCheckByte(*e, mode);
        const quint8 value = code ? *code : 0;
        tile->setFlags(tile->flags() | Qt::ItemIsUserCheckable);
        tile->setCheckState(CheckStateOfCode(value));
        tile->LastCheckState = value == kMarkChecked ? 1 : value == kMarkPartly ? 2 : 0;
        tile->setBackground(background);
        tile->setForeground(textColour);
        tile->setSizeHint(itemSize);
        tile->setFont(font);
        m_pThumbList->addItem(tile);
        if (folder && !firstFolder)
            firstFolder = tile;
    }
    m_pItemLoadProgress->hide();
    m_pItemStopButton->hide();
    m_pThumbList->setLayoutMode(layoutBefore);
    m_pThumbList->setBatchSize(batchBefore);
    m_pThumbList->doItemsLayout();
    // One scroll at the end instead of one per folder item.
    if (thumb)
        m_pThumbList->scrollToTop();
    else if (m_pThumbList->count() > 0)
        m_pThumbList->scrollToItem(m_pThumbList->item(0), QAbstractItemView::EnsureVisible);
    gApp.RightPaneFillBusy = 0;
    // The pictures in sight get their thumbnails.
    if (thumb) {
        auto store = platform::Settings().Open(UserStoreLocation(gApp.Product));
        if (store && store->Value(QStringLiteral("ShowThumbPreview"), false).toBool())
            QTimer::singleShot(0, this, &ScanResultPageWdgt::OnVerticalSliderChangedThread);
    }
}
