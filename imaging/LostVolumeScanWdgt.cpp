#include "imaging/LostVolumeScanWdgt.h"

LostVolumeScanWdgt::LostVolumeScanWdgt(QWidget *parent) : QWidget(parent) {}

int LostVolumeScanWdgt::GetSourcePageId() const
{
    return m_sourcePageId;
}
