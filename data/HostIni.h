#pragma once

#include <QString>

namespace crivex {

// The two settings of the host's ini file (section "General") that the plug-in and the host
// read. The file is opened, read and released again on every call, so a changed setting counts
// at the next call.

// "StoreDefault": the branch selected when the order list starts ("VORMEK" when absent).
QString ReadStoreDefault();

// "DBSuporte": the support database's connection string. When absent, the support database
// file on the installation's support server ("DBSuporteServidor", "localhost" when that is
// absent too).
QString ReadSupportDatabasePath();

} // namespace crivex
