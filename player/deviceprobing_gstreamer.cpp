#include "deviceprobing.h"

#include <gst/gst.h>

void limitGStreamerDeviceProviders()
{
    // Qt's backend starts every device provider to find the audio outputs.
    // Providers of cameras, capture cards and graphics devices are no use to
    // a player, and the Vulkan one loads every graphics driver with its
    // shader compiler: tens of MiB held for the life of the process.
    if (!gst_init_check(nullptr, nullptr, nullptr))
        return;
    GstRegistry *registry = gst_registry_get();
    GList *providers = gst_device_provider_factory_list_get_device_providers(GST_RANK_NONE);
    for (GList *item = providers; item; item = item->next) {
        auto *factory = GST_DEVICE_PROVIDER_FACTORY(item->data);
        if (!gst_device_provider_factory_has_classes(factory, "Audio"))
            gst_registry_remove_feature(registry, GST_PLUGIN_FEATURE(factory));
    }
    gst_plugin_feature_list_free(providers);
}
