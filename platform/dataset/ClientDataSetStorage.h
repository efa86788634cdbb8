#pragma once

// The column storage behind ClientDataSet, shared by its units (rows, packets). Not for users
// of the data set.

#include "platform/dataset/ClientDataSet.h"

#include <QStringDecoder>
#include <QVariant>

#include <cstring>
#include <limits>

#include <vector>

namespace crivex {

// Helpers shared by the data set's units.
namespace cds {

inline constexpr quint32 npos = std::numeric_limits<quint32>::max();
inline constexpr qint64 msecsPerDay = 86400000;

inline bool isTextType(FieldType t) { return t == FieldType::String || t == FieldType::Memo; }

// A variant's value in place; only for variants known to hold a T.
template <typename T> inline const T &variantRef(const QVariant &v) {
    Q_ASSERT(v.metaType() == QMetaType::fromType<T>());
    return *static_cast<const T *>(v.constData());
}

// The text of a variant without a copy when it already holds a QString.
inline QString textOf(const QVariant &v) {
    return v.typeId() == QMetaType::QString ? *static_cast<const QString *>(v.constData()) : v.toString();
}

// The value already has the form the field keeps, so conversion can be skipped.
inline bool alreadyCanonical(FieldType type, int size, const QVariant &v) {
    switch (v.typeId()) {
    case QMetaType::QString:
        return type == FieldType::Memo || (type == FieldType::String && (size <= 0 || variantRef<QString>(v).size() <= size));
    case QMetaType::Int:
        return type == FieldType::Integer;
    case QMetaType::Double:
        return type == FieldType::Float;
    case QMetaType::QDate:
        return type == FieldType::Date;
    default:
        return false;
    }
}

// Hash of the key texts: eight bytes a step, enough mixing for a table that compares values anyway.
inline size_t hashText(QStringView s) {
    const char16_t *p = s.utf16();
    qsizetype n = s.size();
    quint64 h = 0xcbf29ce484222325ull ^ quint64(n);
    for (; n >= 4; n -= 4, p += 4) {
        quint64 chunk;
        std::memcpy(&chunk, p, sizeof chunk);
        h = (h ^ chunk) * 0x9e3779b97f4a7c15ull;
        h ^= h >> 29;
    }
    for (; n > 0; --n, ++p)
        h = (h ^ *p) * 0x100000001b3ull;
    return size_t(h ^ (h >> 32));
}

// UTF-8 to UTF-16 for the texts Firebird sends: ASCII and well-formed sequences of two and
// three bytes; -1 (nothing promised about out) for anything else, or for a byte order mark at
// the start. out has room for length code units.
inline qsizetype decodeUtf8(const unsigned char *in, qsizetype length, char16_t *out) {
    char16_t *const start = out;
    qsizetype i = 0;
    while (i < length) {
        // Eight plain ASCII bytes at a time: most texts of a fetch are.
        if (i + 8 <= length) {
            quint64 word;
            std::memcpy(&word, in + i, sizeof word);
            if (!(word & 0x8080808080808080ull)) {
                for (int k = 0; k < 8; ++k)
                    out[k] = char16_t(in[i + k]);
                out += 8;
                i += 8;
                continue;
            }
        }
        const unsigned c = in[i];
        if (c < 0x80) {
            *out++ = char16_t(c);
            ++i;
        } else if (c >= 0xC2 && c <= 0xDF) {
            if (i + 1 >= length || (in[i + 1] & 0xC0) != 0x80)
                return -1;
            *out++ = char16_t(((c & 0x1F) << 6) | (in[i + 1] & 0x3F));
            i += 2;
        } else if (c >= 0xE0 && c <= 0xEF) {
            if (i + 2 >= length || (in[i + 1] & 0xC0) != 0x80 || (in[i + 2] & 0xC0) != 0x80)
                return -1;
            const unsigned code = ((c & 0x0F) << 12) | ((in[i + 1] & 0x3F) << 6) | (in[i + 2] & 0x3F);
            if (code < 0x800 || (code >= 0xD800 && code <= 0xDFFF) || (code == 0xFEFF && i == 0))
                return -1;
            *out++ = char16_t(code);
            i += 3;
        } else {
            return -1;
        }
    }
    return out - start;
}

inline size_t mixHash(size_t seed, size_t h) { return seed ^ (h + 0x9e3779b97f4a7c15ull + (seed << 6) + (seed >> 2)); }
inline constexpr size_t nullHash = 0x5bd1e995u;

} // namespace cds

// Storage: one column per field, 8-byte cells, texts in one UTF-16 arena per column.

struct ClientDataSet::Column {
    FieldType type;
    std::vector<quint64> cells;
    std::vector<quint64> nulls; // bit set: the cell is null
    std::vector<char16_t> text;
    std::vector<QByteArray> blobs;

    bool isNull(quint32 row) const { return (nulls[row >> 6] >> (row & 63)) & 1u; }
    void setNull(quint32 row, bool null) {
        const quint64 bit = quint64(1) << (row & 63);
        if (null)
            nulls[row >> 6] |= bit;
        else
            nulls[row >> 6] &= ~bit;
    }
    void pushNull(quint32 row) {
        if ((row >> 6) >= nulls.size())
            nulls.push_back(0);
        cells.push_back(0);
        setNull(row, true);
        if (type == FieldType::Blob)
            blobs.emplace_back();
    }
    void popRow(quint32 rowCount) {
        cells.pop_back();
        if (type == FieldType::Blob)
            blobs.pop_back();
        if (((rowCount - 1 + 63) >> 6) < nulls.size())
            nulls.pop_back();
    }
    QStringView textAt(quint32 row) const {
        const quint64 c = cells[row];
        return QStringView(text.data() + (c >> 32), qsizetype(c & 0xffffffffu));
    }
    void setText(quint32 row, QStringView s) {
        const size_t offset = text.size();
        if (offset + size_t(s.size()) > 0xffffffffu)
            throw DataSetError(QStringLiteral("Limite de texto do conjunto de dados excedido"));
        text.insert(text.end(), s.utf16(), s.utf16() + s.size());
        cells[row] = (quint64(offset) << 32) | quint64(s.size());
    }
    // Decodes well-formed UTF-8 of up to three bytes a character itself; anything else (four
    // bytes, malformed input, a leading byte order mark) goes through Qt's decoder, which gives
    // the same text for the rest and keeps its own rules for these.
    void setTextUtf8(quint32 row, const char *utf8, qsizetype length) {
        const size_t offset = text.size();
        if (offset + size_t(length) > 0xffffffffu)
            throw DataSetError(QStringLiteral("Limite de texto do conjunto de dados excedido"));
        // UTF-16 never needs more code units than UTF-8 has bytes.
        text.resize(offset + size_t(length));
        char16_t *out = text.data() + offset;
        qsizetype written = cds::decodeUtf8(reinterpret_cast<const unsigned char *>(utf8), length, out);
        if (written < 0) {
            QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
            QChar *begin = reinterpret_cast<QChar *>(out);
            written = decoder.appendToBuffer(begin, QByteArrayView(utf8, length)) - begin;
        }
        text.resize(offset + size_t(written));
        cells[row] = (quint64(offset) << 32) | quint64(written);
    }
    void eraseRow(quint32 row, quint32 rowCount) {
        cells.erase(cells.begin() + row);
        if (type == FieldType::Blob)
            blobs.erase(blobs.begin() + row);
        for (quint32 r = row; r + 1 < rowCount; ++r)
            setNull(r, isNull(r + 1));
        if (((rowCount - 1 + 63) >> 6) < nulls.size())
            nulls.pop_back();
    }
};

struct ClientDataSet::Storage {
    std::vector<Column> columns;
    quint32 rows = 0;

    // No rows, and the columns keep their room.
    void empty() {
        for (Column &c : columns) {
            c.cells.clear();
            c.nulls.clear();
            c.text.clear();
            c.blobs.clear();
        }
        rows = 0;
    }
};

// Hash of the key values of every row for one list of fields, kept up to date on post.
// Open addressing with linear probing: no allocation per row, and a probe reads one cache line.
struct ClientDataSet::LookupHash {
    static constexpr quint32 empty = cds::npos;
    static constexpr quint32 removed = cds::npos - 1;
    struct Slot {
        size_t hash;
        quint32 row;
    };
    std::vector<int> fields;
    std::vector<Slot> table = std::vector<Slot>(16, Slot{0, empty});
    size_t used = 0; // live and removed table

    void insert(size_t hash, quint32 row) {
        if ((used + 1) * 2 > table.size())
            grow();
        size_t i = hash & (table.size() - 1);
        while (table[i].row != empty && table[i].row != removed)
            i = (i + 1) & (table.size() - 1);
        if (table[i].row == empty)
            ++used;
        table[i] = Slot{hash, row};
    }
    void erase(size_t hash, quint32 row) {
        for (size_t i = hash & (table.size() - 1); table[i].row != empty; i = (i + 1) & (table.size() - 1)) {
            if (table[i].row == row && table[i].hash == hash) {
                table[i].row = removed;
                return;
            }
        }
    }
    template <typename Fn> void forEach(size_t hash, Fn fn) const {
        for (size_t i = hash & (table.size() - 1); table[i].row != empty; i = (i + 1) & (table.size() - 1))
            if (table[i].hash == hash && table[i].row != removed)
                fn(table[i].row);
    }
    void grow() {
        std::vector<Slot> old(table.size() * 2, Slot{0, empty});
        old.swap(table);
        used = 0;
        for (const Slot &s : old)
            if (s.row != empty && s.row != removed)
                insert(s.hash, s.row);
    }
};

} // namespace crivex
