#pragma once

#include <QString>

namespace crivex {

class DataGrid;

// Gives every column of the grid the system's title look (SystemTitleStyle).
void StyleGridTitles(DataGrid &grid);

// The settings subkey of a grid's column choice:
// "ShowGridColumns.<owner window name>.<grid name>".
QString GridColumnsSubkey(const DataGrid &grid);

// Shows the field chooser (TFormCampos) modally, one item per grid column in column order (the
// field name when byFieldName, else the column title), checked when the column is shown. When
// it closes, by whatever means, each column is shown or hidden as its item says, and every
// column's field name is written to the grid's subkey of the settings store with "1" (shown)
// or "0" (hidden). The layout is only written: a grid always starts with the columns its
// window defines. A settings write failure is raised as an Error.
void ChooseGridColumns(DataGrid &grid, bool byFieldName);

} // namespace crivex
