#pragma once

#include <QDate>

namespace crivex::test {

// The day to compare an action's "today" with, given the day taken just before the action and
// the day it stamped: the stamped day when it is that day or the next (midnight passed during
// the action), else the day before the action, so that the comparison fails and shows both.
QDate StampedDay(const QDate &before, const QDate &stamped);

} // namespace crivex::test
