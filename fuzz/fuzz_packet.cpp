// The data packet of cache files and of the web server's answers.
#include "fuzz/FuzzInput.h"
#include "platform/dataset/ClientDataSet.h"

namespace {

void loadAndWalk(const QByteArray &packet)
{
    crivex::ClientDataSet dataSet;
    try {
        dataSet.loadFromBytes(packet);
    } catch (const crivex::Error &) {
        return;
    }
    // A packet that loads must be readable everywhere and save to a packet that loads again
    // to the same bytes.
    for (int row = 0; row < dataSet.recordCount(); ++row)
        for (int field = 0; field < dataSet.fieldCount(); ++field)
            (void)dataSet.displayTextAt(row, field);
    const QByteArray saved = dataSet.saveToBytes();
    crivex::ClientDataSet again;
    again.loadFromBytes(saved);
    if (again.saveToBytes() != saved)
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input = crivex::fuzz::inputBytes(data, size);
    loadAndWalk(input);
    loadAndWalk(crivex::fuzz::withPacketCrc(input));
    return 0;
}
