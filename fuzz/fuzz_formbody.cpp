// The form bodies zel-webserver and zel-memo read, and the memo service's names made from them.
#include "fuzz/FuzzInput.h"
#include "servers/common/FormBody.h"
#include "servers/memo/MemoStore.h"

#include <QRegularExpression>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace crivex::servers;
    static const QRegularExpression plainName(QStringLiteral("^[A-Za-z0-9_-]+$"));
    static const QRegularExpression memoFile(QStringLiteral("^[0-9]+\\.rtf$"));
    try {
        const FormBody form = FormBody::parse(crivex::fuzz::inputBytes(data, size));
        for (const char *name : {"db", "u", "p", "q", "z", "path", "cnpj", "memo"}) {
            if (!form.has(name))
                continue;
            (void)form.bytes(name);
            const QString text = form.text(name);
            (void)escapeHtmlText(text);
            // Whatever a client sends, the memo's folder and file stay plain names.
            if (!plainName.match(MemoAreaName(text)).hasMatch())
                __builtin_trap();
            try {
                if (!memoFile.match(MemoFileName(text)).hasMatch())
                    __builtin_trap();
            } catch (const MemoKeyError &) {
            }
        }
    } catch (const crivex::Error &) {
    }
    return 0;
}
