#include "deviceprobing.h"

// Other backends list only what they are asked for.
void limitDeviceProbing()
{
}
