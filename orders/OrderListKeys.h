#pragma once

namespace crivex {

class TFormPrincipal;

// A key for every action of the order list, shown in the tooltip of its button or in its menu
// entry.
void BindOrderListKeys(TFormPrincipal &form);

} // namespace crivex
