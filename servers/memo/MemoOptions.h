#pragma once

#include "servers/common/ServiceOptions.h"
#include "servers/memo/MemoStore.h"

#include <QString>

namespace crivex::servers {

struct MemoOptions {
    ServiceOptions service;
    QString storage; // the folder that holds every memo
    MemoLimits limits;
};

// --max-memo-areas and --max-memo-kb, for zel-memo and for zel-webserver's memos.
void addMemoLimitOptions(OptionParser &parser);
MemoLimits readMemoLimits(const OptionParser &parser);

using MemoCommandLine = CommandLine<MemoOptions>;

// The command line of zel-memo (the arguments after the program name). A UsageError when it
// cannot be used; --help only fills helpText.
MemoCommandLine parseMemoCommandLine(const QStringList &arguments);

} // namespace crivex::servers
