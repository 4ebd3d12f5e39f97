#include "ui/kit/FileMask.h"

#include "ui/kit/KitGeometry.h"
#include "ui/kit/KitStyles.h"
#include "ui/kit/ProgressDlg.h"

#include <QCloseEvent>
#include <QProgressBar>

namespace {

// Positions inside the background frame: where the frame starts 30 pixels
// down, the content moves up by as much and stays in place on screen.
GeometryRow Row(LanguageSet languages, int frameY, int top)
{
    return {languages,
            QSize(400, 151),
            {{"m_pBackgroundFrame", QRect(0, frameY, 400, 151 - frameY), false},
             {"m_pTitleLabel", QRect(0, 0, 400, 30), false},
             {"MovieLabel", QRect(43, top, 41, 41), false},
             {"SearchLabel", QRect(90, top + 1, 301, 35), false},
             {"progressBar", QRect(90, top + 40, 270, 14), false}}};
}

const QVector<GeometryRow> &Geometry()
{
    static const QVector<GeometryRow> table = {
        Row(LangEN | LangES | LangJA | LangKO | LangBR | LangDU | LangHI, 0, 50),
        Row(LangDE | LangFR | LangIT | LangCN, 30, 20),
    };
    return table;
}

} // namespace

FileMask::FileMask(int pageId, QWidget *parent) : KitDialog(pageId, DragArea::Dialog, "MaskDlg", parent)
{
    MovieLabel = AddLabel(m_pBackgroundFrame, "MovieLabel");
    MovieLabel->setMinimumSize(41, 41);
    MovieLabel->setMaximumSize(41, 41);
    MovieLabel->setAlignment(Qt::AlignCenter);
    SearchLabel = AddLabel(m_pBackgroundFrame, "SearchLabel");
    SearchLabel->setFont(QFont(QStringLiteral("Roboto"), 10));
    SearchLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    SearchLabel->setWordWrap(true);
    progressBar = new QProgressBar(m_pBackgroundFrame);
    progressBar->setObjectName(QStringLiteral("progressBar"));
    // The limits hold the bar at 270 x 16 whatever the geometry says.
    progressBar->setMinimumSize(270, 16);
    progressBar->setMaximumSize(270, 16);
    progressBar->setValue(0);
    progressBar->setTextVisible(false);

    ApplyLanguageGeometry();
    SetWindowKind(WindowKind::TopLevel);
    SetWindowTextColor(SearchLabel, ContentTextColor());
    SetupTitleBar(TitleAfterLanguageChange());
    SetBackground(m_pageId, VibrantResultDialogBackground);
    progressBar->setStyleSheet(QLatin1String(kWaitProgressBarStyle));
    SetTranslucent({MovieLabel, SearchLabel, m_pTitleLabel});
    FinishFrame();
}

void FileMask::ApplyLanguageGeometry()
{
    ApplyGeometryRow(this, RowForActiveLanguage(Geometry()), false);
}

void FileMask::RetranslateForm()
{
    // Every text of the form is empty: the phase text and the animation go.
    MovieLabel->setText(QString());
    SearchLabel->setText(QString());
}

QString FileMask::TitleAfterLanguageChange() const
{
    return tr("Deleted List");
}

void FileMask::StartBusyAnimation()
{
    StartBusyMovie(MovieLabel);
}

void FileMask::StopBusyAnimation()
{
    StopBusyMovie(MovieLabel);
    SearchLabel->clear();
}

void FileMask::closeEvent(QCloseEvent *event)
{
    if (event->spontaneous()) {
        event->ignore();
        return;
    }
    KitDialog::closeEvent(event);
}
