/*
 * Keeps a table column by column, with one 64-bit cell per row, a bitmap of null rows, and side
 * stores for texts and blobs. A text cell holds the offset and length of its slice in the column's
 * arena, not the characters. Columns change independently, so a caller must add or remove a row in
 * every column and keep the shared row count in step.
 */
#pragma once

// The column storage behind ClientDataSet, shared by its units (rows, packets). Not for users
// of the data set.

#include "platform/ClientDataSet.h"

#include <QStringDecoder>

#include <vector>

namespace crivex {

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
    // The row must be the index just past the last one. Row 64 needs bitmap word 1, so a word is
    // added when only one exists.
    void pushNull(quint32 row) {
        if ((row >> 6) >= nulls.size())
            nulls.push_back(0);
        cells.push_back(0);
        setNull(row, true);
        if (type == FieldType::Blob)
            blobs.emplace_back();
    }
    // The count passed in is the one before removal. Going from 65 rows to 64, (64 + 63) >> 6 is
    // 1, so the second bitmap word goes.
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
    // Appends even when the row already has a text, whose old characters stay in the arena. The
    // null bit is not touched, so a caller filling a null row must clear it.
    void setText(quint32 row, QStringView s) {
        const size_t offset = text.size();
        if (offset + size_t(s.size()) > 0xffffffffu)
            throw DataSetError(QStringLiteral("Limite de texto do conjunto de dados excedido"));
        text.insert(text.end(), s.utf16(), s.utf16() + s.size());
        cells[row] = (quint64(offset) << 32) | quint64(s.size());
    }
    // Widens ASCII directly; anything else goes through Qt's decoder.
    void setTextUtf8(quint32 row, const char *utf8, qsizetype length) {
        const size_t offset = text.size();
        if (offset + size_t(length) > 0xffffffffu)
            throw DataSetError(QStringLiteral("Limite de texto do conjunto de dados excedido"));
        bool ascii = true;
        for (qsizetype i = 0; i < length; ++i) {
            if (static_cast<unsigned char>(utf8[i]) >= 0x80) {
                ascii = false;
                break;
            }
        }
        size_t written = size_t(length);
        text.resize(offset + size_t(length));
        if (ascii) {
            char16_t *out = text.data() + offset;
            for (qsizetype i = 0; i < length; ++i)
                out[i] = static_cast<unsigned char>(utf8[i]);
        } else {
            QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
            QChar *out = reinterpret_cast<QChar *>(text.data() + offset);
            // UTF-8 yields at most one UTF-16 unit per byte, so the space is sized by bytes and
            // the surplus cut afterwards.
            QChar *end = decoder.appendToBuffer(out, QByteArrayView(utf8, length));
            written = size_t(end - out);
            text.resize(offset + written);
        }
        cells[row] = (quint64(offset) << 32) | quint64(written);
    }
    void eraseRow(quint32 row, quint32 rowCount) {
        cells.erase(cells.begin() + row);
        if (type == FieldType::Blob)
            blobs.erase(blobs.begin() + row);
        // Ascending order reads each bit before it is overwritten.
        for (quint32 r = row; r + 1 < rowCount; ++r)
            setNull(r, isNull(r + 1));
        if (((rowCount - 1 + 63) >> 6) < nulls.size())
            nulls.pop_back();
    }
};

struct ClientDataSet::Storage {
    std::vector<Column> columns;
    quint32 rows = 0;
};

} // namespace crivex
