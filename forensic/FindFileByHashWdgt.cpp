/*
 * Hands the base page its object name and translatable texts, then builds the title area and drops
 * the window frame.
 */
#include "forensic/FindFileByHashWdgt.h"

FindFileByHashWdgt::FindFileByHashWdgt(QWidget *parent)
    : HashTitlePage("FindFileByHashWidget", QT_TR_NOOP("Find File By Hash"),
                    QT_TR_NOOP("Find Files if we give hash values as input."), parent)
{
    BuildTitleArea();
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
}
