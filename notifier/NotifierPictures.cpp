/*
 * Derives a scale factor from the screen's DPI and the user's resize setting, and picks the
 * picture folder that fits it. The DPI comes through a replaceable function pointer that is called
 * anew for each factor.
 */
#include "notifier/NotifierPictures.h"

#include "notifier/NotifierState.h"

#include <QGuiApplication>
#include <QScreen>

namespace {

double PrimaryScreenDpiX()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    // Without a screen, 96 DPI gives a factor of exactly 1.
    return screen ? screen->logicalDotsPerInchX() : 96.0;
}

NotifierDpiSource gDpiSource = PrimaryScreenDpiX;

} // namespace

// Outside any namespace, as the resource initialiser requires.
void InitNotifierPictures()
{
    Q_INIT_RESOURCE(sx_notifier_pictures);
}

float DialogScaleFactorFor(double dpiX, bool resizeOn)
{
    float factor = float(dpiX) / 96.0f;
    // 110 DPI gives about 1.15 and is raised to 1.25. Factors below 1 or above 1.5 pass unchanged.
    if (factor > 1.0f && factor < 1.25f)
        factor = 1.25f;
    else if (factor > 1.25f && factor < 1.5f)
        factor = 1.5f;
    return resizeOn ? factor : 1.0f;
}

QString NotifierPictureFolder(float factor)
{
    // Rounding to six digits removes float noise, so the exact comparisons below can match.
    const float rounded = QString::number(double(factor), 'g', 6).toFloat();
    if (rounded == 1.0f)
        return QStringLiteral(":/images/96/");
    if (rounded == 1.25f)
        return QStringLiteral(":/images/120/");
    if (rounded >= 1.5f)
        return QStringLiteral(":/images/144/");
    return {};
}

void SetNotifierDpiSource(NotifierDpiSource source)
{
    gDpiSource = source ? source : PrimaryScreenDpiX;
}

float ComputeDialogScaleFactor()
{
    gNotifier.DialogScaleFactor = ScreenScaleFactor();
    return gNotifier.DialogScaleFactor;
}

float ScreenScaleFactor()
{
    return DialogScaleFactorFor(gDpiSource(), ReadNotifierResizeOn());
}
