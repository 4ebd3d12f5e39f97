// The program-wide values of the video repair program's windows and
// dialogs beyond the repair programs' shared state (gRepairProgram, whose
// Scale is the scale of the window or dialog being built) and the engine's
// (gVideoRepair): the screen scale start-up chose, the outside player and
// tools, the sibling programs and the answers of the modal questions.
#pragma once

#include <QPointer>
#include <QProcess>
#include <QString>
#include <QStringList>

class ReferenceFileDlg;

struct KinoveldProgram
{
    // The screen scale start-up chose; each window and dialog copies it into
    // gRepairProgram.Scale when it is built.
    float UiScale = 1.0f;
    QString PlayerPath;  // the preview player found on the PATH; empty: the desktop's
    int PlayerKind = 3;  // the outside player
    QString ToolsFolder; // the program folder's tools folder
    // The sibling programs by the names they have on Windows; the platform
    // layer turns them into this system's names.
    QString DataZozozudiExe = QStringLiteral("Salvorix.exe");
    QString DriveMonitorExe = QStringLiteral("Spindlewarde.exe");
    QString PhotoRepairExe = QStringLiteral("Mendolith.exe");
    QString PhotoZozozudiExe = QStringLiteral("Lumarine.exe");
    // The object name of the button that closed the exit question ("YesBtn",
    // "NoBtn"); kept until a button of it is pressed again.
    QString CloseDialogChoice;
    // The leave-page question's answer.
    bool QuestionAnswerYes = false;
    // The start page shows no videos yet (the help topic follows it).
    bool StartPageShown = false;
    // Help topics that the steps of the user raise.
    bool HelpTopicAddFiles = false;
    bool HelpTopicAdvancedRepair = false;
    bool HelpTopicRepair = false;
    bool HelpTopicPreviewSave = false;
    // A repair was started and the user has not gone back to the video list
    // since.
    bool RepairPageShown = false;
    // The repair page finished a job (read by the language pass).
    bool RepairPageFinished = false;
    // The save dialog was opened since the repair started: going back then
    // leaves what the repair wrote.
    bool SaveDialogOpened = false;
    // The leave-page question is asked: its Yes only records the answer.
    bool LeaveQuestionMode = false;
    // The not-repaired videos of the reference's format (source paths).
    QStringList SameFormatFailedList;
    // The repaired files stay where the repair wrote them: exit then leaves
    // the work folders alone.
    bool SaveAtSourceLocation = false;
    // The update check was asked for with the Update button.
    bool UpdateCheckRequested = false;
    // The preview player this program started; ended at exit.
    QPointer<QProcess> PreviewProcess;

    // The file name of the row chosen for advance repair.
    QString AdvanceRepairFileName;
    // The damaged video handed to the advanced-repair dialogs.
    QString AdvanceRepairPath;
    // The window's one sample-video dialog.
    QPointer<ReferenceFileDlg> ReferenceDialog;
    // The last answer of the sample-video file dialog (empty: cancelled) and
    // the last sample chosen, which the advance repair reads.
    QString ReferenceFileChoice;
    QString ChosenReferencePath;
    // "Apply to all files of same format." is checked.
    bool ApplyReferenceToAll = false;
};

extern KinoveldProgram gKinoveld;

// The program's product key and its single-instance key.
QString KinoveldKeyPath();
QString KinoveldInstanceKey();

// The stored "LanguageType" as the program uses it: 0 to 10 as stored, any
// other value English (so translators, menus and layout agree).
int KinoveldLanguage(int stored);

// The scale a window or dialog is built at: UiScale, or 1.0 when the product
// key's "ResizeAppforDPI" is false (written as true when missing). Also puts
// it into gRepairProgram.Scale.
float TakeLayoutScale();
