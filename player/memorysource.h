#pragma once

class QIODevice;
class QMediaPlayer;
class QString;
class QUrl;

// Gives a media player the plaintext that a decrypting device presents, so
// that it never touches the disk.
//
// Under GStreamer the media thread pulls each byte range it needs straight
// from the device through a source element of our own: Qt's device source
// there answers reads and seeks with separate queued calls that can run out
// of order after a seek, feeding the demuxer bytes from the wrong place.
// Other backends read the device through QMediaPlayer::setSourceDevice.
class MemorySource
{
public:
    // Makes `device` the source of `player`. The source URL names no real
    // file: it carries the file name of `storedName`, whose extension helps
    // the backend tell the format.
    static void attach(QMediaPlayer *player, QIODevice *device, const QString &storedName);
    // Leaves `player` without a source and makes sure that no media thread
    // reads `device` any more, so that the caller may delete it. `device`
    // may be null (a plain file was playing).
    static void release(QMediaPlayer *player, QIODevice *device);
    // Whether the backend's error came from a device `player` no longer reads:
    // told late, after the player moved on to another source.
    static bool isFromOtherSource(const QMediaPlayer *player, const QString &errorString);

    // What our source element says of a device that failed, by its number.
    static constexpr char errorText[] = "cinevault-memory device %llu failed";

private:
    // The number of the device `player` reads through our source element; 0 for none.
    static unsigned long long currentDevice(const QMediaPlayer *player);
    // Tests ask which device a player reads.
    friend struct MemorySourceProbe;
    // The device `player` currently reads, or null.
    static const QIODevice *deviceOf(const QMediaPlayer *player);

    // The URL that goes with a device to setSourceDevice: a local path under
    // "/cinevault-memory/" where no file exists.
    static QUrl deviceUrl(const QString &storedName);
};
