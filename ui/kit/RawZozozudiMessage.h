// The question before a physical disk is scanned by file signatures only:
// "Proceed" or "Cancel", both ending exec() Accepted; the caller reads
// isChecked(). It places itself a little above the screen's centre before
// its caller centres it.
#pragma once

#include "ui/kit/KitDialog.h"

class RawZozozudiMessage : public KitDialog
{
    Q_OBJECT
public:
    RawZozozudiMessage(int pageId, QWidget *parent = nullptr);

    void ApplyLanguageGeometry() override;

    QLabel *PixmapLabel = nullptr;
    QLabel *label = nullptr;
    QPushButton *CancelButton = nullptr;
    QPushButton *ProceedButton = nullptr;

protected:
    void RetranslateForm() override;
    QString TitleAfterLanguageChange() const override;
};
