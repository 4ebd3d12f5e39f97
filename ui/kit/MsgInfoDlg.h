// The notice of a finished scan: the heading "Scanning Completed
// Successfully!" with a tick, the summary ("DataFoundLabel"), an optional
// hint ("DeepScanInfoLabel" with "BulbLabel") and "OK", which closes it.
// Its texts and geometry stay as built: it does not follow language changes.
#pragma once

#include "ui/kit/KitDialog.h"

class MsgInfoDlg : public KitDialog
{
    Q_OBJECT
public:
    MsgInfoDlg(int pageId, QWidget *parent = nullptr);

    void ApplyLanguageGeometry() override;

    QLabel *ImageLabel = nullptr;
    QLabel *ScanCompleteLabel = nullptr;
    QLabel *DataFoundLabel = nullptr;
    QLabel *BulbLabel = nullptr;
    QLabel *DeepScanInfoLabel = nullptr;
    QPushButton *CloseButton = nullptr;

protected:
    void RetranslateForm() override;
};
