// What the three generic message dialogs share on top of the kit frame: the
// icon ("PixmapLabel"), the message area ("textEdit"), the button strip
// ("frame") and the title the caller sets, kept across language changes.
#pragma once

#include "ui/kit/KitDialog.h"
#include "ui/kit/MsgIconKind.h"

class QTextEdit;

class KitMessageDialog : public KitDialog
{
    Q_OBJECT
public:
    // Stores the text as the dialog's title and shows it in the title strip.
    void SetTitle(const QString &title);
    QString Title() const { return m_title; }

    QLabel *PixmapLabel = nullptr;
    QTextEdit *textEdit = nullptr;
    QFrame *frame = nullptr;

protected:
    // `textPoints`: the font of the message area's first paragraph.
    KitMessageDialog(int pageId, const char *formName, int textPoints, QWidget *parent);

    // The construction steps after the dialog's own buttons: geometry,
    // window, the icon of `iconKind`, title strip, backgrounds, text area
    // style, frame.
    void FinishMessageDialog(int iconKind);

    QString TitleAfterLanguageChange() const override { return m_title; }

private:
    QString m_title;
};
