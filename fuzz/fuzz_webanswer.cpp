// What the query component reads from the web server: the error page, packed and plain packets.
#include "data/PacketCompression.h"
#include "data/ZELAppDataSet.h"
#include "fuzz/FuzzInput.h"
#include "platform/dataset/ClientDataSet.h"

namespace {

void loadPacket(const QByteArray &packet)
{
    crivex::ClientDataSet dataSet;
    try {
        dataSet.loadFromBytes(packet);
    } catch (const crivex::Error &) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray body = crivex::fuzz::inputBytes(data, size);
    (void)crivex::ExtractServerMessage(body);
    loadPacket(crivex::fuzz::withPacketCrc(body));
    try {
        loadPacket(crivex::fuzz::withPacketCrc(crivex::DecompressPacket(body)));
    } catch (const crivex::Error &) {
    }
    return 0;
}
