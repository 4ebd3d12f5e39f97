/*
 * Builds and runs a small modal message box. The constructor creates the widgets, fills in the
 * texts, fixes the scaled sizes and only then builds the layouts, because the pictures and the
 * border copy the size of widgets that are already sized. ShowSmallMessageDlg keeps the box on the
 * stack, writes into its public text edit and blocks in exec() until OK ends it through accept().
 * Lengths and picture set both follow gMonitor.Scale, read again at each use.
 */
#include "drive_monitor/app/SmallMessageDlg.h"

#include "drive_monitor/MonitorState.h"
#include "ui/about_box/AboutBoxParts.h"

#include <QCoreApplication>
#include <QFrame>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextEdit>

namespace {

// Design sizes at scale 1: x, y, width, height.
constexpr int kWidth = 397;
constexpr int kHeight = 191;
constexpr QRect kPixmapRect(16, 40, 72, 100);
constexpr QRect kTextRect(89, 40, 301, 100);
constexpr QRect kBottomRect(0, 156, 395, 35);
constexpr QRect kOkRect(301, 6, 81, 26);

int S(int design)
{
    return aboutbox::Scaled(design, gMonitor.Scale);
}

// The picture folder of the scale's set; empty when the scale has none.
// The 96-DPI dialog picture and logo lie at the top of the pictures.
QString PictureFor(const QString &name, bool topAtOne)
{
    // With "img_Line.png" the 96-DPI class gives ":/images/img_Line.png" when topAtOne is true and
    // ":/images/Resources/96-DPI/img_Line.png" when it is false; the other classes disregard the
    // flag.
    switch (aboutbox::ClassOfScale(gMonitor.Scale)) {
    case aboutbox::DpiClass::Dpi96:
        return topAtOne ? QStringLiteral(":/images/") + name : QStringLiteral(":/images/Resources/96-DPI/") + name;
    case aboutbox::DpiClass::Dpi120: return QStringLiteral(":/images/Resources/120-DPI/") + name;
    case aboutbox::DpiClass::Dpi144: return QStringLiteral(":/images/Resources/144-DPI/") + name;
    case aboutbox::DpiClass::None: break;
    }
    return QString();
}

// Scales to the label's size at the moment of the call, without keeping the aspect ratio, so a
// label needs its fixed size first. An empty path or a picture that does not load leaves the label
// as it was.
void SetScaledPicture(QLabel *label, const QString &path)
{
    if (path.isEmpty())
        return;
    const QPixmap picture(path);
    if (!picture.isNull())
        label->setPixmap(picture.scaled(label->size()));
}

void Place(QWidget *widget, const QRect &design)
{
    const QRect scaled(S(design.x()), S(design.y()), S(design.width()), S(design.height()));
    // On a repeated call the fixed size from the last one still clamps setGeometry, so the size is
    // fixed anew afterwards and the position set last.
    widget->setGeometry(scaled);
    widget->setFixedSize(scaled.size());
    widget->move(scaled.topLeft());
}

void SetBackground(QWidget *widget, const QColor &colour)
{
    // A text edit paints its viewport with Base, plain widgets fill themselves with Window, so
    // both roles get the colour.
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Base, colour);
    palette.setColor(QPalette::Window, colour);
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

} // namespace

SmallMessageDlg::SmallMessageDlg(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("SmallMsg"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    SetBackground(this, QColor(250, 250, 250));

    PixmapLabel = new QLabel(this);
    PixmapLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    textEdit = new QTextEdit(this);
    textEdit->setFont(QFont(QStringLiteral("Segoe UI")));
    textEdit->setFocusPolicy(Qt::StrongFocus);
    textEdit->setFrameShape(QFrame::NoFrame);
    textEdit->setReadOnly(true);
    textEdit->setTextInteractionFlags(Qt::NoTextInteraction);
    SetBackground(textEdit, QColor(250, 250, 250));
    BottomFrame = new QFrame(this);
    BottomFrame->setFrameShape(QFrame::NoFrame);
    SetBackground(BottomFrame, QColor(255, 255, 255, 253));
    OkButton = new QPushButton(BottomFrame);
    OkButton->setFont(QFont(QStringLiteral("Segoe UI"), 10));
    OkButton->setCheckable(true);
    connect(OkButton, &QPushButton::clicked, this, &QDialog::accept);

    TitleLabel = new QLabel(this);
    RetranslateUi();
    ApplyGeometry();
    BuildLayouts();
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setWindowTitle(tr("Spindlewarde"));
}

void SmallMessageDlg::RetranslateUi()
{
    OkButton->setText(QCoreApplication::translate("SmallMsg", "OK"));
    TitleLabel->setText(tr("Update"));
}

void SmallMessageDlg::ApplyGeometry()
{
    setFixedSize(S(kWidth), S(kHeight));
    Place(PixmapLabel, kPixmapRect);
    Place(textEdit, kTextRect);
    Place(BottomFrame, kBottomRect);
    Place(OkButton, kOkRect);
}

// Runs once, after ApplyGeometry. Setting the outer grid on the border frame at the end makes that
// frame the parent of the widgets in the grid, although they were created as children of the
// dialog; OkButton stays inside BottomFrame, which has its own grid.
void SmallMessageDlg::BuildLayouts()
{
    // Title row: the logo and the title as one group in the middle.
    auto *icon = new QLabel(this);
    icon->setFixedSize(S(16), S(16));
    SetScaledPicture(icon, PictureFor(QStringLiteral("Healthwisp-16.png"), true));
    auto *iconBlock = new QLabel(this);
    iconBlock->setFixedSize(S(26), S(30));
    SetScaledPicture(iconBlock, PictureFor(QStringLiteral("img_BlankTitle.png"), false));
    auto *iconGrid = new QGridLayout(iconBlock);
    iconGrid->setContentsMargins(0, 0, 0, 0);
    iconGrid->setSpacing(0);
    iconGrid->addWidget(icon, 0, 0, Qt::AlignLeft | Qt::AlignVCenter);
    iconGrid->setColumnMinimumWidth(1, S(10));
    auto *rightBlock = new QLabel(this);
    // The same width as the icon block on the left, so that the title text itself is centred and
    // not just the group.
    rightBlock->setFixedSize(S(26), S(30));
    SetScaledPicture(rightBlock, PictureFor(QStringLiteral("img_BlankTitle.png"), false));

    TitleLabel->setFixedHeight(S(30));
    TitleLabel->setAlignment(Qt::AlignCenter);
    TitleLabel->setFont(QFont(QStringLiteral("Segoe UI Semibold"), 10));
    QPalette titlePalette = TitleLabel->palette();
    titlePalette.setColor(QPalette::WindowText, Qt::black);
    titlePalette.setColor(QPalette::Inactive, QPalette::WindowText, QColor(120, 120, 120));
    titlePalette.setColor(QPalette::Window, Qt::white);
    TitleLabel->setPalette(titlePalette);
    TitleLabel->setAutoFillBackground(true);

    auto *titleRow = new QGridLayout;
    titleRow->setContentsMargins(0, 0, 0, 0);
    titleRow->setSpacing(0);
    // Columns 0 and 4 share the spare width equally, which centres the three blocks between them.
    titleRow->setColumnStretch(0, 1);
    titleRow->addWidget(iconBlock, 0, 1);
    titleRow->addWidget(TitleLabel, 0, 2);
    titleRow->addWidget(rightBlock, 0, 3);
    titleRow->setColumnStretch(4, 1);

    auto *underline = new QLabel(this);
    underline->setFixedHeight(1);
    // Stretched with the row, whose width the layout decides later.
    underline->setScaledContents(true);
    SetScaledPicture(underline, PictureFor(QStringLiteral("img_Line.png"), false));
    auto *underlineGrid = new QGridLayout;
    underlineGrid->setContentsMargins(0, 0, 0, 0);
    underlineGrid->setSpacing(0);
    underlineGrid->addWidget(underline, 0, 0);

    auto *title = new QGridLayout;
    title->setContentsMargins(0, 0, 0, 0);
    title->setSpacing(0);
    title->addLayout(titleRow, 0, 0);
    title->addLayout(underlineGrid, 1, 0);

    SetScaledPicture(PixmapLabel, PictureFor(QStringLiteral("img_SelectRegion.png"), true));
    auto *content = new QGridLayout;
    content->addWidget(PixmapLabel, 0, 0);
    content->addWidget(textEdit, 0, 1);
    content->setColumnStretch(1, 1);
    content->setContentsMargins(S(10), 0, S(5), 0);
    content->setSpacing(0);

    auto *buttons = new QGridLayout(BottomFrame);
    buttons->setColumnStretch(0, 1);
    buttons->addWidget(OkButton, 0, 1);
    buttons->setContentsMargins(0, 0, S(10), 0);
    buttons->setSpacing(S(2));

    auto *outer = new QGridLayout;
    outer->addLayout(title, 0, 0);
    // At scale 1 the rows need 30 + 1 for the title, 10 for this gap, 100 for the content and 35
    // for the button strip: 176 of 191 pixels. Row 3 stretches over the spare height and so holds
    // the strip at the bottom.
    outer->setRowMinimumHeight(1, S(10));
    outer->addLayout(content, 2, 0);
    outer->setRowStretch(3, 1);
    outer->addWidget(BottomFrame, 4, 0);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    // A one-pixel grey border round the whole box.
    auto *border = new QFrame(this);
    border->setFixedSize(size());
    border->setFrameShape(QFrame::Box);
    border->setFrameShadow(QFrame::Plain);
    QPalette borderPalette = border->palette();
    borderPalette.setColor(QPalette::WindowText, QColor(150, 150, 150));
    border->setPalette(borderPalette);
    border->setLayout(outer);

    const QString skin = PictureFor(QStringLiteral("img_MediumButtonActive.png"), false);
    if (!skin.isEmpty()) {
        // arg() replaces each %1, so the three states show one picture. Without a picture set for
        // the scale the button keeps the style's own look.
        OkButton->setStyleSheet(QStringLiteral("QPushButton{border-image: url(%1)}"
                                               "QPushButton:hover { border-image: url(%1)}"
                                               "QPushButton:pressed { border-image: url(%1);}")
                                    .arg(skin));
    }
}

void SmallMessageDlg::mousePressEvent(QMouseEvent *event)
{
    m_drag.Press(this, event);
}

void SmallMessageDlg::mouseReleaseEvent(QMouseEvent *)
{
    m_drag.Release();
}

void SmallMessageDlg::mouseMoveEvent(QMouseEvent *event)
{
    m_drag.Move(this, event);
}

// Accepting or ignoring only decides whether the event travels on to a parent. What keeps a box
// open is that its key handler calls this instead of QDialog's, which would reject on Escape.
void KeepOpenOnEscape(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape)
        event->ignore();
    else
        event->accept();
}

// The dialog's own handling (Escape rejects, Enter presses the default
// button) never runs.
void SmallMessageDlg::keyPressEvent(QKeyEvent *event)
{
    KeepOpenOnEscape(event);
}

void SmallMessageDlg::changeEvent(QEvent *event)
{
    // The constructor's palette change already arrives here while the child pointers are still
    // null; the type test keeps such events away from them.
    if (event->type() == QEvent::LanguageChange) {
        RetranslateUi();
        ApplyGeometry();
    }
    QDialog::changeEvent(event);
}

void ShowSmallMessageDlg(const QString &text, int lineCount)
{
    SmallMessageDlg dialog(nullptr);
    QTextCursor cursor(dialog.textEdit->document());
    cursor.movePosition(QTextCursor::Start);
    dialog.textEdit->clear();
    dialog.textEdit->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // The new paragraphs inherit the alignment just set on the first one. With lineCount 1 the
    // text starts in the third paragraph, with 2 or more in the second. The count is the caller's
    // word and is not compared with the text, which goes in as plain text, its line feeds becoming
    // paragraphs.
    cursor.insertBlock();
    if (lineCount < 2)
        cursor.insertBlock();
    QTextCharFormat format;
    format.setFont(QFont(QStringLiteral("Segoe UI"), 10));
    cursor.insertText(text, format);
    dialog.exec();
}
