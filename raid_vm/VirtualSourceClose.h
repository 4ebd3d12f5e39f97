// Closing the program while a virtual-source page (the virtual-machine
// image and partition pages, the RAID volume page) is shown: refused while
// a worker job runs, then "Do you want to close ... ?" naming the product
// (and on the RAID page the forensic edition), then the program ends at
// once or after the in-lab consultation offer, as the product key's
// "LabConsultation" says. GUI thread only.
#pragma once

class QWidget;

// A worker job runs: a search, scan, hashing or imaging thread.
bool VirtualSourceWorkerRuns();

// Asks the close question with `page` as the dialog's parent (none for
// the RAID page, `raidPage`); true for Yes.
bool AskCloseProgram(QWidget *page, bool raidPage);

// After Yes (or on the image page with nothing listed): quits through
// CloseAllAndQuit, or first offers the consultation.
void QuitFromVirtualSourcePage(QWidget *page);

// The consultation offer over `page`; Close ends the program.
void OfferLabConsultationOnClose(QWidget *page);

// Steps 1 to 5 for the partition and RAID pages, which have no page-own
// state to restore.
void ConfirmVirtualSourceClose(QWidget *page, bool raidPage);
