#pragma once

#include "grid/GridModel.h"

#include <QPointer>
#include <QTableView>

class QMenu;

namespace crivex {

class ClientDataSet;
class GridHeader;

// A read-only grid over a ClientDataSet: one row highlighted (the data set's current row), rows
// coloured by the model's rule through GridDelegate, titles from GridHeader. A click on a
// column title emits titleClicked and, unless turned off, sorts the data set ascending by that
// column's field (SortDataSet).
//
// The owner is the window the grid belongs to; its object name and the grid's own object name
// name the grid in the saved settings. The owner stays the same when layouts move the grid to
// another parent widget.
class DataGrid : public QTableView {
    Q_OBJECT

public:
    explicit DataGrid(QWidget *owner = nullptr);

    GridModel &gridModel() { return *model_; }
    const GridModel &gridModel() const { return *model_; }

    // Not owned. Columns: field names in order, or the visible fields when empty. Column widths
    // are taken from the fields.
    void setDataSet(ClientDataSet *dataSet, const QStringList &columns = QStringList());
    ClientDataSet *dataSet() const { return model_->dataSet(); }
    void setColorRule(GridColorRule rule) { model_->setColorRule(std::move(rule)); }

    // The data set's rows changed / its cursor moved (see GridModel).
    void dataSetChanged() { model_->dataSetChanged(); }
    void syncCurrentRow() { model_->syncCurrentRow(); }

    QWidget *owner() const { return owner_; }
    // The owner's object name, or the top-level window's when the grid has no owner.
    QString ownerName() const;

    bool sortOnTitleClick() const { return sortOnTitleClick_; }
    void setSortOnTitleClick(bool on) { sortOnTitleClick_ = on; }

    // Each column as wide as its field's values usually are (text size, capped), and at least
    // as wide as its title.
    void fitColumnsToFields();
    // Sets the column as wide as that many digits, and at least as wide as its title.
    void fitColumn(int column, int digits);

    // Keeps the column of that field in sight at the grid's right edge while the grid is too
    // narrow to show it where it stands (PinnedColumn, a child of the grid).
    void pinColumn(const QString &field);

    // The grid's context menu: the actions of the page's menu given here (not owned), then
    // "Exportar…", what the grid shows to a workbook or CSV file. The menu opens with the
    // keyboard's menu key too, so its entries need no key of their own.
    void setContextMenu(QMenu *pageMenu);

signals:
    void titleClicked(int column, const QString &fieldName);
    // The highlighted row moved (by the user or by the data set), 0-based, -1 for none.
    void currentRowChanged(int row);

protected:
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    void onTitleClicked(int column);
    void followModelRow(int row);

    GridModel *model_;
    GridHeader *header_;
    QPointer<QMenu> pageMenu_;
    QPointer<QWidget> owner_;
    bool sortOnTitleClick_ = true;
    bool following_ = false;
};

} // namespace crivex
