// The scan result page. This form carries what the themes ask of it: its
// place as GlobalApp::ScanResultPage.
#pragma once

#include <QWidget>

class ScanResultPageWdgt : public QWidget
{
    Q_OBJECT
public:
    explicit ScanResultPageWdgt(QWidget *parent = nullptr);
};
