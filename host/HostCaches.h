#pragma once

namespace crivex::host {

struct HostSettings;

// Writes the cache files the host owns into the host folder's TempData before it opens the
// plug-in: "seg00.data" with CURRENT_DATE of the main database, "seg05.data" with caminho_memo
// from the host's settings, and "seg07.data" with the host's branches: those of its settings
// (section [CDs]) when it lists any, else the active branches of the support database's
// branch register (filiais_pf with ativo "SIM", in code order, decisions allowed). All three
// are read first and written together; a failure is an Error in the user's words and leaves
// the older files as they were.
void WriteHostCaches(const HostSettings &settings);

} // namespace crivex::host
