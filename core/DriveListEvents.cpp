/*
 * Holds the one shared signal object, built at the first call.
 */
#include "core/DriveListEvents.h"

DriveListEvents &DriveListEvents::Instance()
{
    static DriveListEvents events;
    return events;
}
