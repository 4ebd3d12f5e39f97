#include "imaging/ImageCreationWdgt.h"

#include "ui/kit/PageShell.h"

ImageCreationWdgt::ImageCreationWdgt(QWidget *parent) : QWidget(parent)
{
    m_pMaximizedSpacer = BuildPageShell(this);
}

void ImageCreationWdgt::ApplyScrollBarStyle() {}

void ImageCreationWdgt::ApplyBackButtonStyle() {}

void ImageCreationWdgt::ApplyThemePalette() {}

void ImageCreationWdgt::ResetPage() {}

void ImageCreationWdgt::StartImaging(const QString &, const QString &, const QString &) {}

void ImageCreationWdgt::ConfirmClose() {}

void ImageCreationWdgt::OnBackPage() {}
