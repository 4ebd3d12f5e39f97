// The offers of the in-lab recovery service made when the program ends: a
// picture, a text the opener writes ("textEdit"), "Learn More" (the
// language's consultation page; the dialog stays open), "Do not show this
// message again" ("checkBox") and a checkable "Close" ("CloseButton")
// whose click accepts the dialog. Keys never close them.
#pragma once

#include "lab/LabDialog.h"

#include <QRect>

class QCheckBox;
class QTextEdit;

class LabOfferDialog : public LabDialog
{
    Q_OBJECT
public:
    QLabel *PixmapLabel = nullptr;
    QTextEdit *textEdit = nullptr;
    QCheckBox *checkBox = nullptr;
    QPushButton *LearnMoreButton = nullptr;
    QPushButton *CloseButton = nullptr;

public slots:
    // "XX/LabConsultationLink".
    void OnLearnMore();

protected:
    // `fixedLook`: the result page's Vibrant background and text sheet
    // whatever the page, and a title text 30 pixels high at every scale.
    LabOfferDialog(int pageId, const char *formName, const QVector<GeometryRow> &geometry, bool fixedLook,
                   QWidget *parent);
    void RetranslateForm() override;

private:
    const char *m_form;
};

// Offered when the program is closed.
class LabConsultDlg : public LabOfferDialog
{
    Q_OBJECT
public:
    LabConsultDlg(int pageId, QWidget *parent = nullptr);
};

// Offered when the program is left from the result page without keeping
// the scan's results.
class LabConsultDlgForData : public LabOfferDialog
{
    Q_OBJECT
public:
    LabConsultDlgForData(int pageId, QWidget *parent = nullptr);
};

// The offer shown when the program is closed (callers first read
// "LabConsultation"): the in-lab sentence and, when the language's
// "XX/LabConsultationNo" is set, the consultation lines ("XX/WhatsAppNo"
// beside it when that is set too); modal, parented to `parent`, centred on
// `area`. Ended with Close, it writes "LabConsultation" back to the product
// key (false when "Do not show this message again" is ticked) and returns
// true: the caller then quits. Any other end returns false and writes
// nothing. The text is Roboto `points` pt.
bool RunLabConsultationOffer(QWidget *parent, const QRect &area, int points = 10);
