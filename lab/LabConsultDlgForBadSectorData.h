// The question a scan asks when too many sectors of its source could not be
// read: "Continue Scan" writes 2 into the caller's int, "Abort Scan" 1; any
// other end leaves the int as it was (the reader then asks again at the
// next bad sector).
#pragma once

#include "ui/kit/MemoryWarning.h"

class LabConsultDlgForBadSectorData : public ContinueOrAbortDialog
{
    Q_OBJECT
public:
    // `answer` may be null.
    LabConsultDlgForBadSectorData(int pageId, int *answer, QWidget *parent = nullptr);

    void ApplyLanguageGeometry() override;

    QPushButton *ContinueScanBtn = nullptr;
    QPushButton *AbortScanBtn = nullptr;

protected:
    void RetranslateForm() override;
};
