/*
 * Builds the command line of zel-memo on top of the shared service options, and reads the memo
 * limits in functions of their own so that another service can offer the same two options.
 * Declaring, parsing, answering help, reading and answering --print-config happen in that order.
 */
#include "servers/memo/MemoOptions.h"

namespace crivex::servers {

void addMemoLimitOptions(OptionParser &parser)
{
    parser.addOption(QStringLiteral("max-memo-areas"), QStringLiteral("N"),
                     QStringLiteral("caminhos de memos diferentes (áreas) que a pasta guarda; um caminho novo além "
                                    "deles é recusado"),
                     QString::number(MemoLimits{}.maxAreas));
    // The default is shown in the option's unit: 4 MiB becomes 4096 KiB, which readMemoLimits
    // multiplies back to bytes.
    parser.addOption(QStringLiteral("max-memo-kb"), QStringLiteral("N"),
                     QStringLiteral("tamanho máximo de um memo, em KiB"), QString::number(MemoLimits{}.maxMemoBytes / 1024));
}

MemoLimits readMemoLimits(const OptionParser &parser)
{
    MemoLimits limits;
    limits.maxAreas = int(parser.integer(QStringLiteral("max-memo-areas"), 1, 10000000));
    limits.maxMemoBytes = parser.integer(QStringLiteral("max-memo-kb"), 1, 1024 * 1024) * 1024;
    return limits;
}

MemoCommandLine parseMemoCommandLine(const QStringList &arguments)
{
    OptionParser parser(QStringLiteral("zel-memo"),
                        QStringLiteral("Serviço de memos dos clientes: atende /rizividizaravire.exe/getmemo e /setmemo."));
    // The 32 MiB body limit leaves room for form encoding, which can turn one byte into three: a 4
    // MiB memo may arrive as 12 MiB.
    addServiceOptions(parser, 8081, 32 * 1024);
    parser.addOption(QStringLiteral("storage"), QStringLiteral("PASTA"),
                     QStringLiteral("pasta onde os memos são guardados (criada se não existir); obrigatório"));
    addMemoLimitOptions(parser);
    parser.parse(arguments);

    MemoCommandLine result;
    // Before any value is checked, so --help works without the mandatory --storage.
    if (readHelp(parser, result))
        return result;
    result.options.service = readServiceOptions(parser);
    result.options.storage = parser.value(QStringLiteral("storage"));
    result.options.limits = readMemoLimits(parser);
    if (result.options.storage.isEmpty())
        throw UsageError(QStringLiteral("informe a pasta dos memos com --storage"));
    // Last, so that settings are printed only after they passed the checks above.
    return readPrintConfig(parser, result);
}

} // namespace crivex::servers
