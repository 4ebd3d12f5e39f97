// The answers of the photo repair program's dialogs. Dialogs return no
// result code: their buttons write these program-wide values (or the
// engine's RepairState::AbortRequested and RepairState::CopyCounter), and
// the caller reads them after the modal dialog closed. GUI thread only.
#pragma once

#include <QString>
#include <QtGlobal>

struct PhotoAnswers
{
    // The object name of the button that closed the back or the exit
    // question ("YesBtn" or "NoBtn"); empty after a close without a button.
    static inline QString CloseDialogSender;
    // The text given to the advanced-repair, sample-file and saving-finished
    // dialogs; the saving-finished dialog's "Click here" opens it.
    static inline QString DialogPathText;
    // The chosen sample file and "Apply to all JPEG of same format.".
    static inline QString SampleFilePath;
    static inline qint32 ApplySampleToAll = 0;
};
