/*
 * Declares the options common to the services and turns the parsed values into a ServiceOptions. A
 * program calls addServiceOptions(), may add options of its own, parses, and then calls
 * readServiceOptions(); the option names in the two functions must match.
 */
#include "servers/common/ServiceOptions.h"

namespace crivex::servers {

// The port and the body limit are parameters because they differ by service; the other defaults
// are fixed here. They repeat the initial values in ServiceOptions, so change both together.
void addServiceOptions(OptionParser &parser, int defaultPort, qint64 defaultMaxRequestKb)
{
    parser.addFlag(QStringLiteral("help"), QStringLiteral("mostra esta ajuda e termina"));
    parser.addOption(QStringLiteral("bind"), QStringLiteral("ENDEREÇO"),
                     QStringLiteral("endereço IP em que o serviço escuta"), QStringLiteral("127.0.0.1"));
    parser.addOption(QStringLiteral("port"), QStringLiteral("N"),
                     QStringLiteral("porta TCP; 0 escolhe uma porta livre"), QString::number(defaultPort));
    parser.addOption(QStringLiteral("threads"), QStringLiteral("N"),
                     QStringLiteral("requisições atendidas ao mesmo tempo"), QStringLiteral("8"));
    parser.addOption(QStringLiteral("max-request-kb"), QStringLiteral("N"),
                     QStringLiteral("tamanho máximo do corpo de uma requisição, em KiB"),
                     QString::number(defaultMaxRequestKb));
    parser.addOption(QStringLiteral("request-timeout"), QStringLiteral("SEGUNDOS"),
                     QStringLiteral("prazo para o cliente enviar uma requisição inteira (cabeçalho e corpo), contado "
                                    "desde a conexão ou a resposta anterior"),
                     QStringLiteral("30"));
    parser.addOption(QStringLiteral("io-timeout"), QStringLiteral("SEGUNDOS"),
                     QStringLiteral("prazo para o cliente receber uma resposta"), QStringLiteral("30"));
    parser.addOption(QStringLiteral("max-connections"), QStringLiteral("N"),
                     QStringLiteral("conexões abertas ao mesmo tempo, no total; as demais recebem 503"),
                     QStringLiteral("1000"));
    parser.addOption(QStringLiteral("max-client-connections"), QStringLiteral("N"),
                     QStringLiteral("conexões abertas ao mesmo tempo por endereço de cliente; as demais recebem 503"),
                     QStringLiteral("64"));
}

// Assigns every field of ServiceOptions, so the struct's own initial values do not survive this
// call.
ServiceOptions readServiceOptions(const OptionParser &parser)
{
    ServiceOptions options;
    options.bind = parser.value(QStringLiteral("bind"));
    // Only emptiness is checked here; whether the text is an IP address shows when the service
    // binds.
    if (options.bind.isEmpty())
        throw UsageError(QStringLiteral("o valor de --bind não pode ser vazio"));
    options.port = int(parser.integer(QStringLiteral("port"), 0, 65535));
    options.threads = int(parser.integer(QStringLiteral("threads"), 1, 256));
    // From KiB to bytes: 32768 becomes 33554432, and the upper bound of 1048576 KiB gives 1 GiB,
    // still within an int for whoever narrows it.
    options.maxRequestBytes = parser.integer(QStringLiteral("max-request-kb"), 1, 1024 * 1024) * 1024;
    options.requestTimeoutSeconds = int(parser.integer(QStringLiteral("request-timeout"), 1, 3600));
    options.ioTimeoutSeconds = int(parser.integer(QStringLiteral("io-timeout"), 1, 3600));
    options.maxConnections = int(parser.integer(QStringLiteral("max-connections"), 1, 100000));
    // Not compared with the total: with 10 in all and 64 per client, the total is reached first
    // and the client limit has no effect.
    options.maxConnectionsPerClient = int(parser.integer(QStringLiteral("max-client-connections"), 1, 100000));
    return options;
}

} // namespace crivex::servers
