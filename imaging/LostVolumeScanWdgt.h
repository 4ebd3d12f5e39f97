// The lost-partition scan page. This form carries what the themes ask of it.
#pragma once

#include <QWidget>

class LostVolumeScanWdgt : public QWidget
{
    Q_OBJECT
public:
    explicit LostVolumeScanWdgt(QWidget *parent = nullptr);

    // The page whose flow opened this one (4, 6, 10, 12, 14, 16, 18 or 22);
    // 0 until one is stored.
    void SetSourcePageId(int pageId);
    int GetSourcePageId() const;

private:
    int m_sourcePageId = 0;
};
