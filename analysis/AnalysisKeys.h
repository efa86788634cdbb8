#pragma once

namespace crivex {

class TFormAnalise;

// A key for every action of the analysis window and for each of its pages, shown in the tooltip
// of its control or tab or in its menu entry. A page's keys work while the page is shown.
void BindAnalysisKeys(TFormAnalise &form);

} // namespace crivex
