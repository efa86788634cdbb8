// zel-webserver: the multi-tier SQL server. See --help.

#include "platform/firebird/FirebirdRoot.h"
#include "servers/common/ServiceMain.h"
#include "servers/memo/MemoService.h"
#include "servers/webserver/SqlService.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

using namespace crivex;
using namespace crivex::servers;

// Runs the SQL web server or, when given a user name to add, writes that user to the users file
// and ends. The lambda handed to runService prepares the process in a fixed order: credentials
// leave the environment, the Firebird root is confined to the allowed files, the SQL service is
// built on the resulting aliases, and the memo service follows if it has storage. Requests are
// then split by path between the two services, which live in the lambda's frame while serve runs.
int main(int argc, char **argv)
{
    return runService<WebServerOptions>("zel-webserver", argc, argv, parseWebServerCommandLine,
                                        [](const WebServerOptions &options, const Serve &serve) {
                                            // A user name to add makes this a one-off run: it
                                            // returns before the Firebird root is set up or a
                                            // service is built.
                                            if (!options.addUser.isEmpty()) {
                                                // The password is read before addUserToFile is
                                                // entered, so a failure while reading it leaves the
                                                // users file untouched.
                                                addUserToFile(options.usersFile, options.addUser,
                                                              readNewPassword(stdin, stderr), options.addUserAdmin);
                                                std::printf("usuário %s gravado em %s\n",
                                                            canonicalUserName(options.addUser).toUtf8().constData(),
                                                            options.usersFile.toUtf8().constData());
                                                return 0;
                                            }
                                            if (options.noAuth)
                                                std::fputs("zel-webserver: AVISO: --no-auth: o motor embutido aceita "
                                                           "qualquer usuário com qualquer senha, SYSDBA inclusive\n",
                                                           stderr);
                                            // The credentials of an attachment come only from the
                                            // request: fbclient must not fill in missing ones
                                            // from the environment of this process.
                                            unsetenv("ISC_USER");
                                            unsetenv("ISC_PASSWORD");
                                            // The engine itself keeps statements to the allow
                                            // list's files, each attached by its alias: scanning
                                            // SQL text could be talked around.
                                            const QStringList files = embeddedDatabaseFiles(options.allow);
                                            // The two lists are paired by position: aliases[i]
                                            // must be the alias of files[i], since the loop below
                                            // joins them by index.
                                            const QStringList aliases =
                                                UseConfinedFirebirdRoot(files, allowsServers(options.allow));
                                            QHash<QString, QString> attachAs;
                                            for (qsizetype i = 0; i < files.size(); ++i)
                                                attachAs.insert(files[i], aliases[i]);
                                            SqlService sql(options, attachAs);
                                            // The same memo service as zel-memo, on this port.
                                            std::unique_ptr<MemoStore> store;
                                            // Declared after store, so it is destroyed first: the
                                            // service works on *store and must not outlive it.
                                            std::unique_ptr<MemoService> memos;
                                            // With no storage path both pointers stay null, and
                                            // the later tests of memos read that as no memo
                                            // service.
                                            if (!options.memoStorage.isEmpty()) {
                                                store = std::make_unique<MemoStore>(options.memoStorage, options.memoLimits);
                                                memos = std::make_unique<MemoService>(*store);
                                            }
                                            // Memo requests on threads of their own: long
                                            // statements cannot hold them up.
                                            ServiceOptions service = options.service;
                                            service.requester = &SqlService::requester;
                                            // Set under the same condition as the routing below,
                                            // so memo paths get their own threads just when the
                                            // memo service answers them.
                                            if (memos)
                                                service.ownThreads = &MemoService::serves;
                                            // Both handlers hold references to locals of this
                                            // lambda, so neither may be called after serve
                                            // returns.
                                            return serve(
                                                service,
                                                [&sql, &memos](const HttpRequest &request) {
                                                    // Without a memo service, a memo path goes to the
                                                    // SQL service like any other path.
                                                    if (memos && MemoService::serves(request.path))
                                                        return memos->handle(request);
                                                    return sql.handle(request);
                                                },
                                                [&sql] { sql.stop(); });
                                        });
}
