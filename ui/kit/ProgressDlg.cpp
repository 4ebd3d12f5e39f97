#include "ui/kit/ProgressDlg.h"

#include "ui/kit/KitGeometry.h"
#include "ui/kit/KitStyles.h"

#include <QCoreApplication>
#include <QLabel>
#include <QProgressBar>

const char *const kWaitProgressBarStyle =
    "QProgressBar:horizontal{border: 1px solid gray; border-radius: 2px; background-color:#676767;padding: 0px;}"
    "QProgressBar::chunk:horizontal{background-color: rgb(61,158,255);margin-right: 0px;width: 1px}";

namespace {

GeometryRow Row(LanguageSet languages, QRect info, QRect movie, QRect bar)
{
    return {languages,
            QSize(400, 160),
            {{"m_pBackgroundFrame", QRect(0, 0, 400, 160), false},
             {"m_pTitleLabel", QRect(0, 0, 400, 30), false},
             {"InfoLabel", info, true},
             {"MovieLabel", movie, true},
             {"progressBar", bar, true}}};
}

const QVector<GeometryRow> &Geometry()
{
    static const QVector<GeometryRow> table = {
        Row(LangEN | LangJA | LangCN | LangKO | LangBR | LangHI, QRect(78, 50, 265, 43), QRect(28, 58, 41, 41),
            QRect(80, 102, 270, 14)),
        Row(LangDU, QRect(78, 62, 265, 43), QRect(28, 58, 41, 41), QRect(80, 102, 270, 14)),
        Row(LangDE, QRect(78, 50, 305, 43), QRect(28, 56, 41, 41), QRect(80, 100, 305, 14)),
        Row(LangFR, QRect(78, 50, 299, 43), QRect(28, 56, 41, 41), QRect(78, 100, 297, 14)),
        Row(LangIT, QRect(78, 50, 309, 45), QRect(28, 56, 41, 41), QRect(80, 100, 299, 14)),
        Row(LangES, QRect(78, 50, 304, 43), QRect(28, 56, 41, 41), QRect(80, 100, 303, 14)),
    };
    return table;
}

} // namespace

ProgressDlg::ProgressDlg(int pageId, QWidget *parent)
    : KitDialog(pageId, DragArea::ScaledDialog, "CleanInfoDlg", parent)
{
    InfoLabel = AddLabel(m_pBackgroundFrame, "InfoLabel");
    InfoLabel->setFont(QFont(QStringLiteral("Roboto"), 10));
    InfoLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    InfoLabel->setWordWrap(true);
    MovieLabel = AddLabel(m_pBackgroundFrame, "MovieLabel");
    MovieLabel->setAlignment(Qt::AlignCenter);
    progressBar = new QProgressBar(m_pBackgroundFrame);
    progressBar->setObjectName(QStringLiteral("progressBar"));
    progressBar->setValue(0);
    progressBar->setTextVisible(false);
    RetranslateForm();

    ApplyLanguageGeometry();
    SetWindowKind(WindowKind::TopLevel);
    SetWindowTextColor(InfoLabel, ContentTextColor());
    SetupTitleBar(QString());
    SetWindowTextColor(InfoLabel, TitleTextColor());
    SetBackground(m_pageId);
    progressBar->setStyleSheet(QLatin1String(kWaitProgressBarStyle));
    SetTranslucent({InfoLabel, MovieLabel});
    FinishFrame();
}

void ProgressDlg::ApplyLanguageGeometry()
{
    ApplyGeometryRow(this, RowForActiveLanguage(Geometry()));
}

void ProgressDlg::RetranslateForm()
{
    // The form's texts are empty: a language change takes the message and
    // the animation with it.
    InfoLabel->setText(QString());
    MovieLabel->setText(QString());
    m_pTitleLabel->setText(QString());
}

void ProgressDlg::StartBusyAnimation()
{
    StartBusyMovie(MovieLabel);
}

void ProgressDlg::StopBusyAnimation()
{
    StopBusyMovie(MovieLabel);
    InfoLabel->clear();
}

void ProgressDlg::ApplyThemeTextColor()
{
    SetWindowTextColor(InfoLabel, ContentTextColor());
}

void ProgressDlg::SetPageStyle(int pageId)
{
    m_pageId = pageId;
    SetBackground(pageId);
    SetWindowTextColor(TitleTextLabel(), TitleTextColor());
    SetWindowTextColor(InfoLabel, TitleTextColor());
}
