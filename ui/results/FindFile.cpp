#include "ui/results/FindFile.h"

FindFile::FindFile() = default;

FindFile::~FindFile() = default;

// The search over the found entries comes with the find road of the result
// page; until then a search finds nothing and says nothing.
void FindFile::FindFirst(const QString &) {}

void FindFile::FindNext(const QString &) {}
