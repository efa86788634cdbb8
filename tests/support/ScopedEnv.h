#pragma once

#include <QByteArray>

namespace crivex::test {

// Sets an environment variable (a null value unsets it) while the object lives; the old value
// (or its absence) comes back afterwards.
class ScopedEnv {
public:
    ScopedEnv(const char *name, const QByteArray &value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv &) = delete;
    ScopedEnv &operator=(const ScopedEnv &) = delete;

private:
    const char *name_;
    QByteArray old_;
    bool had_;
};

} // namespace crivex::test
