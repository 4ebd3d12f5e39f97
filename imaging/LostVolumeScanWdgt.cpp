#include "imaging/LostVolumeScanWdgt.h"

#include "ui/kit/PageShell.h"

LostVolumeScanWdgt::LostVolumeScanWdgt(QWidget *parent) : QWidget(parent)
{
    m_pMaximizedSpacer = BuildPageShell(this);
}

void LostVolumeScanWdgt::SetSourcePageId(int pageId)
{
    m_sourcePageId = pageId;
}

int LostVolumeScanWdgt::GetSourcePageId() const
{
    return m_sourcePageId;
}

void LostVolumeScanWdgt::ApplyThemePalette() {}

void LostVolumeScanWdgt::ApplyThemeBackground() {}

void LostVolumeScanWdgt::ApplyBackButtonStyle() {}

void LostVolumeScanWdgt::ApplyDefaultThemeColors() {}

void LostVolumeScanWdgt::ApplyThemeButtons() {}

void LostVolumeScanWdgt::ApplyThemeColors(int) {}

void LostVolumeScanWdgt::ResetPage() {}

void LostVolumeScanWdgt::StartSearch()
{
    ++SearchStarts;
}

void LostVolumeScanWdgt::ShowSearchHistory(const QString &) {}

void LostVolumeScanWdgt::ConfirmClose() {}

void LostVolumeScanWdgt::OnBackPage() {}
