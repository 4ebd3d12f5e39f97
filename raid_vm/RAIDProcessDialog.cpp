/*
 * Runs one RAID search, or shows stored results again, and lets the user turn a result into a
 * virtual RAID drive. StartSearch hands the work to a RaidSearchWorker and waits in a nested event
 * loop, so the window stays responsive while the caller is held until the search ends. The
 * worker's outcome decides in ShowOutcome which rows, texts and buttons appear. Each row carries
 * its position as a hidden id, which OnShowVolumeList reads back to apply the chosen result. The
 * RAID state itself lies in gApp, and gApp.WorkerBusy marks it as taken during a search.
 */
#include "raid_vm/RAIDProcessDialog.h"

#include "core/GlobalApp.h"
#include "core/StartupChoices.h"
#include "core/window/WindowHelpers.h"
#include "ui/kit/KitButtons.h"
#include "ui/kit/KitGeometry.h"
#include "ui/kit/KitStyles.h"
#include "ui/kit/MsgIconKind.h"
#include "disk/DriveList.h"
#include "disk/DriveListThread.h"
#include "raid_vm/RAIDZozozudi.h"
#include "raid_vm/raid_engine/RaidSearch.h"
#include "raid_vm/raid_engine/RaidSearchWorker.h"
#include "ui/kit/ExtendedMessageDlg.h"
#include "ui/kit/ProgressDlg.h"
#include "ui/main/CustomZozozudiOptionWidget.h"
#include "lab/LabServiceDlgForRAID.h"
#include "ui/main/MainWindow.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QEventLoop>
#include <QMutexLocker>
#include <QTextEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QProgressBar>
#include <QTreeWidget>

#include <algorithm>
#include <limits>

namespace {

// Translation context of the texts that go through FormText. Texts passed to tr() use the class's
// own context instead, so a string moved from one call to the other is looked up in a different
// place.
constexpr const char *kForm = "RAIDProcessDlg";

QString FormText(const char *text)
{
    return QCoreApplication::translate(kForm, text);
}

// One row serves every language. The names match the object names given in BuildForm, so renaming
// a widget there means renaming it here. Controls of the search and of the results share the same
// area: StopButton covers y 42 to 70 and CreateRAIDButton y 46 to 74 at overlapping x, which works
// because the two are not shown together.
const QVector<GeometryRow> &Geometry()
{
    static const QVector<GeometryRow> table = {
        {AllLanguages,
         QSize(622, 417),
         {{"m_pBackgroundFrame", QRect(0, 0, 622, 417), false},
          {"m_pTitleLabel", QRect(0, 0, 622, 30), false},
          {"CentralFrame", QRect(0, 36, 622, 381), false},
          {"groupBox", QRect(10, 0, 601, 245), false},
          {"RAIDTreeWidget", QRect(10, 20, 581, 215), false},
          {"ScanningGroupBox", QRect(10, 248, 601, 115), false},
          {"SearchingLabel", QRect(10, 22, 300, 18), false},
          {"progressBar", QRect(10, 46, 460, 18), false},
          {"SelectDescLabel", QRect(10, 18, 430, 42), false},
          {"LabServiceLabel", QRect(10, 62, 430, 40), false},
          {"ShowVolumeListButton", QRect(460, 80, 131, 28), true},
          {"CreateRAIDButton", QRect(450, 46, 141, 28), true},
          {"StopButton", QRect(490, 42, 101, 28), true},
          {"LabButton", QRect(450, 80, 141, 28), true}}},
    };
    return table;
}

} // namespace

RAIDProcessDialog::RAIDProcessDialog(int pageId, RaidSearchMode mode, QWidget *parent)
    : KitDialog(pageId, DragArea::TitleStrip, kForm, parent), m_mode(mode)
{
    // The order matters: texts, geometry and styles all work on widgets that BuildForm creates,
    // and the connections need CloseButton, which exists only after SetupTitleBar.
    BuildForm();
    RetranslateForm();
    ApplyLanguageGeometry();
    SetWindowKind(WindowKind::TopLevel);
    // The nested loop in StartSearch keeps handling user input during a search. Application
    // modality confines that input to this dialog and the dialogs it opens.
    setWindowModality(Qt::ApplicationModal);
    SetupTitleBar();
    ApplyScopedFrameStyle();
    ApplyStyles();
    connect(StopButton, &QPushButton::clicked, this, &RAIDProcessDialog::OnStopRaid);
    connect(RAIDTreeWidget, &QTreeWidget::itemClicked, this, &RAIDProcessDialog::OnRaidVolListClicked);
    connect(CreateRAIDButton, &QPushButton::clicked, this, &RAIDProcessDialog::OnCreateRaidDisk);
    connect(ShowVolumeListButton, &QPushButton::clicked, this, &RAIDProcessDialog::OnShowVolumeList);
    connect(LabButton, &QPushButton::clicked, this, &RAIDProcessDialog::OnLabServices);
    connect(CloseButton, &QPushButton::clicked, this, &RAIDProcessDialog::OnClose);
}

RAIDProcessDialog::~RAIDProcessDialog()
{
    // The member is destroyed after this body has run, so the worker gets the stop request before
    // its own destructor starts.
    if (m_worker)
        m_worker->RequestStop();
}

void RAIDProcessDialog::BuildForm()
{
    const QFont roboto10(QStringLiteral("Roboto"), 10);
    CentralFrame = new QFrame(m_pBackgroundFrame);
    CentralFrame->setObjectName(QStringLiteral("CentralFrame"));
    groupBox = new QGroupBox(CentralFrame);
    groupBox->setObjectName(QStringLiteral("groupBox"));
    RAIDTreeWidget = new QTreeWidget(groupBox);
    RAIDTreeWidget->setObjectName(QStringLiteral("RAIDTreeWidget"));
    RAIDTreeWidget->setColumnCount(6);
    RAIDTreeWidget->setRootIsDecorated(false);
    RAIDTreeWidget->setSelectionMode(QAbstractItemView::SingleSelection);
    RAIDTreeWidget->setIconSize(Scaled(QSize(46, 46)));
    ScanningGroupBox = new QGroupBox(CentralFrame);
    ScanningGroupBox->setObjectName(QStringLiteral("ScanningGroupBox"));
    for (QGroupBox *box : {groupBox, ScanningGroupBox})
        box->setFont(roboto10);
    SearchingLabel = AddLabel(ScanningGroupBox, "SearchingLabel");
    SearchingLabel->setFont(roboto10);
    progressBar = new QProgressBar(ScanningGroupBox);
    progressBar->setObjectName(QStringLiteral("progressBar"));
    progressBar->setTextVisible(false);
    SelectDescLabel = AddLabel(ScanningGroupBox, "SelectDescLabel");
    SelectDescLabel->setWordWrap(true);
    SelectDescLabel->setFont(roboto10);
    LabServiceLabel = AddLabel(ScanningGroupBox, "LabServiceLabel");
    LabServiceLabel->setWordWrap(true);
    LabServiceLabel->setFont(roboto10);
    ShowVolumeListButton = AddButton(ScanningGroupBox, "ShowVolumeListButton", false);
    CreateRAIDButton = AddButton(ScanningGroupBox, "CreateRAIDButton", false);
    StopButton = AddButton(ScanningGroupBox, "StopButton", false);
    LabButton = AddButton(ScanningGroupBox, "LabButton", false);
    // Otherwise QDialog could let the Enter key press one of these buttons, for example stop the
    // search.
    for (QPushButton *b : {ShowVolumeListButton, CreateRAIDButton, StopButton, LabButton})
        b->setAutoDefault(false);
    SetHeaderTexts();
    RAIDTreeWidget->setColumnWidth(ColumnDetails, Scaled(200));
    RAIDTreeWidget->setColumnWidth(ColumnScore, Scaled(50));
    RAIDTreeWidget->setColumnWidth(ColumnParity, Scaled(150));
    RAIDTreeWidget->setColumnWidth(ColumnBlock, Scaled(50));
    // Hidden from the user, but its text is data: OnShowVolumeList parses it to find the chosen
    // result.
    RAIDTreeWidget->setColumnHidden(ColumnId, true);
    // The results start again from row 0: a row's id is its position.
    gApp.RaidResultRowId = 0;
}

// The labels must stand in the order of the column constants, since rows are filled by constant.
// This is separate from RetranslateForm, so BuildForm and changeEvent each call it on their own.
// The leading blanks and tabs are outside the translated strings.
void RAIDProcessDialog::SetHeaderTexts()
{
    RAIDTreeWidget->setHeaderLabels({QStringLiteral("\t\t") + FormText("Details"), FormText("ID"),
                                     QStringLiteral("   ") + FormText("Score"),
                                     QStringLiteral("   ") + FormText("Start Sector"),
                                     QStringLiteral("  ") + FormText("Parity Order"),
                                     QStringLiteral("  ") + FormText("Block Size")});
    QTreeWidgetItem *header = RAIDTreeWidget->headerItem();
    for (int c = 0; c < RAIDTreeWidget->columnCount(); ++c) {
        header->setFont(c, QFont(QStringLiteral("Roboto"), 10));
        header->setTextAlignment(c, Qt::AlignCenter);
    }
}

void RAIDProcessDialog::SetupTitleBar()
{
    KitDialog::SetupTitleBar(TitleAfterLanguageChange(), Scaled(30));
    CloseButton = new MyButton;
    CloseButton->setObjectName(QStringLiteral("CloseButton"));
    CloseButton->setFixedSize(Scaled(QSize(45, 21)));
    QString theme = QStringLiteral("Light");
    if (gApp.Theme == ThemeVibrant)
        theme = QStringLiteral("Vibrant");
    else if (gApp.Theme == ThemeDark)
        theme = QStringLiteral("Dark");
    const QString folder = QStringLiteral(":/images/TitleBar/%1/").arg(theme);
    CloseButton->setStyleSheet(QStringLiteral("QPushButton{background-color: transparent; border: none;"
                                              "border-image: url(%1img_Close.png);}"
                                              "QPushButton:hover{border-image: url(%1img_CloseHover.png);}"
                                              "QPushButton:pressed{border-image: url(%1img_ClosePressed.png);}"
                                              "QPushButton:disabled{border-image: url(%1img_Close.png);}")
                                   .arg(folder));
    // The cast is unchecked and relies on KitDialog::SetupTitleBar having given the title label a
    // grid layout, so the base call must come first. The spacer in column 3 is as wide as the
    // close button in column 4. The button is created without a parent and gets one from the
    // layout.
    auto *grid = static_cast<QGridLayout *>(m_pTitleLabel->layout());
    grid->addItem(new QSpacerItem(Scaled(45), 1, QSizePolicy::Fixed, QSizePolicy::Minimum), 0, 3);
    grid->addWidget(CloseButton, 0, 4, Qt::AlignRight | Qt::AlignTop);
}

void RAIDProcessDialog::ApplyLanguageGeometry()
{
    ApplyGeometryRow(this, RowForActiveLanguage(Geometry()));
}

// Sets the texts of a dialog that has not searched yet. StartSearch, ShowStoredLook and
// ShowOutcome later overwrite the group title, the description and the lab text, so the
// constructor calls this before any of them can run.
void RAIDProcessDialog::RetranslateForm()
{
    setWindowTitle(FormText("Salvorix"));
    ScanningGroupBox->setTitle(FormText("Scanning RAID Drives"));
    ShowVolumeListButton->setText(FormText("Show Volume List"));
    CreateRAIDButton->setText(FormText("Create Virtual RAID Drive"));
    StopButton->setText(FormText("Stop"));
    SearchingLabel->setText(FormText("Searching"));
    SelectDescLabel->setText(FormText("Select probable RAID reconstruction from above list and click 'Show Volume "
                                      "List' button.You can select only one list at a time."));
    LabButton->setText(FormText("Lab Services"));
    LabServiceLabel->clear();
    groupBox->setTitle(FormText("Select Constructed RAID"));
}

QString RAIDProcessDialog::TitleAfterLanguageChange() const
{
    return FormText("Select Constructed RAID");
}

void RAIDProcessDialog::changeEvent(QEvent *event)
{
    KitDialog::changeEvent(event);
    // The check covers a language event that arrives before BuildForm has made the list.
    if (event->type() == QEvent::LanguageChange && RAIDTreeWidget)
        SetHeaderTexts();
}

void RAIDProcessDialog::ApplyStyles()
{
    const QString folder = ThemePictureFolder();
    const bool light = gApp.Theme == ThemeLight;
    ShowVolumeListButton->setStyleSheet(
        QStringLiteral("QPushButton{background-color: transparent; border: none; border-image: url(%1img_ActiveButton.png);"
                       "color: %2;}"
                       "QPushButton:hover, QPushButton:pressed{border-image: url(%1img_ActiveButtonHover.png);}")
            .arg(folder, light ? QStringLiteral("#FFFFFF") : QStringLiteral("#000000")));
    const QString back = QStringLiteral("QPushButton{background-color: transparent; border: none;"
                                        "border-image: url(%1img_BackPage.png); color: #FFFFFF;}"
                                        "QPushButton:hover, QPushButton:pressed{border-image: url(%1img_BackPageHover.png);}")
                             .arg(folder);
    for (QPushButton *b : {CreateRAIDButton, StopButton, LabButton})
        b->setStyleSheet(back);
    progressBar->setStyleSheet(QStringLiteral("QProgressBar{background-color: #676767; border: 1px solid grey;}"
                                              "QProgressBar::chunk{background-color: rgb(61, 158, 255);}"));
    const QColor labels = light ? QColor(80, 80, 80) : QColor(Qt::white);
    // Style sheets need the colour as text: the light theme's 80, 80, 80 becomes #505050, the same
    // grey the labels get through SetWindowTextColor.
    const QString labelColour = labels.name();
    for (QGroupBox *box : {groupBox, ScanningGroupBox})
        box->setStyleSheet(QStringLiteral("QGroupBox{border: none; color: %1;} QGroupBox::title{color: %1;}")
                               .arg(labelColour));
    CentralFrame->setStyleSheet(QStringLiteral("QFrame#CentralFrame{border: none;}"));
    for (QLabel *label : {SearchingLabel, SelectDescLabel, LabServiceLabel})
        SetWindowTextColor(label, labels);
    RAIDTreeWidget->setAlternatingRowColors(gApp.Theme != ThemeVibrant);
    RAIDTreeWidget->setStyleSheet(ThemeStyleString(103, 101, 100) + ThemeStyleString(82, 77, 79));
}

// Closing is disabled here for the length of the search, and LeaveSearch enables it again, so each
// path out of a search has to pass through LeaveSearch. Stopping is the user's way out meanwhile.
void RAIDProcessDialog::ShowSearchingLook()
{
    CreateRAIDButton->hide();
    SelectDescLabel->hide();
    LabButton->hide();
    LabServiceLabel->hide();
    ShowVolumeListButton->hide();
    progressBar->show();
    StopButton->show();
    SearchingLabel->show();
    CloseButton->setEnabled(false);
}

void RAIDProcessDialog::ShowStoredLook()
{
    progressBar->hide();
    StopButton->hide();
    SearchingLabel->hide();
    CreateRAIDButton->hide();
    LabButton->hide();
    LabServiceLabel->hide();
    SelectDescLabel->show();
    ShowVolumeListButton->show();
    ScanningGroupBox->setTitle(FormText("Important Information"));
    SelectDescLabel->setText(tr("Select probable RAID reconstruction from above list and click 'Show Partition "
                                "List' button. You can select only one list at a time."));
}

void RAIDProcessDialog::StartSearch()
{
    // The nested loop below still delivers events, so this method can be called again while a
    // search runs. Such a call returns without touching the list and without emitting SearchDone.
    if (m_searching)
        return;
    m_nothingFound = false;
    RAIDTreeWidget->clear();
    gApp.RaidResultRowId = 0;
    if (m_mode == RaidSearchStoredResults) {
        ShowStoredLook();
    } else {
        ShowSearchingLook();
        SearchingLabel->setText(RaidSearchingText());
        if (m_mode == RaidSearchSweep)
            ScanningGroupBox->setTitle(RaidScanningTitle());
    }
    // Checked after the look is set, so LeaveSearch has to undo it. This applies to stored results
    // as well. SearchDone is emitted even on refusal, so that whoever waits for it is released.
    if (gApp.WorkerBusy || gApp.ScanRunning) {
        // The RAID state belongs to the running job until it ends.
        LeaveSearch();
        ShowMessage(tr("Build RAID"), tr("Another operation is running. Try again when it has finished."));
        emit SearchDone();
        return;
    }
    m_worker = std::make_unique<RaidSearchWorker>();
    connect(m_worker.get(), &RaidSearchWorker::ProgressRangeChanged, this,
            [this](qint64 maximum) {
                m_progressMaximum = maximum;
                // The bar counts in int while the search counts in qint64, so both ends are
                // clipped. With a maximum of 3,000,000,000 the range ends at 2,147,483,647, and a
                // value of 2,500,000,000 already shows a full bar. The members keep the exact
                // numbers.
                progressBar->setRange(0, int(std::min<qint64>(maximum, std::numeric_limits<int>::max())));
            });
    connect(m_worker.get(), &RaidSearchWorker::ProgressChanged, this, [this](qint64 value) {
        m_progressValue = value;
        progressBar->setValue(int(std::min<qint64>(value, progressBar->maximum())));
    });
    QEventLoop loop;
    RaidSearchOutcome outcome;
    // The lambda captures local variables by reference. With the loop as context object the
    // connection ends when this function's locals go, and the outcome is stored before quit() lets
    // exec() return.
    connect(m_worker.get(), &RaidSearchWorker::SearchFinished, &loop,
            [&](const RaidSearchOutcome &finished) {
                outcome = finished;
                loop.quit();
            });
    m_searching = true;
    gApp.WorkerBusy = 1;
    m_worker->StartSearch(m_mode);
    loop.exec();
    // The finished signal can arrive before the worker has fully ended. Waiting here keeps the
    // busy flag set until it has.
    m_worker->wait();
    // Both flags fall before the outcome is shown: ShowOutcome may open a message, and the button
    // handlers and RefreshDriveList refuse their work while these flags are set.
    gApp.WorkerBusy = 0;
    m_searching = false;
    ShowOutcome(outcome);
    emit SearchDone();
}

void RAIDProcessDialog::LeaveSearch()
{
    SearchingLabel->hide();
    progressBar->hide();
    StopButton->hide();
    SelectDescLabel->show();
    CloseButton->setEnabled(true);
}

// Turns the worker's result into the final look. LeaveSearch runs first because it shows the
// description and hides the search controls in every case; the outcome's own flags then settle the
// remaining buttons. m_nothingFound is kept for OnClose, which then skips its question.
void RAIDProcessDialog::ShowOutcome(const RaidSearchOutcome &outcome)
{
    LeaveSearch();
    m_nothingFound = outcome.Kind == RaidSearchOutcomeKind::NothingFound;
    if (outcome.Kind == RaidSearchOutcomeKind::Results)
        AddResultRows();
    else if (outcome.Kind == RaidSearchOutcomeKind::AutomaticRow)
        AddAutomaticRow();
    if (outcome.Kind == RaidSearchOutcomeKind::None) {
        // Nothing stored to show again.
        SelectDescLabel->clear();
        ShowVolumeListButton->hide();
        return;
    }
    if (!outcome.StatusTitle.isEmpty())
        ScanningGroupBox->setTitle(outcome.StatusTitle);
    SelectDescLabel->setText(outcome.StatusText);
    LabServiceLabel->setText(outcome.LabText);
    LabServiceLabel->setVisible(outcome.ShowLabAdvice);
    LabButton->setVisible(outcome.ShowLabAdvice);
    ShowVolumeListButton->setVisible(outcome.ShowVolumeListButton);
    CreateRAIDButton->setVisible(outcome.ShowCreateRaidButton);
    if (!outcome.MessageTitle.isEmpty())
        ShowMessage(outcome.MessageTitle, outcome.MessageText, 2);
}

QTreeWidgetItem *RAIDProcessDialog::NewRow(const QString &details)
{
    auto *row = new QTreeWidgetItem(RAIDTreeWidget);
    row->setText(ColumnDetails, details);
    // The counter is read before it is raised, so the first row after a reset gets 0, the next 1.
    // StartSearch clears the list and the counter together; clearing just one would make ids and
    // positions differ.
    row->setText(ColumnId, QString::number(gApp.RaidResultRowId++));
    QString theme = QStringLiteral("Light");
    if (gApp.Theme == ThemeVibrant)
        theme = QStringLiteral("Rainbow");
    else if (gApp.Theme == ThemeDark)
        theme = QStringLiteral("Dark");
    row->setIcon(ColumnDetails, QIcon(QStringLiteral(":/images/RAID/%1/img_%2.png").arg(theme, QStringLiteral("CreatedRAID"))));
    row->setSizeHint(ColumnDetails, QSize(Scaled(200), Scaled(56)));
    const QFont roboto10(QStringLiteral("Roboto"), 10);
    for (int c : {int(ColumnDetails), int(ColumnScore), int(ColumnStart), int(ColumnParity), int(ColumnBlock)})
        row->setFont(c, roboto10);
    return row;
}

// Two lines for the first column: 2 partitions give "2 Partitions found" above "HDD Order: " and
// the given order.
QString RAIDProcessDialog::DetailsText(int partitions, const QString &order)
{
    return QString::number(partitions) + QLatin1Char(' ') + tr("Partitions found") + QLatin1Char('\n')
           + tr("HDD Order") + QStringLiteral(": ") + order;
}

// Adds one row per entry of gApp.RaidResults, in that order, which is what makes a row's id usable
// as an index. The member count is clamped to the range from 0 to kMaxMembers before it is used to
// write out the disk order.
void RAIDProcessDialog::AddResultRows()
{
    const int n = std::clamp(gApp.RaidMemberCount, 0, RaidResult::kMaxMembers);
    for (const RaidResult &r : gApp.RaidResults) {
        QTreeWidgetItem *row = NewRow(DetailsText(r.PartitionCount, RaidResultOrderText(r, n, gApp.RaidLevel)));
        row->setText(ColumnScore, QString::number(r.Percentage) + QLatin1Char('%'));
        row->setForeground(ColumnScore, r.Percentage == 100 ? QColor(Qt::darkGreen) : QColor(Qt::black));
        row->setText(ColumnStart, QString::number(r.StartSector));
        row->setText(ColumnParity, RaidResultParityText(r.ParityCode, gApp.RaidLevel));
        row->setText(ColumnBlock, QString::number(r.BlockKb));
        for (int c = ColumnScore; c <= ColumnBlock; ++c)
            row->setTextAlignment(c, Qt::AlignCenter);
    }
    // Undoes the hiding done by AddAutomaticRow, as the list widget is reused between searches.
    RAIDTreeWidget->setColumnHidden(ColumnScore, false);
}

// The automatic search leaves its answer in the current RAID state instead of in a list of
// results, so the single row is read from gApp. The start sector is that of the first member, and
// a stripe of 65536 bytes reads "64 KB". There is no score to show, hence the hidden column.
void RAIDProcessDialog::AddAutomaticRow()
{
    QTreeWidgetItem *row = NewRow(DetailsText(int(gApp.RaidPartitions.size()), gApp.RaidOrderText));
    row->setText(ColumnStart, QString::number(gApp.RaidMembers[0].Start));
    row->setText(ColumnParity, gApp.RaidLevel == 0 ? QStringLiteral(": ") + tr("No Parity") : gApp.RaidParityOrderName);
    row->setText(ColumnBlock, QString::number(gApp.RaidStripeBytes / 1024) + QLatin1Char(' ') + tr("KB"));
    for (int c = ColumnStart; c <= ColumnBlock; ++c)
        row->setTextAlignment(c, Qt::AlignCenter);
    row->setFlags(Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
    RAIDTreeWidget->setColumnHidden(ColumnScore, true);
}

void RAIDProcessDialog::ShowMessage(const QString &title, const QString &text, int buttonMode)
{
    gApp.DialogParent = gApp.MainWnd;
    // Without a main window the message is placed by this dialog's own rectangle, and its parent
    // is null.
    const QRect area = gApp.MainWnd ? gApp.MainWnd->geometry() : geometry();
    gApp.ShowSmallMessageDlg(MsgIconInformation, title, text, buttonMode, area, gApp.DialogParent);
}

// Returns true only if the question was accepted and YesButton is checked, so any other ending
// counts as no. The html is inserted as it is; callers escape the translated text themselves. The
// name becomes the dialog's object name.
bool RAIDProcessDialog::Ask(const char *name, const QString &title, const QString &html, int buttonHeight)
{
    Q_UNUSED(buttonHeight);
    ExtendedMessageDlg question(gApp.GetCurrentPageId(), MsgIconQuestion, this);
    question.setObjectName(QLatin1String(name));
    question.SetTitle(title);
    question.textEdit->setHtml(html);
    question.YesButton->show();
    question.NoButton->show();
    question.ProceedButton->hide();
    question.CancelButton->hide();
    CenterWidgetOnRect(&question, geometry());
    return question.exec() == QDialog::Accepted && question.YesButton->isChecked();
}

void RAIDProcessDialog::RefreshDriveList()
{
    if (gApp.WorkerBusy || gApp.ScanRunning) {
        // Another job reads the list now; it is rebuilt when the job ends.
        ShowMessage(tr("Refreshing"), tr("The drive list cannot be refreshed while another operation is running."));
        return;
    }
    ProgressDlg wait(gApp.GetCurrentPageId(), this);
    wait.setObjectName(QStringLiteral("RefreshDriveListWait"));
    if (gApp.MainWnd)
        CenterWidgetOnRect(&wait, gApp.MainWnd->geometry());
    wait.progressBar->reset();
    wait.progressBar->setRange(0, 3);
    wait.InfoLabel->setText(tr("Refreshing drive list, please wait..."));
    if (QLabel *title = wait.TitleTextLabel())
        title->setText(tr("Refreshing"));
    wait.StartBusyAnimation();
    wait.show();
    wait.progressBar->setValue(1);
    // The rebuild below runs in this thread and blocks painting, so pending events are handled
    // first to get the wait dialog onto the screen. The inner block then holds the build lock for
    // the rebuild alone and frees it before the dialog is hidden.
    QCoreApplication::processEvents();
    {
        // The house rebuild: the modes cleared, the list, the Mac volumes,
        // the SMART summaries and the optical drives anew.
        QMutexLocker lock(&DriveListBuildLock());
        wait.progressBar->setValue(2);
        RebuildDriveList();
    }
    wait.progressBar->setValue(3);
    wait.StopBusyAnimation();
    wait.hide();
}

// RefreshDriveList reports nothing back, so the three modes are cleared whether the list was
// rebuilt or the refresh was refused because of a running job.
void RAIDProcessDialog::EndVirtualModes()
{
    RefreshDriveList();
    gApp.VirtualRaidMode = 0;
    gApp.VmImageMode = 0;
    gApp.BitLockerMode = 0;
}

// Stored results close at once, and so does a search that found nothing, after ending the virtual
// modes. In the remaining cases the user is asked first, because leaving discards the virtual
// modes and goes back to choosing parameters.
void RAIDProcessDialog::OnClose()
{
    if (m_searching)
        return;
    // close() ends in closeEvent, which refuses while this is false, so it must be set beforehand.
    // A "no" to the question takes it back.
    m_closeAllowed = true;
    if (m_mode == RaidSearchStoredResults || m_nothingFound) {
        if (m_nothingFound)
            EndVirtualModes();
        close();
        return;
    }
    const QString html =
        QStringLiteral("<p></p><p style=\"font-family:Roboto;font-size:10pt\">%1</p>")
            .arg(tr("Do you want to go back to reconstruct RAID again with new parameters ?").toHtmlEscaped());
    if (!Ask("ReconstructRaidQuestion", tr("Reconstruct RAID"), html)) {
        m_closeAllowed = false;
        return;
    }
    EndVirtualModes();
    close();
}

// The search runs on while the question is open. If it finishes meanwhile, StartSearch still
// returns only after the question is answered, since this dialog's loop is nested inside its own.
// A yes merely asks the worker to stop; the dialog changes when the worker reports its outcome.
void RAIDProcessDialog::OnStopRaid()
{
    // Both texts go in through one arg() call, so a percent marker inside a translated text is not
    // replaced a second time.
    const QString html =
        QStringLiteral("<p></p><p style=\"font-family:Roboto;font-size:11pt;font-weight:bold\">%1</p>"
                       "<p></p><p style=\"font-family:Roboto;font-size:10pt\">%2</p>")
            .arg(tr("Scanning process cannot be resumed from the current stage.").toHtmlEscaped(),
                 tr("Do you wish to abort the scanning process?").toHtmlEscaped());
    if (Ask("AbortRaidQuestion", tr("Abort Process"), html) && m_worker)
        m_worker->RequestStop();
}

void RAIDProcessDialog::OnShowVolumeList()
{
    if (m_searching)
        return;
    // With no row selected the first result is taken. With the third row selected the hidden id is
    // "2" and the index 2. An id that is not a number, or is negative, ends in a message instead.
    int index = 0;
    const QList<QTreeWidgetItem *> selected = RAIDTreeWidget->selectedItems();
    if (!selected.isEmpty()) {
        bool ok = false;
        index = selected.first()->text(ColumnId).toInt(&ok);
        if (!ok || index < 0) {
            ShowMessage(tr("Select RAID"), tr("Select RAID from the list to proceed."), 1);
            return;
        }
    }
    // An automatic search has already left its geometry in the RAID state, and an empty result
    // list has nothing to apply. Otherwise the chosen result must be applied before the virtual
    // drives are added from that state.
    if (m_mode != RaidSearchAutomatic && !gApp.RaidResults.empty())
        m_search.ApplyResult(index);
    RaidSearch::AddVirtualRaidDrives(false);
    hide();
    auto *window = qobject_cast<MainWindow *>(gApp.MainWnd);
    if (!window)
        return;
    // The drives were added above, so a visible volume page just needs its list refreshed. If the
    // page is absent or hidden, the option menu leads there.
    if (window->RAIDZozozudiPage && window->RAIDZozozudiPage->isVisible())
        window->RAIDZozozudiPage->RefreshDiskList();
    else if (window->OptionMenu)
        window->OptionMenu->GoRAIDZozozudiVolumeList();
}

void RAIDProcessDialog::OnCreateRaidDisk()
{
    if (m_searching)
        return;
    ComputeVirtualRaidSize();
    RaidSearch::AddVirtualRaidDrives(true);
}

void RAIDProcessDialog::OnLabServices()
{
    if (m_searching)
        return;
    gApp.DialogParent = gApp.MainWnd;
    auto *window = qobject_cast<MainWindow *>(gApp.MainWnd);
    // The offer is a child of this dialog, which therefore deletes it at the latest when it is
    // destroyed itself.
    auto *offer = new LabServiceDlgForRAID(gApp.GetCurrentPageId(), this);
    if (window)
        CenterWidgetOnRect(offer, window->geometry());
    offer->exec();
}

// Holds the window open against close requests that do not come through OnClose, such as one from
// the window system, as long as m_closeAllowed is false.
void RAIDProcessDialog::closeEvent(QCloseEvent *event)
{
    if (!m_closeAllowed) {
        event->ignore();
        return;
    }
    KitDialog::closeEvent(event);
}

void RAIDProcessDialog::hideEvent(QHideEvent *event)
{
    KitDialog::hideEvent(event);
    // Deferred deletion is needed because hide() and close() are called from this object's own
    // methods: OnShowVolumeList goes on working after hide(), and deleting at once would pull the
    // object from under it.
    if (m_releaseWhenDone)
        deleteLater();
}
