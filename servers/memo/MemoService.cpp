/*
 * Answers the two memo requests by reading the form in the body and calling the store. The path is
 * checked first, then the method, then the body, and failures thrown on the way become replies
 * with a status and an outcome word for the log.
 */
#include "servers/memo/MemoService.h"

#include "servers/common/FormBody.h"

namespace crivex::servers {

namespace {

// The closing slash is part of the prefix: "/rizividizaravire.exe" alone is not served, and the
// request names are appended directly.
const QByteArray programPath = "/rizividizaravire.exe/";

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
        // Comparing the lowered start accepts any letter case and trailing parameters such as ";
        // charset=utf-8". The throw ends in the same 400 as a malformed form.
        if (!request.contentType.trimmed().toLower().startsWith("application/x-www-form-urlencoded"))
            throw FormError(QStringLiteral("Requisição inválida: o corpo deve ser um formulário "
                                           "application/x-www-form-urlencoded."));
        const FormBody form = FormBody::parse(request.body);
        const QString path = form.text("path");
        const QString document = form.text("cnpj");
        if (isLoad) {
            const std::optional<QByteArray> memo = store_.load(path, document);
            // A missing memo is still a 200 with an empty body. A stored memo of zero bytes looks
            // the same to the client; only the outcome differs.
            return HttpReply{200, "application/rtf", memo.value_or(QByteArray()), memo ? "lido" : "sem-memo"};
        }
        store_.save(path, document, form.bytes("memo"));
        return text(200, QStringLiteral("Memo salvo."), "salvo");
    } catch (const FormError &error) {
        return text(400, error.message(), "requisicao-invalida");
    } catch (const MemoKeyError &error) {
        return text(400, error.message(), "cnpj-invalido");
    } catch (const Error &error) {
        return text(500, error.message(), "erro-armazenamento");
    }
}

} // namespace crivex::servers
