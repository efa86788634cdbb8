#include "servers/memo/MemoService.h"

#include "platform/rtf/RtfCodePages.h"
#include "servers/common/FormBody.h"

#include <QStringDecoder>

namespace crivex::servers {

namespace {

// The closing slash is part of the prefix: "/rizividizaravire.exe" alone is not served, and the
// request names are appended directly.
const QByteArray programPath = "/rizividizaravire.exe/";

// A text field as the memo clients write it: in the Windows code page (1252), or in UTF-8, which
// earlier clients of ours wrote, when its bytes are valid UTF-8 (both agree on ASCII, and a
// 1252 text with letters beyond ASCII is hardly ever valid UTF-8). Either way a path gives the
// same text, so a memo saved by one kind of client is found by the other.
QString clientText(const FormBody &form, const char *name)
{
    const QByteArray raw = form.bytes(name);
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString value = utf8(raw);
    if (!utf8.hasError())
        return value;
    value.clear();
    rtf::CodePageDecoder().append(value, raw, rtf::WindowsLatin1);
    return value;
}

HttpReply text(int status, const QString &message, const QByteArray &outcome)
{
    return HttpReply{status, "text/plain; charset=utf-8", message.toUtf8(), outcome};
}

} // namespace

bool MemoService::serves(const QByteArray &path)
{
    return path.startsWith(programPath);
}

HttpReply MemoService::handle(const HttpRequest &request)
{
    const bool isLoad = request.path == programPath + "getmemo";
    const bool isSave = request.path == programPath + "setmemo";
    if (!isLoad && !isSave)
        return text(404, QStringLiteral("Caminho desconhecido neste serviço."), "caminho-desconhecido");
    if (request.method != "POST")
        return text(405, QStringLiteral("Este endereço só aceita requisições POST."), "metodo-invalido");
    try {
        if (!request.contentType.trimmed().toLower().startsWith("application/x-www-form-urlencoded"))
            throw FormError(QStringLiteral("Requisição inválida: o corpo deve ser um formulário "
                                           "application/x-www-form-urlencoded."));
        const FormBody form = FormBody::parse(request.body);
        const QString path = clientText(form, "path");
        const QString document = clientText(form, "cnpj");
        if (isLoad) {
            const std::optional<QByteArray> memo = store_.load(path, document);
            return HttpReply{200, "application/rtf", memo.value_or(QByteArray()), memo ? "lido" : "sem-memo"};
        }
        store_.save(path, document, form.bytes("memo"));
        return text(200, QStringLiteral("Memo salvo."), "salvo");
    } catch (const FormError &error) {
        return text(400, error.message(), "requisicao-invalida");
    } catch (const MemoLimitError &error) {
        return text(413, error.message(), "limite-memos");
    } catch (const MemoKeyError &error) {
        return text(400, error.message(), "cnpj-invalido");
    } catch (const Error &error) {
        return text(500, error.message(), "erro-armazenamento");
    }
}

} // namespace crivex::servers
