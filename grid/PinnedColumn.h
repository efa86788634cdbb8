#pragma once

#include <QTableView>

namespace crivex {

class DataGrid;

// Keeps one column of a grid in sight while the grid is too narrow to show it where it stands:
// a second view over the grid's model and selection, showing only that column, laid over the
// grid's right edge whenever the column itself lies (partly) beyond what the grid shows.
// Scrolled far enough, the grid shows the column itself and the view steps aside. Clicks,
// double clicks, the wheel, title clicks and the context menu act on the grid as on the column
// itself; the keyboard stays with the grid.
class PinnedColumn : public QTableView {
    Q_OBJECT

public:
    PinnedColumn(DataGrid &grid, const QString &field);

    const QString &field() const { return field_; }
    // Shows or hides the view and lays it over the grid's right edge, as the grid stands now.
    void place();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    DataGrid &grid_;
    QString field_;
};

} // namespace crivex
