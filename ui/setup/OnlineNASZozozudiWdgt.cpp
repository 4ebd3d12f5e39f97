/*
 * Builds a page that shows just a translated heading inside the shared page frame; the constructor
 * does the whole layout, and later theme and language changes reach the heading through
 * ApplyThemePalette and changeEvent.
 */
#include "ui/setup/OnlineNASZozozudiWdgt.h"

#include "ui/kit/KitGeometry.h"
#include "ui/setup/SetupPageFrame.h"

#include <QEvent>
#include <QGridLayout>
#include <QLabel>

OnlineNASZozozudiWdgt::OnlineNASZozozudiWdgt(QWidget *parent) : QMainWindow(parent)
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("OnlineNASZozozudiWidget"));
    resize(1050, 553);
    setMinimumSize(1050, 553);
    setWindowTitle(QString());

    m_pHeadingLabel = CreatePageHeading(this, false);
    m_pHeadingLabel->setText(tr("Recover NAS Online"));
    m_pHeadingLabel->setAttribute(Qt::WA_TransparentForMouseEvents);

    // Rows 0, 2 and 4 are fixed gaps, the heading is in row 1, row 3 stays empty, and row 5 takes
    // the spare height, which keeps the heading at the top.
    auto *column = new QGridLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->setRowMinimumHeight(0, Scaled(30));
    column->addLayout(HeadingGrid(m_pHeadingLabel), 1, 0);
    column->setRowMinimumHeight(2, Scaled(20));
    column->setRowMinimumHeight(4, Scaled(30));
    column->setRowStretch(5, 1);
    InstallPageFrame(this, column, &m_pContentLabel, &m_pMaximizedSpacer);

    ApplyThemePalette();
    setWindowFlags(Qt::FramelessWindowHint);
}

OnlineNASZozozudiWdgt::~OnlineNASZozozudiWdgt() = default;

void OnlineNASZozozudiWdgt::ApplyThemePalette()
{
    ApplyHeadingPalette(m_pHeadingLabel);
}

void OnlineNASZozozudiWdgt::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange) {
        setWindowTitle(QString());
        // The constructor sets the same text, so a new wording has to go into both places.
        m_pHeadingLabel->setText(tr("Recover NAS Online"));
    }
    QMainWindow::changeEvent(event);
}
