/*
 * Chooses a date by two comparisons: with before 31 December, a stamp of 1 January is returned,
 * while 2 January gives 31 December.
 */
#include "tests/support/Today.h"

namespace crivex::test {

QDate StampedDay(const QDate &before, const QDate &stamped)
{
    return stamped == before || stamped == before.addDays(1) ? stamped : before;
}

} // namespace crivex::test
