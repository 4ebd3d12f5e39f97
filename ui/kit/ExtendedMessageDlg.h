// The generic question box: an icon, a rich-text message ("textEdit") and up
// to four answer buttons, "ProceedButton" (text set by the caller),
// "YesButton", "NoButton" and "CancelButton". The caller shows the buttons it
// needs; whichever is pressed ends exec() Accepted and stays checked, so the
// caller reads isChecked(). Hidden buttons take no room: the visible ones
// close up at the right end of the strip.
#pragma once

#include "ui/kit/KitMessageDialog.h"

// One paragraph of a question, in Roboto `points`; an empty text is an
// empty paragraph.
struct QuestionParagraph
{
    QString text;
    int points = 10;
    bool bold = false;
};

class ExtendedMessageDlg : public KitMessageDialog
{
    Q_OBJECT
public:
    ExtendedMessageDlg(int pageId, int iconKind, QWidget *parent = nullptr);

    // A Yes/No question of the current page over `parent`, centred on
    // `area`: `title`, then the text area cleared, aligned by `alignment`,
    // an empty paragraph and `paragraphs`. True when answered with Yes.
    static bool AskYesNo(QWidget *parent, const QString &objectName, const QRect &area, const QString &title,
                         const QList<QuestionParagraph> &paragraphs, Qt::Alignment alignment);

    void ApplyLanguageGeometry() override;

    QPushButton *ProceedButton = nullptr;
    QPushButton *YesButton = nullptr;
    QPushButton *NoButton = nullptr;
    QPushButton *CancelButton = nullptr;

protected:
    // A left or right press on one of the buttons brings the program's
    // floating panels back above the main window.
    bool eventFilter(QObject *watched, QEvent *event) override;
    void RetranslateForm() override;

private:
    int m_iconKind;
};
