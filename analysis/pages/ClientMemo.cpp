/*
 * Moves a client's memo between a text editor and an HTTP memo service, with one working file in
 * the host folder as the stop in between. A load builds a form request from the settings file and
 * the support database, posts it, writes the answer to the working file and reads that file as RTF
 * into the editor. A save runs the other way: editor, file, request, then a check of the answer.
 * Both directions overwrite the same file, so it holds what the last exchange left there. A load
 * turns its errors into the text it returns, while a save lets them reach the caller.
 */
#include "analysis/pages/ClientMemo.h"

#include "data/KovaIBDatabase.h"
#include "data/Utils.h"
#include "data/ZELConsts.h"
#include "grid/TextUtils.h"
#include "platform/http/HttpClient.h"
#include "platform/rtf/Rtf.h"
#include "platform/rtf/RtfCodePages.h"
#include "platform/system/Errors.h"
#include "platform/system/HostPaths.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QTextEdit>

namespace crivex {

namespace {

// The storage path of "seg05.data": empty without the file; no row or a null value is an error.
QString storagePath()
{
    const std::optional<QVariant> value = ReadCacheValue(ZELConsts::MemoSettingsFile, ZELConsts::CaminhoMemo, QString());
    if (!value)
        return QString();
    if (value->isNull())
        throw DataSetError(QStringLiteral("O caminho dos memos (caminho_memo) não está definido em %1.")
                               .arg(ZELConsts::MemoSettingsFile));
    return value->toString();
}

QString serviceUrl(TKovaIBDatabase *supportDb, const QString &operation)
{
    QString url = supportDb->KovaMultiTierProps().URL;
    if (url.isEmpty())
        throw HttpError(QStringLiteral("O endereço do serviço de memos (URLBase) não está configurado."));
    // The configured base may end in a slash or not: "base" and "base/" both give "base/", so the
    // program name is joined with a single slash.
    if (!url.endsWith(u'/'))
        url += u'/';
    return url + ZELConsts::MemoServiceProgram + u'/' + operation;
}

QString workingFile()
{
    return QDir(HostFolder()).filePath(ZELConsts::MemoWorkingFile);
}

// A form value as the memo services read it: byte by byte in the Windows code page (1252).
QByteArray windowsAnsi(const QString &text, const QString &what)
{
    QByteArray bytes;
    bytes.reserve(text.size());
    for (const QChar c : text) {
        // Each character becomes exactly one byte: "ç" (U+00E7) goes as E7, where UTF-8 would give
        // the two bytes C3 A7. A negative result means the page has no such character, and the
        // throw stops the request before anything is posted.
        const int byte = rtf::windows1252Byte(c.unicode());
        if (byte < 0)
            throw Error(QStringLiteral("%1 tem o caractere \"%2\", que a página de código do Windows (1252) não "
                                       "representa; o memo não foi enviado.")
                            .arg(what, QString(c)));
        bytes += char(byte);
    }
    return bytes;
}

// Each field ends in '&', the last one too: path and cnpj give "path=...&cnpj=...&". Values are
// form-encoded but names are written as they stand, so a new name must need no escaping.
QByteArray memoForm(std::initializer_list<std::pair<const char *, QByteArray>> fields)
{
    QByteArray body;
    for (const auto &[name, value] : fields)
        body += QByteArray(name) + '=' + EncodeFormBytes(value) + '&';
    return body;
}

const QString PathField = QStringLiteral("O caminho dos memos (caminho_memo)");
const QString DocumentField = QStringLiteral("O CPF/CNPJ");

QByteArray post(const MemoRequest &request, const MemoTimeouts &timeouts)
{
    HttpClient http;
    // The memo service is reached directly, whatever the proxy settings say.
    http.clearProxy();
    http.setConnectTimeout(timeouts.connectMs);
    http.setReadTimeout(timeouts.readMs);
    http.setCaFile(request.caFile);
    return http.post(request.url, request.body, QByteArrayLiteral("application/x-www-form-urlencoded"));
}

// Every line followed by CR LF; CR, LF and CR LF each end a line.
QByteArray linesWithCrLf(const QByteArray &text)
{
    // Empty input stays empty; otherwise the closing step below would turn it into one blank line.
    if (text.isEmpty())
        return {};
    QByteArray out;
    // A first guess at the size, one extra byte for every 32 plus the final CR LF; text with more
    // line ends just makes the buffer grow.
    out.reserve(text.size() + text.size() / 32 + 2);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            out += "\r\n";
            // The LF of a CR LF pair is skipped with its CR, so "a\r\nb" gives "a\r\nb\r\n" and
            // not an extra blank line. LF followed by CR counts as two line ends.
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
        } else {
            out += c;
        }
    }
    if (!out.endsWith("\r\n"))
        out += "\r\n";
    return out;
}

void writeWorkingFile(const QByteArray &content)
{
    // QSaveFile replaces the target at commit, so a failed open, a short write or a failed commit
    // leaves the previous content in place.
    QSaveFile file(workingFile());
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size() || !file.commit())
        throw Error(QStringLiteral("Não foi possível gravar o arquivo %1: %2").arg(workingFile(), file.errorString()));
}

QByteArray readWorkingFile()
{
    // Opened without the Text flag, so the CR LF pairs arrive as they were stored.
    QFile file(workingFile());
    if (!file.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("Não foi possível ler o arquivo %1: %2").arg(workingFile(), file.errorString()));
    return file.readAll();
}

} // namespace

bool IsMemoDocument(const QByteArray &answer)
{
    // The test looks at the first 512 bytes, with surrounding blanks cut and letters lowered, so
    // "\n <HTML>" is recognised as a page. A tag that starts later than that goes unnoticed.
    const QByteArray start = answer.left(512).trimmed().toLower();
    if (start.startsWith("{\\rtf") || !start.startsWith('<'))
        return true;
    // The tags are searched for anywhere in the start, since a page may open with a comment or an
    // XML declaration. A plain text such as "<ver pedido 12>" has none of them and still counts as
    // a memo.
    for (const char *tag : {"<!doctype", "<html", "<head", "<body", "<title"})
        if (start.contains(tag))
            return false;
    return true;
}

MemoRequest MemoLoadRequest(TKovaIBDatabase *supportDb, const QString &cpfCnpj)
{
    // The body is built before the address, so a storage path error is reported ahead of a missing
    // URL base. Without the settings file the request still goes out, with an empty path field.
    const QByteArray body = memoForm({{"path", windowsAnsi(storagePath(), PathField)},
                                      {"cnpj", windowsAnsi(DigitsOnly(cpfCnpj), DocumentField)}});
    return MemoRequest{serviceUrl(supportDb, ZELConsts::GetMemoOperation), body,
                       supportDb->KovaMultiTierProps().CAFile};
}

MemoRequest MemoSaveRequest(TKovaIBDatabase *supportDb, const QString &cpfCnpj, const QByteArray &memo)
{
    // The memo goes as the bytes of its document.
    const QByteArray body = memoForm({{"path", windowsAnsi(storagePath(), PathField)},
                                      {"cnpj", windowsAnsi(cpfCnpj, DocumentField)},
                                      {"memo", linesWithCrLf(memo)}});
    return MemoRequest{serviceUrl(supportDb, ZELConsts::SetMemoOperation), body,
                       supportDb->KovaMultiTierProps().CAFile};
}

QString GetClientMemo(TKovaIBDatabase *supportDb, const QString &cpfCnpj, QTextEdit *editor,
                      const MemoTimeouts &timeouts, FailedLoad onFailure)
{
    try {
        // A storage path or an address that cannot be had leaves the editor as it was.
        const MemoRequest request = MemoLoadRequest(supportDb, cpfCnpj);
        QByteArray received;
        std::exception_ptr failure;
        // The inner try keeps the failure of the exchange for later, so that the file and editor
        // steps below still run; the outer one turns whatever is thrown into the returned message.
        try {
            received = post(request, timeouts);
            if (!IsMemoDocument(received)) {
                // Cleared so that the foreign page does not reach the working file or the editor.
                received.clear();
                throw HttpError(QStringLiteral("o serviço de memos respondeu com uma página que não é um memo."));
            }
        } catch (...) {
            failure = std::current_exception();
        }
        // A failed exchange still goes through the file: the editor shows that nothing came.
        writeWorkingFile(linesWithCrLf(received));
        // After a failure the file is empty, so reading it is what empties the editor. With
        // KeepsEditor the file is emptied all the same, but the document is left alone.
        if (!failure || onFailure == FailedLoad::EmptiesEditor)
            readRtf(readWorkingFile(), *editor->document());
        // Thrown again once file and editor are settled, so that the handlers below word it like
        // an error from the steps before.
        if (failure)
            std::rethrow_exception(failure);
        return MemoLoadedMessage;
    } catch (const Error &error) {
        return QStringLiteral("Memo não carregado: ") + error.message();
    } catch (const std::exception &error) {
        return QStringLiteral("Memo não carregado: ") + QString::fromUtf8(error.what());
    }
}

QString SetClientMemo(TKovaIBDatabase *supportDb, const QString &cpfCnpj, QTextEdit *editor,
                      const MemoTimeouts &timeouts)
{
    // The file takes the RTF as the writer gave it; the CR LF line ends are put in later, when
    // MemoSaveRequest builds the body. If the request then fails, the file already holds the
    // unsent memo.
    writeWorkingFile(writeRtf(*editor->document()));
    const QString answer = QString::fromUtf8(post(MemoSaveRequest(supportDb, cpfCnpj, readWorkingFile()), timeouts));
    // The comparison is exact: "Memo salvo." followed by a line end is refused too.
    if (answer != MemoSavedAnswer) {
        // At most 120 characters of the answer are quoted, so that a whole HTML page does not fill
        // the message.
        const QString shown = answer.trimmed().isEmpty() ? QStringLiteral("uma resposta vazia")
                                                          : QStringLiteral("\"%1\"").arg(answer.trimmed().left(120));
        throw HttpError(QStringLiteral("O serviço de memos não confirmou que salvou o memo (respondeu %1).").arg(shown));
    }
    return answer;
}

} // namespace crivex
