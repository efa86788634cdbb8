#include "platform/system/OptionParser.h"

namespace crivex {

OptionParser::OptionParser(QString program, QString summary)
    : program_(std::move(program)), summary_(std::move(summary))
{
}

void OptionParser::addFlag(const QString &name, const QString &help)
{
    options_.push_back(Option{name, {}, help, {}, false, {}, false});
}

void OptionParser::addOption(const QString &name, const QString &valueName, const QString &help,
                             const QString &defaultValue, bool repeatable)
{
    options_.push_back(Option{name, valueName, help, defaultValue, repeatable, {}, false});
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
            value = arguments[++i];
        }
        if (option->set && !option->repeatable)
            option->values.clear();
        option->values << value;
        option->set = true;
    }
}

bool OptionParser::isSet(const QString &name) const
{
    return get(name).set;
}

QString OptionParser::value(const QString &name) const
{
    const Option &option = get(name);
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
    if (!ok || number < minimum || number > maximum)
        throw UsageError(QStringLiteral("o valor de --%1 deve ser um número inteiro de %2 a %3 (recebido: \"%4\")")
                             .arg(name).arg(minimum).arg(maximum).arg(value(name)));
    return number;
}

QString OptionParser::helpText() const
{
    QString text = QStringLiteral("Uso: %1 [opções]\n%2\n\nOpções:\n").arg(program_, summary_);
    for (const Option &option : options_) {
        QString flag = QStringLiteral("  --") + option.name;
        if (!option.valueName.isEmpty())
            flag += u' ' + option.valueName;
        text += flag.leftJustified(31) + u' ' + option.help;
        if (!option.defaultValue.isEmpty())
            text += QStringLiteral(" (padrão: %1)").arg(option.defaultValue);
        text += u'\n';
    }
    return text;
}

} // namespace crivex
