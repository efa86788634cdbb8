#include "data/PacketCompression.h"

#include "platform/system/Errors.h"

#include <QScopeGuard>

#include <zlib.h>

#include <algorithm>

namespace crivex {

namespace {

constexpr quint32 maximumPacket = 1u << 30;

[[noreturn]] void badPacket()
{
    throw DataSetError(QStringLiteral("O pacote compactado recebido do servidor web está corrompido."));
}

} // namespace

QByteArray CompressPacket(const QByteArray &packet, int level)
{
    if (quint64(packet.size()) > maximumPacket)
        throw DataSetError(QStringLiteral("O pacote de dados é grande demais para ser compactado."));
    uLongf bound = compressBound(uLong(packet.size()));
    QByteArray out(qsizetype(bound) + 4, Qt::Uninitialized);
    const quint32 length = quint32(packet.size());
    out[0] = char(length >> 24);
    out[1] = char(length >> 16);
    out[2] = char(length >> 8);
    out[3] = char(length);
    if (compress2(reinterpret_cast<Bytef *>(out.data() + 4), &bound,
                  reinterpret_cast<const Bytef *>(packet.constData()), uLong(packet.size()), level) != Z_OK)
        throw DataSetError(QStringLiteral("Não foi possível compactar o pacote de dados."));
    out.resize(qsizetype(bound) + 4);
    return out;
}

QByteArray DecompressPacket(const QByteArray &compressed)
{
    if (compressed.size() < 4)
        badPacket();
    const auto *bytes = reinterpret_cast<const unsigned char *>(compressed.constData());
    const quint32 length = (quint32(bytes[0]) << 24) | (quint32(bytes[1]) << 16)
                         | (quint32(bytes[2]) << 8) | quint32(bytes[3]);
    const quint64 streamSize = quint64(compressed.size() - 4);
    // Deflate gives at most about 1032 bytes for each byte it reads: a larger length is a lie
    // that would only make us take memory the stream can never fill.
    if (length > maximumPacket || length > streamSize * 1032 + 64)
        badPacket();

    z_stream stream{};
    if (inflateInit(&stream) != Z_OK)
        badPacket();
    const auto end = qScopeGuard([&] { inflateEnd(&stream); });
    stream.next_in = const_cast<Bytef *>(bytes + 4);
    stream.avail_in = uInt(streamSize);

    // The buffer grows as the data comes, and holds one byte more than declared so that a stream
    // that unpacks longer is seen.
    const qsizetype capacity = qsizetype(length) + 1;
    QByteArray out(std::min<qsizetype>(capacity, std::max<qsizetype>(qsizetype(streamSize) * 4, 64 * 1024)),
                   Qt::Uninitialized);
    for (;;) {
        stream.next_out = reinterpret_cast<Bytef *>(out.data()) + stream.total_out;
        stream.avail_out = uInt(out.size() - qsizetype(stream.total_out));
        const int result = inflate(&stream, Z_NO_FLUSH);
        if (result == Z_STREAM_END)
            break;
        // Damaged, or every byte read with room left and no end: cut short.
        if (result != Z_OK || stream.avail_out != 0 || out.size() == capacity)
            badPacket();
        out.resize(std::min(capacity, out.size() * 2));
    }
    if (stream.total_out != length)
        badPacket();
    out.resize(qsizetype(length));
    return out;
}

} // namespace crivex
