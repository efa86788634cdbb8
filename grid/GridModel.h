#pragma once

#include <QAbstractTableModel>
#include <QColor>
#include <QHash>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace crivex {

class ClientDataSet;

// The colours of a painted row; an invalid colour leaves the view's own.
struct CellColors {
    QColor foreground;
    QColor background;
    friend bool operator==(const CellColors &, const CellColors &) = default;
};

// A grid's colour rule: row number (1-based, in the data set's current order), the data set,
// and whether the row is the highlighted (current) one. A plain function, so that a test can
// call it without a window.
using GridColorRule =
    std::function<CellColors(int rowNumber, const ClientDataSet &dataSet, bool selected)>;

// Row background by parity: the system's light 3-D face colour for odd row numbers, white for
// even ones. The light 3-D face (the platform's COLOR_3DLIGHT) is #E3E3E3 on the systems the
// host runs on; Qt's palettes give a darker grey for it (#CACACA under Fusion), which halves the
// contrast of the coloured texts, so the colour is fixed.
QColor RowParityColor(int rowNumber);
// Text colour of rows no rule speaks of: black, fixed like the backgrounds it is drawn on.
QColor RowTextColor();
// The highlighted row: white on pure blue.
CellColors HighlightColors();
// Parity background and the normal text colour, then the highlight: the rule of grids that
// colour nothing else, and the first and last steps of those that do.
CellColors StandardCellColors(int rowNumber, const ClientDataSet &dataSet, bool selected);

struct TitleStyle {
    QColor background;
    QColor foreground;
    bool bold = false;
    friend bool operator==(const TitleStyle &, const TitleStyle &) = default;
};

// The system's column-title look: white bold text on red 86, green 125, blue 176.
TitleStyle SystemTitleStyle();

// A read-only table over a ClientDataSet. Columns are fields, named by field name (the visible
// fields unless a list is given); titles are display labels; cells show the field's display
// text. Colours are answered as ForegroundRole / BackgroundRole from the grid's rule.
//
// A ClientDataSet sends no notifications: whoever changes its rows calls dataSetChanged(),
// whoever moves its cursor calls syncCurrentRow(). Until then the model keeps answering for the
// rows it last announced.
class GridModel : public QAbstractTableModel {
    Q_OBJECT

public:
    explicit GridModel(QObject *parent = nullptr);

    // Not owned; nullptr shows nothing. Columns as for setColumns.
    void setDataSet(ClientDataSet *dataSet, const QStringList &columns = QStringList());
    ClientDataSet *dataSet() const { return dataSet_; }

    // Field names of the columns in order; an empty list means the visible fields (taken again
    // at each reset). A name the data set does not have is a DataSetError.
    void setColumns(const QStringList &fieldNames);
    QStringList columns() const { return columnNames_; }
    QString fieldName(int column) const;
    int columnOfField(const QString &fieldName) const; // case-insensitive; -1 when absent
    int fieldIndex(int column) const;                 // the data set's field index, or -1

    void setColorRule(GridColorRule rule); // an empty rule means StandardCellColors
    // The colours of a row (0-based), as the model answers them. The highlighted row is white
    // on pure blue whatever the rule says: every grid of the system shows it so.
    CellColors cellColors(int row) const;

    void setTitleStyle(int column, const TitleStyle &style);
    std::optional<TitleStyle> titleStyle(int column) const;

    // Rows, order, fields or filter of the data set changed: a full reset that also follows the
    // data set's current row.
    void dataSetChanged();
    // The data set's cursor moved: the highlight follows it (a changed row count resets).
    void syncCurrentRow();
    // The highlighted row, 0-based; -1 when there is none.
    int currentRow() const { return currentRow_; }
    // Moves the data set to the row (the grid's cursor moved).
    void setCurrentRow(int row);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

signals:
    // After the highlight moved (also after a reset), with the new current row or -1.
    void currentRowChanged(int row);

private:
    bool usable() const;
    void resolveColumns();
    int dataSetCurrentRow() const;
    void highlightRow(int row);
    void repaintRow(int row);

    ClientDataSet *dataSet_ = nullptr;
    QStringList requested_;          // as given to setColumns
    QStringList columnNames_;        // the columns of the last reset
    std::vector<int> columnFields_;  // field index per column, -1 when gone
    int rows_ = 0;                   // rows announced at the last reset
    int currentRow_ = -1;
    GridColorRule rule_;
    QHash<QString, TitleStyle> titleStyles_; // by upper-case field name, so resets keep them
};

} // namespace crivex
