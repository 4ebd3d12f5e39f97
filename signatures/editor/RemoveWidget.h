// The remove cell of a user-defined file type's row: one flat button that
// says which type to remove, without asking.
#pragma once

#include <QWidget>

class MyButton;

class RemoveWidget : public QWidget
{
    Q_OBJECT
public:
    // `pictureFolder` is the theme's folder of pictures; empty leaves the
    // button without a sheet.
    explicit RemoveWidget(const QString &pictureFolder, QWidget *parent = nullptr);
    ~RemoveWidget() override;

    void SetFileTypeId(char groupId, unsigned short fileTypeId);

    MyButton *RemoveButton = nullptr;

signals:
    void MouseEnter();
    void MouseLeave();
    void MousePressed();
    void OnRemoveClicked(char groupId, unsigned short fileTypeId);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    unsigned short m_fileTypeId = 0;
    char m_groupId = 0;
};
