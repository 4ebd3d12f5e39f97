// The manual way of adding a file type: name, extension, group, maximum
// size, a signature of up to 8 hexadecimal bytes and its offset in the
// first sector. Add checks the fields in a fixed order, asks when the
// extension is listed already, and appends the new type to the user's
// signature list; the page then shows its tables at the new type's group.
#pragma once

#include <QWidget>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

class ManuallyAddHeaderWdgtNew : public QWidget
{
    Q_OBJECT
public:
    explicit ManuallyAddHeaderWdgtNew(QWidget *parent = nullptr);
    ~ManuallyAddHeaderWdgtNew() override;

    // Group to the edition's default, unit "KB", the text fields emptied.
    void ResetForm();
    bool IsHeaderTextInvalid() const;
    void ApplyLanguageGeometry();
    void ApplyThemeAddButton();
    void ApplyThemeComboBoxes();
    void ApplyThemeLabelColor();
    void ApplyThemeLineEdits();

    QLabel *SignatureLabel = nullptr;
    QLabel *label_2 = nullptr;
    QLabel *label_3 = nullptr;
    QLabel *label_4 = nullptr;
    QLabel *label_5 = nullptr;
    QLabel *label_7 = nullptr;
    QLabel *label_9 = nullptr;
    QLineEdit *SoftwareNameLineEdit = nullptr;
    QLineEdit *FileExtensionLineEdit = nullptr;
    QComboBox *GroupComboBox = nullptr;
    QLineEdit *MaxFileSizeLineEdit = nullptr;
    QComboBox *SizeComboBox = nullptr;
    QLineEdit *HeaderLineEdit = nullptr;
    QLineEdit *AtOffsetLineEdit = nullptr;
    QPushButton *AddFileButton = nullptr;

public slots:
    // Checks the fields and adds the type; true when it was added.
    bool AddNewHeader();
    void OnGroupComboChanged(int index);
    void OnSizeComboChanged(int index);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void SetTexts();
    void FillCombos();
};
