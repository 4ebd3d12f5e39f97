// The second step of adding a file type from sample files: the group and
// the maximum size of the new type. Add reads the first bytes of every
// sample, looks for the signature that most of them share, and appends the
// new type ("<extension> File") to the user's signature list; the page
// then shows its tables at the new type's group.
#pragma once

#include "core/UserFileTypes.h"

#include <QStringList>
#include <QWidget>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// What the sample way hands to the append.
struct InferredHeader
{
    QString extension;
    QByteArray signature; // 3 to 8 bytes
    quint32 offset = 0;
};

// Why an append wrote nothing.
enum HeaderAddFailure : int {
    HeaderAddSilent = 0,        // no extension, a scan runs, no id left or not saved (told already)
    HeaderAddZeroSize = 1,
    HeaderAddCancelled = 2,     // the duplicate-extension question
    HeaderAddSizeTooLarge = 3,
};

class AddHeaderAdvancedWdgt_NextNew : public QWidget
{
    Q_OBJECT
public:
    explicit AddHeaderAdvancedWdgt_NextNew(QWidget *parent = nullptr);
    ~AddHeaderAdvancedWdgt_NextNew() override;

    // Group to its default, unit "MB", size "5", no samples.
    void ResetForm();
    void ApplyLanguageGeometry();
    void ApplyThemeLabelColor();
    void ApplyThemeButtons();
    void ApplyThemeLineEdit();
    void ApplyThemeComboBoxes();
    // Writes the type inferred from the samples; false with the reason
    // when nothing was written.
    bool AppendSampleRecord(const InferredHeader &header, HeaderAddFailure &failure);

    // The full paths of the samples, the first one's extension the type's.
    QStringList SamplePaths;

    QLabel *label = nullptr;
    QLabel *label_2 = nullptr;
    QLabel *label_3 = nullptr;
    QComboBox *GroupComboBox = nullptr;
    QLineEdit *lineEdit = nullptr;
    QComboBox *comboBox = nullptr;
    QPushButton *AddFileButton = nullptr;
    QPushButton *BackButton = nullptr;

signals:
    void OnGoBack();

public slots:
    // True when a type was added.
    bool AddNewHeaderAdvancedWay();
    void GoPrevious();
    void OnGroupComboChanged(int index);
    void OnComboChanged(int index);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void SetTexts();
    void InitControls();
    void FillCombos();
};
