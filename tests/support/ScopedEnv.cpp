/*
 * Saves a variable's value together with whether it was set, so that the destructor puts back a
 * set but empty variable as set, not as absent.
 */
#include "tests/support/ScopedEnv.h"

#include <QtGlobal>

namespace crivex::test {

// The name is kept as a pointer, not copied, so it must outlive the object, as a literal does.
ScopedEnv::ScopedEnv(const char *name, const QByteArray &value)
    : name_(name), old_(qgetenv(name)), had_(qEnvironmentVariableIsSet(name))
{
    if (value.isNull())
        qunsetenv(name_);
    else
        qputenv(name_, value);
}

ScopedEnv::~ScopedEnv()
{
    if (had_)
        qputenv(name_, old_);
    else
        qunsetenv(name_);
}

} // namespace crivex::test
