#include "ui/setup/OnlineNASZozozudiWdgt.h"

#include "ui/kit/PageShell.h"

OnlineNASZozozudiWdgt::OnlineNASZozozudiWdgt(QWidget *parent) : QWidget(parent)
{
    m_pMaximizedSpacer = BuildPageShell(this);
}

void OnlineNASZozozudiWdgt::ApplyThemePalette() {}
