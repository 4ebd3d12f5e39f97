// The forensic settings page, a page of the main window: the choice of two
// hash algorithms at the top ("Apply" stores it) and four sections of which
// one is open: when files are hashed, where hash values are exported, the
// tag names and the report options. Its controls are the working copy of
// the forensic settings (core/ForensicSettings.h); every option change is
// stored at once, the algorithms only by "Apply", the tags by "Save Changes".
#pragma once

#include "core/ForensicSettings.h"

#include <QMainWindow>
#include <QPair>
#include <QRect>
#include <QVector>

#include <array>
#include <functional>

class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

class ForensicHashSettingsWdgt : public QMainWindow
{
    Q_OBJECT
public:
    explicit ForensicHashSettingsWdgt(QWidget *parent = nullptr);
    ~ForensicHashSettingsWdgt() override;

    void SetThemeCheckBoxStyle();
    void SetThemePalette();
    void SetThemeSeparators();
    // Every control from the stores (normalised), the mirrors after them;
    // unapplied algorithm ticks are dropped and "Apply" hidden.
    void LoadSettings();
    bool IsAlgorithmChoiceChanged() const;

    // A message of the page (title, heading, body) for the user; tests
    // replace it.
    std::function<void(const QString &, const QString &, const QString &)> m_tell;
    // Asks for the folder of the HTML export; empty when cancelled. Tests
    // replace it.
    std::function<QString(QWidget *)> m_askFolder;

    // Shown by the main window only while it is maximised.
    QLabel *m_pMaximizedSpacer = nullptr;

    std::array<QCheckBox *, kHashAlgorithmCount> AlgorithmBoxes{}; // flag order
    QPushButton *SaveChangesButton = nullptr;
    QPushButton *GenerateHashExpandBtn = nullptr;
    QPushButton *SaveHashExpandBtn = nullptr;
    QPushButton *TaggingExpandBtn = nullptr;
    QPushButton *ReportExpandBtn = nullptr;
    QFrame *GenerateHashFrame = nullptr;
    QFrame *SaveHashFrame = nullptr;
    QFrame *TaggingFrame = nullptr;
    QFrame *ReportFrame = nullptr;
    QCheckBox *ScanningProgressHashCheckBox = nullptr;
    QCheckBox *SavingHashCheckBox = nullptr;
    QCheckBox *SystemFilesHashCheckBox = nullptr;
    QCheckBox *SaveHashInLogCheckBox = nullptr;
    QCheckBox *ExportHashCheckBox = nullptr;
    QRadioButton *DefaultRadioButton = nullptr;
    QRadioButton *CustomRadioButton = nullptr;
    QLineEdit *PathLineEdit = nullptr;
    QPushButton *SelectPathButton = nullptr;
    std::array<QLineEdit *, kForensicTagCount> TagLineEdits{};
    std::array<QLabel *, kForensicTagCount> TagPixLabels{};
    QPushButton *TagSaveButton = nullptr;
    QPushButton *TagResetButton = nullptr;
    QCheckBox *PreviewInReportCheckBox = nullptr;
    QCheckBox *EvidenceInReportCheckBox = nullptr;
    QLabel *TitleLabel = nullptr;

public slots:
    void OnSaveChangesAlgorithm();
    void OnDefaultLocationClicked();
    void OnCustomLocationClicked();
    void OnSelectPathForExportHTML();
    void OnTagSave();
    void OnTagReset();
    void OnGenerateHashExpand();
    void OnSaveHashExpand();
    void OnTagExpand();
    void OnReportExpand();
    void HashOnScanningClicked(bool bFlag);
    void HashOnSavingClicked(bool bFlag);
    void SystemFilesHashClicked(bool bFlag);
    void SaveSettings();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void BuildForm();
    void BuildPageLayout();
    void ConnectSignals();
    void SetDpiGeometry();
    void Retranslate();
    void OpenSection(QPushButton *button);
    void OnAlgorithmClicked();
    void SaveAlgorithms();
    // The form <-> the controls.
    ForensicSettingsForm ReadForm() const;
    void ShowForm(const ForensicSettingsForm &form);
    void Tell(const QString &heading, const QString &body, const QString &title);
    QList<QCheckBox *> CheckBoxes() const;

    QVector<QPair<QWidget *, QRect>> m_geometry; // design places at scale 1
    QList<QLabel *> m_lines;
    QList<QLabel *> m_sectionLabels;
    QList<QLabel *> m_descriptions;
    QLabel *m_selectLabel = nullptr;
    QWidget *m_topFrame = nullptr;
    QFrame *m_frame = nullptr;
};
