#pragma once

#include "platform/dataset/ClientDataSet.h"

#include <QString>
#include <QStringList>

#include <span>

namespace crivex {

class DataGrid;

// One column of a window's grid: the field it shows with its type and size, its title ("" shows
// the field's name), its width in digits, the display format of a number and whether the field
// is calculated by the data set's owner.
struct GridColumn {
    const char *field;
    FieldType type;
    int size;
    const char16_t *label;
    int widthChars;
    const char16_t *format = nullptr;
    FieldKind kind = FieldKind::Data;
};

// Defines the fields of the table (titles and formats) on a data set that is not open, so that
// a grid shows its titles before the first load.
void AddGridFields(ClientDataSet &dataSet, std::span<const GridColumn> columns);

// The field names of the table, in order.
QStringList GridColumnFields(std::span<const GridColumn> columns);

// Gives the fields of the grid's data set the titles and formats of the table (a query makes its fields
// anew at every open), resets the grid and sets the columns' widths. Fields the data set does
// not have are left out; a column is never narrower than its title.
void ApplyGridColumns(DataGrid &grid, std::span<const GridColumn> columns);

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
