#include "model/DriveFacts.h"

DriveFacts SelectedDriveFacts()
{
    return DriveFacts{};
}
