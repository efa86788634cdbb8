#pragma once

#include "tools/DemoRandom.h"

#include <QString>

namespace crivex::demo {

// Brazilian tax numbers with valid check digits, as digits only.
QString makeCpf(Random &random);  // 11 digits, not all equal
QString makeCnpj(Random &random); // 14 digits, head office ("0001")

// The usual punctuation: 123.456.789-09 and 12.345.678/0001-95. Other lengths stay unchanged.
QString formatDocument(const QString &digits);

} // namespace crivex::demo
