#include "ui/main/myCustomWidgetAction.h"

#include "core/GlobalApp.h"
#include "ui/kit/OptionButtons.h"
#include "ui/main/CustomZozozudiOptionWidget.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QFrame>
#include <QHBoxLayout>

myCustomWidgetAction::myCustomWidgetAction(QObject *parent) : QWidgetAction(parent) {}

QWidget *myCustomWidgetAction::createWidget(QWidget *parent)
{
    m_pContainer = new QFrame(parent);
    m_pOption1 = new MenuItemsButton(m_pContainer);
    m_pOption2 = new MenuItemsButton(m_pContainer);
    auto *row = new QHBoxLayout(m_pContainer);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(m_pOption1);
    row->addWidget(m_pOption2);
    FillTile(m_pOption1, 2);
    FillTile(m_pOption2, 3);
    connect(m_pOption1, &MenuItemsButton::OnMouseEnter, this, &myCustomWidgetAction::OnOption1MouseEnter);
    connect(m_pOption1, &MenuItemsButton::OnMouseLeave, this, &myCustomWidgetAction::OnOption1MouseLeave);
    connect(m_pOption1, &MenuItemsButton::OnItemClicked, this, &myCustomWidgetAction::OnOption1Clicked);
    connect(m_pOption2, &MenuItemsButton::OnMouseEnter, this, &myCustomWidgetAction::OnOption2MouseEnter);
    connect(m_pOption2, &MenuItemsButton::OnMouseLeave, this, &myCustomWidgetAction::OnOption2MouseLeave);
    connect(m_pOption2, &MenuItemsButton::OnItemClicked, this, &myCustomWidgetAction::OnOption2Clicked);
    return m_pContainer;
}

void myCustomWidgetAction::FillTile(MenuItemsButton *tile, quint32 position)
{
    const ForensicToolEntry *entry = ForensicToolAt(position);
    if (!entry)
        return;
    const ForensicToolInfo tool = ForensicToolFor(entry->ToolId);
    tile->SetMenuPosition(position);
    tile->SetItemId(entry->ToolId);
    if (!tool.text)
        return;
    const QString path = OptionPicture("Forensic", QLatin1String(tool.picture), false);
    if (!path.isEmpty())
        SetLabelPicture(tile->m_pIconLabel, path);
    const QString text = QCoreApplication::translate("myCustomWidgetAction", tool.text);
    QLabel *label = tile->m_pTextLabel;
    const QString shown = QFontMetrics(label->font()).elidedText(text, Qt::ElideRight, label->width());
    label->setText(shown);
    label->setToolTip(shown == text ? QString() : text);
}

void myCustomWidgetAction::RetranslateEntries()
{
    if (m_pOption1)
        FillTile(m_pOption1, 2);
    if (m_pOption2)
        FillTile(m_pOption2, 3);
}

void myCustomWidgetAction::ApplyThemeIcons()
{
    RetranslateEntries();
}

void myCustomWidgetAction::SetPageStyle(int pageId)
{
    m_pageId = pageId;
}

void myCustomWidgetAction::OnOption1MouseEnter(unsigned int) {}

void myCustomWidgetAction::OnOption1MouseLeave(unsigned int) {}

void myCustomWidgetAction::OnOption1Clicked(unsigned int) {}

void myCustomWidgetAction::OnOption2MouseEnter(unsigned int) {}

void myCustomWidgetAction::OnOption2MouseLeave(unsigned int) {}

void myCustomWidgetAction::OnOption2Clicked(unsigned int) {}
