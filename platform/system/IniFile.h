#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace crivex {

// A read-only ini file in the form the host writes: "[Section]" headers and "key=value" lines.
// The whole file is read once at construction; a missing or unreadable file reads as empty, so
// every read gives its default. Section and key names are matched without regard to letter case;
// the first occurrence of a key wins. Keys and values lose the blanks around them, and a value
// wrapped in a pair of matching quotes loses the quotes. Lines starting with ";" or "#" are
// comments. The file is UTF-8 (a byte order mark is skipped).
class IniFile {
public:
    explicit IniFile(const QString &path);

    const QString &fileName() const { return path_; }
    bool exists() const { return exists_; }

    bool sectionExists(const QString &section) const;
    bool valueExists(const QString &section, const QString &key) const;
    QStringList sections() const;
    QStringList keys(const QString &section) const;

    // The value as text; the default when the key is absent (a present empty value is "").
    QString readString(const QString &section, const QString &key,
                       const QString &defaultValue = {}) const;
    // The value as an integer; the default when the key is absent or its value is no integer.
    int readInteger(const QString &section, const QString &key, int defaultValue) const;
    // An integer value: 0 is false, any other integer true; absent or no integer gives the
    // default.
    bool readBool(const QString &section, const QString &key, bool defaultValue) const;

    // Integer syntax of the readers: blanks around, an optional sign, then decimal digits; the
    // value must fit 32 bits.
    static std::optional<int> parseInteger(QStringView text);

private:
    struct Entry {
        QString key;
        QString value;
    };
    struct Section {
        QString name;
        std::vector<Entry> entries;
    };
    const Section *findSection(const QString &name) const;
    const Entry *findEntry(const QString &section, const QString &key) const;

    QString path_;
    bool exists_ = false;
    std::vector<Section> sections_;
};

} // namespace crivex
