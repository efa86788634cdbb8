/*
 * Holds a program's long options, fills them from the command line and optionally from a settings
 * file, and writes the help and the settings in force. Options must be declared, and
 * enableSettingsFile called if wanted, before parse; the readers such as value and integer come
 * after it. Command line and file store into the same option records, and the command line wins.
 * Bad input is reported by throwing UsageError with a text for the user.
 */
#include "platform/system/OptionParser.h"

#include <QFile>
#include <QSet>
#include <QStringDecoder>

namespace crivex {

namespace {

// The options that act instead of setting something: never in a settings file.
bool ActsOnly(const QString &name)
{
    // readSettingsFile refuses these names as unknown keys, so a settings file cannot pull in
    // another one, and settingsText leaves them out.
    return name == QLatin1String("help") || name == QLatin1String("version") || name == QLatin1String("config")
           || name == QLatin1String("print-config");
}

} // namespace

OptionParser::OptionParser(QString program, QString summary)
    : program_(std::move(program)), summary_(std::move(summary))
{
    addFlag(QStringLiteral("version"), QStringLiteral("mostra a versão e termina"));
}

void OptionParser::enableSettingsFile()
{
    // Without this call parse finds no "config" option, so it reads no file and rejects --config
    // as unknown.
    addOption(QStringLiteral("config"), QStringLiteral("ARQUIVO"),
              QStringLiteral("lê as opções de um arquivo ini (chaves com os nomes das opções longas); o que a linha "
                             "de comando informa vale sobre o arquivo"));
    addFlag(QStringLiteral("print-config"), QStringLiteral("mostra as configurações em vigor, no formato do arquivo, e termina"));
}

void OptionParser::addFlag(const QString &name, const QString &help)
{
    // The empty value name is what marks a flag; parse, readSettingsFile and the text writers test
    // for it. Options are searched in order, so a second one with the same name would not be
    // reached.
    options_.push_back(Option{name, {}, help, {}, false, {}, false, {}});
}

void OptionParser::addOption(const QString &name, const QString &valueName, const QString &help,
                             const QString &defaultValue, bool repeatable)
{
    options_.push_back(Option{name, valueName, help, defaultValue, repeatable, {}, false, {}});
}

OptionParser::Option *OptionParser::find(const QString &name)
{
    for (Option &option : options_)
        if (option.name == name)
            return &option;
    return nullptr;
}

const OptionParser::Option &OptionParser::get(const QString &name) const
{
    for (const Option &option : options_)
        if (option.name == name)
            return option;
    throw UsageError(QStringLiteral("opção desconhecida: --%1").arg(name)); // a programming slip
}

void OptionParser::parse(const QStringList &arguments)
{
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments[i];
        if (argument == QLatin1String("-h")) {
            find(QStringLiteral("help"))->set = true;
            continue;
        }
        if (!argument.startsWith(QLatin1String("--")) || argument.size() == 2)
            throw UsageError(QStringLiteral("argumento inesperado: %1").arg(argument));
        QString name = argument.mid(2);
        QString value;
        bool inlineValue = false;
        // Only the first "=" separates, so "--a=b=c" gives the value "b=c", and "--a=" gives an
        // empty value that still counts as set.
        if (const qsizetype eq = name.indexOf(u'='); eq >= 0) {
            value = name.mid(eq + 1);
            name = name.left(eq);
            inlineValue = true;
        }
        Option *option = find(name);
        if (!option)
            throw UsageError(QStringLiteral("opção desconhecida: --%1").arg(name));
        if (option->valueName.isEmpty()) {
            if (inlineValue)
                throw UsageError(QStringLiteral("a opção --%1 não recebe valor").arg(name));
            option->set = true;
            continue;
        }
        if (!inlineValue) {
            if (i + 1 >= arguments.size())
                throw UsageError(QStringLiteral("falta o valor da opção --%1").arg(name));
            // The next argument is taken whatever it looks like, even when it starts with "--".
            value = arguments[++i];
        }
        // For an option that is not repeatable the last one on the command line wins.
        if (option->set && !option->repeatable)
            option->values.clear();
        option->values << value;
        option->set = true;
    }
    // Read after the whole command line, so its options win wherever --config stands among them.
    if (const Option *config = find(QStringLiteral("config")); config && config->set)
        readSettingsFile(config->values.back());
}

void OptionParser::readSettingsFile(const QString &path)
{
    QFile file(path);
    if (!file.exists())
        throw UsageError(QStringLiteral("arquivo de configuração não encontrado: %1").arg(path));
    if (!file.open(QIODevice::ReadOnly))
        throw UsageError(QStringLiteral("não foi possível ler o arquivo de configuração %1: %2").arg(path, file.errorString()));
    const QByteArray bytes = file.readAll();
    QStringDecoder decode(QStringDecoder::Utf8);
    const QString text = decode(bytes);
    // The error state is known only after the conversion to QString above has run.
    if (decode.hasError())
        throw UsageError(QStringLiteral("o arquivo de configuração %1 não está em UTF-8").arg(path));

    // Taken before any line is read. Testing option->set inside the loop instead would make the
    // second line of a repeatable key look like a command-line value.
    QSet<QString> fromCommandLine;
    for (const Option &option : options_)
        if (option.set)
            fromCommandLine.insert(option.name);
    QSet<QString> seen;
    // Empty lines are kept, so n + 1 matches the line number an editor shows.
    const QStringList lines = text.split(u'\n');
    for (qsizetype n = 0; n < lines.size(); ++n) {
        const QString where = QStringLiteral("%1, linha %2").arg(path).arg(n + 1);
        const QString line = lines[n].trimmed();
        if (line.isEmpty() || line.startsWith(u'#') || line.startsWith(u';'))
            continue;
        // Section names are checked for form but otherwise ignored: keys mean the same under any
        // header.
        if (line.startsWith(u'[')) {
            if (!line.endsWith(u']') || line.size() < 3)
                throw UsageError(QStringLiteral("%1: seção malformada: %2").arg(where, line));
            continue;
        }
        const qsizetype eq = line.indexOf(u'=');
        if (eq <= 0)
            throw UsageError(QStringLiteral("%1: esperava \"chave = valor\": %2").arg(where, line));
        const QString key = line.left(eq).trimmed();
        QString value = line.mid(eq + 1).trimmed();
        // Quotes keep blanks at the ends of a value, which the trim above would otherwise remove.
        if (value.size() >= 2 && value.startsWith(u'"') && value.endsWith(u'"'))
            value = value.mid(1, value.size() - 2);
        Option *option = ActsOnly(key) ? nullptr : find(key);
        if (!option)
            throw UsageError(QStringLiteral("%1: chave desconhecida \"%2\"").arg(where, key));
        // Unlike on the command line, repeating a key here is an error unless the option is
        // repeatable.
        if (seen.contains(key) && !option->repeatable)
            throw UsageError(QStringLiteral("%1: chave repetida \"%2\"").arg(where, key));
        seen.insert(key);
        // Comes after the key checks, so an unknown or repeated key is reported even if the
        // command line overrides it; the value itself is not checked then.
        if (fromCommandLine.contains(key))
            continue;
        if (option->valueName.isEmpty()) {
            const QString flag = value.toLower();
            if (flag == QLatin1String("true") || flag == QLatin1String("sim") || flag == QLatin1String("1"))
                option->set = true;
            else if (flag == QLatin1String("false") || flag == QLatin1String("não") || flag == QLatin1String("0"))
                option->set = false;
            else
                throw UsageError(QStringLiteral("%1: o valor de \"%2\" deve ser true ou false (recebido: \"%3\")")
                                     .arg(where, key, value));
        } else {
            option->values << value;
            option->set = true;
        }
        // Remembers file and line so that integer can name the source of a bad value. For a
        // repeatable option the last line stays.
        option->origin = QStringLiteral(" (%1)").arg(where);
    }
}

bool OptionParser::isSet(const QString &name) const
{
    return get(name).set;
}

QString OptionParser::value(const QString &name) const
{
    const Option &option = get(name);
    // Falls back to the default and gives the last of several values, while values returns only
    // what was given, without the default.
    return option.values.isEmpty() ? option.defaultValue : option.values.back();
}

QStringList OptionParser::values(const QString &name) const
{
    return get(name).values;
}

qint64 OptionParser::integer(const QString &name, qint64 minimum, qint64 maximum) const
{
    bool ok = false;
    const qint64 number = value(name).toLongLong(&ok);
    // An option with neither value nor default reads as empty text, which is no number, so it ends
    // here too.
    if (!ok || number < minimum || number > maximum)
        throw UsageError(QStringLiteral("o valor de --%1%5 deve ser um número inteiro de %2 a %3 (recebido: \"%4\")")
                             .arg(name).arg(minimum).arg(maximum).arg(value(name), origin(name)));
    return number;
}

QString OptionParser::helpText() const
{
    QString text = QStringLiteral("Uso: %1 [opções]\n%2\n\nOpções:\n").arg(program_, summary_);
    for (const Option &option : options_) {
        QString flag = QStringLiteral("  --") + option.name;
        if (!option.valueName.isEmpty())
            flag += u' ' + option.valueName;
        // Pads but does not cut: "  --config ARQUIVO" has 18 characters and gets 13 blanks, while
        // a longer flag pushes its help text to the right.
        text += flag.leftJustified(31) + u' ' + option.help;
        if (!option.defaultValue.isEmpty())
            text += QStringLiteral(" (padrão: %1)").arg(option.defaultValue);
        text += u'\n';
    }
    return text;
}

QString OptionParser::versionText() const
{
    return program_ + u' ' + QStringLiteral(CRIVEX_VERSION);
}

QString OptionParser::origin(const QString &name) const
{
    return get(name).origin;
}

QString OptionParser::settingsText() const
{
    // Both header lines suit readSettingsFile: the first is a comment there and the second a
    // section header.
    QString text = QStringLiteral("# %1: as configurações em vigor\n[%2]\n").arg(versionText(), program_);
    for (const Option &option : options_) {
        if (ActsOnly(option.name))
            continue;
        if (option.valueName.isEmpty()) {
            text += option.name + (option.set ? QStringLiteral(" = true\n") : QStringLiteral(" = false\n"));
        } else if (!option.values.isEmpty()) {
            // A repeatable option gets a line for each value, the form in which readSettingsFile
            // collects them again.
            for (const QString &value : option.repeatable ? option.values : QStringList{option.values.back()})
                text += option.name + QStringLiteral(" = ") + value + u'\n';
        } else if (!option.defaultValue.isEmpty()) {
            text += option.name + QStringLiteral(" = ") + option.defaultValue + u'\n';
        } else {
            // Without value or default the key is written as a comment, so it is visible but
            // reading the text back does not set it to an empty value.
            text += QStringLiteral("# ") + option.name + QStringLiteral(" =\n");
        }
    }
    return text;
}

} // namespace crivex
