/*
 * Shows a PDF guide as pictures, one page at a time, in a fixed-size window. The constructor
 * builds, places and styles the controls but opens no file; LoadHelpPdf then picks the path, goes
 * to page 1 and draws it. Previous and Next change CurrentPage and draw through
 * ShowPdfPagePreview, which opens the document if needed, brings CurrentPage back into range and
 * renders. The callers set the button states after the draw, because only then are CurrentPage and
 * PageCount settled. OpenHelpViewer runs the whole sequence for a caller.
 */
#include "ui/main/PE_HelpDialog.h"

#include "core/GlobalApp.h"
#include "core/StartupChoices.h"
#include "core/window/WindowHelpers.h"
#include "ui/kit/KitGeometry.h"
#include "ui/kit/KitStyles.h"
#include "ui/main/MainWindow.h"
#include "ui/preview/pdf/PdfDocument.h"


#include "platform/Platform.h"
#include <QCoreApplication>
#include <QGridLayout>
#include <QImage>
#include <QPixmap>
#include <QScrollArea>
#include <QScrollBar>

namespace {

// Design rectangles of the controls inside the central frame.
const QRect kViewFrame(1, 0, 748, 412);
const QRect kPreviousButton(305, 423, 24, 24);
const QRect kCounter(330, 423, 99, 20);
const QRect kNextButton(430, 423, 24, 24);
const QRect kCloseButton(620, 425, 101, 20);

QString PlayerPictureFolder()
{
    switch (gApp.Theme) {
    case ThemeVibrant: return QStringLiteral(":/images/Player/Vibrant/");
    case ThemeDark: return QStringLiteral(":/images/Player/Dark/");
    default: return QStringLiteral(":/images/Player/Light/");
    }
}

QString PageButtonStyle(const QString &picture)
{
    const QString folder = PlayerPictureFolder();
    // Both places are filled in one pass, so %1 and %2 may repeat. With the Dark theme and
    // "Forward" the normal picture is :/images/Player/Dark/img_Forward.png and the disabled one
    // img_ForwardDisabled.png.
    return QStringLiteral("QPushButton{border-image: url(%1img_%2.png);}"
                          "QPushButton:hover{border-image: url(%1img_%2.png);}"
                          "QPushButton:pressed{border-image: url(%1img_%2.png);}"
                          "QPushButton:disabled{border-image: url(%1img_%2Disabled.png);}")
        .arg(folder, picture);
}

void SetTextGrey(QWidget *widget, int grey)
{
    SetWindowTextColor(widget, QColor(grey, grey, grey));
}

} // namespace

// The controls must exist before RetranslateForm and ApplyLanguageGeometry touch them, and virtual
// calls made here reach this class's versions, not those of a derived class.
PE_HelpDialog::PE_HelpDialog(int pageId, QWidget *parent)
    : KitDialog(pageId, DragArea::TitleStrip, "PEHelpDlg", parent)
{
    setWindowIcon(QIcon(QStringLiteral(":/images/img_AboutLogo.png")));
    setAutoFillBackground(true);
    m_pBackgroundFrame->setFrameShape(QFrame::Box);
    m_pTitleLabel->setGeometry(0, 0, 750, 30);
    m_pTitleLabel->setFont(QFont(QStringLiteral("Roboto")));
    m_pTitleLabel->setScaledContents(true);

    CentralFrame = new QFrame(m_pBackgroundFrame);
    CentralFrame->setObjectName(QStringLiteral("CentralFrame"));
    CentralFrame->setFrameShape(QFrame::StyledPanel);
    CentralFrame->setFrameShadow(QFrame::Raised);
    CentralFrame->move(1, 36);
    m_pPDfViewFrame = new QFrame(CentralFrame);
    m_pPDfViewFrame->setObjectName(QStringLiteral("m_pPDfViewFrame"));
    m_pPDfViewFrame->setFrameShape(QFrame::StyledPanel);
    m_pPDfViewFrame->setFrameShadow(QFrame::Raised);
    m_pPreviousButton = AddButton(CentralFrame, "m_pPreviousButton", false);
    m_pPdfPagecountLabel = AddLabel(CentralFrame, "m_pPdfPagecountLabel");
    m_pNextButton = AddButton(CentralFrame, "m_pNextButton", false);
    CloseButton = AddButton(CentralFrame, "CloseButton", false);
    CloseButton->setFocusPolicy(Qt::TabFocus);
    RetranslateForm();
    connect(CloseButton, &QPushButton::clicked, this, &QWidget::close);

    SetWindowKind(WindowKind::TopLevel);
    if (gApp.Product == ProductDataRecovery && gApp.EditionCode == 6)
        setWindowTitle(gApp.ForensicTitle);
    else if (gApp.Product == ProductDataRecovery && gApp.EditionCode == 7)
        setWindowTitle(gApp.ForensicToolkitTitle);
    ApplyLanguageGeometry();
    // Creates PageScrollArea and PageImageLabel, so it has to run before ApplyTextPalette, which
    // styles the label; the other way round would use a null pointer.
    ApplyControlStyles();
    ApplyTextPalette();
    SetupTitleBar(tr("Help"));
    SetTextGrey(TitleTextLabel(), (gApp.Theme == ThemeLight) ? 60 : 255);
    SetBackground(pageId);
    FinishFrame();
}

// Defaulted here and not in the header, because destroying the unique_ptr needs the full
// PdfDocument type, which the header only declares.
PE_HelpDialog::~PE_HelpDialog() = default;

// An empty language code falls back to EN. A folder "/opt/app" with code "DE" gives
// "/opt/app/PE_HelpPro_DE.pdf"; whether the file can be read is found out later, in OpenDocument.
QString PE_HelpDialog::HelpPdfPath(const QString &appDir, int language)
{
    const QString code = LanguageCode(language);
    return appDir + QStringLiteral("/PE_HelpPro_") + (code.isEmpty() ? QStringLiteral("EN") : code)
           + QStringLiteral(".pdf");
}

void PE_HelpDialog::ApplyLanguageGeometry()
{
    const float s = gApp.UiScale;
    // Products are cut to whole pixels: at scale 1.25 the window becomes 937 x 625, from 937.5 x
    // 625.
    const QSize size(int(750.0f * s), int(500.0f * s));
    setFixedSize(size);
    m_pBackgroundFrame->move(0, 0);
    m_pBackgroundFrame->setFixedSize(size);
    CentralFrame->setFixedSize(int(748.0f * s), int(463.0f * s));
    const std::pair<QWidget *, QRect> places[] = {
        {CloseButton, kCloseButton},           {m_pPDfViewFrame, kViewFrame}, {m_pPreviousButton, kPreviousButton},
        {m_pPdfPagecountLabel, kCounter}, {m_pNextButton, kNextButton},
    };
    for (const auto &place : places) {
        const QRect rect = Scaled(place.second);
        place.first->setFixedSize(rect.size());
        place.first->move(rect.topLeft());
    }
}

// Must run only once, from the constructor: a second call would add another scroll area and
// connect the page buttons again, so that one click would turn two pages.
void PE_HelpDialog::ApplyControlStyles()
{
    CloseButton->setStyleSheet(ActionButtonStyle());
    m_pPreviousButton->setStyleSheet(PageButtonStyle(QStringLiteral("Backward")));
    m_pNextButton->setStyleSheet(PageButtonStyle(QStringLiteral("Forward")));
    m_pPdfPagecountLabel->setFont(QFont(QStringLiteral("Roboto"), 9));
    m_pPdfPagecountLabel->setAlignment(Qt::AlignCenter);

    PageScrollArea = new QScrollArea(m_pPDfViewFrame);
    PageScrollArea->setObjectName(QStringLiteral("PageScrollArea"));
    PageScrollArea->setFrameShape(QFrame::NoFrame);
    PageScrollArea->setFrameShadow(QFrame::Plain);
    PageScrollArea->setWidgetResizable(true);
    PageImageLabel = new QLabel;
    PageImageLabel->setObjectName(QStringLiteral("PageImageLabel"));
    PageImageLabel->setAutoFillBackground(true);
    // The label was made without a parent; the scroll area takes ownership here. As the area is
    // resizable, the label fills the view for a small page, and a larger page brings up scroll
    // bars.
    PageScrollArea->setWidget(PageImageLabel);
    const QString scrollBars = gApp.GetTextEditStyle(m_pageId);
    PageScrollArea->verticalScrollBar()->setStyleSheet(scrollBars);
    PageScrollArea->horizontalScrollBar()->setStyleSheet(scrollBars);
    auto *grid = new QGridLayout(m_pPDfViewFrame);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    grid->addWidget(PageScrollArea, 0, 0);
    // Row 1 holds no widget and only keeps a strip free under the page, 10 pixels at scale 2.
    grid->setRowMinimumHeight(1, int(5.0f * gApp.UiScale));
    grid->setRowStretch(1, 0);

    connect(m_pPreviousButton, &QPushButton::clicked, this, &PE_HelpDialog::ShowPDFPreviousPage);
    connect(m_pNextButton, &QPushButton::clicked, this, &PE_HelpDialog::ShowPDFNextPage);
}

void PE_HelpDialog::ApplyTextPalette()
{
    const int grey = (gApp.Theme == ThemeLight) ? 80 : 255;
    SetTextGrey(m_pPdfPagecountLabel, grey);
    SetTextGrey(m_pTitleLabel, grey);
    SetTranslucent({m_pPdfPagecountLabel, m_pTitleLabel});
    const QString noBorder = QStringLiteral("border: 0px;");
    CentralFrame->setStyleSheet(noBorder);
    PageImageLabel->setStyleSheet(noBorder);
    m_pPDfViewFrame->setStyleSheet(noBorder);
}

void PE_HelpDialog::RetranslateForm()
{
    CloseButton->setText(QCoreApplication::translate("PEHelpDlg", "Close"));
    m_pPreviousButton->setText(QString());
    m_pNextButton->setText(QString());
    m_pPdfPagecountLabel->setText(QString());
}

QString PE_HelpDialog::TitleAfterLanguageChange() const
{
    return tr("Help");
}

void PE_HelpDialog::LoadHelpPdf()
{
    for (QWidget *widget : std::initializer_list<QWidget *>{m_pPDfViewFrame, m_pPreviousButton, m_pNextButton,
                                                            m_pPdfPagecountLabel, PageImageLabel})
        widget->show();
    // Stays hidden until a page is drawn: ShowPdfPagePreview shows it, but returns earlier when
    // the document cannot be opened.
    PageScrollArea->hide();
    const QString appDir = gApp.AppDirPath.isEmpty() ? platform::DataDir() : gApp.AppDirPath;
    PdfPath = HelpPdfPath(appDir, ActiveLanguage());
    CurrentPage = 1;
    ShowPdfPagePreview(PdfPath);
    // With no document PageCount is still 0, so 1 > 0 leaves here and the button states are not
    // touched.
    if (CurrentPage > PageCount)
        return;
    m_pPreviousButton->setEnabled(false);
    m_pNextButton->setEnabled(CurrentPage < PageCount);
}

bool PE_HelpDialog::OpenDocument(const QString &fileName)
{
    if (!m_document)
        m_document = std::make_unique<PdfDocument>();
    else if (m_document->IsOpen() && m_document->Path() == fileName)
        return true;
    if (m_document->Load(fileName) && m_document->PageCount() > 0)
        return true;
    // A file that failed is closed, so asking for it again tries a fresh load and does not count
    // it as open.
    m_document->Close();
    return false;
}

void PE_HelpDialog::ShowPdfPagePreview(const QString &strFileName)
{
    if (!OpenDocument(strFileName))
        return;
    PageCount = m_document->PageCount();
    // OpenDocument has made sure of at least one page, so the range is valid. Callers may step one
    // past either end: 13 of 12 becomes 12, and 0 becomes 1.
    CurrentPage = qBound(1, CurrentPage, PageCount);
    // Rendered in memory: no picture of the guide passes through a shared
    // folder.
    const QImage image = m_document->RenderPage(CurrentPage, 80.0);
    if (image.isNull()) {
        // Setting text drops the previous page's picture from the label. The counter below is
        // still updated, so the reader can move on to another page.
        PageImageLabel->setText(tr("Help page not found."));
    } else {
        PageImageLabel->setAlignment(Qt::AlignCenter);
        PageImageLabel->setPixmap(QPixmap::fromImage(image));
    }
    PageScrollArea->show();
    PageImageLabel->show();
    m_pPdfPagecountLabel->setText(QString::number(CurrentPage) + tr(" of ") + QString::number(PageCount));
}

void PE_HelpDialog::ShowPDFNextPage()
{
    // Without a guide the page buttons change nothing.
    if (PageCount == 0)
        return;
    ++CurrentPage;
    ShowPdfPagePreview(PdfPath);
    // With one page neither branch applies: PageCount != 1 fails the first test and 1 < 1 the
    // second, so the states from LoadHelpPdf stay.
    if (CurrentPage == PageCount && PageCount != 1) {
        m_pPreviousButton->setEnabled(true);
        m_pNextButton->setEnabled(false);
    } else if (CurrentPage < PageCount) {
        m_pPreviousButton->setEnabled(true);
        m_pNextButton->setEnabled(true);
    }
}

void PE_HelpDialog::ShowPDFPreviousPage()
{
    if (PageCount == 0)
        return;
    --CurrentPage;
    ShowPdfPagePreview(PdfPath);
    if (CurrentPage == 1 && PageCount != 1) {
        m_pPreviousButton->setEnabled(false);
        m_pNextButton->setEnabled(true);
    } else if (CurrentPage < PageCount) {
        m_pPreviousButton->setEnabled(true);
        m_pNextButton->setEnabled(true);
    }
}

void OpenHelpViewer(QWidget *opener)
{
    if (gApp.ScanPaused)
        return;
    const int pageId = gApp.GetCurrentPageId();
    auto *viewer = new PE_HelpDialog(pageId, opener);
    if (gApp.MainWnd)
        CenterWidgetOnRect(viewer, gApp.MainWnd->geometry());
    viewer->LoadHelpPdf();
    // Modality has to be set before show; on a visible window it would have no effect until the
    // next show.
    viewer->setWindowModality(Qt::ApplicationModal);
    viewer->setAttribute(Qt::WA_DeleteOnClose);
    viewer->show();
}
