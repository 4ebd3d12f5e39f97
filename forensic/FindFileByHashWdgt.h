// The Find File By Hash page of the main window: its title and description.
#pragma once

#include "forensic/HashTitlePage.h"

class FindFileByHashWdgt : public HashTitlePage
{
    Q_OBJECT
public:
    explicit FindFileByHashWdgt(QWidget *parent = nullptr);
};
