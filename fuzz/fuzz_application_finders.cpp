// The application-data size finders over arbitrary bytes behind a valid
// signature: the page-layout chain walks, the office-document chunk walk,
// the music-notation and CAD record walks, the photo-cache slot walk, the
// illustration, script, notebook, calendar, library and mail scans, and
// the header-field finders.
//
// Input: byte 0 picks the type id; byte 1 bit 0 4096-byte sectors, bit 1 a
// stop request; then the source image, over whose start the type's
// signature is written.
#include "fuzz/FuzzFinderTarget.h"

namespace {

#define SIG(text) FINDER_SIGNATURE(text)
const FinderTarget kTargets[] = {
    {110, 512000, 0, SIG("\0\0IIXPR3A\0A\0DC")},  {107, 512000, 0, SIG("\0\0MMXPR3\0A\0ADC")},
    {109, 512000, 0, SIG("\0\0MMXPR3\0\x39\0\x38")}, {117, 512000, 0, SIG("\0\0IIXPR3C\0C\0X")},
    {112, 512000, 0, SIG("\0\0MMXPR3\0D\0DX")},    {81, 204800, 0, SIG("\x06\x06\xED\xF5\xD8\x1D\x46\xE5")},
    {73, 512000, 3, SIG("\0BOBO")},                 {160, 512000, 0, SIG("SCO5")},
    {164, 512000, 0, SIG("ENIGMA B")},              {162, 204800, 0, SIG("\0\0\x07")},
    {163, 204800, 0, SIG("\0\0\x08\x58\0\0\0\0")},   {87, 204800, 0, SIG("iPhotoSegmentCache")},
    {88, 204800, 0, SIG("\0\0\x20\0\0\0")},        {151, 204800, 0, SIG("FH31")},
    {152, 204800, 0, SIG("AGD1\xBE\xB8\xBB\xCE")},   {155, 204800, 0, SIG("AGD4\xBE\xB8\xBB\xCB")},
    {156, 204800, 0, SIG("\x1C\x01\0\0\x02\0\x04\x1C")}, {89, 512000, 0, SIG("FasdUAS ")},
    {100, 512000, 0, SIG("(* Content-type:")},      {86, 102400, 0, SIG("BEGIN:VCALENDAR")},
    {161, 512000, 0, SIG("<?xml ve")},              {130, 512000, 0, SIG("Return-Path")},
    {90, 512000, 0, SIG("\0\0\0\x03\0\0\0\x01")},     {165, 512000, 0, SIG("\x1A\0\0\x04\0\0\x2B\0")},
    {82, 512000, 0, SIG("FWS")},                    {99, 512000, 0, SIG("\x45\x86\0\0\x06\0")},
    {124, 512000, 3, SIG("\0\x56\0\0\0\x01\0\0")},   {127, 512000, 0, SIG("\0\x01\0\0\0\x02\0\x01\0\x05\0\x02\0\x02\xC0")},
    {236, 4194303, 0, SIG("\x89HDF\r\n\x1A\n\0\0\0\0\0\x08\x08\0")},
    {242, 512000, 0, SIG("SQLite format 3\0")},    {266, 64, 0, SIG("RIFX")},
    {267, 512000, 60, SIG("BOOKMOBI")},
};
#undef SIG

constexpr size_t kHeader = 2;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < kHeader + 128)
        return 0;
    const FinderTarget &t = kTargets[data[0] % (sizeof kTargets / sizeof kTargets[0])];
    const FinderRun run = RunFinderTarget(t, data + kHeader, size - kHeader, data[1] & 1, data[1] & 2);
    // None of these finders lets the scan skip over the file.
    FuzzCheck(run.skip == 0);
    if (t.id == 82)
        FuzzCheck(!run.accepted || run.entry.size <= 0x40000000);
    return 0;
}
