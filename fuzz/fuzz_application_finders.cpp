// The application-data size finders over arbitrary bytes behind a valid
// signature: the page-layout chain walks, the office-document chunk walk,
// the music-notation and CAD record walks, the photo-cache slot walk, the
// illustration, script, notebook, calendar, library and mail scans, and
// the header-field finders.
//
// Input: byte 0 picks the type id; byte 1 bit 0 4096-byte sectors, bit 1 a
// stop request; then the source image, over whose start the type's
// signature is written.
#include "fuzz/FuzzFinderInput.h"

namespace {

#define SIG(text) text, sizeof(text) - 1
const FuzzedSignature kTargets[] = {
    {110, 0, SIG("\0\0IIXPR3A\0A\0DC"), 512000},  {107, 0, SIG("\0\0MMXPR3\0A\0ADC"), 512000},
    {109, 0, SIG("\0\0MMXPR3\0\x39\0\x38"), 512000}, {117, 0, SIG("\0\0IIXPR3C\0C\0X"), 512000},
    {112, 0, SIG("\0\0MMXPR3\0D\0DX"), 512000},    {81, 0, SIG("\x06\x06\xED\xF5\xD8\x1D\x46\xE5"), 204800},
    {73, 3, SIG("\0BOBO"), 512000},                 {160, 0, SIG("SCO5"), 512000},
    {164, 0, SIG("ENIGMA B"), 512000},              {162, 0, SIG("\0\0\x07"), 204800},
    {163, 0, SIG("\0\0\x08\x58\0\0\0\0"), 204800},   {87, 0, SIG("iPhotoSegmentCache"), 204800},
    {88, 0, SIG("\0\0\x20\0\0\0"), 204800},        {151, 0, SIG("FH31"), 204800},
    {152, 0, SIG("AGD1\xBE\xB8\xBB\xCE"), 204800},   {155, 0, SIG("AGD4\xBE\xB8\xBB\xCB"), 204800},
    {156, 0, SIG("\x1C\x01\0\0\x02\0\x04\x1C"), 204800}, {89, 0, SIG("FasdUAS "), 512000},
    {100, 0, SIG("(* Content-type:"), 512000},      {86, 0, SIG("BEGIN:VCALENDAR"), 102400},
    {161, 0, SIG("<?xml ve"), 512000},              {130, 0, SIG("Return-Path"), 512000},
    {90, 0, SIG("\0\0\0\x03\0\0\0\x01"), 512000},     {165, 0, SIG("\x1A\0\0\x04\0\0\x2B\0"), 512000},
    {82, 0, SIG("FWS"), 512000},                    {99, 0, SIG("\x45\x86\0\0\x06\0"), 512000},
    {124, 3, SIG("\0\x56\0\0\0\x01\0\0"), 512000},   {127, 0, SIG("\0\x01\0\0\0\x02\0\x01\0\x05\0\x02\0\x02\xC0"), 512000},
    {236, 0, SIG("\x89HDF\r\n\x1A\n\0\0\0\0\0\x08\x08\0"), 4194303},
    {242, 0, SIG("SQLite format 3\0"), 512000},    {266, 0, SIG("RIFX"), 64},
    {267, 60, SIG("BOOKMOBI"), 512000},
};
#undef SIG

constexpr size_t kHeader = 2;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < kHeader + 128)
        return 0;
    const FuzzedSignature &t = kTargets[data[0] % (sizeof kTargets / sizeof kTargets[0])];
    const FuzzedRun run = RunFuzzedFinder(t, std::vector<uint8_t>(data + kHeader, data + size), (data[1] & 1) ? 8 : 1,
                                          RawFileFlags(), data[1] & 2);
    // None of these finders lets the scan skip over the file; a Flash movie
    // is never taken above 1 GiB.
    if (run.skip != 0 || (t.typeId == 82 && run.accepted && run.entry.size > 0x40000000))
        std::abort();
    return 0;
}
