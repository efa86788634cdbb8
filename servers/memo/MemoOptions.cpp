#include "servers/memo/MemoOptions.h"

namespace crivex::servers {

MemoCommandLine parseMemoCommandLine(const QStringList &arguments)
{
    OptionParser parser(QStringLiteral("zel-memo"),
                        QStringLiteral("Serviço de memos dos clientes: atende /rizividizaravire.exe/getmemo e /setmemo."));
    addServiceOptions(parser, 8081, 32 * 1024);
    parser.addOption(QStringLiteral("storage"), QStringLiteral("PASTA"),
                     QStringLiteral("pasta onde os memos são guardados (criada se não existir); obrigatório"));
    parser.parse(arguments);

    MemoCommandLine result;
    if (readHelp(parser, result))
        return result;
    result.options.service = readServiceOptions(parser);
    result.options.storage = parser.value(QStringLiteral("storage"));
    if (result.options.storage.isEmpty())
        throw UsageError(QStringLiteral("informe a pasta dos memos com --storage"));
    return readPrintConfig(parser, result);
}

} // namespace crivex::servers
