#include "ui/main/GeneralWdgt.h"

GeneralWdgt::GeneralWdgt(QWidget *parent) : QWidget(parent) {}

void GeneralWdgt::StartAutoUpdateCheck() {}
