#pragma once

#include "grid/DataGrid.h"

namespace crivex {

// A load that changes a grid's data set tells the grid when it ends, also when it throws, so the
// grid always shows what the data set holds.
class GridReload {
public:
    explicit GridReload(DataGrid &grid) : grid_(grid) {}
    ~GridReload() { grid_.dataSetChanged(); }
    GridReload(const GridReload &) = delete;
    GridReload &operator=(const GridReload &) = delete;

private:
    DataGrid &grid_;
};

} // namespace crivex
