#pragma once

#include "servers/common/ServiceOptions.h"

#include <QString>

namespace crivex::servers {

struct MemoOptions {
    ServiceOptions service;
    QString storage; // the folder that holds every memo
};

using MemoCommandLine = CommandLine<MemoOptions>;

// The command line of zel-memo (the arguments after the program name). A UsageError when it
// cannot be used; --help only fills helpText.
MemoCommandLine parseMemoCommandLine(const QStringList &arguments);

} // namespace crivex::servers
