#pragma once

#include "controls/ElidedLabel.h"
#include "grid/GridModel.h"

#include <QStringList>

#include <span>

class QLabel;
class QPushButton;
class QWidget;

namespace crivex {

class ClientDataSet;
class DataGrid;

// The pieces every page of the analysis window is made of, alike on every page.

// Field names written as Latin-1 texts, in order: a grid's columns where they differ from the
// order of its data set's fields.
QStringList FieldList(std::span<const char *const> names);
// A read-only grid of the window (owner) over the data set, with the columns given (the visible
// fields when empty) and the colour rule.
DataGrid *MakePageGrid(QWidget *owner, const char *name, ClientDataSet *dataSet,
                       const QStringList &columns, GridColorRule rule);
// A button that never takes Enter for itself (Enter belongs to the focused control).
QPushButton *MakePageButton(QWidget *parent, const QString &text, const char *name);
QLabel *MakePageLabel(QWidget *parent, const QString &text, const char *name);
// A value the window shows (header, client, totals): bold dark-blue text in a sunken white box,
// selectable; scale enlarges the font. A value longer than its box is cut, whole in its tooltip
// (ElidedLabel), so that no client's name or address widens the window.
ElidedLabel *MakeValueLabel(QWidget *parent, const char *name, const QString &text = QString(), qreal scale = 1.0);
// A grid's caption above it: bold.
QLabel *MakeGridCaption(QWidget *parent, const QString &text);

} // namespace crivex
