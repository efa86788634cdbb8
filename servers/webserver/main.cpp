// zel-webserver: the multi-tier SQL server. See --help.

#include "platform/FirebirdRoot.h"
#include "servers/common/ServiceMain.h"
#include "servers/webserver/SqlService.h"

#include <cstdlib>

using namespace crivex;
using namespace crivex::servers;

int main(int argc, char **argv)
{
    return runService<WebServerOptions>("zel-webserver", argc, argv, parseWebServerCommandLine,
                                        [](const WebServerOptions &options, const Serve &serve) {
                                            // The credentials of an attachment come only from the
                                            // request: fbclient must not fill in missing ones
                                            // from the environment of this process.
                                            unsetenv("ISC_USER");
                                            unsetenv("ISC_PASSWORD");
                                            // The engine itself keeps statements inside the
                                            // allow list's folders: scanning SQL text could be
                                            // talked around.
                                            UseConfinedFirebirdRoot(embeddedDatabaseFolders(options.allow));
                                            SqlService sql(options);
                                            return serve(
                                                options.service,
                                                [&sql](const HttpRequest &request) { return sql.handle(request); },
                                                [&sql] { sql.stop(); });
                                        });
}
