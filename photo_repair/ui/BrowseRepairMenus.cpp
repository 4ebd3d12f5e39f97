// The main window's tool-bar menus and buttons: the two language menus and
// the language switch, More Tools, Help, About, Update, and what a language
// change does to the window.
#include "core/StartupChoices.h"
#include "photo_repair/ui/BrowseRepairDlg.h"
#include "photo_repair/ui/PhotoDialogs.h"
#include "photo_repair/ui/ToolBarFlags.h"
#include "platform/HelpManual.h"
#include "platform/LinkOpener.h"
#include "ui/repair_kit/AboutDlg.h"
#include "ui/repair_kit/RepairLanguageMenu.h"
#include "ui/repair_kit/RepairProgram.h"
#include "ui/repair_kit/RepairTranslators.h"
#include "ui/repair_kit/RepairWidgets.h"

#include <QAction>
#include <QEvent>
#include <QGraphicsView>
#include <QHeaderView>
#include <QLabel>
#include <QLibraryInfo>
#include <QMenu>
#include <QPushButton>
#include <QUrl>

namespace {

// The More Tools entries in the window's order, with their pictures.
const std::pair<const char *, const char *> kMoreTools[4] = {
    {QT_TRANSLATE_NOOP("BrowseRepairDlg", "Recover Data"), "Recover-Drive.png"},
    {QT_TRANSLATE_NOOP("BrowseRepairDlg", "Recover Photo"), "Recover-Photo.png"},
    {QT_TRANSLATE_NOOP("BrowseRepairDlg", "Repair Video"), "Video-Repair.png"},
    {QT_TRANSLATE_NOOP("BrowseRepairDlg", "Monitor Drive"), "moniter-drive.png"},
};

// The languages whose size column is widened on a language change.
bool WidensSizeColumn(int language)
{
    // A language outside this list keeps the width the column already has, since changeEvent sets
    // no width for it.
    switch (language) {
    case LanguageIT:
    case LanguageES:
    case LanguageJA:
    case LanguageCN:
    case LanguageDU:
    case LanguageBR:
    case LanguageHI: return true;
    default: return false;
    }
}

} // namespace

QStringList BrowseRepairDlg::SiblingKeys()
{
    return RepairSiblingKeys(RepairProduct::Mendolith);
}

// The scales 1.0 and 1.25 must match exactly, which works because a float holds both without
// rounding. From 1.5 upwards one set of pictures serves, so 2.0 gets the 144-DPI folder too. A
// scale in between, such as 1.1, gives an empty sheet and the button keeps its plain look.
QString BrowseRepairDlg::LanguageFlagStyle(float scale)
{
    const char *normal, *hover, *disabled;
    QString folder;
    if (scale == 1.0f) {
        folder = QStringLiteral(":/images/96-DPI/");
        normal = "Lang- Flag 1.bmp";
        hover = "Lang- FlagHover.bmp";
        disabled = "Lang- Flag disable.bmp";
    } else if (scale == 1.25f) {
        folder = QStringLiteral(":/images/120-DPI/");
        normal = "Lang- Flag 120 hot.bmp";
        hover = "Lang- Flag hover.bmp";
        disabled = "Lang- Flag disable hot.bmp";
    } else if (scale >= 1.5f) {
        folder = QStringLiteral(":/images/144-DPI/");
        normal = "Lang- Flag N.bmp";
        hover = "Lang- Flag 150 hot.bmp";
        disabled = "Lang- Flag disable 150 hot.bmp";
    } else {
        return QString();
    }
    // The order of the rules matters: a hovered button is enabled as well, and of two rules that
    // match equally the later one wins, so hover has to follow enabled. The folder is used three
    // times through %1. The last rule takes away the arrow Qt draws on a button that has a menu.
    return QStringLiteral("QPushButton:enabled {border-image: url(%1%2);}QPushButton:hover { border-image: "
                          "url(%1%3);}QPushButton:disabled { border-image: url(%1%4);}"
                          "QPushButton::menu-indicator{image:none;}")
        .arg(folder, QLatin1String(normal), QLatin1String(hover), QLatin1String(disabled));
}

QString BrowseRepairDlg::HelpPageCode(int language)
{
    return RepairProgram::HelpPageCode(language);
}

// --- the menus ------------------------------------------------------------------------------

QMenu *BrowseRepairDlg::BuildLanguageMenu(int page)
{
    // The page number travels with the handler, so one builder serves both menus and
    // SwitchLanguage knows which of them to mark.
    return BuildRepairLanguageMenu(this, "BrowseRepairDlg",
                                   [this, page](int language) { SwitchLanguage(language, page); });
}

// MarkLanguage does nothing for a page whose menu is still null, so the first page's entry can be
// ticked only after this has run.
void BrowseRepairDlg::CreateLanguageMenu()
{
    QPushButton *flag = m_languageBtn[0];
    flag->setToolTip(tr("Languages"));
    PlaceRepairLanguageFlag(flag, 70, gRepairProgram.Scale);
    flag->show();
    m_languageMenu[0] = BuildLanguageMenu(0);
    flag->setMenu(m_languageMenu[0]);
}

// OnSaveWindow calls this at the start of each run, so it has to cope with a menu that already
// exists as well as with the first call, when there is none.
void BrowseRepairDlg::CreateLanguageMenu2()
{
    QPushButton *flag = m_languageBtn[1];
    flag->setToolTip(tr("Languages"));
    PlaceRepairLanguageFlag(flag, 96, gRepairProgram.Scale);
    flag->setEnabled(false);
    flag->show();
    flag->setStyleSheet(LanguageFlagStyle(gRepairProgram.Scale));
    // The menu of the previous run goes with its entries.
    QMenu *previous = m_languageMenu[1];
    // The button gets its new menu before the old one is given up, so it is not left pointing at a
    // deleted menu. QPushButton::setMenu takes no ownership, hence the explicit deletion;
    // deleteLater puts it off until control is back in the event loop.
    m_languageMenu[1] = BuildLanguageMenu(1);
    flag->setMenu(m_languageMenu[1]);
    if (previous)
        previous->deleteLater();
    flag->show();
    // Page 2 offers no language change: the button shows the flag greyed.
    flag->setEnabled(false);
}

void BrowseRepairDlg::CreateMoreToolsMenu()
{
    m_moreTools->setToolTip(tr("More Tools"));
    const QString folder = gRepairProgram.PictureFolder();
    m_moreTools->setStyleSheet(MoreToolsButtonSheet(folder));
    const QFont font(QStringLiteral("Segoe UI"), 9);
    // The index ties an action to its row in kMoreTools, here and again in changeEvent. The action
    // array must not be longer than that table, and reordering one means reordering the other.
    for (size_t i = 0; i < m_moreToolsActions.size(); ++i) {
        // The table holds untranslated literals marked for the BrowseRepairDlg context; this tr
        // looks them up in the same context. Keeping the literals lets changeEvent translate them
        // afresh.
        auto *action = new QAction(tr(kMoreTools[i].first), this);
        action->setFont(font);
        // Without a picture folder the entries are made as plain text.
        if (!folder.isEmpty())
            action->setIcon(QIcon(folder + QLatin1String(kMoreTools[i].second)));
        m_moreToolsActions[i] = action;
    }
    m_moreToolsMenu = new PopupMenu(m_moreTools, true, this);
    // "Recover Photo" is made and wired, but not offered.
    m_moreToolsMenu->addAction(m_moreToolsActions[0]);
    m_moreToolsMenu->addSeparator();
    m_moreToolsMenu->addAction(m_moreToolsActions[2]);
    m_moreToolsMenu->addSeparator();
    m_moreToolsMenu->addAction(m_moreToolsActions[3]);
    m_moreTools->setMenu(m_moreToolsMenu);
}

void BrowseRepairDlg::CheckLanguageMenuItem()
{
    MarkLanguage(0);
}

void BrowseRepairDlg::CheckLanguageMenu2Item()
{
    MarkLanguage(1);
}

// The language is not passed in but asked of gRepairProgram, so it has to be stored before this is
// called. Besides ticking the entry this renews m_layout; when the page has no menu yet, the
// layout stays as it was too.
void BrowseRepairDlg::MarkLanguage(int page)
{
    QMenu *menu = m_languageMenu[page];
    if (!menu)
        return;
    const int language = gRepairProgram.LanguageIndex();
    m_layout = MainWindowLayout(language);
    MarkRepairLanguage(menu, language);
}

// --- the language switch --------------------------------------------------------------------

void BrowseRepairDlg::SwitchLanguage(int language, int page)
{
    // The three steps depend on this order. MarkLanguage reads the language back, so it is stored
    // first. Changing the translators comes last, because Qt answers it with LanguageChange
    // events, and by the time changeEvent handles one the tick and m_layout already belong to the
    // new language.
    StoreRepairLanguage(language);
    if (page == 0)
        CheckLanguageMenuItem();
    else
        CheckLanguageMenu2Item();
    // Qt's catalogue first, then the program's, which is then asked first.
    SwitchRepairTranslators(language,
                            gRepairProgram.DataFolder() + QStringLiteral("/PhotoTranslation/")
                                + LanguageCode(language),
                            QLibraryInfo::location(QLibraryInfo::TranslationsPath), CatalogueOrder::QtFirst);
}

void BrowseRepairDlg::changeEvent(QEvent *event)
{
    // A language change can arrive before the photo list has been made; the widgets used below are
    // then left alone and the event goes straight to the base class.
    if (event->type() == QEvent::LanguageChange && m_photoList) {
        // This puts the form's own texts back in the new language, so it must come before the
        // lines below, which set the texts that the code chooses itself.
        retranslateUi(this);
        Preview_Label->clear();
        graphicsView->hide();
        // The pointer is just dropped here, not deleted, so that later code does not take the
        // hidden preview for a current one.
        m_previewItem = nullptr;
        SetToolBarTips();

        QFont font(QStringLiteral("Segoe UI Semibold"), 10);
        font.setWeight(QFont::Bold);
        font.setItalic(false);
        DressListButtons();
        DressTextButton(StopRepairProcessBtn, Qt::white, tr("Stop"));
        m_moreTools->setToolTip(tr("More Tools"));
        for (size_t i = 0; i < m_moreToolsActions.size(); ++i)
            m_moreToolsActions[i]->setText(tr(kMoreTools[i].first));
        DressTextButton(SaveRepairBtn, Qt::white, tr("Save Repaired Files"));
        for (QPushButton *flag : m_languageBtn)
            flag->setToolTip(tr("Language"));
        // The headings are set only once the file list is ready. Their order is the column order:
        // " Size (KB)" is column 2, the one resized further down.
        if (m_fileListReady)
            m_photoList->setHeaderLabels({tr(" File Name"), tr(" Path"), tr(" Size (KB)"), tr("FileID"),
                                          tr("ParentID"), tr("Status"), tr("TemporaryPath"), tr(" Modified Date"),
                                          tr(" Created Date")});
        // Columns 2 and 4 get no heading because they carry data for the program: the source path,
        // and the state code that RowState reads.
        m_resultList->setHeaderLabels({tr(" File Name"), tr(" Type"), QString(), tr(" Resolution"), QString()});
        label->setFont(font);
        label->setText(tr("Repair process completed."));
        label_7->setText(tr("Click on the 'Save Repaired Files' to save all your repaired photos. Click the file to "
                            "preview it. "));
        m_exitQuestion->label_2->setText(tr("Are you sure you want to exit?"));
        SetAddFileButtonImages();
        const float scale = gRepairProgram.Scale;
        // At scale 1.25 the width is 110 * 1.25 = 137.5, cut to 137; at 1.5 it is 165. A scale
        // such as 1.1 leaves the column alone, in line with the scales LanguageFlagStyle knows.
        if ((scale == 1.0f || scale == 1.25f || scale >= 1.5f) && WidensSizeColumn(gRepairProgram.LanguageIndex()))
            m_photoList->header()->resizeSection(2, int(110.0f * scale));
        SetLanguageGeometry();
    }
    QDialog::changeEvent(event);
}

// --- help, About, update --------------------------------------------------------------------

// The installed manual's page comes first; without it the maker's help
// site, when the product names one.
void BrowseRepairDlg::OnHelp()
{
    // Without a topic the address from an earlier call is kept and opened again; if there has been
    // none, the method ends without a word.
    const QString topic = QLatin1String(HelpContextFlags::Topic());
    if (!topic.isEmpty()) {
        const QUrl manual = platform::ManualPageUrl(QStringLiteral("mendolith"), topic);
        // The maker's help site is a setting of the product; none is built in.
        const QString site = gRepairProgram.HelpSite();
        // A notice ends the method when neither source yields a page, so the address of an earlier
        // topic is not opened in place of the one asked for.
        if (!manual.isEmpty()) {
            m_helpTopicUrl = manual.toString();
        } else if (platform::IsWebLink(QUrl(site))) {
            m_helpTopicUrl = site + QStringLiteral("/help/mendolith-8-windows-standard-")
                             + HelpPageCode(gRepairProgram.LanguageIndex()) + QLatin1Char('-') + topic
                             + QStringLiteral(".html");
        } else {
            ShowNotice(this, windowTitle(), platform::ManualMissingText());
            return;
        }
    }
    if (m_helpTopicUrl.isEmpty())
        return;
    if (!platform::Links().Open(QUrl(m_helpTopicUrl)))
        ShowNotice(this, windowTitle(), tr("No web browser was found to open the help page."));
}

void BrowseRepairDlg::onAbtDlg()
{
    AboutDlg::OpenFrom(this);
}

void BrowseRepairDlg::onUpdateWizard()
{
    // The flag is raised before the checker is made, so that it is already set while the checker
    // is being constructed, and it is taken back when there is nothing to make one with.
    UpdateRequest::UpdateAskedByUser = true;
    if (!CreateUpdateChecker) {
        UpdateRequest::UpdateAskedByUser = false;
        ShowNotice(this, windowTitle(), tr("Updates are not available yet."));
        return;
    }
    // The cast gives null for a null result or for a checker that is not a widget, and then there
    // is nothing to hide.
    if (auto *checker = qobject_cast<QWidget *>(CreateUpdateChecker(this)))
        checker->hide();
}
