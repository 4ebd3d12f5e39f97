/*
 * Builds the message box shown after a save and turns its two links into folder openings. The
 * constructor creates the named child widgets, places them from a table of rectangles per
 * language, hands the inside of the frame to a layout, then sets colours and texts. The path
 * setters merely store; a path is checked and used at the click, so it may be set or changed while
 * the box is open.
 */
#include "ui/kit/SaveMessageWdgt.h"

#include "core/GlobalApp.h"
#include "core/StartupChoices.h"
#include "ui/kit/KitGeometry.h"
#include "ui/kit/KitStyles.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDesktopServices>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QUrl>

namespace {

// Builds the table row of a group of languages; the rows differ just in the link widths, dataLink
// and hashLink, in pixels. The texts and links sit at 0, 0 because the grid layout made in the
// constructor positions them inside the frame.
GeometryRow Row(LanguageSet languages, int dataLink, int hashLink)
{
    return {languages,
            QSize(445, 193),
            {{"m_pBackgroundFrame", QRect(0, 0, 445, 193), false},
             {"m_pTitleLabel", QRect(0, 0, 445, 30), false},
             {"PixmapLabel", QRect(15, 52, 70, 70), true},
             {"frame", QRect(90, 31, 348, 123), false},
             {"DataZozozudiDescLabel", QRect(0, 0, 341, 36), true},
             {"HashDescLabel", QRect(0, 0, 339, 36), true},
             {"RecoverDataClickButton", QRect(0, 0, dataLink, 23), true},
             {"HashClickButton", QRect(0, 0, hashLink, 23), true},
             {"OkButton", QRect(354, 164, 81, 20), false}}};
}

const QVector<GeometryRow> &Geometry()
{
    static const QVector<GeometryRow> table = {
        Row(LangEN | LangES | LangCN, 81, 81),
        Row(LangDE, 111, 100),
        Row(LangFR, 131, 90),
        Row(LangIT, 111, 140),
        Row(LangJA, 91, 90),
        Row(LangKO | LangBR, 91, 81),
        Row(LangDU, 101, 120),
        Row(LangHI, 66, 81),
    };
    return table;
}

// The colour is read from the theme at the time of the call, so a sheet already set on a button
// keeps its colour until a new one is set. A theme other than Vibrant or Dark gets the last
// colour.
QString LinkStyle()
{
    const char *colour = gApp.Theme == ThemeVibrant ? "#00D7FF" : gApp.Theme == ThemeDark ? "#67C2FF" : "#026FF3";
    return QStringLiteral("QPushButton{background-color: transparent; border: 0px;color:%1;border-radius: 0px;}"
                          "QPushButton:pressed{border:none;}")
        .arg(QLatin1String(colour));
}

QPushButton *MakeLink(QPushButton *button)
{
    QFont font(QStringLiteral("Roboto"), 10);
    font.setUnderline(true);
    button->setFont(font);
    button->setCursor(Qt::PointingHandCursor);
    button->setFlat(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->setStyleSheet(LinkStyle());
    return button;
}

// Opens an existing folder with the desktop's file manager. Nothing else is
// handed over: a file there would be launched.
void OpenFolder(const QString &path)
{
    qDebug() << "Opening" << path;
    const QFileInfo info(path);
    if (path.isEmpty() || !info.isDir())
        return;
    // The path is made absolute first, since fromLocalFile() gives a relative path no file scheme.
    QDesktopServices::openUrl(QUrl::fromLocalFile(info.absoluteFilePath()));
}

} // namespace

SaveMessageWdgt::SaveMessageWdgt(int pageId, QWidget *parent)
    : KitDialog(pageId, DragArea::Dialog, "SaveMessageDlg", parent)
{
    PixmapLabel = AddLabel(m_pBackgroundFrame, "PixmapLabel");
    PixmapLabel->setAlignment(Qt::AlignCenter);
    frame = new QFrame(m_pBackgroundFrame);
    frame->setObjectName(QStringLiteral("frame"));
    frame->setFrameShape(QFrame::StyledPanel);
    frame->setFrameShadow(QFrame::Raised);
    DataZozozudiDescLabel = AddLabel(frame, "DataZozozudiDescLabel");
    HashDescLabel = AddLabel(frame, "HashDescLabel");
    for (QLabel *text : {DataZozozudiDescLabel, HashDescLabel}) {
        text->setFont(QFont(QStringLiteral("Roboto"), 10));
        text->setWordWrap(true);
    }
    RecoverDataClickButton = AddButton(frame, "RecoverDataClickButton", false);
    HashClickButton = AddButton(frame, "HashClickButton", false);
    OkButton = AddButton(m_pBackgroundFrame, "OkButton", false);
    connect(OkButton, &QPushButton::clicked, this, &QDialog::accept);

    // Comes after the widgets exist, since the table refers to them by name.
    ApplyLanguageGeometry();
    SetWindowKind(WindowKind::Tool);
    OkButton->setStyleSheet(ActionButtonStyle());
    SetThemePicture(PixmapLabel, QStringLiteral("img_Information.png"));
    SetupTitleBar(TitleAfterLanguageChange());
    // The texts stacked in the middle of the frame, the links side by side
    // at its left.
    auto *grid = new QGridLayout(frame);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    // Rows 0 and 4 hold nothing and share the spare height equally, which keeps rows 1 to 3 in the
    // vertical middle.
    grid->setRowStretch(0, 1);
    grid->addWidget(DataZozozudiDescLabel, 1, 0);
    grid->addWidget(HashDescLabel, 2, 0);
    auto *links = new QHBoxLayout;
    links->setContentsMargins(0, 0, 0, 0);
    links->setSpacing(0);
    links->addWidget(MakeLink(RecoverDataClickButton));
    links->addWidget(MakeLink(HashClickButton));
    links->addStretch(1);
    grid->addLayout(links, 3, 0);
    grid->setRowStretch(4, 1);
    SetBackground(m_pageId);
    MoveAboveScreenCentre();
    ApplyThemeTextColor();
    RetranslateForm();
    connect(RecoverDataClickButton, &QPushButton::clicked, this, &SaveMessageWdgt::OnRecoverDataBtnClicked);
    connect(HashClickButton, &QPushButton::clicked, this, &SaveMessageWdgt::OnHashBtnClicked);
    SetTranslucent({frame, m_pTitleLabel, PixmapLabel, DataZozozudiDescLabel, HashDescLabel});
    FinishFrame();
}

void SaveMessageWdgt::ApplyLanguageGeometry()
{
    ApplyGeometryRow(this, RowForActiveLanguage(Geometry()));
}

void SaveMessageWdgt::RetranslateForm()
{
    // The caller's hash summary stays; the links keep their texts in the
    // new language.
    OkButton->setText(QCoreApplication::translate("SaveMessageDlg", "OK"));
    // OK and this text are looked up under the context SaveMessageDlg, while tr() below uses the
    // class name; moving a string from one to the other loses its translation. A text a caller put
    // in this label is replaced here.
    DataZozozudiDescLabel->setText(QCoreApplication::translate(
        "SaveMessageDlg",
        "<html><head/><body><p>Data saved successfully at the selected destination.</p></body></html>"));
    RecoverDataClickButton->setText(tr("View Data"));
    HashClickButton->setText(tr("View Hash"));
}

QString SaveMessageWdgt::TitleAfterLanguageChange() const
{
    return tr("Save");
}

void SaveMessageWdgt::SetRecoveredDataPath(const QString &path)
{
    m_recoveredDataPath = path;
}

void SaveMessageWdgt::SetHashFilePath(const QString &path)
{
    m_hashFilePath = path;
}

void SaveMessageWdgt::ApplyThemeTextColor()
{
    for (QLabel *label : {PixmapLabel, DataZozozudiDescLabel, HashDescLabel})
        SetWindowTextColor(label, ContentTextColor());
}

void SaveMessageWdgt::OnRecoverDataBtnClicked()
{
    OpenFolder(m_recoveredDataPath);
}

void SaveMessageWdgt::OnHashBtnClicked()
{
    // A stored file path is replaced by its folder for good: after a click with
    // /home/a/report.txt, HashFilePath() gives /home/a, and a second click finds a folder and
    // opens it unchanged. If the file no longer exists the path stays as it is, and OpenFolder()
    // ignores it.
    const QFileInfo info(m_hashFilePath);
    if (!m_hashFilePath.isEmpty() && info.isFile())
        m_hashFilePath = info.absolutePath();
    OpenFolder(m_hashFilePath);
}
