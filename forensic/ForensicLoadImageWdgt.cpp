#include "forensic/ForensicLoadImageWdgt.h"

#include "core/GlobalApp.h"
#include "core/StartupChoices.h"
#include "core/window/MainWindowLink.h"
#include "core/window/WindowHelpers.h"
#include "disk/DrivePurge.h"
#include "disk/DriveRecords.h"
#include "forensic/CasePageFrame.h"
#include "forensic/image/ForensicCloudParser.h"
#include "forensic/image/ForensicImageParser.h"
#include "forensic/image/ForensicVolumes.h"
#include "platform/FileBytesAt.h"
#include "saving/SaveDestination.h"
#include "ui/kit/CustomBrowseButton.h"
#include "ui/kit/CustomHeader.h"
#include "ui/kit/DeepScanSwitch.h"
#include "ui/kit/FileTypeIcon.h"
#include "ui/kit/ImageFileList.h"
#include "ui/kit/KitGeometry.h"
#include "ui/kit/KitStyles.h"
#include "ui/kit/MsgIconKind.h"
#include "ui/kit/ProgressDlg.h"
#include "ui/kit/ResultViews.h"
#include "ui/setup/RecoverFromWdgt.h"
#include "ui/setup/SetupPageFrame.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QScrollBar>
#include <QTableWidget>

#include <cstring>

namespace {

QFont Roboto(int points)
{
    return QFont(QStringLiteral("Roboto"), points);
}

const char kContext[] = "ForensicLoadImageWdgt";

QString Tr(const char *text)
{
    return QCoreApplication::translate(kContext, text);
}

// The text before the last "." (the whole text when there is none): the
// files of one image share it.
QString Stem(const QString &text)
{
    const int dot = text.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? text : text.left(dot);
}

QString ThemeFolderName()
{
    switch (gApp.Theme) {
    case ThemeVibrant: return QStringLiteral("Rainbow");
    case ThemeDark: return QStringLiteral("Dark");
    case ThemeLight: return QStringLiteral("Light");
    default: return QString();
    }
}

void SetTextColour(QWidget *widget, const QColor &colour)
{
    SetWindowTextColor(widget, colour);
}

// One row of a details table: the detail map's key, the label, the list
// it goes to ('E' the case fields, 'S' the evidence source). Two keys are
// rows of their own: kFixedRows, the acquisition name, path and format
// (list only), and kSoftwareName, "AccessData FTK Imager" when both "av"
// and "ADI" are set.
struct DetailRow
{
    const char *key;
    const char *label;
    char list;
};
const char kFixedRows[] = "";
const char kSoftwareName[] = "\x01";

const DetailRow kEwfRows[] = {
    {"c", QT_TRANSLATE_NOOP("ForensicLoadImageWdgt", "Case Number"), 'E'},
    {"n", QT_TRANSLATE_NOOP("ForensicLoadImageWdgt", "Evidence Number"), 'E'},
    {"e", QT_TRANSLATE_NOOP("ForensicLoadImageWdgt", "Examiner Name"), 'E'},
    {"a", QT_TRANSLATE_NOOP("ForensicLoadImageWdgt", "Unique Description"), 'E'},
    {"t", QT_TRANSLATE_NOOP("ForensicLoadImageWdgt", "Notes"), 'E'},
    {kFixedRows, nullptr, 'S'},
    {"m", QT_TRANSLATE_NOOP("ForensicLoadImageWdgt", "Acquisition Date"), 'S'},
    {"MD5Hash", QT_TRANSLATE_NOOP("ForensicLoadImageWdgt", "MD5 Hash"), 'S'},
    {"SHA1Hash", QT_TRANSLATE_NOOP("ForensicLoadImageWdgt", "SHA1 Hash"), 'S'},
    {"u", QT_TRANSLATE_NOOP("ForensicLoadImageWdgt", "System Date"), 'S'},
    {"ov", QT_TRANSLATE_NOOP("ForensicLoadImageWdgt", "Operating System Used"), 'S'},
    {kSoftwareName, QT_TRANSLATE_NOOP("ForensicLoadImageWdgt", "Software Name"), 'S'},
    {"fragmentsCnt", QT_TRANSLATE_NOOP("ForensicLoadImageWdgt", "Fragments Count"), 'S'},
    {"av", QT_TRANSLATE_NOOP("ForensicLoadImageWdgt", "Software Version"), 'S'},
    {"mdsize", QT_TRANSLATE_NOOP("ForensicLoadImageWdgt", "Size"), 'S'},
    {"nsect", QT_TRANSLATE_NOOP("ForensicLoadImageWdgt", "Sectors"), 'S'},
    {"bpsect", QT_TRANSLATE_NOOP("ForensicLoadImageWdgt", "Bytes Per Sector"), 'S'},
    {"md", QT_TRANSLATE_NOOP("ForensicLoadImageWdgt", "Media Type"), 'S'},
    {"sn", QT_TRANSLATE_NOOP("ForensicLoadImageWdgt", "Serial Number"), 'S'},
    {"l", QT_TRANSLATE_NOOP("ForensicLoadImageWdgt", "Device Label"), 'S'},
    {"p", QT_TRANSLATE_NOOP("ForensicLoadImageWdgt", "Password hash"), 'S'},
    {"pid", QT_TRANSLATE_NOOP("ForensicLoadImageWdgt", "Process Identifier"), 'S'},
    {"ext", QT_TRANSLATE_NOOP("ForensicLoadImageWdgt", "Extents of Memory Acquired"), 'S'},
};

const DetailRow kEwf2Rows[] = {
    {"auth", QT_TRANSLATE_NOOP("ForensicLoadImageWdgt", "Image Status"), 'E'},
    {"cn", QT_TRANSLATE_NOOP("ForensicLoadImageWdgt", "Case Number"), 'E'},
    {"en", QT_TRANSLATE_NOOP("ForensicLoadImageWdgt", "Evidence Number"), 'E'},
    {"ex", QT_TRANSLATE_NOOP("ForensicLoadImageWdgt", "Examiner Name"), 'E'},
    {"nm", QT_TRANSLATE_NOOP("ForensicLoadImageWdgt", "Unique Description"), 'E'},
    {"nt", QT_TRANSLATE_NOOP("ForensicLoadImageWdgt", "Notes"), 'E'},
    {kFixedRows, nullptr, 'S'},
    {"at", QT_TRANSLATE_NOOP("ForensicLoadImageWdgt", "Acquisition Date"), 'S'},
    {"MD5Hash", QT_TRANSLATE_NOOP("ForensicLoadImageWdgt", "MD5 Hash"), 'S'},
    {"SHA1Hash", QT_TRANSLATE_NOOP("ForensicLoadImageWdgt", "SHA1 Hash"), 'S'},
    {"tt", QT_TRANSLATE_NOOP("ForensicLoadImageWdgt", "System Date"), 'S'},
    {"os", QT_TRANSLATE_NOOP("ForensicLoadImageWdgt", "Operating System Used"), 'S'},
    {"fragmentsCnt", QT_TRANSLATE_NOOP("ForensicLoadImageWdgt", "Fragments Count"), 'S'},
    {"av", QT_TRANSLATE_NOOP("ForensicLoadImageWdgt", "Software Version"), 'S'},
    {"mdsize", QT_TRANSLATE_NOOP("ForensicLoadImageWdgt", "Size"), 'S'},
    {"ts", QT_TRANSLATE_NOOP("ForensicLoadImageWdgt", "Sectors"), 'S'},
    {"bp", QT_TRANSLATE_NOOP("ForensicLoadImageWdgt", "Bytes Per Sector"), 'S'},
    {"dt", QT_TRANSLATE_NOOP("ForensicLoadImageWdgt", "Media Type"), 'S'},
    {"md", QT_TRANSLATE_NOOP("ForensicLoadImageWdgt", "Model Number"), 'S'},
    {"sn", QT_TRANSLATE_NOOP("ForensicLoadImageWdgt", "Serial Number"), 'S'},
    {"lb", QT_TRANSLATE_NOOP("ForensicLoadImageWdgt", "Device Label"), 'S'},
    {"pid", QT_TRANSLATE_NOOP("ForensicLoadImageWdgt", "Process Identifier"), 'S'},
    {"ext", QT_TRANSLATE_NOOP("ForensicLoadImageWdgt", "Extents of Memory Acquired"), 'S'},
};

const DetailRow kAffRows[] = {
    {"c", QT_TRANSLATE_NOOP("ForensicLoadImageWdgt", "Case Number"), 'E'},
    {"n", QT_TRANSLATE_NOOP("ForensicLoadImageWdgt", "Evidence Number"), 'E'},
    {"e", QT_TRANSLATE_NOOP("ForensicLoadImageWdgt", "Examiner Name"), 'E'},
    {"a", QT_TRANSLATE_NOOP("ForensicLoadImageWdgt", "Unique Description"), 'E'},
    {"t", QT_TRANSLATE_NOOP("ForensicLoadImageWdgt", "Notes"), 'E'},
    {kFixedRows, nullptr, 'S'},
    {"m", QT_TRANSLATE_NOOP("ForensicLoadImageWdgt", "Acquisition Date"), 'S'},
    {kSoftwareName, QT_TRANSLATE_NOOP("ForensicLoadImageWdgt", "Software Name"), 'S'},
    {"fragmentsCnt", QT_TRANSLATE_NOOP("ForensicLoadImageWdgt", "Fragments Count"), 'S'},
    {"av", QT_TRANSLATE_NOOP("ForensicLoadImageWdgt", "Software Version"), 'S'},
    {"ov", QT_TRANSLATE_NOOP("ForensicLoadImageWdgt", "Operating System Used"), 'S'},
    {"md", QT_TRANSLATE_NOOP("ForensicLoadImageWdgt", "Media Type"), 'S'},
    {"mdsize", QT_TRANSLATE_NOOP("ForensicLoadImageWdgt", "Size"), 'S'},
    {"nsect", QT_TRANSLATE_NOOP("ForensicLoadImageWdgt", "Sectors"), 'S'},
    {"bpsect", QT_TRANSLATE_NOOP("ForensicLoadImageWdgt", "Bytes Per Sector"), 'S'},
};

const DetailRow kRawRows[] = {
    {kFixedRows, nullptr, 'S'},
    {"name", QT_TRANSLATE_NOOP("ForensicLoadImageWdgt", "Image Name"), 'S'},
    {"path", QT_TRANSLATE_NOOP("ForensicLoadImageWdgt", "Path"), 'S'},
    {"fragmentsCnt", QT_TRANSLATE_NOOP("ForensicLoadImageWdgt", "Fragments Count"), 'S'},
    {"type", QT_TRANSLATE_NOOP("ForensicLoadImageWdgt", "Type"), 'S'},
    {"bpsect", QT_TRANSLATE_NOOP("ForensicLoadImageWdgt", "Bytes Per Sector"), 'S'},
    {"mdsize", QT_TRANSLATE_NOOP("ForensicLoadImageWdgt", "Size"), 'S'},
    {"nsect", QT_TRANSLATE_NOOP("ForensicLoadImageWdgt", "Sectors"), 'S'},
    {"stsect", QT_TRANSLATE_NOOP("ForensicLoadImageWdgt", "Start Sector"), 'S'},
    {"endsect", QT_TRANSLATE_NOOP("ForensicLoadImageWdgt", "End Sector"), 'S'},
    {"filesystem", QT_TRANSLATE_NOOP("ForensicLoadImageWdgt", "File System"), 'S'},
};

const DetailRow kCloudRows[] = {
    {"av", QT_TRANSLATE_NOOP("ForensicLoadImageWdgt", "Acquired Using"), 'S'},
    {"UUID", QT_TRANSLATE_NOOP("ForensicLoadImageWdgt", "UUID"), 'S'},
    {"ImageId", QT_TRANSLATE_NOOP("ForensicLoadImageWdgt", "Image Id"), 'S'},
    {"VersionCode", QT_TRANSLATE_NOOP("ForensicLoadImageWdgt", "Version Code"), 'S'},
    {"Platform", QT_TRANSLATE_NOOP("ForensicLoadImageWdgt", "Data Source"), 'S'},
    {"StartTime", QT_TRANSLATE_NOOP("ForensicLoadImageWdgt", "Acquisition Date"), 'S'},
    {"Username", QT_TRANSLATE_NOOP("ForensicLoadImageWdgt", "User Name"), 'S'},
    {"TokenOrPassword", QT_TRANSLATE_NOOP("ForensicLoadImageWdgt", "Token Or Password"), 'S'},
};

struct TypeDetails
{
    const DetailRow *rows;
    int count;
    const char *format;
};

template <int N>
constexpr TypeDetails Rows(const DetailRow (&rows)[N], const char *format)
{
    return {rows, N, format};
}

// By ForensicImageType; null rows for the types without details.
TypeDetails DetailsOf(int type)
{
    switch (type) {
    case ForensicImageEwf: return Rows(kEwfRows, "Encase (.E01)");
    case ForensicImageEwf2: return Rows(kEwf2Rows, "Encase (.Ex01)");
    case ForensicImageAff: return Rows(kAffRows, "Advance Forensic Format (.AFF)");
    case ForensicImageSplitRaw: return Rows(kRawRows, "DD (.001)");
    case ForensicImageRawImg: return Rows(kRawRows, "IMG (.IMG)");
    case ForensicImageRawBin: return Rows(kRawRows, "BIN (.BIN)");
    default: return {nullptr, 0, nullptr};
    }
}

QMap<QString, QString> *DetailMapOf(int type)
{
    ForensicImageParser &parser = ProgramImageParser();
    switch (type) {
    case ForensicImageEwf:
    case ForensicImageEwf2: return &parser.EwfDetails;
    case ForensicImageAff: return &parser.AffDetails;
    case ForensicImageSplitRaw: return &parser.DdDetails;
    case ForensicImageRawImg: return &parser.ImgDetails;
    case ForensicImageRawBin: return &parser.BinDetails;
    default: return nullptr;
    }
}

void GatherDetails(int type, const QString &path)
{
    ForensicImageParser &parser = ProgramImageParser();
    switch (type) {
    case ForensicImageEwf: parser.GetEwfDetails(path); break;
    case ForensicImageEwf2: parser.GetEwf2Details(path); break;
    case ForensicImageAff: parser.GetAffDetails(path); break;
    case ForensicImageSplitRaw:
    case ForensicImageRawImg:
    case ForensicImageRawBin: parser.GetRawImageDetails(type, path); break;
    default: break;
    }
}

bool IsEwfType(int type)
{
    return type == ForensicImageEwf || type == ForensicImageEwf2;
}

// An Ex01 media type letter in words.
QString Ex01MediaType(const QString &value)
{
    if (value.compare(QLatin1String("d"), Qt::CaseInsensitive) == 0)
        return Tr("Physical Disk");
    if (value.compare(QLatin1String("r"), Qt::CaseInsensitive) == 0)
        return Tr("Removable Disk");
    return value;
}

} // namespace

ForensicLoadImageWdgt::ForensicLoadImageWdgt(QWidget *parent) : QMainWindow(parent)
{
    // A page of the main window's page area, not a window of its own
    // (QMainWindow always starts as one).
    setWindowFlags(Qt::Widget);
    setObjectName(QStringLiteral("ForensicLoadImageWidget"));
    resize(1050, 553);
    setMinimumSize(1050, 553);
    setWindowTitle(QString());
    BuildDeepScanSwitch();
    SetSwitchOnAndRedraw();
    ShowDeepScanSwitch(false);
    BuildPageLayout();
    ConnectSignals();
    ApplyButtonSizes();
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    // The walks of the details check and gatherers say how far they are.
    ProgramImageParser().FolderProgress = [this](int maximum, int value, const QString &message,
                                                 const QString &title) {
        OnDetailProgress(maximum, value, message, title);
    };
}

ForensicLoadImageWdgt::~ForensicLoadImageWdgt()
{
    ProgramImageParser().FolderProgress = nullptr;
    if (m_parseThread.isRunning())
        gApp.ScanStopRequested = 1;
    m_parseThread.wait();
    delete m_pProgressDlg;
    delete m_pDetailDlg;
}

// --- Construction --------------------------------------------------------------------------------

void ForensicLoadImageWdgt::BuildDeepScanSwitch()
{
    m_pDeepScanFrame = new QFrame(this);
    m_pDeepScanFrame->setObjectName(QStringLiteral("DeepScanFrame"));
    m_pDeepScanFrame->setFixedSize(Scaled(300), Scaled(19));
    m_pDeepScanFrame->setAttribute(Qt::WA_TranslucentBackground);
    m_pDeepScanSwitch = CreateDeepScanSwitch(m_pDeepScanFrame, m_pDeepScanGroove);
    m_pDeepScanGroove->setStyleSheet(QStringLiteral("QLabel{background-color: transparent; border: 0px;}"));
    m_pDeepScanLabel = new QLabel(m_pDeepScanFrame);
    m_pDeepScanLabel->setObjectName(QStringLiteral("DeepScanLabel"));
    m_pDeepScanLabel->setFont(Roboto(10));
    m_pDeepScanLabel->setAttribute(Qt::WA_TranslucentBackground);
    LayOutDeepScanRow(m_pDeepScanFrame, m_pDeepScanGroove, m_pDeepScanLabel);
    connect(m_pDeepScanSwitch, &DeepScanSwitch::toggled, this, &ForensicLoadImageWdgt::OnSetSliderImage);
}

void ForensicLoadImageWdgt::BuildPageLayout()
{
    m_pTitleLabel = CreateCaseTitle(this);
    m_pTitleLabel->setObjectName(QStringLiteral("TitleLabel"));
    m_pHintLabel = CreateCaseHint(this);

    const QString buttonStyle = QStringLiteral("QPushButton{background-color: transparent; border: 0px;border-radius: 1px;}"
                                               "QToolTip{color: #000000;background-color:#FFFFFF;border-radius: 0px;}");
    m_pSelectButton = new CustomBrowseButton(5, CustomBrowseButton::SelectFiles, this);
    m_pSelectButton->setObjectName(QStringLiteral("SelectImageButton"));
    m_pRemoveButton = new CustomBrowseButton(5, CustomBrowseButton::Remove, this);
    m_pRemoveButton->setObjectName(QStringLiteral("RemoveImageButton"));
    m_pRemoveButton->setEnabled(false);
    for (CustomBrowseButton *button : {m_pSelectButton, m_pRemoveButton}) {
        button->setStyleSheet(buttonStyle);
        button->CaptionLabel()->setFont(Roboto(10));
    }

    m_pImageList = CreateImageFileList(this, &m_pListHeader, ColumnCount,
                                       {ColumnId, ColumnUnused, ColumnPath, ColumnSpare},
                                       {{ColumnName, 270}, {ColumnDate, 180}, {ColumnSize, 80}, {ColumnFolder, 190}});
    m_pImageList->setObjectName(QStringLiteral("ImageList"));
    m_pImageList->setFrameShadow(QFrame::Plain);
    m_pImageList->setFont(Roboto(9));
    m_pImageList->setFocusPolicy(Qt::StrongFocus);
    m_pImageList->setSelectionMode(QAbstractItemView::SingleSelection);
    m_pImageList->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_pImageList->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_pListHeader->setCascadingSectionResizes(false);

    m_pDetailsTitle = new QLabel(this);
    m_pDetailsTitle->setObjectName(QStringLiteral("DetailsTitle"));
    m_pDetailsTitle->setFont(Roboto(10));
    m_pDetailsTitle->setFixedHeight(Scaled(24));
    m_pDetailsTitle->setAttribute(Qt::WA_TranslucentBackground);
    m_pDetailsTitle->hide();
    m_pDetailsTable = new QTableWidget(this);
    m_pDetailsTable->setObjectName(QStringLiteral("DetailsTable"));
    m_pDetailsTable->setColumnCount(2);
    m_pDetailsTable->setColumnWidth(0, Scaled(250));
    m_pDetailsTable->setColumnWidth(1, Scaled(400));
    m_pDetailsTable->horizontalHeader()->setStretchLastSection(true);
    m_pDetailsTable->horizontalHeader()->hide();
    m_pDetailsTable->verticalHeader()->hide();
    m_pDetailsTable->setSelectionMode(QAbstractItemView::NoSelection);
    m_pDetailsTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_pDetailsTable->setFont(Roboto(10));
    m_pDetailsTable->setMinimumWidth(Scaled(255));
    m_pDetailsTable->hide();
    for (QScrollBar *bar : {m_pImageList->verticalScrollBar(), m_pImageList->horizontalScrollBar(),
                            m_pDetailsTable->verticalScrollBar(), m_pDetailsTable->horizontalScrollBar()})
        bar->setContextMenuPolicy(Qt::NoContextMenu);

    auto grid = [] {
        auto *g = new QGridLayout;
        g->setContentsMargins(0, 0, 0, 0);
        g->setSpacing(0);
        return g;
    };
    QGridLayout *titleRow = grid();
    titleRow->addWidget(m_pTitleLabel, 0, 0);
    titleRow->setColumnStretch(1, 1);
    QGridLayout *buttonRow = grid();
    buttonRow->addWidget(m_pSelectButton, 0, 0);
    buttonRow->setColumnStretch(1, 1);
    buttonRow->addWidget(m_pRemoveButton, 0, 2);
    QGridLayout *detailsTitleRow = grid();
    detailsTitleRow->setRowMinimumHeight(0, Scaled(10));
    detailsTitleRow->addWidget(m_pDetailsTitle, 1, 0);
    detailsTitleRow->setRowMinimumHeight(2, Scaled(5));

    m_pPageGrid = grid();
    m_pPageGrid->setRowMinimumHeight(0, Scaled(30));
    m_pPageGrid->addLayout(titleRow, 1, 0);
    m_pPageGrid->setRowMinimumHeight(2, Scaled(10));
    m_pPageGrid->addWidget(m_pHintLabel, 3, 0);
    m_pPageGrid->addLayout(buttonRow, 5, 0);
    m_pPageGrid->setRowMinimumHeight(6, Scaled(10));
    m_pPageGrid->addWidget(m_pImageList, 7, 0);
    m_pPageGrid->addLayout(detailsTitleRow, 8, 0);
    m_pPageGrid->addWidget(m_pDetailsTable, 9, 0);
    m_pPageGrid->addWidget(m_pDeepScanFrame, 11, 0, Qt::AlignLeft);
    m_pPageGrid->setRowMinimumHeight(11, Scaled(19));
    m_pPageGrid->setRowMinimumHeight(12, Scaled(40));
    ShowDetailsGrid(false);

    m_pPageGrid->setColumnStretch(0, 1);
    InstallPageFrame(this, m_pPageGrid, &m_pBackground, &m_pMaximizedSpacer);

    RetranslatePage();
    SetThemeListStyle();
    SetThemePalette();
    SetThemeTableStyle();
    SetThemeIcons();
}

void ForensicLoadImageWdgt::ConnectSignals()
{
    connect(m_pSelectButton, &QPushButton::clicked, this, &ForensicLoadImageWdgt::OnAdd);
    connect(m_pRemoveButton, &QPushButton::clicked, this, &ForensicLoadImageWdgt::OnRemove);
    connect(m_pImageList, &QTreeWidget::itemClicked, this, &ForensicLoadImageWdgt::OnImageClicked);
    connect(m_pListHeader, &QHeaderView::sectionPressed, this, &ForensicLoadImageWdgt::OnSectionPressed);
    connect(m_pListHeader, &QHeaderView::sectionClicked, this, &ForensicLoadImageWdgt::OnSectionClicked);
    connect(m_pListHeader, &QHeaderView::sectionDoubleClicked, this, &ForensicLoadImageWdgt::OnSectionClicked);
    connect(m_pListHeader, &QHeaderView::sectionResized, this, &ForensicLoadImageWdgt::OnSectionResized);
    connect(m_pListHeader, &QHeaderView::sectionMoved, this, &ForensicLoadImageWdgt::OnSectionResized);
    for (QScrollBar *bar : {m_pImageList->verticalScrollBar(), m_pImageList->horizontalScrollBar()})
        connect(bar, &QScrollBar::valueChanged, this, &ForensicLoadImageWdgt::OnSectionPressed);
    connect(&m_parseThread, &ThreadForensicImageParser::FinishImageParse, this,
            &ForensicLoadImageWdgt::OnFinishImageParse);
    connect(&m_parseThread, &ThreadForensicImageParser::SetMaxProgress, this, &ForensicLoadImageWdgt::OnMaxProgress);
    connect(&m_parseThread, &ThreadForensicImageParser::SetProgress, this, &ForensicLoadImageWdgt::OnProgress);
}

void ForensicLoadImageWdgt::ApplyButtonSizes()
{
    const int language = ActiveLanguage();
    const int remove = language == LanguageFR ? 110 : language == LanguageDU ? 120 : 100;
    m_pSelectButton->setFixedSize(Scaled(250), Scaled(24));
    m_pRemoveButton->setFixedSize(Scaled(remove), Scaled(24));
}

void ForensicLoadImageWdgt::RetranslatePage()
{
    setWindowTitle(QString());
    SizeDeepScanCaption(m_pDeepScanLabel, ActiveLanguage());
    m_pTitleLabel->setText(tr("Load Case"));
    m_pHintLabel->setText(tr("Select an image to scan and recover files."));
    m_pDetailsTitle->setText(tr("File Information"));
    m_pSelectButton->CaptionLabel()->setText(tr("Select Forensic Image"));
    m_pSelectButton->setToolTip(tr("Select forensic image for data recovery"));
    m_pRemoveButton->CaptionLabel()->setText(tr("Remove"));
    m_pRemoveButton->setToolTip(tr("Remove image from the list"));
    m_pDeepScanLabel->setText(tr("Deep Scan"));
    m_pDeepScanFrame->setToolTip(tr("Enable in case of a severe corruption for a thorough scan"));
    m_pImageList->setHeaderLabels({QStringLiteral("       ") + tr("Name"), QStringLiteral("ID"),
                                   QStringLiteral("    ") + tr("Date & Time"), QString(), QString(), QString(),
                                   QStringLiteral("    ") + tr("Size"), QStringLiteral("    ") + tr("Path")});
    if (QTreeWidgetItem *header = m_pImageList->headerItem()) {
        for (int column = 0; column < ColumnCount; ++column) {
            header->setFont(column, Roboto(10));
            header->setForeground(column, QBrush(Qt::white));
            header->setTextAlignment(column, Qt::AlignLeft | Qt::AlignVCenter);
        }
    }
}

void ForensicLoadImageWdgt::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange && m_pImageList) {
        RetranslatePage();
        // The page starts empty in the new language.
        m_pImageList->clear();
        m_selectedPath.clear();
        m_imageValid = false;
        m_currentImageType = 0;
        m_pRemoveButton->setEnabled(false);
        ClearDetails();
        ApplyButtonSizes();
    }
    QMainWindow::changeEvent(event);
}

// --- Theme ---------------------------------------------------------------------------------------

void ForensicLoadImageWdgt::SetThemeListStyle()
{
    m_pImageList->setStyleSheet(ThemeStyleString(103, 101, 100) + ThemeStyleString(82, 77, 79));
    m_pImageList->setAlternatingRowColors(gApp.Theme == ThemeLight || gApp.Theme == ThemeDark);
}

void ForensicLoadImageWdgt::ColourRow(QTreeWidgetItem *item) const
{
    QColor name(Qt::black), other(Qt::black);
    switch (gApp.Theme) {
    case ThemeVibrant: name = QColor(255, 255, 255), other = QColor(179, 226, 192); break;
    case ThemeDark: name = QColor(225, 225, 225), other = QColor(171, 171, 171); break;
    case ThemeLight: name = QColor(37, 38, 38), other = QColor(108, 108, 108); break;
    default: break;
    }
    for (int column = 0; column < ColumnCount; ++column)
        item->setForeground(column, column == ColumnName ? name : other);
}

void ForensicLoadImageWdgt::SetThemeItemColours()
{
    for (int row = 0; row < m_pImageList->topLevelItemCount(); ++row)
        ColourRow(m_pImageList->topLevelItem(row));
}

void ForensicLoadImageWdgt::SetThemePalette()
{
    const bool light = gApp.Theme == ThemeLight;
    SetTextColour(m_pTitleLabel, light ? QColor(19, 19, 19) : QColor(255, 255, 255));
    SetTextColour(m_pHintLabel, light ? QColor(Qt::black) : QColor(Qt::white));
    SetTextColour(m_pDetailsTitle, light ? QColor(Qt::black) : QColor(Qt::white));
    ApplyDeepScanLabelPalette();
}

void ForensicLoadImageWdgt::SetThemeTextPalette()
{
    const QColor caption = gApp.Theme == ThemeDark || gApp.Theme == ThemeVibrant ? QColor(255, 255, 255) : QColor(0, 0, 0);
    for (CustomBrowseButton *button : {m_pSelectButton, m_pRemoveButton}) {
        QPalette palette = button->CaptionLabel()->palette();
        for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
            palette.setColor(group, QPalette::WindowText, caption);
            palette.setColor(group, QPalette::ButtonText, caption);
        }
        button->CaptionLabel()->setPalette(palette);
    }
}

void ForensicLoadImageWdgt::SetThemeIcons()
{
    for (CustomBrowseButton *button : {m_pSelectButton, m_pRemoveButton})
        button->IconLabel()->setPixmap(QPixmap(button->PicturePath(false)));
    SetThemeTextPalette();
}

void ForensicLoadImageWdgt::SetThemeTableStyle()
{
    const QString folder = ThemeFolderName();
    if (folder.isEmpty()) {
        m_pDetailsTable->setStyleSheet(QString());
        return;
    }
    const QString res = QStringLiteral(":/images/Res/") + folder + QLatin1Char('/');
    const QString box = QString::number(double(12.0f * gApp.UiScale), 'g', 6);
    struct Colours
    {
        const char *grid, *background, *text, *selected, *selectedText, *border;
    };
    const Colours c = gApp.Theme == ThemeVibrant ? Colours{"#74926F", "transparent", "#B3E2C0", "#DFCACD", "#555555",
                                                           "1px solid #74926F"}
                      : gApp.Theme == ThemeDark  ? Colours{"#3D3D3D", "#323131", "#DBDBDB", "#285BB7", "#DBDBDB", "0px"}
                                                 : Colours{"#D1D7E1", "#FFFFFF", "#000000", "#CDE8FF", "#000000", "0px"};
    QString sheet = QStringLiteral("QHeaderView::down-arrow{image: url(%1img_down_arrow.png);}"
                                   "QHeaderView::up-arrow{image: url(%1img_up_arrow.png);}"
                                   "QHeaderView::section{background-color: %2; color: %3;}")
                        .arg(res, QLatin1String(c.background), QLatin1String(c.text));
    sheet += QStringLiteral("QTableWidget::indicator{width: %1px; height: %1px;}"
                            "QTableWidget::indicator:checked{image: url(%2img_TableSelectCheckBox.png);}"
                            "QTableWidget::indicator:checked:hover{image: url(%2img_TableSelectCheckBoxHover.png);}"
                            "QTableWidget::indicator:unchecked{image: url(%2img_TableUnSelectCheckBox.png);}"
                            "QTableWidget::indicator:unchecked:hover{image: url(%2img_TableUnSelectCheckBoxHover.png);}")
                 .arg(box, res);
    sheet += ThemeStyleString(82, 77, 79);
    sheet += QStringLiteral("QTableWidget{gridline-color: %1; background-color: %2; color: %3; border: 0px;}"
                            "QTableWidget::item{border: %6; padding-left: %7px;}"
                            "QTableWidget::item:selected, QTableWidget::item:pressed{background-color: %4; color: %5;}")
                 .arg(QLatin1String(c.grid), QLatin1String(c.background), QLatin1String(c.text),
                      QLatin1String(c.selected), QLatin1String(c.selectedText), QLatin1String(c.border))
                 .arg(Scaled(20));
    m_pDetailsTable->setStyleSheet(sheet);
}

void ForensicLoadImageWdgt::SetDeepScanSliderImage(int on)
{
    DeepScanSliderState = on ? 1 : 0;
    m_pDeepScanLabel->setText(tr("Deep Scan"));
    ApplyFramedDeepScanSwitchState(m_pDeepScanSwitch, m_pDeepScanGroove, m_pDeepScanFrame, on != 0);
    ApplyDeepScanLabelPalette();
}

bool ForensicLoadImageWdgt::IsDeepScanOn() const
{
    return m_pDeepScanSwitch->value() >= 50;
}

void ForensicLoadImageWdgt::ApplyDeepScanLabelPalette()
{
    const QColor colour = gApp.Theme == ThemeLight                               ? QColor(80, 80, 80)
                          : gApp.Theme == ThemeDark || gApp.Theme == ThemeVibrant ? QColor(255, 255, 255)
                                                                                  : QColor(Qt::black);
    SetTextColour(m_pDeepScanLabel, colour);
}

// --- Deep Scan switch ----------------------------------------------------------------------------

void ForensicLoadImageWdgt::OnSetSliderImage()
{
    SetDeepScanSliderImage(IsDeepScanOn() ? 1 : 0);
}

void ForensicLoadImageWdgt::SetSwitchOnAndRedraw()
{
    m_pDeepScanSwitch->setValue(100);
    gApp.DeepScanSelected = 1;
    OnSetSliderImage();
}

void ForensicLoadImageWdgt::ShowDeepScanSwitch(bool shown)
{
    if (shown)
        ApplyDeepScanLabelPalette();
    m_pDeepScanGroove->setVisible(shown);
    m_pDeepScanLabel->setVisible(shown);
}

// --- The list ------------------------------------------------------------------------------------

int ForensicLoadImageWdgt::DetectImageType(const QString &path)
{
    unsigned char head[512];
    std::memset(head, 0, sizeof head);
    if (path.isEmpty() || !QFileInfo(path).isFile() || platform::ReadFileBytesAt(path, 0, head, sizeof head) < 0)
        return ForensicImageUnreadable;
    if (head[0] == 'E' && head[1] == 'V' && head[2] == 'F')
        return head[3] == '2' ? ForensicImageEwf2 : ForensicImageEwf;
    if (head[0] == 'A' && head[1] == 'F' && head[2] == 'F')
        return ForensicImageAff;
    if (head[0] == 0x50 && head[1] == 0x4B && head[2] == 0x03 && head[3] == 0x04) {
        // A ZIP container judged by its first member's name, as far as the
        // bytes read hold it; a name that reaches past them is not taken.
        const int length = head[26] | (head[27] << 8);
        if (30 + length > int(sizeof head))
            return ForensicImageUnreadable;
        const QByteArray name(reinterpret_cast<const char *>(head) + 30, length);
        if (name.startsWith("container.description"))
            return ForensicImageUnreadable;
        if (name.endsWith("\\00000000"))
            return ForensicImageLogical;
        return ForensicImageUnreadable;
    }
    const QString fileName = QFileInfo(path).fileName();
    const int dot = fileName.lastIndexOf(QLatin1Char('.'));
    const QString extension = (dot < 0 ? fileName : fileName.mid(dot + 1)).trimmed();
    if (extension.contains(QLatin1String("img"), Qt::CaseInsensitive))
        return ForensicImageRawImg;
    if (extension.contains(QLatin1String("bin"), Qt::CaseInsensitive))
        return ForensicImageRawBin;
    for (const QChar c : extension) {
        if ((c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || (c >= QLatin1Char('a') && c <= QLatin1Char('z')))
            return ForensicImageUnreadable;
    }
    bool number = false;
    const qulonglong value = extension.toULongLong(&number);
    if ((number ? value : 0) <= 99999999998ULL)
        return ForensicImageSplitRaw;
    return ForensicImageUnreadable;
}

bool ForensicLoadImageWdgt::IsImageListed(const QString &path)
{
    const QString stem = Stem(path);
    for (int row = 0; row < m_pImageList->topLevelItemCount(); ++row) {
        if (Stem(m_pImageList->topLevelItem(row)->text(ColumnPath)) == stem) {
            ShowMessage(MsgIconInformation, tr("Select Forensic Image"),
                        tr("Selected Forensic Image is already added in the list."));
            return true;
        }
    }
    return false;
}

QString ForensicLoadImageWdgt::AskImageFile()
{
    if (AddFileAnswer)
        return AddFileAnswer();
    // The system's dialog in English, Qt's own in the program's look in
    // the other languages; any file, so that the type check can speak.
    return AskOpenFileName(tr("Open File"), QString(), QDir::homePath(), QDir::rootPath());
}

void ForensicLoadImageWdgt::OnAdd()
{
    if (m_parsing)
        return;
    const QString path = AskImageFile();
    RaiseVisibleTopWindows();
    if (path.isEmpty() || IsImageListed(path))
        return;
    m_pImageList->setIconSize(QSize(Scaled(26), Scaled(26)));
    if (DetectImageType(path) == ForensicImageUnreadable) {
        ShowMessage(MsgIconWarning, tr("Invalid Image"), tr("Unsupported or corrupted image format."));
        return;
    }
    m_pImageList->clearSelection();
    const QFileInfo info(path);
    auto *item = new QTreeWidgetItem(m_pImageList);
    item->setText(ColumnName, Stem(info.fileName()));
    const QIcon icon = GetFileTypeIcon(info.fileName());
    if (!icon.isNull())
        item->setIcon(ColumnName, icon);
    item->setSizeHint(ColumnName, QSize(Scaled(32), Scaled(32)));
    const QDateTime created = info.birthTime().isValid() ? info.birthTime() : info.lastModified();
    item->setText(ColumnDate, QLatin1Char(' ') + QLocale::c().toString(created, QStringLiteral("MMM dd, yyyy hh:mm AP")));
    item->setText(ColumnPath, path);
    item->setText(ColumnSize, GlobalApp::FormatSize(quint64(info.size())) + QLatin1Char(' '));
    item->setTextAlignment(ColumnSize, Qt::AlignCenter);
    item->setText(ColumnFolder, QLatin1Char(' ') + info.absolutePath());
    for (int column : {ColumnName, ColumnDate, ColumnUnused, ColumnPath, ColumnSize, ColumnFolder})
        item->setFont(column, Roboto(10));
    ColourRow(item);
    m_pImageList->setCurrentItem(item);
    item->setSelected(true);
    m_selectedPath = path;
    OnImageClicked(item, 0);
}

QTreeWidgetItem *ForensicLoadImageWdgt::FirstSelectedRow() const
{
    for (QTreeWidgetItemIterator it(m_pImageList); *it; ++it) {
        if ((*it)->isSelected())
            return *it;
    }
    return nullptr;
}

void ForensicLoadImageWdgt::OnRemove()
{
    if (m_parsing)
        return;
    QTreeWidgetItem *selected = FirstSelectedRow();
    if (!selected)
        return;
    delete selected;
    if (m_pImageList->topLevelItemCount() == 0) {
        SetSwitchOnAndRedraw();
        ShowDeepScanSwitch(false);
    }
    if (QTreeWidgetItem *next = FirstSelectedRow()) {
        OnImageClicked(next, 0);
        return;
    }
    // Nothing is chosen now: nothing can be scanned until a row is.
    m_selectedPath.clear();
    m_imageValid = false;
    m_currentImageType = 0;
    m_pRemoveButton->setEnabled(false);
    ClearDetails();
}

void ForensicLoadImageWdgt::ClearDetails()
{
    m_pDetailsTable->setRowCount(0);
    m_pDetailsTable->clearContents();
    m_pDetailsTable->hide();
    m_pDetailsTitle->hide();
    gSavingRunTexts.EvidenceDetails.clear();
    gSavingRunTexts.EvidenceSourceDetails.clear();
    ShowDetailsGrid(false);
}

void ForensicLoadImageWdgt::ShowDetailsGrid(bool details)
{
    m_pPageGrid->setRowMinimumHeight(4, Scaled(details ? 20 : 40));
    m_pPageGrid->setRowStretch(7, details ? 0 : 1);
    m_pPageGrid->setRowStretch(9, details ? 1 : 0);
    // The round Scan button stands over the bottom of the page: the
    // details end above it.
    m_pPageGrid->setRowMinimumHeight(10, Scaled(60));
}

// --- Details -------------------------------------------------------------------------------------

void ForensicLoadImageWdgt::OnImageClicked(QTreeWidgetItem *item, int)
{
    if (!item || m_parsing)
        return;
    m_selectedPath = item->text(ColumnPath);
    ShowDetailsGrid(true);
    m_pRemoveButton->setEnabled(true);
    m_currentImageType = DetectImageType(m_selectedPath);
    m_imageValid = true;
    const QMap<QString, QString> *map = DetailMapOf(m_currentImageType);
    if (map) {
        m_imageValid = VerifyAndShowDetails(m_selectedPath);
        const QString fragments = map->value(QStringLiteral("fragmentsSize"));
        bool number = false;
        const quint64 total = fragments.toULongLong(&number);
        if (m_imageValid && number)
            item->setText(ColumnSize, GlobalApp::FormatSize(total) + QLatin1Char(' '));
    } else if (m_currentImageType == ForensicImageLogical) {
        OnSetSliderImage();
        ShowDeepScanSwitch(false);
        m_pDetailsTitle->setText(tr("File Information"));
        m_pDetailsTable->show();
        m_pDetailsTitle->show();
        FillCloudDetails(m_selectedPath);
    } else {
        // The file was moved, removed or changed since it was listed: it
        // is no longer an image this page reads.
        ClearDetails();
        ShowDetailsGrid(true);
        m_imageValid = false;
        m_pDetailsTitle->setText(tr("Unsupported or corrupted image format."));
        m_pDetailsTitle->show();
    }
}

void ForensicLoadImageWdgt::OnItemDoubleClicked(QTreeWidgetItem *item, int column)
{
    OnImageClicked(item, column);
}

bool ForensicLoadImageWdgt::VerifyAndShowDetails(const QString &path)
{
    const quint8 result = ProgramImageParser().VerifyFragments(m_currentImageType, path);
    SetSwitchOnAndRedraw();
    if (IsEwfType(m_currentImageType) && result == 0) {
        HideDetailProgress();
        ShowDeepScanSwitch(false);
        m_pDetailsTable->hide();
        m_pDetailsTitle->clear();
        m_pDetailsTitle->setText(tr("Invalid or corrupted image."));
        m_pDetailsTitle->show();
        return false;
    }
    // A disk image's volumes are chosen on the volume page, with their own
    // switch.
    ShowDeepScanSwitch(result != DriveKindDiskImage);
    m_pDetailsTitle->setText(tr("File Information"));
    m_pDetailsTable->show();
    m_pDetailsTitle->show();
    FillDetailsTable(path);
    return true;
}

void ForensicLoadImageWdgt::AddDetailRow(const QString &label, const QString &value)
{
    m_pDetailsTable->setRowCount(m_pDetailsTable->rowCount() + 1);
    const Qt::ItemFlags flags = Qt::ItemIsEnabled;
    auto *labelItem = new QTableWidgetItem(label);
    labelItem->setFlags(flags);
    auto *valueItem = new QTableWidgetItem(value);
    valueItem->setFlags(flags);
    m_pDetailsTable->setItem(m_detailRow, 0, labelItem);
    m_pDetailsTable->setItem(m_detailRow, 1, valueItem);
    ++m_detailRow;
}

void ForensicLoadImageWdgt::FillDetailsTable(const QString &path)
{
    m_detailRow = 0;
    GatherDetails(m_currentImageType, path);
    HideDetailProgress();
    m_pDetailsTable->setRowCount(0);
    m_pDetailsTable->clearContents();
    auto &caseList = gSavingRunTexts.EvidenceDetails;
    auto &sourceList = gSavingRunTexts.EvidenceSourceDetails;
    caseList.clear();
    sourceList.clear();
    const TypeDetails details = DetailsOf(m_currentImageType);
    const QMap<QString, QString> *map = DetailMapOf(m_currentImageType);
    if (!details.rows || !map)
        return;
    // What the image lacks or holds wrong comes first, and goes into the
    // case report with the image's other details.
    const QStringList notices = ProgramImageParser().DetailNotices;
    for (const QString &notice : notices)
        AddDetailRow(Tr("Warning"), notice);
    for (int i = 0; i < details.count; ++i) {
        const DetailRow &row = details.rows[i];
        if (row.key == kFixedRows) {
            sourceList.append({Tr("Acquisition Name"), QFileInfo(path).fileName()});
            sourceList.append({Tr("Acquisition Path"), path});
            sourceList.append({Tr("Acquisition Format"), QLatin1String(details.format)});
            continue;
        }
        QString value;
        if (row.key == kSoftwareName) {
            if (!map->value(QStringLiteral("av")).isEmpty() && !map->value(QStringLiteral("ADI")).isEmpty())
                value = Tr("AccessData FTK Imager");
        } else {
            value = map->value(QLatin1String(row.key));
            if (m_currentImageType == ForensicImageEwf2 && std::strcmp(row.key, "dt") == 0)
                value = Ex01MediaType(value);
        }
        if (value.isEmpty())
            continue;
        const QString label = Tr(row.label);
        AddDetailRow(label, value);
        (row.list == 'E' ? caseList : sourceList).append({label, value});
    }
    for (const QString &notice : notices)
        sourceList.append({Tr("Warning"), notice});
}

void ForensicLoadImageWdgt::FillCloudDetails(const QString &path)
{
    m_detailRow = 0;
    ForensicCloudParser &cloud = ProgramCloudParser();
    // The container walk's wait dialog, only while it runs here.
    QList<QMetaObject::Connection> links;
    links << connect(&cloud, &ForensicCloudParser::DetailSearchStarted, this, [this] {
        OnDetailProgress(0, 0, tr("Reading image details. Please wait..."), tr("Analyzing"));
    });
    links << connect(&cloud, &ForensicCloudParser::SetMaxProgress, this,
                     [this](unsigned long maximum) { OnDetailProgress(int(qMin<unsigned long>(maximum, INT_MAX)), -2, {}, {}); });
    links << connect(&cloud, &ForensicCloudParser::SetProgress, this,
                     [this](unsigned long value) { OnDetailProgress(-2, int(qMin<unsigned long>(value, INT_MAX)), {}, {}); });
    cloud.GetDetails(path);
    for (const QMetaObject::Connection &link : links)
        disconnect(link);
    HideDetailProgress();

    m_pDetailsTable->setRowCount(0);
    m_pDetailsTable->clearContents();
    auto &sourceList = gSavingRunTexts.EvidenceSourceDetails;
    gSavingRunTexts.EvidenceDetails.clear();
    sourceList.clear();
    sourceList.append({Tr("Acquisition Name"), QFileInfo(path).fileName()});
    sourceList.append({Tr("Acquisition Path"), path});
    const QString format = QStringLiteral("Cloud Image (.AFF4-L)");
    AddDetailRow(Tr("Acquisition Format"), format);
    sourceList.append({Tr("Acquisition Format"), format});
    const QMap<QString, QString> &map = cloud.Details;
    for (const DetailRow &row : kCloudRows) {
        const QString key = QLatin1String(row.key);
        QString value = map.value(key);
        if (value.isEmpty())
            continue;
        if (key == QLatin1String("Platform"))
            value += QLatin1Char(' ') + map.value(QStringLiteral("DataSource"));
        else if (key == QLatin1String("TokenOrPassword"))
            value = QString(value.size(), QLatin1Char('*')); // never shown or listed in the clear
        const QString label = Tr(row.label);
        AddDetailRow(label, value);
        sourceList.append({label, value});
    }
}

void ForensicLoadImageWdgt::OnDetailProgress(int maximum, int value, const QString &message, const QString &title)
{
    if (value == -1) {
        HideDetailProgress();
        return;
    }
    if (!m_pDetailDlg) {
        gApp.DialogParent = MainWindowWidget();
        m_pDetailDlg = new ProgressDlg(gApp.GetCurrentPageId(), gApp.DialogParent);
    }
    if (!m_pDetailDlg->isVisible()) {
        if (QWidget *window = MainWindowWidget())
            CenterWidgetOnRect(m_pDetailDlg, window->geometry());
        m_pDetailDlg->SetPageStyle(gApp.GetCurrentPageId());
        m_pDetailDlg->progressBar->reset();
        m_pDetailDlg->StartBusyAnimation();
        m_pDetailDlg->ApplyThemeTextColor();
        m_pDetailDlg->show();
    }
    if (!message.isEmpty())
        m_pDetailDlg->InfoLabel->setText(message);
    if (!title.isEmpty())
        m_pDetailDlg->TitleTextLabel()->setText(title);
    if (maximum >= 0)
        m_pDetailDlg->progressBar->setMaximum(maximum);
    if (value >= 0)
        m_pDetailDlg->progressBar->setValue(qMin(value, m_pDetailDlg->progressBar->maximum()));
}

void ForensicLoadImageWdgt::HideDetailProgress()
{
    if (m_pDetailDlg && m_pDetailDlg->isVisible()) {
        m_pDetailDlg->StopBusyAnimation();
        m_pDetailDlg->hide();
    }
}

// --- Analysis ------------------------------------------------------------------------------------

bool ForensicLoadImageWdgt::HasImages()
{
    return m_pImageList->topLevelItemCount() > 0 && !m_parsing;
}

bool ForensicLoadImageWdgt::CheckImageValid()
{
    if (m_parsing)
        return false;
    if (!FirstSelectedRow()) {
        ShowMessage(MsgIconInformation, tr("Select Forensic Image"), tr("Select a forensic image to scan."));
        return false;
    }
    if (!m_imageValid) {
        ShowMessage(MsgIconInformation, tr("Invalid Image"),
                    tr("Scanning will not be processed due to the selected file being invalid or corrupted."));
        return false;
    }
    return true;
}

void ForensicLoadImageWdgt::SetParsing(bool parsing)
{
    m_parsing = parsing;
    m_pImageList->setEnabled(!parsing);
    m_pSelectButton->setEnabled(!parsing);
    m_pRemoveButton->setEnabled(!parsing && FirstSelectedRow());
}

void ForensicLoadImageWdgt::AnalyzeSelectedImage()
{
    QTreeWidgetItem *row = FirstSelectedRow();
    if (m_parsing || !row || !m_imageValid)
        return;
    gApp.DialogParent = MainWindowWidget();
    const int pageId = gApp.GetCurrentPageId();
    delete m_pProgressDlg;
    m_pProgressDlg = new ProgressDlg(pageId, gApp.DialogParent);
    if (QWidget *window = MainWindowWidget())
        CenterWidgetOnRect(m_pProgressDlg, window->geometry());
    m_pProgressDlg->SetPageStyle(pageId);
    m_pProgressDlg->progressBar->reset();
    m_pProgressDlg->InfoLabel->setText(tr("Analyzing forensic image. Please wait..."));
    m_pProgressDlg->TitleTextLabel()->setText(tr("Analyzing"));
    m_pProgressDlg->StartBusyAnimation();
    m_pProgressDlg->ApplyThemeTextColor();
    m_pProgressDlg->show();
    SetParsing(true);
    // The last run has reported its end but may not have returned yet; a
    // thread still running would not take the new request.
    m_parseThread.wait();
    m_parseThread.StartParse(m_currentImageType, row->text(ColumnPath));
}

void ForensicLoadImageWdgt::OnMaxProgress(unsigned long maximum)
{
    if (m_pProgressDlg)
        m_pProgressDlg->progressBar->setMaximum(int(qMin<unsigned long>(maximum, INT_MAX)));
}

void ForensicLoadImageWdgt::OnProgress(unsigned long value)
{
    if (m_pProgressDlg)
        m_pProgressDlg->progressBar->setValue(int(qMin<unsigned long>(value, INT_MAX)));
}

void ForensicLoadImageWdgt::OnFinishImageParse(bool)
{
    if (m_pProgressDlg) {
        m_pProgressDlg->StopBusyAnimation();
        m_pProgressDlg->hide();
    }
    SetParsing(false);
    QTreeWidgetItem *row = FirstSelectedRow();
    const QString path = row ? row->text(ColumnPath) : QString();
    ScanBarMenuSteps *menu = CurrentScanBarTargets().menu;
    const quint8 layout = m_currentImageType == ForensicImageLogical ? quint8(DriveKindVolumeImage)
                                                                     : DetectImageLayout(path);
    Drive *image = nullptr;
    for (Drive *d = gApp.DriveList; d && !image; d = d->Next) {
        if (d->Kind == (layout == DriveKindDiskImage ? DriveKindDiskImage : DriveKindVolumeImage))
            image = d;
    }
    if (!image) {
        // The image did not open: nothing is scanned, least of all an
        // earlier selection.
        ShowMessage(MsgIconWarning, tr("Invalid Image"), tr("No volume was found in the image."));
        return;
    }
    gApp.DialogParent = MainWindowWidget();
    if (layout == DriveKindDiskImage) {
        if (menu)
            menu->GoForensicDiskImagePage();
        return;
    }
    gApp.ImageFilePath = image->GetImagePath();
    gApp.SelectedDrive = image;
    if (menu)
        menu->GoScanResultForForensicImage();
}

void ForensicLoadImageWdgt::ResetForensicImageParser()
{
    if (m_parseThread.isRunning() || gApp.WorkerBusy.load())
        return;
    ForensicImageParser &parser = ProgramImageParser();
    parser.FreeReadTables();
    parser.Reset();
    // Their image is no longer open: nothing may read or select them.
    PurgeImageDrives();
}

// --- Helpers -------------------------------------------------------------------------------------

QRect ForensicLoadImageWdgt::MainWindowArea() const
{
    return MainWindowWidget() ? MainWindowWidget()->geometry() : geometry();
}

void ForensicLoadImageWdgt::ShowMessage(int icon, const QString &title, const QString &text)
{
    HideDetailProgress();
    gApp.DialogParent = MainWindowWidget();
    gApp.ShowSmallMessageDlg(icon, title, text, 1, MainWindowArea(), this);
}

void ForensicLoadImageWdgt::OnSectionPressed(int) {}

void ForensicLoadImageWdgt::OnSectionClicked(int) {}

void ForensicLoadImageWdgt::OnSectionResized(int, int, int) {}
