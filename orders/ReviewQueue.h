#pragma once

#include "analysis/OrderQueue.h"

#include <functional>
#include <optional>

class QWidget;

namespace crivex {

class ClientDataSet;

// The review queue of the order list: from the current row, one analysis after another along
// the list as it is sorted at that moment, moving by the analysis window's keys and on to the
// next order after each decision, until an analysis is closed. Rows whose batch is incomplete
// cannot be analysed and are passed over.
class ReviewQueue final : public OrderQueue {
public:
    // Opens the analysis of the current row of orders with this queue and returns when it has
    // closed; false when the row was refused before any window opened.
    using RowOpener = std::function<bool(OrderQueue &queue)>;

    ReviewQueue(ClientDataSet &orders, RowOpener openRow, QWidget *messageParent);

    // Returns when an analysis ends other than by a move or a decision, or when a decision was
    // made on the list's last order (which is said). The list stays on the last order opened.
    // False when the first row was refused: the analyst never left the list.
    bool run();

    bool hasPrevious() const override;
    bool hasNext() const override;
    int position() const override { return row_; }
    int count() const override;
    void analysisEnded(Ending ending) override;

private:
    // The 1-based row of the nearest order that can be analysed, step rows at a time.
    std::optional<int> neighbour(int step) const;

    ClientDataSet &orders_;
    RowOpener openRow_;
    QWidget *messageParent_;
    int row_ = 0;
    Ending ending_ = Ending::Closed;
};

} // namespace crivex
