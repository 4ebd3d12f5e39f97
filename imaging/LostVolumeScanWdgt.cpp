#include "imaging/LostVolumeScanWdgt.h"

LostVolumeScanWdgt::LostVolumeScanWdgt(QWidget *parent) : QWidget(parent) {}

void LostVolumeScanWdgt::SetSourcePageId(int pageId)
{
    m_sourcePageId = pageId;
}

int LostVolumeScanWdgt::GetSourcePageId() const
{
    return m_sourcePageId;
}
