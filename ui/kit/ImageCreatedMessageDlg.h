// The notice at the end of a disk-imaging or case-creation run: the
// imaging pages set its title (TitleTextLabel) and message ("textEdit") and
// show it without waiting; "OK" closes it.
#pragma once

#include "ui/kit/KitDialog.h"

class QTextEdit;

class ImageCreatedMessageDlg : public KitDialog
{
    Q_OBJECT
public:
    ImageCreatedMessageDlg(int pageId, QWidget *parent = nullptr);

    void ApplyLanguageGeometry() override;

    QTextEdit *textEdit = nullptr;
    QPushButton *OkButton = nullptr;
    QLabel *label = nullptr;
    QFrame *frame = nullptr;

protected:
    // Repaints the whole translucent dialog after every event except its
    // own painting.
    bool event(QEvent *event) override;
    void RetranslateForm() override;
};
