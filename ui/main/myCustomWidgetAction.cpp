/*
 * Builds the two forensic tool tiles of the drop-down and keeps them in step with
 * gApp.ForensicToolList, the list shared with the option menu. RenderTile fills a tile from the
 * entry at its position, and the refresh, language and theme calls go through it with text,
 * picture or both switched on. Hover signals swap only the picture, while a click goes to
 * ChooseTool, which exchanges positions in the list, redraws both tiles and then tells the option
 * menu. Style sheets come separately from SetPageStyle, which chooses them by theme and page.
 */
#include "ui/main/myCustomWidgetAction.h"

#include "core/GlobalApp.h"
#include "core/StartupChoices.h"
#include "ui/kit/OptionButtons.h"
#include "ui/main/CustomZozozudiOptionWidget.h"
#include "ui/main/MainWindow.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QFrame>
#include <QGridLayout>

namespace {

// The outer corners are round (10px) and the inner ones nearly square (1px), so that the tiles on
// both sides of the separator read as one pill. kRightRadii mirrors these values, and a change to
// one needs the same change in the other.
constexpr const char *kLeftRadii = "border-top-left-radius: 10px;border-bottom-left-radius: 10px;"
                                   "border-top-right-radius: 1px;border-bottom-right-radius: 1px;";
constexpr const char *kRightRadii = "border-top-left-radius: 1px;border-bottom-left-radius: 1px;"
                                    "border-top-right-radius: 10px;border-bottom-right-radius: 10px;";

// The Vibrant theme's tile picture per page; page 9 has a plain colour.
struct PageLook
{
    int pageId;
    const char *picture;
};

// Searched by SetPageStyle in the Vibrant theme only. The same picture serves the left and the
// right tile, which differ just in their corner radii.
const PageLook kVibrantLooks[] = {
    {PageWhatToRecover, ":/images/Res/Rainbow/img_WhatsToRecoverOtherOptions.png"},
    {PageRecoverFrom, ":/images/Res/Rainbow/img_RecoverFromOptions.png"},
    {PageCreateZozozudiDrive, ":/images/Res/Rainbow/img_NonBootingMacOptions.png"},
    {PageResumeZozozudi, ":/images/Res/Rainbow/img_ResumeZozozudiOptions.png"},
    {PageCreateImage, ":/images/Res/Rainbow/img_CreateImageOptions.png"},
    {PageZozozudiFromImage, ":/images/Res/Rainbow/img_ZozozudiFromImageOptions.png"},
    {PageGeneral, ":/images/Res/Rainbow/img_GeneralOptions.png"},
    {PageRawFileFormats, ":/images/Res/Rainbow/img_RawFormatsOptions.png"},
    {PageVirtualMachine, ":/images/Res/Rainbow/VirtualMachineMount.png"},
    {PageRAIDMain, ":/images/Res/Rainbow/img_RAIDZozozudiOptions.png"},
    {PageForensicHashSettings, ":/images/Forensic/Rainbow/img_ForensicSettingsOptions.png"},
    {PageForensicCalculateHash, ":/images/Forensic/Rainbow/img_HashViewerOptions.png"},
    {PageForensicLoadImage, ":/images/Forensic/Rainbow/img_ForensicLoadImageOptions.png"},
};

// Both values go in with one arg() call, which replaces the markers in a single pass, so nothing
// inside an inserted value is taken for a marker.
QString PlainSheet(const char *colour, const char *radii)
{
    return QStringLiteral("QPushButton{background-color: %1; border: 0px;%2}")
        .arg(QLatin1String(colour), QLatin1String(radii));
}

// The one picture is named for the normal, hover and pressed states alike, so the tile background
// stays the same under the pointer. The feedback on hover comes from the icon, which
// ShowToolPicture exchanges.
QString PictureSheet(const QString &picture, const char *radii)
{
    return QStringLiteral("QPushButton{background-color: transparent; border: 0px;%2}"
                          "QPushButton{border-image: url(%1);}QPushButton:hover { border-image: url(%1)}"
                          "QPushButton:pressed { border-image: url(%1);}")
        .arg(picture, QLatin1String(radii));
}

} // namespace

myCustomWidgetAction::myCustomWidgetAction(QObject *parent) : QWidgetAction(parent) {}

QWidget *myCustomWidgetAction::createWidget(QWidget *parent)
{
    // One frame only: the option menu installs the first as the default
    // widget, and a menu that asks again is given that one.
    if (m_pContainer)
        return nullptr;
    m_pContainer = new QFrame(parent);
    // A tile is made only if the list has a tool at its position. With no entry at position 3,
    // m_pOption2 stays null, and the methods below that touch a tile have to allow for that.
    for (const ForensicToolEntry &entry : gApp.ForensicToolList) {
        if (entry.Position == 2) {
            m_pOption1 = new MenuItemsButton(m_pContainer);
            RenderTile(m_pOption1, 2, true, true);
            connect(m_pOption1, &MenuItemsButton::OnMouseEnter, this, &myCustomWidgetAction::OnOption1MouseEnter);
            connect(m_pOption1, &MenuItemsButton::OnMouseLeave, this, &myCustomWidgetAction::OnOption1MouseLeave);
            connect(m_pOption1, &MenuItemsButton::OnItemClicked, this, &myCustomWidgetAction::OnOption1Clicked);
        } else if (entry.Position == 3) {
            m_pOption2 = new MenuItemsButton(m_pContainer);
            RenderTile(m_pOption2, 3, true, true);
            connect(m_pOption2, &MenuItemsButton::OnMouseEnter, this, &myCustomWidgetAction::OnOption2MouseEnter);
            connect(m_pOption2, &MenuItemsButton::OnMouseLeave, this, &myCustomWidgetAction::OnOption2MouseLeave);
            connect(m_pOption2, &MenuItemsButton::OnItemClicked, this, &myCustomWidgetAction::OnOption2Clicked);
        }
    }

    // The separator keeps its design size at every scale.
    m_pSeparator = new QLabel(m_pContainer);
    // Plain pixels, not passed through a scaling call; setScaledContents then fits the picture to
    // this 1 x 64 area.
    m_pSeparator->setFixedSize(1, 64);
    m_pSeparator->setScaledContents(true);
    const QString separator = OptionPicture("Res", QStringLiteral("OtherOptionsSeperator"), false);
    if (!separator.isEmpty())
        SetLabelPicture(m_pSeparator, separator);

    // The separator always takes column 1, so a lone tile still stands on its own side of it.
    // Margins and spacing are zero because a gap would break the pill apart.
    auto *row = new QGridLayout(m_pContainer);
    if (m_pOption1)
        row->addWidget(m_pOption1, 0, 0);
    row->addWidget(m_pSeparator, 0, 1);
    if (m_pOption2)
        row->addWidget(m_pOption2, 0, 2);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    m_pContainer->setAttribute(Qt::WA_TranslucentBackground);
    return m_pContainer;
}

// A null tile or a position without a tool ends the call early, and the tile then keeps what it
// showed before. That lets the refresh methods run before createWidget has made the tiles.
void myCustomWidgetAction::RenderTile(MenuItemsButton *tile, quint32 position, bool text, bool picture)
{
    const ForensicToolEntry *entry = ForensicToolAt(position);
    if (!tile || !entry)
        return;
    const ForensicToolInfo tool = ForensicToolFor(entry->ToolId);
    if (picture)
        ShowToolPicture(tile, entry->ToolId, false);
    if (text && tool.text) {
        const QString full = QCoreApplication::translate("myCustomWidgetAction", tool.text);
        QLabel *label = tile->m_pTextLabel;
        const QFontMetrics metrics(label->font());
        // The text is shortened only if it is wider than the label: 140 pixels of text in a label
        // of 100 are elided and the full name goes to the tool tip, while exactly 100 still fit.
        // The other branch clears the tool tip, since the tile may have held a longer name before.
        if (label->width() < metrics.horizontalAdvance(full)) {
            label->setToolTip(full);
            label->setText(metrics.elidedText(full, Qt::ElideRight, label->width()));
        } else {
            label->setToolTip(QString());
            label->setText(full);
        }
    }
    // Position and id are written on every call, even for text or picture alone, so the tile stays
    // tied to the tool that now holds its place.
    tile->SetMenuPosition(entry->Position);
    tile->SetItemId(entry->ToolId);
}

// A tool without a picture, or an empty path from OptionPicture, leaves the current icon in place
// instead of blanking it.
void myCustomWidgetAction::ShowToolPicture(MenuItemsButton *tile, unsigned int toolId, bool highlighted)
{
    const ForensicToolInfo tool = ForensicToolFor(toolId);
    if (!tile || !tool.picture)
        return;
    const QString path = OptionPicture("Forensic", QLatin1String(tool.picture), highlighted);
    if (!path.isEmpty())
        SetLabelPicture(tile->m_pIconLabel, path);
}

void myCustomWidgetAction::RetranslateOptions()
{
    RenderTile(m_pOption1, 2, true, false);
    RenderTile(m_pOption2, 3, true, false);
}

void myCustomWidgetAction::ApplyThemePictures()
{
    RenderTile(m_pOption1, 2, false, true);
    RenderTile(m_pOption2, 3, false, true);
    // The separator follows the theme with the tiles.
    const QString separator = OptionPicture("Res", QStringLiteral("OtherOptionsSeperator"), false);
    if (m_pSeparator && !separator.isEmpty())
        SetLabelPicture(m_pSeparator, separator);
}

void myCustomWidgetAction::RefreshOptions()
{
    RenderTile(m_pOption1, 2, true, true);
    RenderTile(m_pOption2, 3, true, true);
}

// The sheets start out empty and are applied only when filled, which is how a Vibrant page found
// neither here nor in kVibrantLooks leaves the earlier look standing. The dark and light themes
// ignore the page.
void myCustomWidgetAction::SetPageStyle(int pageId)
{
    m_pageId = pageId;
    gApp.DialogParent = gApp.MainWnd;
    QString left;
    QString right;
    if (gApp.Theme == ThemeDark) {
        left = PlainSheet("#3A3A3A", kLeftRadii);
        right = PlainSheet("#3A3A3A", kRightRadii);
    } else if (gApp.Theme == ThemeLight) {
        left = PlainSheet("#ECE8E8", kLeftRadii);
        right = PlainSheet("#ECE8E8", kRightRadii);
    } else if (gApp.Theme == ThemeVibrant) {
        if (pageId == PageScanResult) {
            left = PlainSheet("#3B6FA1", kLeftRadii);
            right = PlainSheet("#3B6FA1", kRightRadii);
        }
        for (const PageLook &look : kVibrantLooks) {
            if (look.pageId == pageId) {
                left = PictureSheet(QLatin1String(look.picture), kLeftRadii);
                right = PictureSheet(QLatin1String(look.picture), kRightRadii);
            }
        }
    }
    if (!left.isEmpty() && m_pOption1)
        m_pOption1->setStyleSheet(left);
    if (!right.isEmpty() && m_pOption2)
        m_pOption2->setStyleSheet(right);
    ApplyTextPalette();
}

void myCustomWidgetAction::ApplyTextPalette()
{
    for (MenuItemsButton *tile : {m_pOption1, m_pOption2}) {
        if (tile)
            ApplyEntryTextPalette(tile->m_pTextLabel);
    }
}

// Swaps two positions in the list. With tools A, B and C at 1, 2 and 3, choosing C puts C at 1 and
// A at 3, while B stays at 2. Choosing the tool already at 1 changes no position, and an unknown
// id returns before anything is redrawn.
void myCustomWidgetAction::ChooseTool(unsigned int toolId)
{
    const ForensicToolEntry *shown = ForensicToolAt(1);
    // The id is read before the loop moves anything: once the chosen entry also has position 1, a
    // lookup by position could no longer tell the two apart.
    const quint32 previous = shown ? shown->ToolId : 0;
    quint32 place = 0;
    bool found = false;
    for (ForensicToolEntry &entry : gApp.ForensicToolList) {
        if (entry.ToolId == toolId) {
            place = entry.Position;
            entry.Position = 1;
            found = true;
            break;
        }
    }
    if (!found)
        return;
    for (ForensicToolEntry &entry : gApp.ForensicToolList) {
        if (entry.ToolId == previous) {
            entry.Position = place;
            break;
        }
    }
    // The list is final here, so the tiles are redrawn first and the option menu is told last,
    // with DialogParent already set to the main window.
    RefreshOptions();
    gApp.DialogParent = gApp.MainWnd;
    // The action's parent is used if it is the option menu; otherwise the main window's own menu
    // is taken, and with neither the new order stays in the list without a page being opened from
    // here.
    auto *menu = qobject_cast<CustomZozozudiOptionWidget *>(parent());
    if (!menu && gApp.MainWnd)
        menu = gApp.MainWnd->OptionMenu;
    if (menu)
        menu->ApplyChosenForensicTool();
}

// The picture follows the id that comes with the signal, not a fresh lookup by position. The other
// hover slots work the same way.
void myCustomWidgetAction::OnOption1MouseEnter(unsigned int toolId)
{
    ShowToolPicture(m_pOption1, toolId, true);
}

void myCustomWidgetAction::OnOption1MouseLeave(unsigned int toolId)
{
    ShowToolPicture(m_pOption1, toolId, false);
}

void myCustomWidgetAction::OnOption1Clicked(unsigned int toolId)
{
    ChooseTool(toolId);
}

void myCustomWidgetAction::OnOption2MouseEnter(unsigned int toolId)
{
    ShowToolPicture(m_pOption2, toolId, true);
}

void myCustomWidgetAction::OnOption2MouseLeave(unsigned int toolId)
{
    ShowToolPicture(m_pOption2, toolId, false);
}

void myCustomWidgetAction::OnOption2Clicked(unsigned int toolId)
{
    ChooseTool(toolId);
}
