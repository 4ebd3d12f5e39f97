// The cell widget of the file-type tables that edits the largest size of one
// file type: at rest a pencil button; while editing a number field, a unit
// box ("KB" or "MB") and apply and cancel buttons. The owner switches the
// two looks, reads the field and the unit, checks and stores the size; the
// editor says which file type the user acts on.
#pragma once

#include <QFrame>
#include <QStyledItemDelegate>

class MyButton;
class QComboBox;
class QLineEdit;

class EditSizeWidget : public QFrame
{
    Q_OBJECT
public:
    explicit EditSizeWidget(QWidget *parent = nullptr);
    ~EditSizeWidget() override;

    // The table's FileTypeGroup and the row's RawFileType, carried by every
    // signal in that order.
    void SetFileTypeId(char groupId, unsigned short fileTypeId);

    static constexpr int kMaxSizeDigits = 7;

    MyButton *m_pEditButton = nullptr;
    QLineEdit *m_pSizeEdit = nullptr;
    QComboBox *m_pUnitBox = nullptr;
    MyButton *m_pCancelButton = nullptr;
    MyButton *m_pApplyButton = nullptr;

signals:
    void MouseEnter();
    void MouseLeave();
    void MousePressed();
    void OnItemClicked(char groupId, unsigned short fileTypeId);
    void OnCancelClicked(char groupId, unsigned short fileTypeId);
    void OnApplyClicked(char groupId, unsigned short fileTypeId);

public slots:
    void OnEditSizeClicked();
    void OnCancelClicked();
    void OnApplyClicked();
    // After a choice the unit box drops its hover look.
    void OnComboItemChanged(int index);
    // The chosen unit never shows highlighted.
    void OnComboSizeSelectionChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void LeaveUnitBox();

    unsigned short m_fileTypeId = 0;
    char m_groupId = 0;
};

// Rows of the kit's drop-down lists: 20 high (times the scale), text left
// and vertically centred.
class PopupItemDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    explicit PopupItemDelegate(QObject *parent = nullptr);
    ~PopupItemDelegate() override;

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;
};

// The sheets of the editor's parts in the current theme.
QString EditSizeButtonStyle(const QString &picture, const QString &checkedPicture);
QString UnitBoxStyle();
QString UnitListStyle();
