#include "ui/kit/FullVersionDlg.h"

#include "core/GlobalApp.h"
#include "core/StartupChoices.h"
#include "core/window/MainWindowLink.h"
#include "core/window/WindowHelpers.h"
#include "platform/Platform.h"
#include "ui/kit/KitGeometry.h"
#include "ui/kit/KitStyles.h"

#include <QCheckBox>
#include <QCoreApplication>

namespace {

const QVector<GeometryRow> &Geometry()
{
    static const QVector<GeometryRow> table = {
        {AllLanguages,
         QSize(464, 220),
         {{"m_pBackgroundFrame", QRect(0, 0, 464, 220), false},
          {"m_pTitleLabel", QRect(0, 0, 462, 30), false},
          {"PixmapLabel", QRect(18, 49, 70, 70), true},
          {"label", QRect(93, 47, 351, 91), false},
          {"MessageCheck", QRect(90, 143, 351, 21), false},
          {"CancelButton", QRect(220, 180, 103, 20), false},
          {"ProceedButton", QRect(340, 180, 103, 20), false}}},
    };
    return table;
}

constexpr quint64 kAskAbove = 26214400;  // 25 MB
constexpr quint64 kAskBelow = 104857600; // 100 MB
const QString kDoNotAskName = QStringLiteral("FullDonotAskAgain");

} // namespace

FullVersionDlg::FullVersionDlg(int pageId, QWidget *parent)
    : KitDialog(pageId, DragArea::Dialog, "QFullVersionDialog", parent)
{
    PixmapLabel = AddLabel(m_pBackgroundFrame, "PixmapLabel");
    label = AddLabel(m_pBackgroundFrame, "label");
    label->setFont(QFont(QStringLiteral("Roboto"), 10, QFont::Normal));
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    label->setWordWrap(true);
    MessageCheck = new QCheckBox(m_pBackgroundFrame);
    MessageCheck->setObjectName(QStringLiteral("MessageCheck"));
    MessageCheck->setFont(QFont(QStringLiteral("Roboto"), 10));
    CancelButton = AddButton(m_pBackgroundFrame, "CancelButton", true);
    ProceedButton = AddButton(m_pBackgroundFrame, "ProceedButton", true);
    RetranslateForm();
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(ProceedButton, &QPushButton::clicked, this, &QDialog::accept);

    ApplyLanguageGeometry();
    SetWindowKind(WindowKind::Tool);
    SetWindowTextColor(label, ContentTextColor());
    SetupTitleBar(tr("Preview"));
    SetBackground(m_pageId, VibrantResultDialogBackground);
    MessageCheck->setStyleSheet(CheckBoxStyle());
    ProceedButton->setStyleSheet(ActionButtonStyle());
    CancelButton->setStyleSheet(BackButtonStyle());
    SetThemePicture(PixmapLabel, QStringLiteral("img_Information.png"));
    SetTranslucent({PixmapLabel, label, m_pTitleLabel});
    FinishFrame();
}

void FullVersionDlg::ApplyLanguageGeometry()
{
    ApplyGeometryRow(this, RowForActiveLanguage(Geometry()));
}

void FullVersionDlg::RetranslateForm()
{
    const char *context = "QFullVersionDialog";
    label->setText(QCoreApplication::translate(
        context, "<html><head/><body><p>Generating preview of files with size more than 25 MB will take some time."
                 "</p><p>Click 'Proceed' to preview file.</p></body></html>"));
    MessageCheck->setText(QCoreApplication::translate(context, "Do not show this message again"));
    CancelButton->setText(QCoreApplication::translate(context, "Cancel"));
    ProceedButton->setText(QCoreApplication::translate(context, "Proceed"));
}

bool ConfirmLargePreview(quint64 fileSize, QWidget *page)
{
    if (fileSize <= kAskAbove || fileSize >= kAskBelow)
        return true;
    auto store = platform::Settings().Open(UserStoreLocation(gApp.Product));
    if (store && store->Value(kDoNotAskName, false).toBool())
        return true;
    QWidget *mainWindow = MainWindowWidget();
    gApp.DialogParent = mainWindow;
    FullVersionDlg dialog(gApp.GetCurrentPageId(), page);
    if (mainWindow)
        CenterWidgetOnRect(&dialog, mainWindow->geometry());
    if (dialog.exec() != QDialog::Accepted || !dialog.ProceedButton->isChecked())
        return false;
    if (store) {
        store->SetValue(kDoNotAskName, dialog.MessageCheck->isChecked());
        store->Sync();
    }
    return true;
}
