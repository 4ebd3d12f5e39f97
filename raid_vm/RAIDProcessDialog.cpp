#include "raid_vm/RAIDProcessDialog.h"

#include "core/GlobalApp.h"
#include "core/StartupChoices.h"
#include "core/window/WindowHelpers.h"
#include "ui/kit/KitButtons.h"
#include "ui/kit/KitGeometry.h"
#include "ui/kit/KitStyles.h"
#include "ui/kit/MsgIconKind.h"
#include "ui/main/FloatingPanels.h"
#include "ui/main/MainWindow.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QProgressBar>
#include <QTreeWidget>

namespace {

constexpr const char *kForm = "RAIDProcessDlg";

QString FormText(const char *text)
{
    return QCoreApplication::translate(kForm, text);
}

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
          {"SelectDescLabel", QRect(10, 20, 411, 51), false},
          {"LabServiceLabel", QRect(10, 20, 422, 32), false},
          {"ShowVolumeListButton", QRect(460, 78, 131, 28), true},
          {"CreateRAIDButton", QRect(290, 78, 161, 28), true},
          {"StopButton", QRect(490, 42, 101, 28), true},
          {"LabButton", QRect(450, 78, 141, 28), true}}},
    };
    return table;
}

} // namespace

RAIDProcessDialog::RAIDProcessDialog(int pageId, RaidSearchMode mode, QWidget *parent)
    : KitDialog(pageId, DragArea::TitleStrip, kForm, parent), m_mode(mode)
{
    BuildForm();
    RetranslateForm();
    ApplyLanguageGeometry();
    SetWindowKind(WindowKind::TopLevel);
    setWindowModality(Qt::ApplicationModal);
    SetupTitleBar();
    SetBackground(m_pageId);
    ApplyStyles();
    FinishFrame();
    connect(StopButton, &QPushButton::clicked, this, &RAIDProcessDialog::OnStopRaid);
    connect(RAIDTreeWidget, &QTreeWidget::itemClicked, this, &RAIDProcessDialog::OnRaidVolListClicked);
    connect(CreateRAIDButton, &QPushButton::clicked, this, &RAIDProcessDialog::OnCreateRaidDisk);
    connect(ShowVolumeListButton, &QPushButton::clicked, this, &RAIDProcessDialog::OnShowVolumeList);
    connect(LabButton, &QPushButton::clicked, this, &RAIDProcessDialog::OnLabServices);
    connect(CloseButton, &QPushButton::clicked, this, &RAIDProcessDialog::OnClose);
}

RAIDProcessDialog::~RAIDProcessDialog() = default;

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
    for (QPushButton *b : {ShowVolumeListButton, CreateRAIDButton, StopButton, LabButton})
        b->setAutoDefault(false);
    SetHeaderTexts();
    RAIDTreeWidget->setColumnWidth(ColumnDetails, Scaled(200));
    RAIDTreeWidget->setColumnWidth(ColumnScore, Scaled(50));
    RAIDTreeWidget->setColumnWidth(ColumnParity, Scaled(150));
    RAIDTreeWidget->setColumnWidth(ColumnBlock, Scaled(50));
    RAIDTreeWidget->setColumnHidden(ColumnId, true);
    // The results start again from row 0: a row's id is its position.
    gApp.RaidResultRowId = 0;
}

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
    auto *grid = static_cast<QGridLayout *>(m_pTitleLabel->layout());
    grid->addItem(new QSpacerItem(Scaled(45), 1, QSizePolicy::Fixed, QSizePolicy::Minimum), 0, 3);
    grid->addWidget(CloseButton, 0, 4, Qt::AlignRight | Qt::AlignTop);
}

void RAIDProcessDialog::ApplyLanguageGeometry()
{
    ApplyGeometryRow(this, RowForActiveLanguage(Geometry()));
}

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
    if (m_mode == RaidSearchStoredResults) {
        ShowStoredLook();
        emit SearchDone();
        return;
    }
    // The layout search comes with the search engine.
    ShowNotAvailableYet(this);
    m_nothingFound = true;
    emit SearchDone();
}

void RAIDProcessDialog::RefreshDriveList()
{
    ShowNotAvailableYet(this);
}

void RAIDProcessDialog::OnClose()
{
    m_closeAllowed = true;
    close();
}

void RAIDProcessDialog::OnStopRaid() {}

void RAIDProcessDialog::OnShowVolumeList()
{
    ShowNotAvailableYet(this);
}

void RAIDProcessDialog::OnCreateRaidDisk()
{
    ShowNotAvailableYet(this);
}

void RAIDProcessDialog::OnLabServices()
{
    ShowNotAvailableYet(this);
}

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
    if (m_releaseWhenDone)
        deleteLater();
}
