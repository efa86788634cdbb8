#pragma once

namespace crivex {

// The list an analysis was opened from in the review-queue mode, as the analysis window sees it:
// the window moves to the list's previous or next order without going back to the list. The
// order list implements it.
class OrderQueue {
public:
    // How one analysis of the queue ended.
    enum class Ending { Closed, Decided, Previous, Next };

    virtual ~OrderQueue() = default;
    // Whether the list holds an order to open before or after the open one.
    virtual bool hasPrevious() const = 0;
    virtual bool hasNext() const = 0;
    // Where the open order stands in the list (1-based) and how many rows the list has.
    virtual int position() const = 0;
    virtual int count() const = 0;
    // Told once the window has closed and everything after it (the Serasa write-back) has run.
    virtual void analysisEnded(Ending ending) = 0;
};

} // namespace crivex
