#include "ui/kit/MessageDlgFrame.h"

#include "core/GlobalApp.h"

#include <QDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>

namespace {

// The background of a themed dialog: Dark and Light their fixed fill, the
// Vibrant theme the page's.
QString Background(int pageId)
{
    switch (gApp.Theme) {
    case 1:
        return gApp.ThemeStyleStrings[5];
    case 2:
        return gApp.ThemeStyleStrings[4];
    case 3:
        return gApp.GetPageBackgroundStyle(pageId);
    default:
        return QString();
    }
}

} // namespace

QLabel *BuildMessageDlgFrame(QDialog *dialog, int pageId, int width, int height, const QStringList &buttons)
{
    const float s = gApp.UiScale;
    dialog->setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    dialog->resize(int(float(width) * s), int(float(height) * s));
    auto *outer = new QVBoxLayout(dialog);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *frame = new QFrame(dialog);
    frame->setObjectName(QStringLiteral("m_pBackgroundFrame"));
    const QString background = Background(pageId);
    if (!background.isEmpty())
        frame->setStyleSheet(QStringLiteral("QFrame#m_pBackgroundFrame{") + gApp.GetDialogBorderStyle(pageId, false)
                             + background);
    outer->addWidget(frame);

    auto *layout = new QVBoxLayout(frame);
    auto *title = new QLabel(frame);
    title->setObjectName(QStringLiteral("m_pTitleLabel"));
    title->setFont(QFont(QStringLiteral("Roboto"), 11, QFont::Bold));
    QPalette titlePalette = title->palette();
    titlePalette.setColor(QPalette::WindowText, gApp.Theme == 1 ? Qt::black : Qt::white);
    title->setPalette(titlePalette);
    layout->addWidget(title);
    auto *text = new QTextEdit(frame);
    text->setObjectName(QStringLiteral("textEdit"));
    text->setReadOnly(true);
    text->setFrameShape(QFrame::NoFrame);
    layout->addWidget(text);
    auto *row = new QHBoxLayout;
    row->addStretch();
    for (const QString &name : buttons) {
        auto *button = new QPushButton(name == QLatin1String("OkButton") ? QDialog::tr("OK")
                                                                          : QDialog::tr("View Details"),
                                       frame);
        button->setObjectName(name);
        if (name == QLatin1String("OkButton"))
            QObject::connect(button, &QPushButton::clicked, dialog, &QDialog::accept);
        row->addWidget(button);
    }
    layout->addLayout(row);
    return title;
}
