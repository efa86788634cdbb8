#include "data/PacketCompression.h"

#include "platform/Errors.h"

#include <zlib.h>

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
    if (length > maximumPacket)
        badPacket();
    QByteArray out(qsizetype(length), Qt::Uninitialized);
    uLongf produced = length;
    // uncompress wants a non-null target even for an empty packet.
    Bytef empty = 0;
    Bytef *target = length ? reinterpret_cast<Bytef *>(out.data()) : &empty;
    const int result = uncompress(target, &produced, bytes + 4, uLong(compressed.size() - 4));
    if (result != Z_OK || produced != length)
        badPacket();
    return out;
}

} // namespace crivex
