// The generic information dialogs as the pages show them: the colours of
// the current page, centred on the caller's area, the program's fonts.
#include "core/GlobalApp.h"

#include "core/window/WindowHelpers.h"
#include "ui/kit/ExtendedMediumMessageDlg.h"
#include "ui/kit/ExtendedSmallMessageDlg.h"

#include <QPushButton>
#include <QTextCursor>
#include <QTextEdit>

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

// The text area shows its text from the first line: inserting left the
// view's own cursor behind the text, and a text longer than the box
// opened scrolled to its end with the first lines out of sight.
void ShowFromStart(QDialog &dialog)
{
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
