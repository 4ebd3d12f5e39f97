// Puts the file-signature engine behind the readers' seam
// (fs/ntfs/SignatureSeam.h): the program and the headless tools call this
// once before the first scan.
#pragma once

// Engines made per reader (RawFileSys with the reader's sector units), the
// video lists freed by the readers' reset and initialisation, and the
// per-scan state cleared.
void InstallSignatureEngine();

// The program-wide values the size finders leave during a scan.
void ClearSignatureScanState();
