#pragma once

#include <QByteArray>

namespace crivex {

// Compressed data packets, the answer to a select sent with "z=true": four bytes holding the
// length of the packet unpacked (unsigned, most significant byte first), then the packet as one
// zlib stream (zlib's compress). It is the layout of Qt's qCompress, so either side may use
// that too. level is zlib's (0 to 9, or -1 for its default).
QByteArray CompressPacket(const QByteArray &packet, int level = -1);
// The packet back; a DataSetError when the bytes are not such a compressed packet or unpack to
// another length. Unpacked lengths above 1 GiB, or beyond what the compressed bytes can give,
// are refused before any memory is taken; memory is taken as the data unpacks.
QByteArray DecompressPacket(const QByteArray &compressed);

} // namespace crivex
