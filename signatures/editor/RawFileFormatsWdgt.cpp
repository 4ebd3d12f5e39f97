#include "signatures/editor/RawFileFormatsWdgt.h"

#include "core/GlobalApp.h"
#include "core/StartupChoices.h"
#include "core/window/WindowHelpers.h"
#include "signatures/editor/AddFileTypeWidget.h"
#include "signatures/editor/SelectFileTypeWidget.h"
#include "ui/kit/PageShell.h"

#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>

namespace {

int Scale(int design) { return int(float(design) * gApp.UiScale); }

QFrame *PlainFrame(const char *name, QWidget *parent)
{
    auto *f = new QFrame(parent);
    f->setObjectName(QLatin1String(name));
    f->setFrameShape(QFrame::NoFrame);
    f->setFrameShadow(QFrame::Plain);
    return f;
}

QGridLayout *TightGrid(QWidget *owner = nullptr)
{
    auto *grid = owner ? new QGridLayout(owner) : new QGridLayout;
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    return grid;
}

// One tab's sheet: its pictures and text colours in the theme's folder.
QString TabStyle(quint8 theme, const char *picture, const char *colour, const char *checkedColour)
{
    const char *folder = theme == ThemeVibrant ? "Rainbow" : theme == ThemeDark ? "Dark" : theme == ThemeLight ? "Light" : nullptr;
    if (!folder)
        return {};
    return QStringLiteral("QPushButton{background-color: transparent; border: 0px;color:%3;border-radius: 1px;}"
                          "QPushButton{border-image: url(:/images/Res/%1/img_%2Unselected.png);color:%3}"
                          "QPushButton:pressed { border-image: url(:/images/Res/%1/img_%2Unselected.png);color:%3}"
                          "QPushButton:checked { border-image: url(:/images/Res/%1/img_%2Selected.png);color:%4}")
        .arg(QLatin1String(folder), QLatin1String(picture), QLatin1String(colour), QLatin1String(checkedColour));
}

} // namespace

RawFileFormatsWdgt::RawFileFormatsWdgt(QWidget *parent) : QMainWindow(parent)
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("RawFileFormatsWidget"));
    resize(1050, 553);
    setMinimumSize(1050, 553);

    BackgroundLabel = new QLabel(this);
    BackgroundLabel->setObjectName(QStringLiteral("BackgroundLabel"));
    BackgroundLabel->setScaledContents(true);
    BackgroundLabel->setAttribute(Qt::WA_TranslucentBackground);
    frame = PlainFrame("frame", BackgroundLabel);
    FileFormatFrame = PlainFrame("FileFormatFrame", frame);
    AddFileTypeFrame = PlainFrame("AddFileTypeFrame", frame);
    ButtonFrame = PlainFrame("ButtonFrame", frame);
    SelectFileTypeButton = new QPushButton(ButtonFrame);
    SelectFileTypeButton->setObjectName(QStringLiteral("SelectFileTypeButton"));
    AddFileTypeButton = new QPushButton(ButtonFrame);
    AddFileTypeButton->setObjectName(QStringLiteral("AddFileTypeButton"));

    SelectView = new SelectFileTypeWidget(FileFormatFrame);
    AddView = new AddFileTypeWidget(AddFileTypeFrame);

    const QFont roboto(QStringLiteral("Roboto"), 10);
    for (QPushButton *tab : {SelectFileTypeButton, AddFileTypeButton}) {
        tab->setFont(roboto);
        tab->setCheckable(true);
        tab->installEventFilter(this);
    }
    TitleLabel = new QLabel(BackgroundLabel);
    TitleLabel->setObjectName(QStringLiteral("TitleLabel"));
    TitleLabel->setFont(QFont(QStringLiteral("Roboto"), 16));
    TitleLabel->setAlignment(Qt::AlignCenter);
    TitleLabel->setAttribute(Qt::WA_TranslucentBackground);
    TitleLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    SetTexts();
    ApplyLanguageGeometry();
    ApplyThemeTabButtons();
    ApplyThemeTitleColor();
    connect(SelectFileTypeButton, &QPushButton::clicked, this, &RawFileFormatsWdgt::OnSelectFileTypeClicked);
    connect(AddFileTypeButton, &QPushButton::clicked, this, &RawFileFormatsWdgt::OnAddFileTypeClicked);
    frame->setAttribute(Qt::WA_TranslucentBackground);
    ButtonFrame->setAttribute(Qt::WA_TranslucentBackground);

    auto *titleRow = TightGrid();
    titleRow->addWidget(TitleLabel, 0, 0);
    titleRow->setColumnStretch(1, 1);

    auto *tabs = TightGrid(ButtonFrame);
    tabs->setColumnStretch(0, 1);
    tabs->addWidget(SelectFileTypeButton, 0, 1);
    tabs->addWidget(AddFileTypeButton, 0, 2);
    tabs->setColumnStretch(3, 1);

    auto *views = TightGrid();
    views->addWidget(FileFormatFrame, 0, 0);
    views->addWidget(AddFileTypeFrame, 0, 1);
    auto *frameGrid = TightGrid(frame);
    frameGrid->addWidget(ButtonFrame, 0, 0);
    frameGrid->setRowMinimumHeight(1, Scale(5));
    frameGrid->addLayout(views, 2, 0);
    frameGrid->setColumnStretch(1, 1);

    auto *content = TightGrid();
    content->setRowMinimumHeight(0, Scale(30));
    content->addLayout(titleRow, 1, 0);
    content->setRowMinimumHeight(2, Scale(20));
    content->addWidget(frame, 3, 0);
    content->setRowMinimumHeight(4, Scale(30));
    content->setRowStretch(5, 1);

    m_pMaximizedSpacer = CreateMaximizedSpacer(BackgroundLabel);
    m_pMaximizedSpacer->setObjectName(QStringLiteral("SpacerLabel"));
    m_pMaximizedSpacer->setFixedSize(Scale(30), Scale(1));
    auto *outer = TightGrid(BackgroundLabel);
    outer->setColumnMinimumWidth(0, Scale(260));
    outer->addWidget(m_pMaximizedSpacer, 0, 1);
    outer->addLayout(content, 0, 2);
    outer->setColumnMinimumWidth(3, Scale(40));
    setCentralWidget(BackgroundLabel);
    setAttribute(Qt::WA_TranslucentBackground);

    FileFormatFrame->setAttribute(Qt::WA_TranslucentBackground);
    AddFileTypeFrame->setAttribute(Qt::WA_TranslucentBackground);
    // Without the window type it stays a page inside its parent.
    setWindowFlags(Qt::FramelessWindowHint);
}

RawFileFormatsWdgt::~RawFileFormatsWdgt() = default;

void RawFileFormatsWdgt::SetTexts()
{
    SelectFileTypeButton->setText(tr("Select File Type"));
    AddFileTypeButton->setText(tr("Add File Type"));
    TitleLabel->setText(tr("Add Raw File Formats"));
}

void RawFileFormatsWdgt::ApplyLanguageGeometry()
{
    int selectWidth = 139, addWidth = 139;
    switch (ActiveLanguage()) {
    case LanguageFR: selectWidth = 200; break;
    case LanguageIT: selectWidth = 180; addWidth = 150; break;
    case LanguageES:
    case LanguageBR: selectWidth = 200; addWidth = 140; break;
    case LanguageJA: selectWidth = 180; addWidth = 140; break;
    case LanguageDU: selectWidth = 180; addWidth = 180; break;
    default: break;
    }
    frame->setFixedSize(Scale(730), Scale(547));
    AddFileTypeFrame->setFixedSize(Scale(730), Scale(520));
    ButtonFrame->setFixedSize(Scale(730), Scale(28));
    FileFormatFrame->setFixedSize(Scale(730), Scale(520));
    SelectFileTypeButton->setFixedSize(Scale(selectWidth), Scale(27));
    AddFileTypeButton->setFixedSize(Scale(addWidth), Scale(27));
}

QString RawFileFormatsWdgt::SelectTabStyle(quint8 theme)
{
    return theme == ThemeLight ? TabStyle(theme, "SelectFileType", "#000000", "#FFFFFF")
                               : TabStyle(theme, "SelectFileType", "#FBEAEA", "#FBEAEA");
}

QString RawFileFormatsWdgt::AddTabStyle(quint8 theme)
{
    return theme == ThemeLight ? TabStyle(theme, "AddFileType", "#000000", "#FFFFFF")
                               : TabStyle(theme, "AddFileType", "#FFFFFF", "#FFFFFF");
}

void RawFileFormatsWdgt::ApplyThemeTabButtons()
{
    SelectFileTypeButton->setStyleSheet(SelectTabStyle(gApp.Theme));
    AddFileTypeButton->setStyleSheet(AddTabStyle(gApp.Theme));
}

void RawFileFormatsWdgt::ApplyThemeTitleColor()
{
    const int grey = gApp.Theme == ThemeVibrant || gApp.Theme == ThemeDark ? 255 : gApp.Theme == ThemeLight ? 19 : 0;
    QPalette palette = TitleLabel->palette();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        palette.setBrush(group, QPalette::WindowText, QColor(grey, grey, grey));
    TitleLabel->setPalette(palette);
    TitleLabel->setAttribute(Qt::WA_TranslucentBackground);
}

void RawFileFormatsWdgt::OnSelectFileTypeClicked()
{
    SelectView->ApplyThemeTablePalette();
    SelectFileTypeButton->setChecked(true);
    AddFileTypeButton->setChecked(false);
    AddFileTypeFrame->hide();
    SelectView->CloseSizeEditors();
    FileFormatFrame->show();
}

void RawFileFormatsWdgt::ShowSelectFileType() { OnSelectFileTypeClicked(); }

void RawFileFormatsWdgt::OnAddFileTypeClicked()
{
    SelectFileTypeButton->setChecked(false);
    AddFileTypeButton->setChecked(true);
    AddFileTypeFrame->show();
    FileFormatFrame->hide();
    AddView->ApplyThemeBackground();
    AddView->ResetToSampleFiles();
}

bool RawFileFormatsWdgt::eventFilter(QObject *watched, QEvent *event)
{
    if ((watched == SelectFileTypeButton || watched == AddFileTypeButton) && event->type() == QEvent::MouseButtonPress) {
        const auto button = static_cast<QMouseEvent *>(event)->button();
        if (button == Qt::LeftButton || button == Qt::RightButton)
            RaiseVisibleTopWindows();
    }
    return QMainWindow::eventFilter(watched, event);
}

void RawFileFormatsWdgt::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange) {
        SetTexts();
        ApplyLanguageGeometry();
    }
    QMainWindow::changeEvent(event);
}
