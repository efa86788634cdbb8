#pragma once

#include "data/IBComponents.h"

namespace crivex {

// One write in a transaction of its own: the constructor restarts the transaction (Active false,
// then StartTransaction), commit() commits it, and leaving the scope without a commit (an error
// passed) rolls it back. The destructor never throws.
class TransactionScope {
public:
    explicit TransactionScope(TIBTransaction &transaction) : transaction_(transaction)
    {
        transaction_.setActive(false);
        transaction_.StartTransaction();
    }
    ~TransactionScope()
    {
        if (committed_)
            return;
        try {
            if (transaction_.Active())
                transaction_.setActive(false);
        } catch (...) {
            // Nothing to tell: the error that left the scope is on its way to the caller.
        }
    }
    TransactionScope(const TransactionScope &) = delete;
    TransactionScope &operator=(const TransactionScope &) = delete;

    void commit()
    {
        transaction_.Commit();
        committed_ = true;
    }

private:
    TIBTransaction &transaction_;
    bool committed_ = false;
};

} // namespace crivex
