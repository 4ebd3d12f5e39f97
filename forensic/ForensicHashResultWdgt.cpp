/*
 * Runs the hashing of the chosen files and shows the outcome: a list with one row per file, up to
 * two hash values beside each name, and a details table for the clicked row. StartHashing takes
 * the paths from the hash file page and hands them to a worker, whose signals come back to the
 * slots here that move the progress ring, fill rows and finish the page. Each value goes both into
 * a visible row and into a record in m_results, the two tied together by the file's number.
 * JobRunning gates clicks, stopping, going back and closing, while a stop is only requested
 * through gApp.ScanStopRequested. The scan bar belongs to the main window, so it is fetched anew
 * for each use and may be absent.
 */
#include "forensic/ForensicHashResultWdgt.h"

#include "core/GlobalApp.h"
#include "core/HashAlgorithmTable.h"
#include "core/ScrollBarStyleSheet.h"
#include "core/SizeOfDrive.h"
#include "core/StartupChoices.h"
#include "core/window/MainWindowPage.h"
#include "core/window/WindowHelpers.h"
#include "forensic/ForensicCalculateHashWdgt.h"
#include "forensic/HashPageLook.h"
#include "ui/setup/SetupPageFrame.h"
#include "platform/Platform.h"
#include "platform/SettingsStore.h"
#include "raid_vm/SourcePageLook.h"
#include "ui/kit/CustomHeader.h"
#include "ui/kit/ExtendedMessageDlg.h"
#include "ui/kit/ExtendedSmallMessageDlg.h"
#include "ui/kit/FileTypeIcon.h"
#include "ui/kit/ImageFileList.h"
#include "ui/kit/KitButtons.h"
#include "ui/kit/KitGeometry.h"
#include "ui/kit/KitStyles.h"
#include "ui/kit/MsgIconKind.h"
#include "ui/kit/QRoundProgressBar.h"
#include "ui/kit/ResultViews.h"
#include "ui/kit/ScanBarJobHost.h"
#include "lab/LabConsultDlg.h"

#include <QAction>
#include <QEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QScrollBar>
#include <QTableWidget>
#include <QTextCursor>
#include <QTextEdit>
#include <QTreeWidgetItem>

namespace {

// A weight of -1 leaves the choice to Qt, which then uses the normal weight.
QFont Roboto(int points, bool bold = false) { return QFont(QStringLiteral("Roboto"), points, bold ? QFont::Bold : -1); }

QTextCharFormat TextFormat(int points, bool bold)
{
    QTextCharFormat format;
    format.setFont(Roboto(points, bold));
    return format;
}

// The scan bar's parts; all null without a main window or bar.
ScanBarParts Bar()
{
    // Asked for on each use instead of being kept, so callers must test the part they need before
    // touching it.
    const ScanBarJobHost *host = MainWindowJobHost();
    return host ? host->ScanBarJobParts() : ScanBarParts();
}

// A yes/no question centred on the main window: a bold first paragraph, an
// empty one, the question. True when answered Yes.
bool AskYesNo(QWidget *parent, const char *name, const QString &title, const QString &first, const QString &second)
{
    // Set before the dialog is built, as the other dialogs of this page do.
    gApp.DialogParent = MainWindowWidget();
    ExtendedMessageDlg dialog(gApp.GetCurrentPageId(), MsgIconQuestion, parent);
    dialog.setObjectName(QLatin1String(name));
    CenterWidgetOnRect(&dialog, source_page::MainWindowArea());
    dialog.SetTitle(title);
    dialog.textEdit->clear();
    dialog.textEdit->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    QTextCursor cursor = dialog.textEdit->textCursor();
    cursor.insertText(first, TextFormat(11, true));
    // The first block ends the bold paragraph and the second leaves an empty one, so the question
    // starts two lines further down.
    cursor.insertBlock();
    cursor.insertBlock();
    cursor.insertText(second, TextFormat(10, false));
    dialog.ProceedButton->hide();
    dialog.CancelButton->hide();
    dialog.YesButton->show();
    dialog.NoButton->show();
    // Both conditions must hold: closing the box or answering No gives false, so callers can treat
    // false as "change nothing".
    return dialog.exec() == QDialog::Accepted && dialog.YesButton->isChecked();
}

// A notice with OK only, the same two paragraphs.
void Notify(QWidget *parent, const char *name, const QString &title, const QString &first, const QString &second)
{
    gApp.DialogParent = MainWindowWidget();
    ExtendedSmallMessageDlg dialog(gApp.GetCurrentPageId(), MsgIconInformation, parent);
    dialog.setObjectName(QLatin1String(name));
    CenterWidgetOnRect(&dialog, source_page::MainWindowArea());
    dialog.SetTitle(title);
    dialog.textEdit->clear();
    QTextCursor cursor = dialog.textEdit->textCursor();
    cursor.insertText(first, TextFormat(11, true));
    cursor.insertBlock();
    cursor.insertBlock();
    cursor.insertText(second, TextFormat(10, false));
    dialog.ViewDetailsButton->hide();
    dialog.exec();
}

// Reads a yes/no value from the settings under gApp.SettingsRegPath. A store that cannot be opened
// and a value that is not there both count as false, so a feature tied to a flag stays off by
// default.
bool ProductKeyFlag(const char *name)
{
    const std::unique_ptr<platform::SettingsStore> key =
        platform::Settings().Open(platform::SettingsLocationForRegistryPath(gApp.SettingsRegPath));
    return key && key->Value(QLatin1String(name), false).toBool();
}

} // namespace

ForensicHashResultWdgt::ForensicHashResultWdgt(QWidget *parent) : QMainWindow(parent)
{
    // A page of the main window's page area, not a window of its own
    // (QMainWindow always starts as one).
    setWindowFlags(Qt::Widget);
    // A name given by the creator is kept; the default is set only when there is none.
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("ForensicHashResultWidget"));
    resize(1050, 553);
    setMinimumSize(1050, 553);
    // QMainWindow gets an empty central widget here, but the page's own widgets are made children
    // of the window itself in BuildLayout.
    auto *placeholder = new QWidget(this);
    placeholder->setObjectName(QStringLiteral("centralwidget"));
    setCentralWidget(placeholder);
    setWindowTitle(QString());
    // BuildLayout must come first: the palette and the signal connections both use the widgets it
    // creates.
    BuildLayout();
    SetThemePalette();
    ConnectPageSignals();
    // Adds to the flags already set, so the page stays a plain child widget and does not turn back
    // into a window.
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
}

ForensicHashResultWdgt::~ForensicHashResultWdgt()
{
    // A run under way ends at its next check; its signals go nowhere.
    if (m_worker.isRunning()) {
        // The flag has to be set before the wait; otherwise the destructor would block until every
        // file was hashed. The worker is a member, so it must have ended before the members are
        // destroyed.
        gApp.ScanStopRequested = 1;
        m_worker.wait();
    }
    // The tree is created without a parent and never put in a layout, so Qt would not delete it.
    delete FolderTree;
}

// True while any of four things is going on: the program-wide busy counter is not zero, hashing
// runs, a save runs, or an HTML export is under way. Anything that would change or drop the
// results asks here first.
bool ForensicHashResultWdgt::JobRunning() const
{
    return gApp.WorkerBusy.load() != 0 || m_worker.isRunning() || m_saveWorker.isRunning() || m_htmlExporting;
}

// Creates the widgets, stacks them in one column and gives that column to the shared page frame.
// Texts come last through Retranslate, which needs all the labels, the button and the list header
// to exist.
void ForensicHashResultWdgt::BuildLayout()
{
    QWidget *central = this;

    BackButton = new MyButton(central);
    BackButton->setObjectName(QStringLiteral("BackButton"));
    TitleLabel = new QLabel(central);
    TitleLabel->setObjectName(QStringLiteral("TitleLabel"));
    TitleLabel->setFont(Roboto(16));
    TitleLabel->setAlignment(Qt::AlignCenter);
    InfoLabel = new QLabel(central);
    InfoLabel->setObjectName(QStringLiteral("InfoLabel"));
    InfoLabel->setFont(Roboto(10));
    InfoLabel->setWordWrap(true);
    InfoLabel->setFixedHeight(Scaled(30));
    ProgressLabel = new QLabel(central);
    ProgressLabel->setObjectName(QStringLiteral("ProgressLabel"));
    ProgressLabel->setFont(Roboto(10));
    ProgressLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    ProgressLabel->setStyleSheet(QStringLiteral("QToolTip{color: #000000;background-color:#FFFFFF;border-radius: 0px;}"));
    for (QLabel *label : {TitleLabel, InfoLabel, ProgressLabel})
        label->setAttribute(Qt::WA_TranslucentBackground);

    // Of the seven columns, three are given widths: the name and the two values. The path and the
    // two code columns serve as storage in the row, which OnItemClicked reads back.
    ResultList = CreateImageFileList(central, &ResultHeader, 7, {ColumnId, ColumnPath, ColumnFirstCode, ColumnSecondCode},
                                     {{ColumnName, 300}, {ColumnFirst, 200}, {ColumnSecond, 200}});
    ResultList->setObjectName(QStringLiteral("ResultList"));
    ResultList->setFrameShape(QFrame::NoFrame);
    ResultList->setUniformRowHeights(true);
    ResultList->setFont(Roboto(9));
    ResultList->setTextElideMode(Qt::ElideMiddle);
    ResultList->setMinimumWidth(Scaled(255));
    ResultList->setFocusPolicy(Qt::StrongFocus);
    ResultList->setIconSize(QSize(Scaled(26), Scaled(26)));
    ResultList->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    ResultList->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    ResultList->verticalScrollBar()->setContextMenuPolicy(Qt::NoContextMenu);
    ResultList->horizontalScrollBar()->setContextMenuPolicy(Qt::NoContextMenu);
    ResultHeader->setStretchLastSection(true);
    ResultHeader->setCascadingSectionResizes(false);
    ResultHeader->setSectionsClickable(true);
    // Rows keep the order in which files were first reported, so row 0, which is selected at the
    // end of a run, is the first file reported.
    ResultList->setSortingEnabled(false);
    FolderTree = new MyTreeWidget;
    FolderTree->setObjectName(QStringLiteral("FolderTree"));

    DetailsTitleLabel = new QLabel(central);
    DetailsTitleLabel->setObjectName(QStringLiteral("DetailsTitleLabel"));
    DetailsTitleLabel->setFont(Roboto(10));
    DetailsTitleLabel->setFixedHeight(Scaled(24));
    DetailsTitleLabel->setAttribute(Qt::WA_TranslucentBackground);
    DetailsFrame = new QFrame(central);
    DetailsFrame->setObjectName(QStringLiteral("DetailsFrame"));
    DetailsTable = new QTableWidget(0, 2, DetailsFrame);
    DetailsTable->setObjectName(QStringLiteral("DetailsTable"));
    DetailsTable->setMinimumWidth(Scaled(255));
    DetailsTable->horizontalHeader()->setStretchLastSection(true);
    DetailsTable->horizontalHeader()->hide();
    DetailsTable->verticalHeader()->hide();
    DetailsTable->setSelectionMode(QAbstractItemView::NoSelection);
    // The table is for reading only; AddDetailsRow also takes the selectable and editable flags
    // off each cell.
    DetailsTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DetailsTable->setFont(Roboto(10));
    DetailsTable->setColumnWidth(0, Scaled(150));
    DetailsTable->setColumnWidth(1, Scaled(500));
    DetailsTable->verticalScrollBar()->setContextMenuPolicy(Qt::NoContextMenu);
    DetailsTable->horizontalScrollBar()->setContextMenuPolicy(Qt::NoContextMenu);
    auto *detailsGrid = new QGridLayout(DetailsFrame);
    detailsGrid->setContentsMargins(0, 0, 0, 0);
    detailsGrid->addWidget(DetailsTable, 0, 0);
    DetailsFrame->setFixedHeight(Scaled(130));
    // The details stay hidden until a run ends; HashSuccessResult shows the title, the frame and
    // the table.
    DetailsTitleLabel->hide();
    DetailsFrame->hide();

    auto grid = [] {
        auto *g = new QGridLayout;
        g->setContentsMargins(0, 0, 0, 0);
        g->setSpacing(0);
        return g;
    };
    QGridLayout *column = grid();
    // The counter gives each widget and each gap its own grid row. A new element can be put in
    // between without renumbering those below, as long as it advances the counter too.
    int row = 0;
    column->addWidget(BackButton, row++, 0, Qt::AlignLeft);
    // The gap is what remains of 30 units after the button's 25, so 5 at a scale of one. The lower
    // bound keeps rounding from giving a negative height.
    column->setRowMinimumHeight(row++, qMax(0, Scaled(30) - Scaled(25)));
    column->addWidget(TitleLabel, row++, 0, Qt::AlignLeft);
    column->setRowMinimumHeight(row++, Scaled(20));
    column->addWidget(InfoLabel, row++, 0);
    column->setRowMinimumHeight(row++, Scaled(10));
    column->addWidget(ProgressLabel, row++, 0);
    column->setRowMinimumHeight(row++, Scaled(10));
    column->addWidget(ResultList, row, 0);
    // Only the list's row stretches, so extra window height goes to the list while the gaps and
    // the details keep their size.
    column->setRowStretch(row++, 1);
    column->setRowMinimumHeight(row++, Scaled(20));
    column->setRowMinimumHeight(row++, Scaled(10));
    column->addWidget(DetailsTitleLabel, row++, 0);
    column->setRowMinimumHeight(row++, Scaled(5));
    column->addWidget(DetailsFrame, row++, 0);
    column->setRowMinimumHeight(row++, Scaled(60));
    column->setColumnStretch(0, 1);
    QLabel *content = nullptr;
    // The frame call receives the address of m_pMaximizedSpacer, so that member is set by it and
    // not by this method.
    InstallPageFrame(this, column, &content, &m_pMaximizedSpacer);
    connect(BackButton, &QPushButton::clicked, this, &ForensicHashResultWdgt::OnBackPage);
    Retranslate();
    SetThemeButtonStyle();
}

void ForensicHashResultWdgt::SetThemeButtonStyle() { BackButton->setStyleSheet(source_page::LostScreenBackStyle()); }

// Called once, from the constructor. Calling it again would double every connection and each value
// would be handled twice. With Qt's default connection type, a signal emitted in another thread is
// queued to this page's thread, which is where the slots may touch widgets.
void ForensicHashResultWdgt::ConnectPageSignals()
{
    connect(ResultList, &QTreeWidget::itemClicked, this, &ForensicHashResultWdgt::OnItemClicked);
    connect(&m_worker, &ThreadForensicHash::OnMaxProgressForHash, this, &ForensicHashResultWdgt::MaxProgressForHash);
    connect(&m_worker, &ThreadForensicHash::OnHashProgressValue, this, &ForensicHashResultWdgt::HashProgressValue);
    connect(&m_worker, &ThreadForensicHash::OnHashProgressInfo, this, &ForensicHashResultWdgt::HashProgressInfo);
    connect(&m_worker, &ThreadForensicHash::OnHashSuccessResult, this, &ForensicHashResultWdgt::HashSuccessResult);
    connect(&m_worker, &ThreadForensicHash::OnAddingHashValueToItem, this,
            &ForensicHashResultWdgt::AddingHashValueToItem);
    connect(&m_worker, &ThreadForensicHash::OnFileUnreadable, this, &ForensicHashResultWdgt::FileUnreadable);
    connect(&m_saveWorker, &ThreadHashResultSave::OnHashSuccessResult, this, &ForensicHashResultWdgt::HashSaveComplete);
}

// The caption's leading blanks and the button's width depend on the language: Italian uses five
// blanks and 68 units, German four and 65, the rest two and 65. The sizes are unscaled here and
// pass through Scaled when they are applied.
void ForensicHashResultWdgt::SetBackButtonText()
{
    const int language = ActiveLanguage();
    QString blanks = QStringLiteral("  ");
    QSize size(65, 25);
    if (language == LanguageDE) {
        blanks = QStringLiteral("    ");
    } else if (language == LanguageIT) {
        blanks = QStringLiteral("     ");
        size = QSize(68, 25);
    }
    BackButton->setText(blanks + tr("Back"));
    BackButton->setFixedSize(Scaled(size.width()), Scaled(size.height()));
    BackButton->setFont(Roboto(9));
}

// Sets every fixed text again, so it serves both the first build and a language change. Rows
// already in the list keep the words they were filled with.
void ForensicHashResultWdgt::Retranslate()
{
    setWindowTitle(QString());
    BackButton->setToolTip(tr("Go back"));
    TitleLabel->setText(tr("Forensic Hash Result"));
    InfoLabel->setText(
        tr("Select a file to view hashing details. To save the hash along with the files, click 'Save' button."));
    DetailsTitleLabel->setText(tr("Hash Details"));
    SetBackButtonText();
    SetHashHeaderLabels();
}

// Called again by StartHashing once m_codes is known. Before the first run that list is empty, and
// value() then yields 0 instead of failing, as it also does for the second column when just one
// algorithm is chosen.
void ForensicHashResultWdgt::SetHashHeaderLabels()
{
    QTreeWidgetItem *header = ResultList->headerItem();
    header->setText(ColumnName, QStringLiteral("       ") + tr("File Name"));
    header->setText(ColumnId, tr("File Id"));
    header->setText(ColumnPath, QStringLiteral("       ") + tr("Path"));
    // The algorithm names stay across a language change: they are the
    // values' own names, not words.
    header->setText(ColumnFirst, QStringLiteral("  ") + HashDisplayName(m_codes.value(0)));
    header->setText(ColumnSecond, QStringLiteral("  ") + HashDisplayName(m_codes.value(1)));
    header->setText(ColumnFirstCode, QString());
    header->setText(ColumnSecondCode, QString());
    for (int column = 0; column < 7; ++column) {
        header->setFont(column, Roboto(10));
        header->setForeground(column, QColor(255, 255, 255));
        header->setTextAlignment(column, Qt::AlignLeft | Qt::AlignVCenter);
    }
}

void ForensicHashResultWdgt::changeEvent(QEvent *event)
{
    // The base class still gets the event afterwards, whatever its type.
    if (event->type() == QEvent::LanguageChange)
        Retranslate();
    QMainWindow::changeEvent(event);
}

// --- Themes -----------------------------------------------------------------------------------------

void ForensicHashResultWdgt::SetThemePalette()
{
    // Every theme other than the dark and the vibrant one counts as light, so a newly added theme
    // gets dark text until it is named here.
    const bool light = gApp.Theme != ThemeDark && gApp.Theme != ThemeVibrant;
    SetWindowTextColor(TitleLabel, light ? QColor(19, 19, 19) : QColor(255, 255, 255));
    for (QLabel *label : {InfoLabel, ProgressLabel, DetailsTitleLabel})
        SetWindowTextColor(label, light ? QColor(0, 0, 0) : QColor(223, 223, 223));
    SetThemeButtonStyle();
}

void ForensicHashResultWdgt::SetThemeListStyle()
{
    ResultList->setStyleSheet(ThemeStyleString(103, 101, 100) + ThemeStyleString(82, 77, 79));
    ResultList->setAlternatingRowColors(gApp.Theme != ThemeVibrant);
    // Rows are coloured one by one when they are created, so those already in the list need a new
    // pass after the theme has changed.
    for (int row = 0; row < ResultList->topLevelItemCount(); ++row)
        ColourRow(ResultList->topLevelItem(row));
}

// Builds one style sheet from the colours of the current theme and sets it on the details table.
// The border belongs to the surrounding frame, since the table itself is given none.
void ForensicHashResultWdgt::SetThemeTableStyle()
{
    struct Look
    {
        const char *grid, *background, *text, *selected, *selectedText, *frame;
    };
    // The vibrant theme is tested first, then the dark one, and anything else gets the light
    // colours. The fields are filled by position, so their order must match the struct.
    const Look look = gApp.Theme == ThemeVibrant
                          ? Look{"#8D93CE", "transparent", "#E8E4FF", "#DFCACD", "#555555", "border: 1px solid #E7E7E7;"}
                      : gApp.Theme == ThemeDark
                          ? Look{"#3D3D3D", "#323131", "#DBDBDB", "#285BB7", "#DBDBDB",
                                 "border-left: 1px solid #3D3D3D; border-top: 1px solid #3D3D3D;"}
                          : Look{"#D1D7E1", "#FFFFFF", "#000000", "#CDE8FF", "#000000", "border: 1px solid #D1D7E1;"};
    const QString folder = ThemePictureFolder();
    // Each arg() belongs only to the literal directly before it, so %1 is the picture folder in
    // the first part and the grid colour in the last. There the five strings fill %1 to %5
    // together, and the later call fills the one marker left, %6, with the padding.
    const QString sheet =
        QStringLiteral("QHeaderView::down-arrow{image: url(%1img_down_arrow.png);}"
                       "QHeaderView::up-arrow{image: url(%1img_up_arrow.png);}"
                       "QHeaderView::section{background-color: rgb(223, 223, 223); border: 1px solid #74748D;"
                       " height: 26px; color: #000000;}")
            .arg(folder)
        + ThemeStyleString(82, 77, 79)
        + QStringLiteral("QTableWidget{gridline-color: %1; background-color: %2; color: %3; border: none;}"
                         "QTableWidget::item{border-bottom: 1px solid %1; padding-left: %6px;}"
                         "QTableWidget::item:selected{background-color: %4; color: %5;}")
              .arg(QLatin1String(look.grid), QLatin1String(look.background), QLatin1String(look.text),
                   QLatin1String(look.selected), QLatin1String(look.selectedText))
              .arg(Scaled(20));
    DetailsTable->setStyleSheet(sheet);
    // A table widget is a QFrame as well, so the rule names the frame's object. A plain QFrame
    // rule would draw the border on the table too.
    DetailsFrame->setStyleSheet(QStringLiteral("QFrame#DetailsFrame{%1}").arg(QLatin1String(look.frame)));
}

// Used for new rows in RowFor and for existing ones after a theme change, so both get the same
// colours.
void ForensicHashResultWdgt::ColourRow(QTreeWidgetItem *item) const { ColourHashPageRow(item, ColumnSecondCode + 1); }

// --- A run ------------------------------------------------------------------------------------------

void ForensicHashResultWdgt::StartHashing()
{
    // Without a main window, a hash file page or a path, the method leaves before anything on the
    // page has changed.
    ScanBarJobHost *host = MainWindowJobHost();
    if (!host || !host->HashFilePage())
        return;
    const QStringList paths = host->HashFilePage()->GetFilePaths();
    if (paths.isEmpty())
        return;
    m_files = paths;
    // The map is emptied because file numbers are used afresh in each run; an old entry would send
    // a new value to an earlier file's row. The rows themselves are removed by ClearResults, not
    // here.
    m_rows.clear();
    // The page keeps its own copy, so the headings and the "Unreadable" marks match this run even
    // if the selection changes later.
    m_codes = gApp.HashAlgorithmList;
    if (const ScanBarParts bar = Bar(); bar.bar) {
        bar.stopOnOther->show();
        bar.stopOnOther->setEnabled(true);
        bar.stopOnResult->hide();
        bar.pause->hide();
        // The button outlives a run, so it is connected just once. A second connection would call
        // OnStop twice for one click and ask the question twice.
        if (!m_stopConnected) {
            connect(bar.stopOnOther, &QPushButton::clicked, this, &ForensicHashResultWdgt::OnStop);
            m_stopConnected = true;
        }
    }
    if (QAction *about = host->AboutEntry())
        about->setEnabled(false);
    InfoLabel->hide();
    DetailsTable->hide();
    DetailsFrame->hide();
    DetailsTitleLabel->hide();
    // Going back is blocked for the length of the run; HashSuccessResult enables the button again.
    BackButton->setEnabled(false);
    if (PageMenuSteps *menu = MainWindowOptionMenu())
        menu->DisableOptions();
    SetHashHeaderLabels();
    // Started last, when the page is already in its running state and the headings name the new
    // algorithms.
    m_worker.StartHashing(m_files);
}

void ForensicHashResultWdgt::MaxProgressForHash(ulong maximum)
{
    ProgressLabel->show();
    InfoLabel->hide();
    if (QRoundProgressBar *ring = Bar().ring) {
        ring->SetStartAngle(-90);
        ring->SetDecimalCount(0);
        // The range is set before the value, so the ring is reset within the new run's limits and
        // not those of the previous one.
        ring->setMaximum(double(maximum));
        ring->setValue(0.0);
    }
}

void ForensicHashResultWdgt::HashProgressValue(ulong value)
{
    if (QRoundProgressBar *ring = Bar().ring)
        ring->setValue(int(value));
}

void ForensicHashResultWdgt::HashProgressInfo(const QString &path)
{
    const QString text = tr("Processing file") + QLatin1Char(' ') + path;
    const QFontMetrics metrics(ProgressLabel->font());
    // A text wider than the label is cut at its right end with an ellipsis, and the tooltip then
    // carries all of it.
    if (metrics.horizontalAdvance(text) > ProgressLabel->width()) {
        ProgressLabel->setToolTip(text);
        ProgressLabel->setText(metrics.elidedText(text, Qt::ElideRight, ProgressLabel->width()));
    } else {
        ProgressLabel->setText(text);
    }
}

// Returns the row of a file, creating it on first use. The key is the number and not the path: two
// values for file 3 land in one row, while the same path listed under two numbers gets two rows.
QTreeWidgetItem *ForensicHashResultWdgt::RowFor(const QString &path, ulong number)
{
    // A number not yet in the map gives a null pointer, which leads on to creating the row.
    if (QTreeWidgetItem *known = m_rows.value(number))
        return known;
    auto *item = new QTreeWidgetItem;
    const QString name = QFileInfo(path).fileName();
    item->setText(ColumnName, name);
    item->setToolTip(ColumnName, name);
    item->setText(ColumnPath, path);
    const QIcon icon = GetFileTypeIcon(name);
    if (!icon.isNull())
        item->setIcon(ColumnName, icon);
    item->setTextAlignment(ColumnSecond, Qt::AlignCenter);
    item->setTextAlignment(ColumnFirstCode, Qt::AlignCenter);
    item->setSizeHint(ColumnName, QSize(Scaled(32), Scaled(32)));
    for (int column : {int(ColumnName), int(ColumnFirst), int(ColumnSecond)})
        item->setFont(column, Roboto(10));
    ColourRow(item);
    // From here on the list owns the item. The map holds only a plain pointer, so it must be
    // cleared whenever the list is.
    ResultList->addTopLevelItem(item);
    m_rows.insert(number, item);
    return item;
}

// Stores one finished hash value. The index is the algorithm's place in the run and picks the
// column, while the code names the algorithm. With index 1 and code 5, the value goes to
// ColumnSecond and the text "5" to ColumnSecondCode.
void ForensicHashResultWdgt::AddingHashValueToItem(const QString &path, const QString &value, uint code, int index,
                                                   ulong number)
{
    QTreeWidgetItem *item = RowFor(path, number);
    // The list has room for two values. One with a higher index still goes into the record below,
    // but not into the row.
    if (index == 0 || index == 1) {
        const int valueColumn = index == 0 ? ColumnFirst : ColumnSecond;
        item->setText(valueColumn, value);
        item->setToolTip(valueColumn, value);
        item->setText(index == 0 ? ColumnFirstCode : ColumnSecondCode, QString::number(code));
    }
    // The record is reached through the same number as the row, which keeps the two in step. Its
    // second text puts "This PC/" in front of the path, with the leading words translated.
    HashResultRecord &record = m_results.Record(quint32(number), path, tr("This PC") + QLatin1Char('/') + path, nullptr);
    // The code is narrowed to eight bits, so algorithm codes must stay below 256 to remain
    // distinct.
    m_results.AddValue(record, quint8(code), value.toLatin1());
}

// Marks a file that could not be read, in its row and in its record. The code columns are left
// alone, so a file that produced no value gets no hash lines in the details table.
void ForensicHashResultWdgt::FileUnreadable(const QString &path, ulong number, const QString &reason)
{
    QTreeWidgetItem *item = RowFor(path, number);
    const QString unreadable = tr("Unreadable");
    // Only columns with an algorithm are marked: with one algorithm the second column stays empty,
    // with three or more the loop still ends after two.
    for (int i = 0; i < qMin(2, m_codes.size()); ++i) {
        const int column = i == 0 ? ColumnFirst : ColumnSecond;
        item->setText(column, unreadable);
        item->setToolTip(column, reason);
    }
    item->setToolTip(ColumnName, reason);
    HashResultRecord &record = m_results.Record(quint32(number), path, tr("This PC") + QLatin1Char('/') + path, nullptr);
    record.unreadable = true;
    record.unreadableReason = reason;
}

// Appends one name and value line. m_detailsRow is the index of the next line, so the table is
// first grown to that index plus one: at 2 it gets three rows and the cells go into row 2.
void ForensicHashResultWdgt::AddDetailsRow(const QString &name, const QString &value)
{
    DetailsTable->setRowCount(m_detailsRow + 1);
    for (int column = 0; column < 2; ++column) {
        auto *cell = new QTableWidgetItem(column == 0 ? name : value);
        // Enabled is the only flag left, so a cell can be neither selected nor edited. setItem
        // then hands the cell to the table.
        cell->setFlags(Qt::ItemIsEnabled);
        DetailsTable->setItem(m_detailsRow, column, cell);
    }
    ++m_detailsRow;
}

// Rebuilds the details from the texts stored in the clicked row. Clicks during a job are ignored
// and leave the table as it is.
void ForensicHashResultWdgt::OnItemClicked(QTreeWidgetItem *item, int)
{
    if (JobRunning() || !item)
        return;
    // The index must go back to 0 together with the rows; otherwise the next line would be added
    // below empty ones.
    m_detailsRow = 0;
    DetailsTable->setRowCount(0);
    DetailsTable->clear();
    const QString path = item->text(ColumnPath);
    if (path.isEmpty())
        return;
    AddDetailsRow(tr("File Name: "), item->text(ColumnName));
    AddDetailsRow(tr("Path: "), path);
    // The size is read from the disk at the time of the click, so it can differ from the size when
    // the file was hashed. A file that no longer exists shows as size 0.
    AddDetailsRow(tr("Size: "), SizeOfDrive(QFileInfo(path).size()));
    // A code without a display name is shown as the number itself, so 42 would become "42: " and
    // the line still has a caption.
    const auto nameOf = [](const QString &code) {
        const QString name = HashDisplayName(code.toInt());
        return (name.isEmpty() ? code : name) + QStringLiteral(": ");
    };
    // An empty code column means that no value arrived for that place, so its line is left out.
    if (!item->text(ColumnFirstCode).isEmpty())
        AddDetailsRow(nameOf(item->text(ColumnFirstCode)), item->text(ColumnFirst));
    if (!item->text(ColumnSecondCode).isEmpty())
        AddDetailsRow(nameOf(item->text(ColumnSecondCode)), item->text(ColumnSecond));
}

// Ends a run, whether it was completed or aborted: it returns the page and the scan bar to their
// idle state and then tells the user which of the two happened.
void ForensicHashResultWdgt::HashSuccessResult(bool aborted)
{
    // Leaves the first row as the only selected one. With an empty list the loop does nothing.
    for (int row = 0; row < ResultList->topLevelItemCount(); ++row) {
        QTreeWidgetItem *item = ResultList->topLevelItem(row);
        if (row == 0) {
            OnItemClicked(item, 0);
            item->setSelected(true);
        } else {
            item->setSelected(false);
        }
    }
    ResultList->scrollToTop();
    BackButton->setEnabled(true);
    ScanBarJobHost *host = MainWindowJobHost();
    // The parts are all null without a host, so a bar that exists also proves that host is not
    // null in this block.
    if (const ScanBarParts bar = Bar(); bar.bar) {
        bar.stopOnOther->hide();
        bar.stopOnResult->hide();
        bar.pause->hide();
        bar.progressFrame->hide();
        bar.roundButton->SetItemId(23);
        host->SetScanBarMode(23);
        bar.roundButton->show();
        bar.bar->show();
    }
    ProgressLabel->hide();
    InfoLabel->show();
    DetailsTable->show();
    DetailsFrame->show();
    DetailsTitleLabel->show();
    if (host) {
        // Reverses what StartHashing did to this entry.
        if (QAction *about = host->AboutEntry())
            about->setEnabled(true);
        if (QWidget *lab = host->LabServiceButton())
            lab->setVisible(ProductKeyFlag("LabService"));
    }
    gApp.DialogParent = MainWindowWidget();
    // The message comes last, so the page behind it already shows the final state. It uses this
    // page as its parent if there is no main window.
    gApp.ShowSmallMessageDlg(MsgIconInformation, aborted ? tr("Process Aborted") : tr("Process Complete"),
                             aborted ? tr("Hash generation process aborted.") : tr("Hash generation complete."), 1,
                             source_page::MainWindowArea(), MainWindowWidget() ? MainWindowWidget() : this);
}

void ForensicHashResultWdgt::OnStop()
{
    // The stop button is shared with other pages and stays connected, so a click meant for another
    // page must be ignored. That is what the visibility test does.
    if (!isVisible() || !JobRunning())
        return;
    // The run can end by itself while the question is open. JobRunning is therefore asked again
    // after the answer, so that no stop request is left behind for a run that is already over.
    if (AskYesNo(this, "AbortHashingQuestion", tr("Abort Hashing"),
                 tr("Hashing Process cannot be resumed from the current stage."),
                 tr("Do you wish to abort the hashing process?"))
        && JobRunning())
        gApp.ScanStopRequested = 1;
}

// Leaves for the page where hashing is set up. A running job refuses this with a notice; otherwise
// the user must agree to lose the results, and answering No leaves everything as it was.
void ForensicHashResultWdgt::OnBackPage()
{
    if (JobRunning()) {
        Notify(this, "BackRefusedNotice", tr("Back"), tr("Hashing Process Running."),
               tr("You need to abort process to go back."));
        return;
    }
    if (!AskYesNo(this, "BackQuestion", tr("Back"), tr("Hash result will be lost if you move away from this page."),
                  tr("Are you sure to close this screen?")))
        return;
    // The records are released only after the user has agreed.
    FreeHashResultList();
    if (PageMenuSteps *menu = MainWindowOptionMenu())
        menu->BackToForensicCalculateHash();
}

// Handles a request to close the program from this page: refused during a job, otherwise confirmed
// by the user before the records are released.
void ForensicHashResultWdgt::ConfirmClose()
{
    // The program's own end closes the window once more: nothing to ask.
    if (MainWindowJobHost() && MainWindowJobHost()->QuitUnderWay())
        return;
    if (JobRunning()) {
        Notify(this, "CloseRefusedNotice", tr("Exit"), tr("Application Running."),
               tr("Please halt the current process to Exit."));
        return;
    }
    if (!AskYesNo(this, "CloseQuestion", tr("Close"), tr("Hash result will be lost if you move away from this page."),
                  tr("Are you sure to close this screen?")))
        return;
    FreeHashResultList();
    // With this flag set, the lab offer is shown first and the program quits only if that call
    // returns true. Without the flag it quits at once.
    if (ProductKeyFlag("LabConsultation")) {
        if (RunLabConsultationOffer(this, source_page::MainWindowArea(), 11))
            if (ScanBarJobHost *host = MainWindowJobHost())
                host->QuitApplication();
    } else if (ScanBarJobHost *host = MainWindowJobHost()) {
        host->QuitApplication();
    }
}

// Releases the stored records and forgets which row belongs to which number. The rows in the list
// remain until ClearResults removes them.
void ForensicHashResultWdgt::FreeHashResultList()
{
    m_results.Free();
    m_rows.clear();
}

// Empties what the page displays. The records in m_results are not touched here;
// FreeHashResultList releases those.
void ForensicHashResultWdgt::ClearResults()
{
    ResultList->clear();
    // Clearing the list has just deleted the items, so the pointers in the map must go as well, or
    // RowFor could return one of them.
    m_rows.clear();
    FolderTree->clear();
    m_folderKeys.clear();
    m_detailsRow = 0;
    DetailsTable->setRowCount(0);
    DetailsTable->clear();
}
