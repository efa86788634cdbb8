#pragma once

#include "platform/dataset/ClientDataSet.h"

#include <QString>

class QComboBox;

namespace crivex {

// Clears the list, then adds one entry per field of the data set in field order: the field
// name when byFieldName, else its display label. Each entry carries its field's name as its
// item data (Qt::UserRole), the field it stands for.
void ListFields(const ClientDataSet &dataSet, QComboBox &list, bool byFieldName);

// Moves the data set to the first row whose field of the list entry at position matches text
// under options (PartialKey: the value begins with the text; letter case counts unless
// CaseInsensitive). An empty text does nothing; no entry at position, a field the data set
// lacks or a text the field cannot hold leave the current row, silently. True when it moved.
bool QuickSearch(ClientDataSet &dataSet, const QString &text, const QComboBox &list,
                 LocateOptions options, int position);

} // namespace crivex
