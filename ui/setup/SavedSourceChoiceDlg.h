// The choice between connected disks that hold a volume like the one of a
// kept scan (the same layout, label, serial number and size): the resume
// page offers them here instead of sending the user away. Each disk is a
// row of "SourceList" (its node, size, model and serial, or its file);
// "ResumeButton" ends exec() Accepted with a row chosen, "CancelButton"
// Rejected.
#pragma once

#include "ui/kit/KitMessageDialog.h"

#include <QStringList>

class QListWidget;

class SavedSourceChoiceDlg : public KitMessageDialog
{
    Q_OBJECT
public:
    SavedSourceChoiceDlg(int pageId, const QStringList &disks, QWidget *parent = nullptr);

    void ApplyLanguageGeometry() override;
    // The row chosen (0 for the first), -1 for none.
    int ChosenRow() const;

    QListWidget *SourceList = nullptr;
    QPushButton *ResumeButton = nullptr;
    QPushButton *CancelButton = nullptr;

protected:
    void RetranslateForm() override;
};
