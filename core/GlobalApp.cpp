#include "core/GlobalApp.h"

#include "core/DosPartition.h"

GlobalApp gApp;

GlobalApp::GlobalApp() = default;

GlobalApp::~GlobalApp()
{
    delete FatReader;
    FatReader = nullptr;

    // Signature lists and tables, then the selected-extension list.
    HeaderPrefix3Table.clear();
    HeaderAt4Table.clear();
    HeaderAt8Table.clear();
    HeaderPrefix2Table.clear();
    HeaderRecordById.clear();
    ActiveHeaderList.clear();
    HeaderOtherOffsetList.clear();
    AllHeaderList.clear();
    SelectedExtList.clear();
}
