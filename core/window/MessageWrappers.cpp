// The generic information dialogs as the pages show them: the colours of
// the current page, centred on the caller's area, the program's fonts.
#include "core/GlobalApp.h"

#include "core/window/WindowHelpers.h"
#include "ui/kit/ExtendedMediumMessageDlg.h"
#include "ui/kit/ExtendedSmallMessageDlg.h"

#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

#include <cmath>

namespace {

QTextCharFormat BodyFormat()
{
    QTextCharFormat format;
    format.setFont(QFont(QStringLiteral("Roboto"), 10));
    return format;
}

QTextCharFormat HeadingFormat()
{
    QTextCharFormat format;
    format.setFont(QFont(QStringLiteral("Roboto"), 11, 75));
    return format;
}

// The dialog's text area emptied and aligned; the cursor at its start.
QTextCursor PrepareText(QDialog &dialog, Qt::Alignment alignment)
{
    auto *text = dialog.findChild<QTextEdit *>(QStringLiteral("textEdit"));
    QTextCursor cursor = text->textCursor();
    cursor.movePosition(QTextCursor::Start);
    text->clear();
    text->setAlignment(alignment);
    return text->textCursor();
}

// The box grows downwards until its text fits (the forms' text areas hold
// a few lines at every scale; a longer sentence scrolled), at most to nine
// tenths of the screen's height, beyond which the text scrolls. At every
// level from the text area up to the box, what lies below moves down and
// what spans it grows; the box stays centred where it was.
void GrowTaller(QWidget *widget, int grow)
{
    // The forms fix the size of some of their parts.
    const int height = widget->height() + grow;
    if (widget->minimumHeight() == widget->maximumHeight())
        widget->setFixedHeight(height);
    else
        widget->resize(widget->width(), height);
}

void FitTextToBox(QDialog &dialog)
{
    auto *text = dialog.findChild<QTextEdit *>(QStringLiteral("textEdit"));
    if (!text)
        return;
    QTextDocument *document = text->document();
    document->setTextWidth(text->viewport()->width());
    const int chrome = text->height() - text->viewport()->height();
    const int needed = int(std::ceil(document->size().height())) + chrome;
    const QScreen *screen = dialog.screen() ? dialog.screen() : QGuiApplication::primaryScreen();
    const int room = screen ? screen->availableGeometry().height() * 9 / 10 - dialog.height() : 0;
    const int grow = qMin(needed - text->height(), room);
    if (grow <= 0)
        return;
    for (QWidget *path = text; path && path != &dialog; path = path->parentWidget()) {
        QWidget *parent = path->parentWidget();
        const QRect own = path->geometry();
        if (parent)
            for (QWidget *sibling : parent->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
                if (sibling == path || sibling->isWindow())
                    continue;
                const QRect g = sibling->geometry();
                if (g.top() >= own.bottom())
                    sibling->move(g.x(), g.y() + grow);
                else if (g.top() <= own.top() && g.bottom() >= own.bottom() && parent == &dialog)
                    GrowTaller(sibling, grow);
            }
        GrowTaller(path, grow);
    }
    const QRect before = dialog.geometry();
    dialog.setFixedSize(before.width(), before.height() + grow);
    dialog.move(before.x(), before.y() - grow / 2);
}

// The text area shows its text from the first line: inserting left the
// view's own cursor behind the text, and a text longer than the box
// opened scrolled to its end with the first lines out of sight.
void ShowFromStart(QDialog &dialog)
{
    FitTextToBox(dialog);
    auto *text = dialog.findChild<QTextEdit *>(QStringLiteral("textEdit"));
    text->moveCursor(QTextCursor::Start);
    text->ensureCursorVisible();
}

void ShowButton(QDialog &dialog, const char *name, bool shown)
{
    if (auto *button = dialog.findChild<QPushButton *>(QLatin1String(name)))
        button->setVisible(shown);
}

} // namespace

void GlobalApp::ShowSmallMessageDlg(int iconKind, const QString &title, const QString &text, int buttonMode,
                                    const QRect &area, QWidget *parent)
{
    ExtendedSmallMessageDlg dialog(GetCurrentPageId(), iconKind, parent);
    CenterWidgetOnRect(&dialog, area);
    dialog.SetTitle(title);
    QTextCursor cursor = PrepareText(dialog, Qt::AlignLeft | Qt::AlignVCenter);
    // A short text sits lower behind an empty paragraph.
    if (buttonMode == 100 || buttonMode < 3)
        cursor.insertBlock();
    cursor.insertText(text, BodyFormat());
    ShowButton(dialog, "OkButton", true);
    ShowButton(dialog, "ViewDetailsButton", buttonMode == 100);
    ShowFromStart(dialog);
    dialog.exec();
}

void GlobalApp::ShowMediumMessageDlg(int iconKind, const QString &title, const QString &heading,
                                     const QString &body, const QRect &area, QWidget *parent)
{
    ExtendedMediumMessageDlg dialog(GetCurrentPageId(), iconKind, parent);
    CenterWidgetOnRect(&dialog, area);
    dialog.SetTitle(title);
    QTextCursor cursor = PrepareText(dialog, Qt::AlignLeft | Qt::AlignVCenter);
    cursor.insertBlock();
    cursor.insertText(heading, HeadingFormat());
    cursor.insertBlock();
    cursor.insertBlock();
    cursor.insertText(body, BodyFormat());
    ShowFromStart(dialog);
    dialog.exec();
}

void GlobalApp::ShowMediumMessageDlgEx(int iconKind, const QString &title, const QString &heading,
                                       const QString &body, int paragraphCount, const QRect &area, QWidget *parent)
{
    ExtendedMediumMessageDlg dialog(GetCurrentPageId(), iconKind, parent);
    CenterWidgetOnRect(&dialog, area);
    dialog.SetTitle(title);
    QTextCursor cursor = PrepareText(dialog, Qt::AlignLeft | Qt::AlignTop);
    cursor.insertText(heading, HeadingFormat());
    cursor.insertBlock();
    if (paragraphCount > 1)
        cursor.insertBlock();
    cursor.insertText(body, BodyFormat());
    ShowFromStart(dialog);
    dialog.exec();
}
