#include "deviceprobing.h"

// No GStreamer backend in this Qt.
void limitGStreamerDeviceProviders()
{
}
