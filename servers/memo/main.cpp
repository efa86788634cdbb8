// zel-memo: the client memo service. See --help.

#include "servers/common/ServiceMain.h"
#include "servers/memo/MemoOptions.h"
#include "servers/memo/MemoService.h"

using namespace crivex;
using namespace crivex::servers;

// Runs the memo service: the parsed options build a MemoStore, and a MemoService over it answers
// each request.
int main(int argc, char **argv)
{
    return runService<MemoOptions>("zel-memo", argc, argv, parseMemoCommandLine,
                                   [](const MemoOptions &options, const Serve &serve) {
                                       MemoStore store(options.storage, options.limits);
                                       MemoService memos(store);
                                       // The handler holds memos by reference, and memos holds the
                                       // store, so it must not be called after this lambda
                                       // returns.
                                       return serve(
                                           options.service,
                                           [&memos](const HttpRequest &request) { return memos.handle(request); }, {});
                                   });
}
