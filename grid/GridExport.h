#pragma once

#include "platform/dataset/ClientDataSet.h"

#include <QString>

namespace crivex {

class DataGrid;

// What a grid shows, written for a spreadsheet: the visible columns in their order on the
// screen, a bold title row, then every row the grid lists. Both writers replace the file only
// once it is whole; a failure is an Error naming the file.

// A workbook: numbers as numbers with the grid's display format, dates as dates, texts as texts.
void ExportGridXlsx(const DataGrid &grid, const QString &path);
// Semicolon-separated UTF-8 with a byte-order mark, each cell as the grid shows it: what
// Brazilian spreadsheets open without an import dialog.
void ExportGridCsv(const DataGrid &grid, const QString &path);
// By the path's extension: ".csv" writes CSV, anything else a workbook.
void ExportGrid(const DataGrid &grid, const QString &path);

// The spreadsheet number format of a field: its display format (the system's format letters
// are the spreadsheet's, but for minutes), else one by its type.
QString SpreadsheetFormat(FieldType type, const QString &displayFormat);

// "Exportar…" for the grid: asks where (a workbook or CSV) and writes it; a failure is shown.
void ExportGridAsked(DataGrid &grid);

} // namespace crivex
