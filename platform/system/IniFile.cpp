/*
 * Parses an ini file once, in the constructor, into an ordered list of sections that each hold an
 * ordered list of entries; the other methods only search that list. Lookups go through findSection
 * and findEntry, which compare names without case, and the typed readers build on each other:
 * readBool calls readInteger, which calls parseInteger. Malformed lines are skipped silently.
 */
#include "platform/system/IniFile.h"

#include <QFile>

#include <limits>

namespace crivex {

namespace {

bool sameName(QStringView a, QStringView b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

QString unquoted(QString value)
{
    // A lone quote is both first and last character, so at least two are needed. Only one pair is
    // removed.
    if (value.size() >= 2) {
        const QChar first = value.front();
        if ((first == u'"' || first == u'\'') && value.back() == first)
            return value.mid(1, value.size() - 2);
    }
    return value;
}

} // namespace

IniFile::IniFile(const QString &path) : path_(path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    // Stays false as well for a file that is there but cannot be opened.
    exists_ = true;
    QByteArray bytes = file.readAll();
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);

    Section *current = nullptr;
    const QString text = QString::fromUtf8(bytes);
    for (QStringView line : QStringView(text).split(u'\n')) {
        line = line.trimmed(); // also drops the '\r' of CRLF files
        if (line.isEmpty() || line.front() == u';' || line.front() == u'#')
            continue;
        if (line.front() == u'[') {
            // For "[Geral]" the bracket is at 6 and the name is the 5 characters from index 1.
            // Without a closing bracket the rest of the line is the name; text after the bracket
            // is ignored.
            const qsizetype close = line.indexOf(u']');
            const QString name = line.mid(1, close < 0 ? -1 : close - 1).trimmed().toString();
            current = nullptr;
            // A header seen before reopens its section, so names in the list stay unique and
            // findSection can stop at the first match.
            for (Section &s : sections_)
                if (sameName(s.name, name))
                    current = &s;
            if (!current) {
                sections_.push_back(Section{name, {}});
                // push_back may move the sections in memory, so the pointer is taken after it.
                current = &sections_.back();
            }
            continue;
        }
        if (!current)
            continue; // keys before any section belong to none
        // The first "=" splits the line, so "a=b=c" gives the value "b=c". A line without one, or
        // with no key before it, is dropped.
        const qsizetype equals = line.indexOf(u'=');
        if (equals <= 0)
            continue;
        const QString key = line.left(equals).trimmed().toString();
        bool known = false;
        for (const Entry &e : current->entries)
            known = known || sameName(e.key, key);
        if (!known)
            current->entries.push_back(Entry{key, unquoted(line.mid(equals + 1).trimmed().toString())});
    }
}

const IniFile::Section *IniFile::findSection(const QString &name) const
{
    for (const Section &s : sections_)
        if (sameName(s.name, name))
            return &s;
    return nullptr;
}

const IniFile::Entry *IniFile::findEntry(const QString &section, const QString &key) const
{
    const Section *s = findSection(section);
    if (!s)
        return nullptr;
    for (const Entry &e : s->entries)
        if (sameName(e.key, key))
            return &e;
    return nullptr;
}

bool IniFile::sectionExists(const QString &section) const
{
    return findSection(section) != nullptr;
}

bool IniFile::valueExists(const QString &section, const QString &key) const
{
    return findEntry(section, key) != nullptr;
}

QStringList IniFile::sections() const
{
    QStringList names;
    for (const Section &s : sections_)
        names << s.name;
    return names;
}

QStringList IniFile::keys(const QString &section) const
{
    QStringList names;
    if (const Section *s = findSection(section))
        for (const Entry &e : s->entries)
            names << e.key;
    return names;
}

QString IniFile::readString(const QString &section, const QString &key,
                            const QString &defaultValue) const
{
    const Entry *e = findEntry(section, key);
    return e ? e->value : defaultValue;
}

int IniFile::readInteger(const QString &section, const QString &key, int defaultValue) const
{
    const Entry *e = findEntry(section, key);
    if (!e)
        return defaultValue;
    return parseInteger(e->value).value_or(defaultValue);
}

bool IniFile::readBool(const QString &section, const QString &key, bool defaultValue) const
{
    // Words such as "true" are no integer and so give the default.
    return readInteger(section, key, defaultValue ? 1 : 0) != 0;
}

std::optional<int> IniFile::parseInteger(QStringView text)
{
    text = text.trimmed();
    bool negative = false;
    if (!text.isEmpty() && (text.front() == u'-' || text.front() == u'+')) {
        negative = text.front() == u'-';
        text = text.mid(1);
    }
    if (text.isEmpty())
        return std::nullopt;
    qint64 value = 0;
    for (QChar c : text) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        value = value * 10 + (c.unicode() - u'0');
        // Allows 2147483648, one above the largest int, because -2147483648 needs that magnitude;
        // the check after the sign refuses the positive one. Stopping here also keeps long digit
        // strings from overflowing the 64-bit value.
        if (value > qint64(std::numeric_limits<int>::max()) + 1)
            return std::nullopt;
    }
    if (negative)
        value = -value;
    if (value > std::numeric_limits<int>::max())
        return std::nullopt;
    return int(value);
}

} // namespace crivex
