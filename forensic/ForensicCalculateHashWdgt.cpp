/*
 * Collects files and folders in a four-column list that is also the page's only store:
 * GetFilePaths reads the paths back from column 3. A button click arrives as a type number in
 * OnButtonClicked, which starts an add or remove step; the add steps get paths from the two
 * replaceable ask functions and pass them to AppendRow. Adding, removing and clearing each update
 * the Remove button, so that it is enabled only while there are rows. The constructor sets the
 * label colours alone; pictures and list style come from SetThemeIcons and SetThemeListStyle,
 * which are to be called on the finished page.
 */
#include "forensic/ForensicCalculateHashWdgt.h"

#include "forensic/CasePageFrame.h"
#include "forensic/HashPageLook.h"
#include "ui/setup/SetupPageFrame.h"

#include "core/GlobalApp.h"
#include "core/SizeOfDrive.h"
#include "core/StartupChoices.h"
#include "core/window/WindowHelpers.h"
#include "ui/kit/CustomBrowseButton.h"
#include "ui/kit/CustomHeader.h"
#include "ui/kit/FileTypeIcon.h"
#include "ui/kit/ImageFileList.h"
#include "ui/kit/KitGeometry.h"
#include "ui/kit/KitStyles.h"
#include "ui/kit/ResultViews.h"
#include "ui/kit/ThemedFileDialog.h"

#include <QDateTime>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QScrollBar>
#include <QTreeWidgetItem>

namespace {

// Sizes are points, so they are not passed through Scaled as the page's pixel measures are.
QFont Roboto(int points) { return QFont(QStringLiteral("Roboto"), points); }

// Unscaled widths of the three buttons for one language; SetBrowseButtonSizes scales them.
struct ButtonWidths
{
    int files, folder, remove;
};

// By interface language: EN DE FR IT ES JA CN KO DU BR HI.
constexpr ButtonWidths kButtonWidths[] = {
    {120, 140, 100}, {160, 160, 100}, {200, 200, 120}, {150, 160, 100}, {180, 200, 100}, {120, 130, 80},
    {110, 140, 100}, {110, 140, 100}, {180, 140, 110}, {170, 150, 110}, {110, 140, 100},
};

// English gets Qt's static file dialog, opened at /home; the other languages get a dialog object
// opened at the root directory, so that the themed look can be applied to it. Either way a
// cancelled dialog gives an empty list.
QStringList AskFilesByDialog(QWidget *page)
{
    const QString caption = ForensicCalculateHashWdgt::tr("Select one or more files to open");
    if (ActiveLanguage() == LanguageEN)
        return QFileDialog::getOpenFileNames(page, caption, QStringLiteral("/home"));
    QFileDialog dialog(page, caption, QDir::rootPath());
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // ExistingFiles allows several files at once; ExistingFile would allow one.
    dialog.setFileMode(QFileDialog::ExistingFiles);
    ApplyThemedFileDialogLook(dialog);
    return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles() : QStringList();
}

} // namespace

// BuildPageLayout has to run before the palette, signal and size steps, because they use its
// widgets without checking them.
ForensicCalculateHashWdgt::ForensicCalculateHashWdgt(QWidget *parent) : QMainWindow(parent)
{
    // A page of the main window's page area, not a window of its own
    // (QMainWindow always starts as one).
    setWindowFlags(Qt::Widget);
    m_askFiles = AskFilesByDialog;
    // The widget argument is dropped, as AskExistingFolder is given just the caption.
    m_askFolder = [](QWidget *) { return AskExistingFolder(ForensicCalculateHashWdgt::tr("Select folder")); };
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("ForensicCalculateHashWidget"));
    resize(1050, 553);
    setMinimumSize(1050, 553);
    setWindowTitle(QString());
    // The central widget stays empty: BuildPageLayout gives its widgets the page itself as parent.
    auto *placeholder = new QWidget(this);
    placeholder->setObjectName(QStringLiteral("centralwidget"));
    setCentralWidget(placeholder);
    BuildPageLayout();
    SetThemePalette();
    ConnectSignals();
    SetBrowseButtonSizes();
    // Adds to the flags in force, so the plain widget type set at the start is kept. Changing
    // flags hides a visible widget, so this belongs here, before the page is shown.
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
}

// Creates the widgets, fills in their texts, and nests a title row and a button row in one column
// that goes to the page frame. Meant to run once, from the constructor.
void ForensicCalculateHashWdgt::BuildPageLayout()
{
    // Despite its name this is the page, not the widget set as central widget.
    QWidget *central = this;

    TitleLabel = CreateCaseTitle(central);
    TitleLabel->setObjectName(QStringLiteral("TitleLabel"));
    HintLabel = CreateCaseHint(central);
    SeparatorLabel = new QLabel(central);
    SeparatorLabel->setFixedSize(Scaled(4), Scaled(24));
    SeparatorLabel->setScaledContents(true);

    // Four columns, in the order AppendRow fills them: name, date, size, path. The call also sets
    // FileListHeader, which the lines below and ConnectSignals use.
    FileList = CreateImageFileList(central, &FileListHeader, 4, {}, {{0, 350}, {1, 140}, {2, 80}, {3, 100}});
    FileList->setObjectName(QStringLiteral("FileList"));
    FileList->setFrameShadow(QFrame::Plain);
    FileList->setAutoFillBackground(true);
    FileList->setFont(Roboto(9));
    FileList->setFocusPolicy(Qt::StrongFocus);
    FileList->setSelectionMode(QAbstractItemView::SingleSelection);
    FileList->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    FileList->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Without cascading, a section dragged to its minimum width stops there instead of taking
    // width from its neighbours.
    FileListHeader->setCascadingSectionResizes(false);
    FileListHeader->setMinimumSectionSize(Scaled(80));
    // Rows stay in the order they were added, which is the order GetFilePaths returns.
    FileList->setSortingEnabled(false);

    SelectFilesButton = new CustomBrowseButton(10, CustomBrowseButton::SelectFiles, central);
    SelectFilesButton->setObjectName(QStringLiteral("SelectFilesButton"));
    SelectFolderButton = new CustomBrowseButton(10, CustomBrowseButton::SelectFolder, central);
    SelectFolderButton->setObjectName(QStringLiteral("SelectFolderButton"));
    RemoveButton = new CustomBrowseButton(10, CustomBrowseButton::Remove, central);
    RemoveButton->setObjectName(QStringLiteral("RemoveButton"));
    // The list starts empty, so there is nothing to remove yet.
    RemoveButton->setEnabled(false);
    for (CustomBrowseButton *button : {SelectFilesButton, SelectFolderButton, RemoveButton}) {
        button->setStyleSheet(QStringLiteral("QPushButton{background-color: transparent; border: 0px;border-radius: 1px;}"
                                             "QToolTip{color: #000000;background-color:#FFFFFF;border-radius: 0px;}"));
        button->CaptionLabel()->setFont(Roboto(10));
    }
    // Comes after the last widget is made, since it sets texts on the labels, the buttons and the
    // list without checking that they exist.
    Retranslate();

    // Grids without margins or spacing, so every gap on the page is an explicit row or column
    // below.
    auto grid = [] {
        auto *g = new QGridLayout;
        g->setContentsMargins(0, 0, 0, 0);
        g->setSpacing(0);
        return g;
    };
    QGridLayout *titleRow = grid();
    titleRow->addWidget(TitleLabel, 0, 0);
    titleRow->setColumnStretch(1, 1);
    // Columns 1 and 3 are the gaps around the separator. Column 5 takes all spare width and so
    // pushes Remove to the right edge.
    QGridLayout *buttonRow = grid();
    buttonRow->addWidget(SelectFilesButton, 0, 0);
    buttonRow->setColumnMinimumWidth(1, Scaled(5));
    buttonRow->addWidget(SeparatorLabel, 0, 2);
    buttonRow->setColumnMinimumWidth(3, Scaled(5));
    buttonRow->addWidget(SelectFolderButton, 0, 4);
    buttonRow->setColumnStretch(5, 1);
    buttonRow->addWidget(RemoveButton, 0, 6);
    // The even rows are gaps of 30, 10, 40, 10 and 120, together 210 before scaling. Row 7, the
    // list, alone stretches, so extra window height goes to it while the 120 below it stays free.
    QGridLayout *column = grid();
    column->setRowMinimumHeight(0, Scaled(30));
    column->addLayout(titleRow, 1, 0);
    column->setRowMinimumHeight(2, Scaled(10));
    column->addWidget(HintLabel, 3, 0);
    column->setRowMinimumHeight(4, Scaled(40));
    column->addLayout(buttonRow, 5, 0);
    column->setRowMinimumHeight(6, Scaled(10));
    column->addWidget(FileList, 7, 0);
    column->setRowStretch(7, 1);
    column->setRowMinimumHeight(8, Scaled(120));
    column->setColumnStretch(0, 1);
    // The frame call takes two label pointers; only the spacer is kept for later use, this one is
    // dropped.
    QLabel *content = nullptr;
    InstallPageFrame(this, column, &content, &m_pMaximizedSpacer);
    setMouseTracking(true);
}

// Runs at build time and again at each language change, so every visible text of the page has to
// be set here and not where its widget is created.
void ForensicCalculateHashWdgt::Retranslate()
{
    setWindowTitle(QString());
    TitleLabel->setText(tr("Create Hash"));
    HintLabel->setText(tr("Select files to generate hash. Click 'Continue' to proceed."));
    SelectFilesButton->CaptionLabel()->setText(tr("Select Files"));
    SelectFilesButton->setToolTip(tr("Add files to the list"));
    SelectFolderButton->CaptionLabel()->setText(tr("Select Folder"));
    SelectFolderButton->setToolTip(tr("Add folder to the list"));
    RemoveButton->CaptionLabel()->setText(tr("Remove"));
    RemoveButton->setToolTip(tr("Remove file from the list"));
    // The padding stands outside tr, which keeps it out of the translations and the same in every
    // language.
    FileList->setHeaderLabels({QStringLiteral("       ") + tr("File Name"), QStringLiteral("       ") + tr("Date Modified"),
                               QStringLiteral("  ") + tr("Size"), QStringLiteral("       ") + tr("Path")});
}

// Must run only once: a second run would connect each click twice, and one click on Select Files
// would ask twice.
void ForensicCalculateHashWdgt::ConnectSignals()
{
    for (CustomBrowseButton *button : {SelectFilesButton, SelectFolderButton, RemoveButton}) {
        connect(button, &CustomBrowseButton::MousePressed, this, &ForensicCalculateHashWdgt::OnMousePressed);
        connect(button, &CustomBrowseButton::OnItemClicked, this, &ForensicCalculateHashWdgt::OnButtonClicked);
    }
    connect(FileListHeader, &CustomHeader::MousePressed, this, &ForensicCalculateHashWdgt::OnMousePressed);
    connect(FileList, &MyTreeWidget::MousePressed, this, &ForensicCalculateHashWdgt::OnMousePressed);
    for (QScrollBar *bar : {FileList->horizontalScrollBar(), FileList->verticalScrollBar()}) {
        connect(bar, &QScrollBar::sliderPressed, this, &ForensicCalculateHashWdgt::OnMousePressed);
        // Keeps the scroll bar's own menu from opening on a right click.
        bar->setContextMenuPolicy(Qt::NoContextMenu);
    }
}

// Takes the widths from the table row of the active language. Language 2 gives 200, 200 and 120; a
// number outside 0 to 10, such as -1 or 11, falls back to row 0 with 120, 140 and 100, so the
// index stays inside the table. A new language needs both a new row and a higher limit here.
void ForensicCalculateHashWdgt::SetBrowseButtonSizes()
{
    const int language = ActiveLanguage();
    const ButtonWidths &w = kButtonWidths[language >= 0 && language <= 10 ? language : 0];
    SelectFilesButton->setFixedSize(Scaled(w.files), Scaled(32));
    SelectFolderButton->setFixedSize(Scaled(w.folder), Scaled(32));
    RemoveButton->setFixedSize(Scaled(w.remove), Scaled(32));
}

// The 4 is the column count and has to match the list's columns.
void ForensicCalculateHashWdgt::ColourRow(QTreeWidgetItem *item) const { ColourHashPageRow(item, 4); }

// Adds one row at the end. The path is not compared with earlier rows, so the same file chosen
// twice appears twice and is returned twice by GetFilePaths.
void ForensicCalculateHashWdgt::AppendRow(const QString &path, bool folder)
{
    // Date and size are read from disk now and not refreshed later; the row shows the state at the
    // time of adding.
    const QFileInfo info(path);
    auto *item = new QTreeWidgetItem;
    item->setText(0, info.fileName());
    item->setToolTip(0, info.fileName());
    if (folder) {
        item->setIcon(0, QIcon(QStringLiteral(":/images/Resources/img_Folder.png")));
    } else {
        // A null icon is skipped, leaving the row with its text alone.
        const QIcon icon = GetFileTypeIcon(info.fileName());
        if (!icon.isNull())
            item->setIcon(0, icon);
    }
    item->setText(1, QStringLiteral(" ") + info.lastModified().toString(QStringLiteral("MMM dd, yyyy hh:mm AP")));
    // A folder shows dashes, since the size reported for a directory is not the total of its
    // contents.
    item->setText(2, folder ? QStringLiteral(" --") : QStringLiteral(" ") + SizeOfDrive(info.size()));
    item->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
    // Unlike the date and size, the path gets no leading space: GetFilePaths hands this text on
    // unchanged, so padding here would break the path.
    item->setText(3, path);
    item->setToolTip(3, path);
    item->setSizeHint(0, QSize(Scaled(32), Scaled(32)));
    for (int column = 0; column < 4; ++column)
        item->setFont(column, Roboto(10));
    ColourRow(item);
    // From here the list owns the item; OnRemove and ClearFileList are where it is freed again.
    FileList->addTopLevelItem(item);
}

// A cancelled dialog or an unset ask function gives no paths; the list and the Remove button then
// stay as they were.
void ForensicCalculateHashWdgt::OnAddFiles()
{
    const QStringList paths = m_askFiles ? m_askFiles(this) : QStringList();
    for (const QString &path : paths)
        AppendRow(path, false);
    if (!paths.isEmpty())
        RemoveButton->setEnabled(true);
}

// Adds one folder per call, as a single row for the folder itself; its contents are not listed.
void ForensicCalculateHashWdgt::OnAddFolders()
{
    const QString path = m_askFolder ? m_askFolder(this) : QString();
    if (path.isEmpty())
        return;
    AppendRow(path, true);
    RemoveButton->setEnabled(true);
}

// Removes the selected row, or nothing when none is selected.
void ForensicCalculateHashWdgt::OnRemove()
{
    for (int row = 0; row < FileList->topLevelItemCount(); ++row) {
        if (FileList->topLevelItem(row)->isSelected()) {
            // Taking the item out detaches it from the list, which makes deleting it the caller's
            // job. The loop stops at once because the list allows a single selection and the later
            // rows have moved up.
            delete FileList->takeTopLevelItem(row);
            break;
        }
    }
    if (FileList->topLevelItemCount() == 0)
        RemoveButton->setEnabled(false);
}

void ForensicCalculateHashWdgt::OnMousePressed() { RaiseVisibleTopWindows(); }

// The numbers are the types given to the buttons when they were created; an unknown one is
// ignored.
void ForensicCalculateHashWdgt::OnButtonClicked(unsigned int nButtonType)
{
    switch (nButtonType) {
    case CustomBrowseButton::SelectFiles: OnAddFiles(); break;
    case CustomBrowseButton::SelectFolder: OnAddFolders(); break;
    case CustomBrowseButton::Remove: OnRemove(); break;
    default: break;
    }
}

QStringList ForensicCalculateHashWdgt::GetFilePaths() const
{
    QStringList paths;
    for (int row = 0; row < FileList->topLevelItemCount(); ++row)
        paths << FileList->topLevelItem(row)->text(3);
    return paths;
}

// Clearing the list does not touch the button, so it is disabled by hand.
void ForensicCalculateHashWdgt::ClearFileList()
{
    FileList->clear();
    RemoveButton->setEnabled(false);
}

// The TitleLabel check covers a language event that arrives before the widgets exist. Button
// widths depend on the language too, so they are set again along with the texts.
void ForensicCalculateHashWdgt::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange && TitleLabel) {
        Retranslate();
        SetBrowseButtonSizes();
    }
    QMainWindow::changeEvent(event);
}

void ForensicCalculateHashWdgt::SetThemePalette()
{
    // Any theme other than Dark and Vibrant gets the light colours.
    const bool light = gApp.Theme != ThemeDark && gApp.Theme != ThemeVibrant;
    SetWindowTextColor(TitleLabel, light ? QColor(19, 19, 19) : QColor(255, 255, 255));
    SetWindowTextColor(HintLabel, light ? QColor(0, 0, 0) : QColor(223, 223, 223));
}

void ForensicCalculateHashWdgt::SetThemeBrowseButtons()
{
    const QColor caption = gApp.Theme == ThemeDark || gApp.Theme == ThemeVibrant ? QColor(255, 255, 255) : QColor(0, 0, 0);
    for (CustomBrowseButton *button : {SelectFilesButton, SelectFolderButton, RemoveButton}) {
        QPalette palette = button->CaptionLabel()->palette();
        // All three groups get the same colour, so the caption of the disabled Remove button is
        // not greyed by the palette.
        for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
            palette.setColor(group, QPalette::WindowText, caption);
            palette.setColor(group, QPalette::ButtonText, caption);
        }
        button->CaptionLabel()->setPalette(palette);
    }
}

// Loads the separator and button pictures for the current theme and ends with the captions, so one
// call brings the whole button row up to date.
void ForensicCalculateHashWdgt::SetThemeIcons()
{
    const QString folder = gApp.Theme == ThemeVibrant ? QStringLiteral("Rainbow")
                           : gApp.Theme == ThemeDark  ? QStringLiteral("Dark")
                                                      : QStringLiteral("Light");
    SeparatorLabel->setPixmap(QPixmap(QStringLiteral(":/images/Forensic/%1/img_ButtonSep.png").arg(folder)));
    for (CustomBrowseButton *button : {SelectFilesButton, SelectFolderButton, RemoveButton})
        button->IconLabel()->setPixmap(QPixmap(button->PicturePath(false)));
    SetThemeBrowseButtons();
}

// Row colours are set on the items, not by the style sheet, so existing rows are coloured again
// here; rows added later get theirs in AppendRow.
void ForensicCalculateHashWdgt::SetThemeListStyle()
{
    // Both strings go into one call because setStyleSheet replaces the previous sheet.
    FileList->setStyleSheet(ThemeStyleString(103, 101, 100) + ThemeStyleString(82, 77, 79));
    FileList->setAlternatingRowColors(gApp.Theme != ThemeVibrant);
    for (int row = 0; row < FileList->topLevelItemCount(); ++row)
        ColourRow(FileList->topLevelItem(row));
}
