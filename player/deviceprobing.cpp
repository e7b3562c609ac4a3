#include "deviceprobing.h"

#include <QByteArray>
#include <QtGlobal>

namespace {

// Qt's FFmpeg backend tries Vulkan video among its hardware devices, for
// decoding and, as it starts, for encoding. On a machine whose graphics do
// not decode video that loads Mesa's software Vulkan, LLVM and all: some
// 75 MiB resident for nothing. The hardware decoders that real video engines
// offer here stay; a player encodes nothing. A list the user set stands.
void limitFfmpegHardwareDevices()
{
#ifdef Q_OS_LINUX
    for (const char *name : {"QT_FFMPEG_DECODING_HW_DEVICE_TYPES", "QT_FFMPEG_ENCODING_HW_DEVICE_TYPES"}) {
        if (!qEnvironmentVariableIsSet(name))
            qputenv(name, QByteArrayLiteral("vaapi,vdpau,cuda"));
    }
#endif
}

} // namespace

void limitDeviceProbing()
{
    limitFfmpegHardwareDevices();
    limitGStreamerDeviceProviders();
}
