/*
 * Holds the one table of engine functions and wraps the calls the reader makes through it. The
 * wrappers test a function before calling it, because calling an empty std::function throws.
 */
#include "fs/ntfs/SignatureSeam.h"

#include <QObject>

SignatureEngineSeam &SignatureSeam()
{
    // Built on first use, so it is ready even for code running during static initialisation.
    static SignatureEngineSeam seam;
    return seam;
}

void ClearEngineScanState()
{
    if (SignatureSeam().ForgetVideoLists)
        SignatureSeam().ForgetVideoLists();
    if (SignatureSeam().ClearPerScanState)
        SignatureSeam().ClearPerScanState();
}

QObject *CreateReaderSignatureEngine(QObject *reader, quint32 sectorUnits)
{
    if (!SignatureSeam().CreateEngine)
        return nullptr;
    QObject *engine = SignatureSeam().CreateEngine(sectorUnits);
    if (engine) {
        // These connections match signatures as text at run time, so a renamed signal still
        // compiles.
        QObject::connect(engine, SIGNAL(ProgressMaxValue(unsigned long)), reader,
                         SIGNAL(SetMaxProgressValue(unsigned long)));
        QObject::connect(engine, SIGNAL(ProgressValue(unsigned long)), reader, SIGNAL(SetProgressValue(unsigned long)));
        QObject::connect(engine, SIGNAL(ProcessInfo(QString)), reader, SIGNAL(ProcessInfo(QString)));
    }
    return engine;
}
