#include "servers/common/AnswerBudget.h"

namespace crivex::servers {

namespace {

constexpr quint64 step = 64 * 1024;

quint64 roundedUp(quint64 bytes)
{
    return (bytes + step - 1) / step * step;
}

} // namespace

std::shared_ptr<AnswerBudget::Hold> AnswerBudget::hold()
{
    return std::shared_ptr<Hold>(new Hold(*this));
}

AnswerBudget::Hold::Hold(AnswerBudget &budget) : budget_(budget)
{
    ++budget_.holders_;
}

AnswerBudget::Hold::~Hold()
{
    budget_.used_ -= reserved_;
    --budget_.holders_;
}

bool AnswerBudget::Hold::take(quint64 reserved)
{
    const quint64 more = reserved - reserved_;
    quint64 used = budget_.used_.load();
    do {
        if (used + more > budget_.capacity_)
            return false;
    } while (!budget_.used_.compare_exchange_weak(used, used + more));
    reserved_ = reserved;
    return true;
}

bool AnswerBudget::Hold::resize(quint64 bytes)
{
    if (tryResize(bytes))
        return true;
    if (budget_.makeRoom_)
        budget_.makeRoom_(roundedUp(bytes) - reserved_);
    return tryResize(bytes);
}

bool AnswerBudget::Hold::tryResize(quint64 bytes)
{
    if (bytes <= reserved_) {
        bytes_ = bytes;
        if (reserved_ - roundedUp(bytes) >= step) {
            budget_.used_ -= reserved_ - roundedUp(bytes);
            reserved_ = roundedUp(bytes);
        }
        return true;
    }
    if (!take(roundedUp(bytes)))
        return false;
    bytes_ = bytes;
    return true;
}

void AnswerBudget::Hold::force(quint64 bytes)
{
    const quint64 wanted = roundedUp(bytes);
    if (wanted > reserved_)
        budget_.used_ += wanted - reserved_;
    else
        budget_.used_ -= reserved_ - wanted;
    reserved_ = wanted;
    bytes_ = bytes;
}

} // namespace crivex::servers
