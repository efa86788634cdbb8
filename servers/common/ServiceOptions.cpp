/*
 * Declares the command line options that the services share and turns their parsed values into a
 * ServiceOptions. The two functions work as halves around the caller's parse call:
 * addServiceOptions names each option with its help text and default, the parser reads the
 * arguments, and readServiceOptions fetches the values by the same names, gives the accepted
 * ranges and converts units. An option renamed or given another unit in one half must change in
 * the other too.
 */
#include "servers/common/ServiceOptions.h"

namespace crivex::servers {

// Has to run before the parser parses. The port and the body limit come from the caller because
// they differ by service: zel-memo passes 8081 and 32 * 1024, so its request bodies may reach 32
// MiB unless --max-request-kb says otherwise.
void addServiceOptions(OptionParser &parser, int defaultPort, qint64 defaultMaxRequestKb)
{
    parser.addFlag(QStringLiteral("help"), QStringLiteral("mostra esta ajuda e termina"));
    parser.enableSettingsFile();
    // Loopback by default: other machines reach the service only once --bind names another
    // address.
    parser.addOption(QStringLiteral("bind"), QStringLiteral("ENDEREÇO"),
                     QStringLiteral("endereço IP em que o serviço escuta"), QStringLiteral("127.0.0.1"));
    parser.addOption(QStringLiteral("port"), QStringLiteral("N"),
                     QStringLiteral("porta TCP; 0 escolhe uma porta livre"), QString::number(defaultPort));
    // The fixed defaults from here on repeat the member initializers of ServiceOptions (8 threads,
    // 30 and 5 seconds, 1000 and 64 connections, 256 MiB). readServiceOptions overwrites those
    // members, so the text here is what takes effect; keep both in step.
    parser.addOption(QStringLiteral("threads"), QStringLiteral("N"),
                     QStringLiteral("requisições atendidas ao mesmo tempo; um endereço de cliente ocupa no máximo "
                                    "um quarto delas (ao menos uma), e as suas demais esperam a vez"),
                     QStringLiteral("8"));
    parser.addOption(QStringLiteral("max-request-kb"), QStringLiteral("N"),
                     QStringLiteral("tamanho máximo do corpo de uma requisição, em KiB"),
                     QString::number(defaultMaxRequestKb));
    parser.addOption(QStringLiteral("request-timeout"), QStringLiteral("SEGUNDOS"),
                     QStringLiteral("prazo para o cliente enviar uma requisição inteira (cabeçalho e corpo), contado "
                                    "desde a conexão ou a resposta anterior"),
                     QStringLiteral("30"));
    parser.addOption(QStringLiteral("head-timeout"), QStringLiteral("SEGUNDOS"),
                     QStringLiteral("prazo para o cliente enviar o cabeçalho de uma requisição (e, com TLS, "
                                    "negociar a conexão), contado como o de --request-timeout; uma conexão que "
                                    "não diz nada não segura lugar por mais tempo que isso"),
                     QStringLiteral("5"));
    parser.addOption(QStringLiteral("io-timeout"), QStringLiteral("SEGUNDOS"),
                     QStringLiteral("prazo para o cliente receber uma resposta"), QStringLiteral("30"));
    parser.addOption(QStringLiteral("max-connections"), QStringLiteral("N"),
                     QStringLiteral("conexões abertas ao mesmo tempo, no total; além disso a conexão que espera "
                                    "há mais tempo por uma requisição é fechada para dar lugar à nova (503 só quando "
                                    "todas estão sendo atendidas)"),
                     QStringLiteral("1000"));
    parser.addOption(QStringLiteral("max-client-connections"), QStringLiteral("N"),
                     QStringLiteral("conexões abertas ao mesmo tempo por endereço de cliente, com a mesma regra"),
                     QStringLiteral("64"));
    parser.addOption(QStringLiteral("answer-budget-mb"), QStringLiteral("N"),
                     QStringLiteral("memória para as respostas e os corpos das requisições, somando todas as "
                                    "conexões, em MiB; quando acaba, as conexões cujos clientes não leem respostas "
                                    "maiores que a sua parte, ou ocupam ao menos a sua parte com um corpo que ainda "
                                    "chega ou espera a vez do cliente, são fechadas (as paradas há mais tempo "
                                    "primeiro), e uma resposta que ainda não cabe é recusada com a página de erro, um "
                                    "corpo com 503"),
                     QStringLiteral("256"));
    // Declared without a default, as is --tls-key: readServiceOptions takes an empty value as not
    // given.
    parser.addOption(QStringLiteral("tls-cert"), QStringLiteral("ARQUIVO"),
                     QStringLiteral("certificado do serviço (PEM, com a cadeia); com --tls-key o serviço só fala "
                                    "HTTPS (TLS 1.2 e 1.3) e recusa requisições em texto claro"));
    parser.addOption(QStringLiteral("tls-key"), QStringLiteral("ARQUIVO"),
                     QStringLiteral("chave privada do certificado (PEM); guarde-a legível só pelo serviço"));
}

ServiceOptions readServiceOptions(const OptionParser &parser)
{
    // ownThreads and requester have no option: they stay null here, and a service that wants them
    // sets them on the result.
    ServiceOptions options;
    options.bind = parser.value(QStringLiteral("bind"));
    if (options.bind.isEmpty())
        throw UsageError(QStringLiteral("o valor de --bind não pode ser vazio"));
    // Zero is in range on purpose, for a port the system picks. The upper bounds here and below
    // also keep the narrowing to int exact.
    options.port = int(parser.integer(QStringLiteral("port"), 0, 65535));
    options.threads = int(parser.integer(QStringLiteral("threads"), 1, 256));
    // KiB to bytes: 32768 becomes 33554432, and the largest accepted value is 1 GiB.
    options.maxRequestBytes = parser.integer(QStringLiteral("max-request-kb"), 1, 1024 * 1024) * 1024;
    options.requestTimeoutSeconds = int(parser.integer(QStringLiteral("request-timeout"), 1, 3600));
    options.headTimeoutSeconds = int(parser.integer(QStringLiteral("head-timeout"), 1, 3600));
    options.ioTimeoutSeconds = int(parser.integer(QStringLiteral("io-timeout"), 1, 3600));
    options.maxConnections = int(parser.integer(QStringLiteral("max-connections"), 1, 100000));
    options.maxConnectionsPerClient = int(parser.integer(QStringLiteral("max-client-connections"), 1, 100000));
    // MiB to bytes: 256 becomes 268435456, and the upper bound comes to 1 TiB.
    options.answerBudgetBytes = parser.integer(QStringLiteral("answer-budget-mb"), 1, 1024 * 1024) * 1024 * 1024;
    options.tlsCertificate = parser.value(QStringLiteral("tls-cert"));
    options.tlsKey = parser.value(QStringLiteral("tls-key"));
    // Comparing the two emptiness tests is an exclusive or: it throws when just one is given. With
    // both empty the service runs without TLS.
    if (options.tlsCertificate.isEmpty() != options.tlsKey.isEmpty())
        throw UsageError(QStringLiteral("--tls-cert e --tls-key vêm juntos: informe os dois ou nenhum"));
    return options;
}

} // namespace crivex::servers
