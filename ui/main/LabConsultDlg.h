// The offer of the maker's in-lab recovery service when the program is
// closed: a text the caller fills ("textEdit"), "Learn More" (the
// consultation page in the browser; the dialog stays open), "Do not show
// this message again" ("checkBox") and a checkable "Close" ("CloseButton")
// whose click accepts the dialog. Escape does nothing.
#pragma once

#include "ui/kit/KitDialog.h"

#include <QRect>

class QCheckBox;
class QTextEdit;

class LabConsultDlg : public KitDialog
{
    Q_OBJECT
public:
    LabConsultDlg(int pageId, QWidget *parent = nullptr);

    void ApplyLanguageGeometry() override;

    QTextEdit *textEdit = nullptr;
    QPushButton *LearnMoreButton = nullptr;
    QCheckBox *checkBox = nullptr;
    QPushButton *CloseButton = nullptr;

public slots:
    // "XX/LabConsultationLink" of the active language, web addresses only.
    void OnLearnMore();

protected:
    void RetranslateForm() override;
};

// The offer shown when the program is closed: the in-lab sentence and, when
// the language's "XX/LabConsultationNo" is set, the consultation lines
// ("XX/WhatsAppNo" beside it when that is set too); modal, parented to
// `parent`, centred on `area`. Ended with Close, it writes "LabConsultation"
// back to the product key (false when "Do not show this message again" is
// ticked) and returns true: the caller then quits. Any other end returns
// false and writes nothing. The text is Roboto `points` pt.
bool RunLabConsultationOffer(QWidget *parent, const QRect &area, int points = 10);
