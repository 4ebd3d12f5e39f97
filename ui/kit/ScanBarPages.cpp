/*
 * Keeps two replaceable callbacks that yield the scan bar's targets and picks between them anew on
 * each call, without caching the result: the test's if set, else the window's, else a struct of
 * null pointers.
 */
#include "ui/kit/ScanBarPages.h"

#include <utility>

namespace {

std::function<ScanBarTargets()> &TestSource()
{
    static std::function<ScanBarTargets()> source;
    return source;
}

std::function<ScanBarTargets()> &WindowSource()
{
    static std::function<ScanBarTargets()> source;
    return source;
}

} // namespace

ScanBarTargets CurrentScanBarTargets()
{
    if (TestSource())
        return TestSource()();
    return WindowSource() ? WindowSource()() : ScanBarTargets();
}

void SetScanBarTargetSource(std::function<ScanBarTargets()> source)
{
    TestSource() = std::move(source);
}

void SetMainWindowScanBarTargets(std::function<ScanBarTargets()> source)
{
    WindowSource() = std::move(source);
}
