#include "ui/kit/ExtendedSmallMessageDlg.h"

#include "core/GlobalApp.h"
#include "core/StartupChoices.h"
#include "platform/Platform.h"
#include "ui/kit/KitGeometry.h"
#include "ui/kit/KitStyles.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDesktopServices>
#include <QPushButton>
#include <QUrl>

namespace {

const QVector<GeometryRow> &Geometry()
{
    static const QVector<GeometryRow> table = {
        {AllLanguages,
         QSize(402, 177),
         {{"m_pBackgroundFrame", QRect(0, 0, 402, 177), false},
          {"PixmapLabel", QRect(18, 45, 64, 64), true},
          // The strip runs past the right edge, where nothing of it shows.
          {"frame", QRect(5, 138, 492, 40), false},
          {"OkButton", QRect(286, 9, 103, 20), false},
          {"textEdit", QRect(90, 36, 304, 100), false},
          {"m_pTitleLabel", QRect(0, 0, 402, 30), false}}},
    };
    return table;
}

// The link value as a web address, or an empty URL for anything else (a
// setting may hold a local file, a script or garbage).
QUrl WebLink(const QString &text)
{
    const QUrl url(text, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")) || url.host().isEmpty())
        return QUrl();
    return url;
}

} // namespace

ExtendedSmallMessageDlg::ExtendedSmallMessageDlg(int pageId, int iconKind, QWidget *parent)
    : KitMessageDialog(pageId, "ExtendedSmallMsg", 11, parent)
{
    OkButton = AddButton(frame, "OkButton", false);
    OkButton->setAutoDefault(true);
    OkButton->setFlat(false);
    ViewDetailsButton = AddButton(frame, "ViewDetailsButton", false);
    ViewDetailsButton->setAutoDefault(true);
    ViewDetailsButton->setFlat(false);
    // Placed by the form, in design pixels; the geometry leaves it alone.
    ViewDetailsButton->setGeometry(176, 9, 103, 20);
    connect(OkButton, &QPushButton::clicked, this, &QWidget::close);
    RetranslateForm();
    OkButton->setStyleSheet(ActionButtonStyle());
    FinishMessageDialog(iconKind);
}

void ExtendedSmallMessageDlg::ApplyLanguageGeometry()
{
    ApplyGeometryRow(this, RowForActiveLanguage(Geometry()));
}

void ExtendedSmallMessageDlg::RetranslateForm()
{
    OkButton->setText(QCoreApplication::translate("ExtendedSmallMsg", "OK"));
    ViewDetailsButton->setText(QCoreApplication::translate("ExtendedSmallMsg", "View Details"));
}

void ExtendedSmallMessageDlg::OnViewDetails()
{
    auto store = platform::Settings().Open(platform::SettingsLocationForRegistryPath(gApp.SettingsRegPath));
    if (!store)
        return;
    const QString text =
        store->Value(LanguageCode(ActiveLanguage()) + QStringLiteral("/ViewDetails"), QString()).toString();
    if (text.isEmpty())
        return;
    const QUrl url = WebLink(text);
    if (url.isEmpty()) {
        qWarning() << "View Details: not a web link, not opened:" << text;
        return;
    }
    QDesktopServices::openUrl(url);
}
