// Fuzzes the header checks and Reader::open on containers held in memory.
//
// Input: a flags byte, then the file image. The flags can put the header's
// constants and sizes right and seal it, so that mutated names and sizes
// get as far as the key and the header tag.
#include "containerimage.h"
#include "encrypteddevice.h"
#include "memoryfile.h"
#include "primitives.h"
#include "property.h"
#include "reader.h"

#include <algorithm>
#include <cstdint>

namespace {

using namespace fuzzing;
using namespace vcrypt;

enum Flag : quint8 {
    FixConstants = 1, // magic, fixed constants, a name length within 512
    FixSizes = 2,     // plaintext size and chunk count that fit the file
    SealHeader = 4,   // a header tag that verifies
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const quint8 flags = data[0];
    const QByteArrayView bytes(data + 1, qsizetype(size - 1));
    static MemoryFile file;
    static const Passphrase otherPassphrase(QStringLiteral("fuzz pass 2"));

    QByteArray header;
    quint64 fileLength = 0;
    if (flags & (FixConstants | FixSizes | SealHeader)) {
        static ContainerImage image;
        image.assign(bytes);
        if (flags & FixConstants)
            fixConstants(image.header);
        if (flags & FixSizes)
            fixSizes(image);
        if (flags & SealHeader)
            seal(image, false);
        file.assign({image.header, image.body});
        header = image.header;
        fileLength = quint64(image.header.size() + image.body.size());
    } else {
        file.assign({bytes});
        header = bytes.first(std::min<qsizetype>(bytes.size(), headerSize)).toByteArray();
        fileLength = quint64(bytes.size());
    }

    const bool consistent = headerConsistent(header, fileLength);
    Reader reader;
    const Result opened = reader.open(file.path(), fuzzPassphrase());
    require(consistent ? opened.ok() || opened.errorKey == QLatin1String(error::auth)
                       : opened.errorKey == QLatin1String(error::format),
            "only a consistent header opens; a consistent one opens or fails to authenticate");
    require(opened.ok() || !(consistent && (flags & SealHeader)), "a sealed consistent header opens");
    require(EncryptedDevice::hasMarker(file.path()) == header.startsWith(QByteArrayView(magic, magicSize)),
            "the marker is the magic");

    HeaderFields fields;
    require(readHeaderFields(file.path(), fields).ok() == consistent, "header fields come from a consistent header only");
    if (!opened.ok())
        return 0;
    require(fields.size == reader.size() && fields.chunkCount == reader.chunkCount()
                && fields.storedName == reader.originalName(),
            "the fields read without the key are those the reader authenticated");
    Reader other;
    require(other.open(file.path(), otherPassphrase).errorKey == QLatin1String(error::auth),
            "another passphrase fails to authenticate");
    return 0;
}
