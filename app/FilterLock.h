#pragma once

#include <QWidget>

#include <initializer_list>
#include <vector>

namespace crivex {

// Controls that start a load or change what it reads stay locked while a load lets events in,
// so a second load cannot start inside the first; they come back however the load ends.
class FilterLock {
public:
    explicit FilterLock(std::initializer_list<QWidget *> widgets)
    {
        for (QWidget *w : widgets) {
            if (w->isEnabled()) {
                w->setEnabled(false);
                locked_.push_back(w);
            }
        }
    }
    ~FilterLock()
    {
        for (QWidget *w : locked_)
            w->setEnabled(true);
    }
    FilterLock(const FilterLock &) = delete;
    FilterLock &operator=(const FilterLock &) = delete;

private:
    std::vector<QWidget *> locked_;
};

} // namespace crivex
