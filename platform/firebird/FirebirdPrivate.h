#pragma once

// Internals shared by the Firebird layer's units; not for use outside platform/.

#include "platform/system/Errors.h"

#include <firebird/Interface.h>

#include <QString>

namespace crivex::fb {

Firebird::IMaster *master();
Firebird::IUtil *util();

// A status object for one series of calls; Firebird failures throw Firebird::FbException.
class Status {
public:
    Status() : raw_(master()->getStatus()), wrapper_(raw_) {}
    ~Status() { raw_->dispose(); }
    Status(const Status &) = delete;
    Status &operator=(const Status &) = delete;
    Firebird::ThrowStatusWrapper *operator&() { return &wrapper_; }

private:
    Firebird::IStatus *raw_;
    Firebird::ThrowStatusWrapper wrapper_;
};

// Firebird's failure as the system's error: formatted message, primary gds code, SQLSTATE,
// statement and whether the connection is gone.
DatabaseError toDatabaseError(const Firebird::IStatus *status, const QString &statement = {});

// Runs f, turning a Firebird failure into a DatabaseError about the statement.
template <typename F>
decltype(auto) guarded(const QString &statement, F &&f) {
    try {
        return f();
    } catch (const Firebird::FbException &e) {
        throw toDatabaseError(e.getStatus(), statement);
    }
}

bool isConnectionLostCode(long code);

} // namespace crivex::fb
