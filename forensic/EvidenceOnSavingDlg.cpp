#include "forensic/EvidenceOnSavingDlg.h"

#include "core/GlobalApp.h"
#include "platform/Platform.h"
#include "platform/SettingsStore.h"
#include "ui/kit/KitGeometry.h"
#include "ui/kit/KitStyles.h"
#include "ui/kit/MsgIconKind.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QLineEdit>

#include <memory>

namespace {

const char *const kFieldNames[5] = {"Case Number", "Evidence Number", "Examiner Name", "Unique Description",
                                    "Notes"};
const char *const kFieldObjects[5] = {"CaseNumberEdit", "EvidenceNumberEdit", "ExaminerNameEdit",
                                      "DescriptionEdit", "NotesEdit"};
const char *const kLabelObjects[5] = {"CaseNumberLabel", "EvidenceNumberLabel", "ExaminerNameLabel",
                                      "DescriptionLabel", "NotesLabel"};
const char *const kEmptyTexts[5] = {"Enter a case number.", "Enter an evidence number.", "Enter examiner name.",
                                    "Enter unique description.", "Enter case notes."};

const QVector<GeometryRow> &Geometry()
{
    static const QVector<GeometryRow> table = [] {
        GeometryRow row{AllLanguages, QSize(480, 300), {}};
        row.places << WidgetPlace{"m_pBackgroundFrame", QRect(0, 0, 480, 300), false}
                   << WidgetPlace{"m_pTitleLabel", QRect(0, 0, 480, 30), false};
        for (int i = 0; i < 5; ++i) {
            row.places << WidgetPlace{kLabelObjects[i], QRect(20, 45 + i * 34, 140, 22), false}
                       << WidgetPlace{kFieldObjects[i], QRect(165, 45 + i * 34, 295, 22), false};
        }
        row.places << WidgetPlace{"DontShowCheckBox", QRect(20, 222, 300, 20), false}
                   << WidgetPlace{"SaveContinueButton", QRect(110, 262, 115, 22), true}
                   << WidgetPlace{"SkipContinueButton", QRect(232, 262, 115, 22), true}
                   << WidgetPlace{"CancelButton", QRect(354, 262, 106, 22), true};
        return QVector<GeometryRow>{row};
    }();
    return table;
}

std::unique_ptr<platform::SettingsStore> ProductKey()
{
    return platform::Settings().Open(platform::SettingsLocationForRegistryPath(gApp.SettingsRegPath));
}

} // namespace

bool EvidenceOnSavingSetting()
{
    const auto key = ProductKey();
    return key && key->Value(QStringLiteral("EvidenceOnSaving"), false).toBool();
}

EvidenceOnSavingDlg::EvidenceOnSavingDlg(int pageId, QWidget *parent)
    : KitDialog(pageId, DragArea::Dialog, "EvidenceOnSavingDlg", parent)
{
    const QFont roboto(QStringLiteral("Roboto"), 10);
    for (int i = 0; i < 5; ++i) {
        FieldLabels[i] = AddLabel(m_pBackgroundFrame, kLabelObjects[i]);
        FieldLabels[i]->setFont(roboto);
        Fields[i] = new QLineEdit(m_pBackgroundFrame);
        Fields[i]->setObjectName(QLatin1String(kFieldObjects[i]));
        Fields[i]->setFont(roboto);
    }
    DontShowCheckBox = new QCheckBox(m_pBackgroundFrame);
    DontShowCheckBox->setObjectName(QStringLiteral("DontShowCheckBox"));
    DontShowCheckBox->setFont(roboto);
    SaveContinueButton = AddButton(m_pBackgroundFrame, "SaveContinueButton", true);
    SkipContinueButton = AddButton(m_pBackgroundFrame, "SkipContinueButton", true);
    CancelButton = AddButton(m_pBackgroundFrame, "CancelButton", true);
    RetranslateForm();
    for (QPushButton *button : {SaveContinueButton, SkipContinueButton, CancelButton})
        connect(button, &QPushButton::clicked, this, &QDialog::accept);

    ApplyLanguageGeometry();
    SetWindowKind(WindowKind::Tool);
    SaveContinueButton->setStyleSheet(ActionButtonStyle());
    SkipContinueButton->setStyleSheet(BackButtonStyle());
    CancelButton->setStyleSheet(BackButtonStyle());
    DontShowCheckBox->setStyleSheet(CheckBoxStyle());
    for (QLabel *label : FieldLabels)
        SetWindowTextColor(label, ContentTextColor());
    SetWindowTextColor(DontShowCheckBox, ContentTextColor());
    SetupTitleBar(TitleAfterLanguageChange());
    SetBackground(m_pageId);
    SetTranslucent({m_pTitleLabel});
    FinishFrame();
}

void EvidenceOnSavingDlg::ApplyLanguageGeometry()
{
    ApplyGeometryRow(this, RowForActiveLanguage(Geometry()));
}

void EvidenceOnSavingDlg::RetranslateForm()
{
    for (int i = 0; i < 5; ++i)
        FieldLabels[i]->setText(tr(kFieldNames[i]));
    DontShowCheckBox->setText(tr("Don't show this message again"));
    SaveContinueButton->setText(tr("Save && Continue"));
    SkipContinueButton->setText(tr("Skip && Continue"));
    CancelButton->setText(tr("Cancel"));
}

QString EvidenceOnSavingDlg::TitleAfterLanguageChange() const
{
    return tr("Evidence Details");
}

void EvidenceOnSavingDlg::LoadEvidenceSetting()
{
    DontShowCheckBox->setChecked(!EvidenceOnSavingSetting());
    for (QLineEdit *field : Fields)
        field->clear();
}

bool EvidenceOnSavingDlg::ValidateEvidenceFields()
{
    for (int i = 0; i < 5; ++i) {
        if (!Fields[i]->text().isEmpty())
            continue;
        const QRect area = parentWidget() ? parentWidget()->window()->geometry() : geometry();
        gApp.ShowSmallMessageDlg(MsgIconWarning, tr(kFieldNames[i]), tr(kEmptyTexts[i]), 1, area, this);
        return false;
    }
    return true;
}

void EvidenceOnSavingDlg::StoreEvidenceDetails(QList<QPair<QString, QString>> &details) const
{
    details.clear();
    for (int i = 0; i < 5; ++i)
        details.append({FieldLabels[i]->text(), Fields[i]->text()});
}

void EvidenceOnSavingDlg::SaveEvidenceSetting()
{
    if (const auto key = ProductKey())
        key->SetValue(QStringLiteral("EvidenceOnSaving"), !DontShowCheckBox->isChecked());
}
