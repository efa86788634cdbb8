#pragma once

#include <QByteArray>

#include <cstddef>
#include <cstdint>

namespace crivex::fuzz {

// The fuzzer's bytes as a QByteArray that owns a copy (the engine's buffer ends where its size
// says, so reading past it is what the address sanitizer should catch in the code under test).
inline QByteArray inputBytes(const uint8_t *data, size_t size)
{
    return QByteArray(reinterpret_cast<const char *>(data), qsizetype(size));
}

// A data packet ends with the CRC-32 of what comes before it; random bytes would almost never
// get past that check, so the packet targets also load the input with its CRC made right.
QByteArray withPacketCrc(QByteArray packet);

} // namespace crivex::fuzz
