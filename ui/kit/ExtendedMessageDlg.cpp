#include "ui/kit/ExtendedMessageDlg.h"

#include "core/GlobalApp.h"
#include "core/window/WindowHelpers.h"
#include "ui/kit/KitGeometry.h"
#include "ui/kit/KitStyles.h"
#include "ui/kit/MsgIconKind.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QMouseEvent>
#include <QPushButton>
#include <QTextCursor>
#include <QTextEdit>

namespace {

GeometryRow Row(LanguageSet languages, QSize dialog, int frameY, QRect text, int proceedWidth, int cancelWidth)
{
    return {languages,
            dialog,
            {{"m_pBackgroundFrame", QRect(QPoint(0, 0), dialog), false},
             {"m_pTitleLabel", QRect(0, 0, dialog.width(), 30), false},
             {"PixmapLabel", QRect(18, 50, 64, 64), true},
             {"frame", QRect(0, frameY, dialog.width(), 40), false},
             {"textEdit", text, false},
             {"ProceedButton", QRect(0, 0, proceedWidth, 20), true},
             {"YesButton", QRect(0, 0, 103, 20), true},
             {"NoButton", QRect(0, 0, 103, 20), true},
             {"CancelButton", QRect(0, 0, cancelWidth, 20), true}}};
}

const QVector<GeometryRow> &Geometry()
{
    static const QSize small(470, 203), large(480, 220);
    static const QRect wideText(90, 26, 379, 140);
    static const QVector<GeometryRow> table = {
        Row(LangEN, small, 163, QRect(90, 36, 375, 125), 122, 103),
        Row(LangDE, large, 180, wideText, 161, 113),
        Row(LangFR, large, 180, wideText, 185, 160),
        Row(LangIT, large, 180, wideText, 161, 145),
        Row(LangES, large, 180, wideText, 185, 141),
        Row(LangJA, small, 163, QRect(90, 26, 375, 135), 150, 130),
        Row(LangCN, small, 163, QRect(90, 26, 375, 135), 122, 103),
        Row(LangKO, small, 163, QRect(90, 26, 375, 140), 122, 123),
        Row(LangDU | LangHI, small, 163, QRect(90, 26, 375, 140), 122, 103),
        Row(LangBR, small, 163, QRect(90, 26, 375, 140), 122, 113),
    };
    return table;
}

} // namespace

ExtendedMessageDlg::ExtendedMessageDlg(int pageId, int iconKind, QWidget *parent)
    : KitMessageDialog(pageId, "ExtendedMsg", 11, parent), m_iconKind(iconKind)
{
    ProceedButton = AddButton(frame, "ProceedButton", true);
    YesButton = AddButton(frame, "YesButton", true);
    NoButton = AddButton(frame, "NoButton", true);
    CancelButton = AddButton(frame, "CancelButton", true);
    auto *layout = new QGridLayout(frame);
    layout->setColumnStretch(0, 1);
    int column = 1;
    for (QPushButton *button : {ProceedButton, YesButton, NoButton, CancelButton}) {
        layout->addWidget(button, 0, column++);
        connect(button, &QPushButton::clicked, this, &QDialog::accept);
    }
    layout->setColumnMinimumWidth(5, 10);
    layout->setColumnStretch(5, 0);
    layout->setContentsMargins(0, 0, 10, 0);
    layout->setSpacing(20);
    RetranslateForm();

    ProceedButton->setStyleSheet(ActionButtonStyle());
    for (QPushButton *button : {YesButton, NoButton, CancelButton})
        button->setStyleSheet(BackButtonStyle());
    FinishMessageDialog(m_iconKind);
    for (QPushButton *button : {ProceedButton, CancelButton, NoButton, YesButton})
        button->installEventFilter(this);
}

void ExtendedMessageDlg::ApplyLanguageGeometry()
{
    ApplyGeometryRow(this, RowForActiveLanguage(Geometry()));
}

void ExtendedMessageDlg::RetranslateForm()
{
    YesButton->setText(QCoreApplication::translate("ExtendedMsg", "Yes"));
    NoButton->setText(QCoreApplication::translate("ExtendedMsg", "No"));
    CancelButton->setText(QCoreApplication::translate("ExtendedMsg", "Cancel"));
}

bool ExtendedMessageDlg::eventFilter(QObject *watched, QEvent *event)
{
    const bool ours =
        watched == ProceedButton || watched == CancelButton || watched == NoButton || watched == YesButton;
    if (ours && event->type() == QEvent::MouseButtonPress) {
        const Qt::MouseButton button = static_cast<QMouseEvent *>(event)->button();
        if (button == Qt::LeftButton || button == Qt::RightButton)
            RaiseVisibleTopWindows();
    }
    return false;
}

bool ExtendedMessageDlg::AskYesNo(QWidget *parent, const QString &objectName, const QRect &area, const QString &title,
                                  const QList<QuestionParagraph> &paragraphs, Qt::Alignment alignment)
{
    ExtendedMessageDlg dialog(gApp.GetCurrentPageId(), MsgIconQuestion, parent);
    dialog.setObjectName(objectName);
    CenterWidgetOnRect(&dialog, area);
    dialog.SetTitle(title);
    dialog.textEdit->clear();
    dialog.textEdit->setAlignment(alignment);
    QTextCursor cursor = dialog.textEdit->textCursor();
    for (const QuestionParagraph &paragraph : paragraphs) {
        cursor.insertBlock();
        if (paragraph.text.isEmpty())
            continue;
        QTextCharFormat format;
        format.setFont(QFont(QStringLiteral("Roboto"), paragraph.points, paragraph.bold ? QFont::Bold : QFont::Normal));
        cursor.insertText(paragraph.text, format);
    }
    dialog.ProceedButton->hide();
    dialog.CancelButton->hide();
    dialog.YesButton->show();
    dialog.NoButton->show();
    dialog.exec();
    return dialog.YesButton->isChecked();
}
