#include "ui/results/ScanResultPageWdgt.h"

#include "core/GlobalApp.h"

ScanResultPageWdgt::ScanResultPageWdgt(QWidget *parent) : QWidget(parent)
{
    gApp.ScanResultPageSelf = this;
}
