// The medium information dialog: a text area ("textEdit") for a heading
// and a body, and OK ("OkButton", closes it). This form carries the
// interface the message helpers use; the widget kit draws it.
#pragma once

#include "ui/kit/MsgIconKind.h"

#include <QDialog>

class QLabel;

class ExtendedMediumMessageDlg : public QDialog
{
    Q_OBJECT
public:
    // Colours of page `pageId` in the Vibrant theme.
    ExtendedMediumMessageDlg(int pageId, int iconKind, QWidget *parent = nullptr);
    // Stores the title and shows it in the title bar.
    void SetTitle(const QString &title);
    QString Title() const { return m_title; }

private:
    QString m_title;
    QLabel *m_pTitleLabel = nullptr;
};
