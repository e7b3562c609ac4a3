/*
 * Feeds a decrypting device to GStreamer through a source element registered here. attach files
 * the device in the registry under a number and gives the player a URL with that number; the
 * element is handed the URL, keeps the number and looks the device up again at each size query and
 * read. A number crosses over, not a pointer, so a late read finds nothing once release has
 * removed the device. Two kinds of lock keep the threads apart: the registry's guards the map, an
 * entry's guards its device.
 */
#include "memorysource.h"

#include <QFileInfo>
#include <QIODevice>
#include <QMediaPlayer>
#include <QMutex>
#include <QUrl>

#include <gst/base/gstbasesrc.h>
#include <gst/gst.h>

#include <link.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>

namespace {

constexpr char sourceScheme[] = "cinevault-memory";

// One attached device. Its lock keeps a media thread's read and the release
// of the device apart.
struct Entry
{
    QMutex mutex;
    QIODevice *device = nullptr;
};

// Attached devices by the number their URL carries.
class Registry
{
public:
    // Numbers start at 1 and are not reused, so 0 can mean no device and a late request with an
    // old number cannot reach a newer one.
    quint64 add(QIODevice *device)
    {
        auto entry = std::make_shared<Entry>();
        entry->device = device;
        QMutexLocker locker(&mutex);
        entries.emplace(nextToken, std::move(entry));
        return nextToken++;
    }

    // The shared pointer keeps the entry and its mutex alive for a reader even when remove erases
    // it from the map meanwhile.
    std::shared_ptr<Entry> find(quint64 token) const
    {
        QMutexLocker locker(&mutex);
        const auto found = entries.find(token);
        return found == entries.end() ? nullptr : found->second;
    }

    void remove(const QIODevice *device)
    {
        std::shared_ptr<Entry> removed;
        {
            // The registry's lock is dropped before the entry's is taken: waiting for a slow read
            // while holding it would block lookups of the other devices. The search can read
            // device without the entry's lock because it is changed only after the entry has left
            // the map.
            QMutexLocker locker(&mutex);
            const auto found = std::find_if(entries.begin(), entries.end(),
                                            [device](const auto &item) { return item.second->device == device; });
            if (found == entries.end())
                return;
            removed = found->second;
            entries.erase(found);
        }
        // Waits for a read in progress; later reads find no device.
        QMutexLocker locker(&removed->mutex);
        removed->device = nullptr;
    }

private:
    mutable QMutex mutex;
    std::map<quint64, std::shared_ptr<Entry>> entries;
    quint64 nextToken = 1;
};

Registry &registry()
{
    static Registry instance;
    return instance;
}

// "cinevault-memory:///7/clip.mp4": the device number, then the file name.
quint64 tokenOf(const QUrl &url)
{
    if (url.scheme() != QLatin1String(sourceScheme))
        return 0;
    // The path "/7/clip.mp4" splits at its slashes into "", "7" and "clip.mp4"; section 1 is the
    // number. Text that is no number gives 0.
    return url.path().section(QLatin1Char('/'), 1, 1).toULongLong();
}

struct MemorySrc
{
    // Has to come first, because GObject code casts a pointer to the instance to its parent type.
    // The other fields are zero-filled by GObject until a URI is set.
    GstBaseSrc parent;
    quint64 token;
    gchar *uri;
};

struct MemorySrcClass
{
    GstBaseSrcClass parent_class;
};

void memory_src_uri_handler_init(gpointer iface, gpointer);

G_DEFINE_TYPE_WITH_CODE(MemorySrc, memory_src, GST_TYPE_BASE_SRC,
                        G_IMPLEMENT_INTERFACE(GST_TYPE_URI_HANDLER, memory_src_uri_handler_init))

unsigned long long tokenOfElement(GstBaseSrc *base)
{
    return reinterpret_cast<MemorySrc *>(base)->token;
}

std::shared_ptr<Entry> entryOf(GstBaseSrc *base)
{
    return registry().find(tokenOfElement(base));
}

gboolean memorySrcSize(GstBaseSrc *base, guint64 *size)
{
    const std::shared_ptr<Entry> entry = entryOf(base);
    if (!entry)
        return FALSE;
    QMutexLocker locker(&entry->mutex);
    if (!entry->device)
        return FALSE;
    *size = guint64(entry->device->size());
    return TRUE;
}

gboolean memorySrcSeekable(GstBaseSrc *)
{
    return TRUE;
}

// Called on the media thread for each range the demuxer pulls: the position
// and the read happen together, under the entry's lock.
GstFlowReturn memorySrcCreate(GstBaseSrc *base, guint64 offset, guint length, GstBuffer **out)
{
    // Declared before the locker, so that it is destroyed after it: the mutex must be unlocked
    // before the last reference to its entry can go.
    const std::shared_ptr<Entry> entry = entryOf(base);
    QMutexLocker locker(entry ? &entry->mutex : nullptr);
    QIODevice *device = entry ? entry->device : nullptr;
    if (!device) {
        GST_ELEMENT_ERROR(base, RESOURCE, NOT_FOUND, (MemorySource::errorText, tokenOfElement(base)), ("the source was released"));
        return GST_FLOW_ERROR;
    }
    const qint64 total = device->size();
    if (offset >= guint64(total))
        return GST_FLOW_EOS;
    // A range across the end is cut: with 1000 bytes in all, 4096 asked for at 900 become 100.
    // Fewer bytes than this from read are therefore a failure, not the end.
    const qint64 wanted = std::min<qint64>(length, total - qint64(offset));
    GstBuffer *buffer = gst_buffer_new_allocate(nullptr, gsize(wanted), nullptr);
    GstMapInfo map;
    gst_buffer_map(buffer, &map, GST_MAP_WRITE);
    const qint64 read = device->seek(qint64(offset)) ? device->read(reinterpret_cast<char *>(map.data), wanted) : -1;
    gst_buffer_unmap(buffer, &map);
    if (read != wanted) {
        gst_buffer_unref(buffer);
        GST_ELEMENT_ERROR(base, RESOURCE, READ, (MemorySource::errorText, tokenOfElement(base)),
                          ("reading at %" G_GUINT64_FORMAT " failed", offset));
        return GST_FLOW_ERROR;
    }
    GST_BUFFER_OFFSET(buffer) = offset;
    GST_BUFFER_OFFSET_END(buffer) = offset + guint64(read);
    *out = buffer;
    return GST_FLOW_OK;
}

void memorySrcFinalize(GObject *object)
{
    g_free(reinterpret_cast<MemorySrc *>(object)->uri);
    G_OBJECT_CLASS(memory_src_parent_class)->finalize(object);
}

void memory_src_class_init(MemorySrcClass *klass)
{
    G_OBJECT_CLASS(klass)->finalize = memorySrcFinalize;
    static GstStaticPadTemplate sourceTemplate =
        GST_STATIC_PAD_TEMPLATE("src", GST_PAD_SRC, GST_PAD_ALWAYS, GST_STATIC_CAPS_ANY);
    GstElementClass *element = GST_ELEMENT_CLASS(klass);
    gst_element_class_add_static_pad_template(element, &sourceTemplate);
    gst_element_class_set_static_metadata(element, "Cinevault memory source", "Source",
                                          "Reads the plaintext of an unlocked container in memory",
                                          "Cinevault");
    GstBaseSrcClass *base = GST_BASE_SRC_CLASS(klass);
    base->get_size = memorySrcSize;
    base->is_seekable = memorySrcSeekable;
    base->create = memorySrcCreate;
}

void memory_src_init(MemorySrc *)
{
}

GstURIType memorySrcUriType(GType)
{
    return GST_URI_SRC;
}

const gchar *const *memorySrcProtocols(GType)
{
    // GStreamer picks a source by the scheme of the URI, so this has to be the scheme that attach
    // puts in its URL.
    static const gchar *const protocols[] = {sourceScheme, nullptr};
    return protocols;
}

gchar *memorySrcGetUri(GstURIHandler *handler)
{
    return g_strdup(reinterpret_cast<MemorySrc *>(handler)->uri);
}

gboolean memorySrcSetUri(GstURIHandler *handler, const gchar *uri, GError **error)
{
    const quint64 token = tokenOf(QUrl(QString::fromUtf8(uri)));
    if (!token) {
        g_set_error(error, GST_URI_ERROR, GST_URI_ERROR_BAD_URI, "no device number in %s", uri);
        return FALSE;
    }
    auto *self = reinterpret_cast<MemorySrc *>(handler);
    self->token = token;
    g_free(self->uri);
    self->uri = g_strdup(uri);
    return TRUE;
}

void memory_src_uri_handler_init(gpointer iface, gpointer)
{
    auto *handler = static_cast<GstURIHandlerInterface *>(iface);
    handler->get_type = memorySrcUriType;
    handler->get_protocols = memorySrcProtocols;
    handler->get_uri = memorySrcGetUri;
    handler->set_uri = memorySrcSetUri;
}

// Qt loads one media backend, the first time a player or an audio output is
// made, and keeps it for the life of the process. Which one depends on the Qt
// version, on what is installed and on QT_MEDIA_BACKEND, so we ask the process
// which backend library it loaded rather than predict it.
bool gstreamerBackendLoaded()
{
    bool found = false;
    dl_iterate_phdr(
        [](dl_phdr_info *info, size_t, void *data) {
            if (!info->dlpi_name || !std::strstr(info->dlpi_name, "gstreamermediaplugin"))
                return 0;
            *static_cast<bool *>(data) = true;
            return 1;
        },
        &found);
    return found;
}

// Our element serves only Qt's GStreamer backend; any other backend reads the
// device itself. Asked once a player exists, so the backend is loaded.
bool useOwnElement()
{
    // Settled at the first call and kept. GStreamer is left alone when another backend is loaded,
    // and if initialising or registering fails, attach falls back to setSourceDevice.
    static const bool registered = gstreamerBackendLoaded() && gst_init_check(nullptr, nullptr, nullptr)
        && gst_element_register(nullptr, "cinevaultmemorysrc", GST_RANK_PRIMARY, memory_src_get_type());
    return registered;
}

} // namespace

void MemorySource::attach(QMediaPlayer *player, QIODevice *device, const QString &storedName)
{
    if (!useOwnElement()) {
        player->setSourceDevice(device, deviceUrl(storedName));
        return;
    }
    QUrl source;
    source.setScheme(QLatin1String(sourceScheme));
    source.setAuthority(QString());
    // The device is registered before setSource, since the element may look it up as soon as the
    // pipeline starts. A third device stored as "films/clip.mp4" gets the path "/3/clip.mp4".
    source.setPath(QLatin1Char('/') + QString::number(registry().add(device)) + QLatin1Char('/')
                   + QFileInfo(storedName).fileName());
    player->setSource(source);
}

void MemorySource::release(QMediaPlayer *player, QIODevice *device)
{
    // The source goes first: with the device removed earlier, a pipeline still running would
    // report a failed read. remove then waits for a read still in progress.
    player->setSource(QUrl());
    if (device)
        registry().remove(device);
}

unsigned long long MemorySource::currentDevice(const QMediaPlayer *player)
{
    return tokenOf(player->source());
}

const QIODevice *MemorySource::deviceOf(const QMediaPlayer *player)
{
    const quint64 token = tokenOf(player->source());
    if (!token)
        return player->sourceDevice();
    const std::shared_ptr<Entry> entry = registry().find(token);
    if (!entry)
        return nullptr;
    QMutexLocker locker(&entry->mutex);
    // The lock ends with the return: the pointer tells which device it is but does not keep it
    // alive.
    return entry->device;
}
