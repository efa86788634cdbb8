#pragma once

#include "servers/common/HttpService.h"
#include "servers/memo/MemoStore.h"

namespace crivex::servers {

// The requests of the memo service:
//   POST /rizividizaravire.exe/getmemo  path, cnpj        -> the stored RTF document, or an
//                                                           empty body when there is none
//   POST /rizividizaravire.exe/setmemo  path, cnpj, memo  -> "Memo salvo."
// `path` names a storage area, `cnpj` the client by its digits (the load sends them alone, the
// save the punctuated text); both are read in the Windows code page, or as UTF-8 when valid. A bad request is HTTP 400 with a message saying what is wrong; a
// storage failure is HTTP 500.
class MemoService {
public:
    explicit MemoService(MemoStore &store) : store_(store) {}

    // Whether a request path is one of this service's (under "/rizividizaravire.exe/").
    static bool serves(const QByteArray &path);
    HttpReply handle(const HttpRequest &request);

private:
    MemoStore &store_;
};

} // namespace crivex::servers
