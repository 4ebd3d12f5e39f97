#include "fs/ntfs/SignatureSeam.h"

SignatureEngineSeam &SignatureSeam()
{
    static SignatureEngineSeam seam;
    return seam;
}
