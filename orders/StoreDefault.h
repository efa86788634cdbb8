#pragma once

#include <QString>

namespace crivex {

// "StoreDefault" of the host's ini file, section "General": the branch selected when the order
// list starts; "VORMEK" when the key (or the file) is absent. The file is read at every call.
QString ReadStoreDefault();

} // namespace crivex
