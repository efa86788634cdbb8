#pragma once

#include <QTabWidget>

namespace crivex {

// Page tabs for a window that must fit small screens: where the tabs do not fit their row they
// shrink, their titles cut with "…", instead of hiding pages behind scroll arrows; a short
// title ("Memo") is never cut, so the longer ones give up the room.
class PageTabs : public QTabWidget {
public:
    explicit PageTabs(QWidget *parent = nullptr);
};

} // namespace crivex
