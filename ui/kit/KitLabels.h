// The kit's small display widgets: the eliding name label of the tiles, the
// window title label, the media slider that jumps to a click, the preview
// pane's placeholder and the archive tree of the preview window.
#pragma once

#include <QLabel>
#include <QSlider>
#include <QTreeWidget>

// Keeps a full text and paints it shortened with an ellipsis to its width,
// from its left edge whatever its alignment; the QLabel text is not used.
class ElidedLabel : public QLabel
{
    Q_OBJECT
public:
    explicit ElidedLabel(QWidget *parent = nullptr);
    ~ElidedLabel() override;

    void SetText(const QString &text);
    QString FullText() const { return m_fullText; }
    // The text as painted at the current width.
    QString VisibleText() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_fullText;
};

// MouseDoubleClicked() after Qt's own double-click handling; the owners
// maximise or restore their window on it.
class MyTitleLabel : public QLabel
{
    Q_OBJECT
public:
    explicit MyTitleLabel(QWidget *parent = nullptr);
    ~MyTitleLabel() override;

signals:
    void MouseDoubleClicked();

protected:
    void mouseDoubleClickEvent(QMouseEvent *event) override;
};

// A left click on a horizontal slider jumps to the clicked value and says
// emitClicked(value); every press then gets Qt's own handling.
class MySlider : public QSlider
{
    Q_OBJECT
public:
    explicit MySlider(QWidget *parent = nullptr);
    explicit MySlider(Qt::Orientation orientation, QWidget *parent = nullptr);
    ~MySlider() override;

    // The value under x on a slider `width` pixels wide; a slider without
    // width gives the minimum.
    static int ValueAt(int x, int width, int minimum, int maximum);

signals:
    void emitClicked(int value);

protected:
    void mousePressEvent(QMouseEvent *event) override;
};

// The placeholder of the preview pane: a picture beside a headline and a
// detail line, centred in the pane. The callers show or hide the three
// labels themselves.
class CustomPreviewLabel : public QLabel
{
    Q_OBJECT
public:
    explicit CustomPreviewLabel(QWidget *parent = nullptr);
    ~CustomPreviewLabel() override;

    void ShowLoading();
    void ShowNoPreview();
    void ShowPreviewNotSupported();
    // Picture 128 x 128; headline and detail 350 wide (256 in Korean) and
    // 64 high; times the scale.
    void ApplyLanguageGeometry();

    QLabel *m_pPictureLabel = nullptr;
    QLabel *m_pHeadlineLabel = nullptr;
    QLabel *m_pDetailLabel = nullptr;

protected:
    void changeEvent(QEvent *event) override;

private:
    void ShowState(const QString &picture, const QString &headline, const QString &detail);

    int m_pictureWidth = 0;
    int m_pictureHeight = 0;
    int m_headlineWidth = 0;
    int m_headlineHeight = 0;
    int m_detailWidth = 0;
    int m_detailHeight = 0;
};

// The archive contents of the preview window; keys go to the parent while
// the result page fills its right pane, reads a preview or carries check
// marks through the tree.
class MyZipTreeWidget : public QTreeWidget
{
    Q_OBJECT
public:
    explicit MyZipTreeWidget(QWidget *parent = nullptr);
    ~MyZipTreeWidget() override;

protected:
    void keyPressEvent(QKeyEvent *event) override;
};

// The busy picture of the pages that work for a while (image creation, the
// lost-volume scan, forensic imaging): a translucent 350 x 140 label at the
// scale, its picture stretched to it, under `objectName`.
QLabel *CreateBusyPicture(QWidget *parent, const char *objectName);
