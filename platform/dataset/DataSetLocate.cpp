// Finding rows: locate, with a hash of the key fields for repeated exact searches.

#include "platform/dataset/ClientDataSetStorage.h"

namespace crivex {

using namespace cds;

// Hash of one stored row's key, mixed in the order of fields. The key side in locate has to take
// the same branch for each kind of column and mix in the same order, or equal keys would land in
// different places of the table. It reads the columns directly, so it is not for calculated
// fields. The row number is the storage one, not a position in the view.
size_t ClientDataSet::rowKeyHash(int physical, const std::vector<int> &fields) const {
    size_t h = 0;
    for (int f : fields) {
        const Column &c = storage_->columns[size_t(f)];
        const quint32 row = quint32(physical);
        size_t fh;
        if (c.isNull(row))
            fh = nullHash;
        else if (isTextType(c.type))
            fh = hashText(c.textAt(row));
        else if (c.type == FieldType::Blob)
            fh = qHash(c.blobs[row]);
        else
            fh = std::hash<quint64>{}(c.cells[row]);
        h = mixHash(h, fh);
    }
    return h;
}

// Enters one row in the current lookup, if a search has built one. The insert does not look for an
// older entry of the same row, so a second call leaves the row in the table twice.
void ClientDataSet::lookupAdd(int physical) {
    if (lookup_)
        lookup_->insert(rowKeyHash(physical, lookup_->fields), quint32(physical));
}

// Moves the cursor to the first matching row in view order and returns true. When nothing matches,
// the cursor, bof_ and eof_ stay as they were.
bool ClientDataSet::locate(const QString &fieldNames, const QVariantList &values, LocateOptions options) {
    checkBrowseMode();
    if (fieldNames != locateNames_ || locateFields_.empty()) {
        // Resolved into a local first, so that an unknown name leaves the previous names and
        // indexes together as a valid pair. Spaces and empty parts are dropped: "A; ;B" gives two
        // fields.
        std::vector<int> resolved;
        for (const QString &name : fieldNames.split(u';')) {
            const QString trimmed = name.trimmed();
            if (!trimmed.isEmpty())
                resolved.push_back(fieldByName(trimmed).index());
        }
        locateFields_ = std::move(resolved);
        locateNames_ = fieldNames;
    }
    const std::vector<int> &fields = locateFields_;
    if (fields.empty() || int(fields.size()) != int(values.size()))
        throw DataSetError(QStringLiteral("Locate: número de campos e valores diferente"));

    // Values in the fields' own form; a value that cannot be one finds nothing.
    QVariantList &keys = locateKeys_;
    keys.clear();
    bool anyCalc = false;
    try {
        for (size_t i = 0; i < fields.size(); ++i) {
            const Field &f = *fields_[size_t(fields[i])];
            anyCalc = anyCalc || f.fieldKind() == FieldKind::Calculated;
            const QVariant &v = values[int(i)];
            // After this a text key is either null or holds a QString, which the
            // variantRef<QString> below relies on.
            if (isTextType(f.dataType()))
                keys.push_back(v.typeId() == QMetaType::QString || v.isNull() ? v : QVariant(v.toString()));
            else
                keys.push_back(alreadyCanonical(f.dataType(), 0, v) ? v : toFieldValue(f.dataType(), 0, v, f.fieldName()));
        }
    } catch (const ConversionError &) {
        return false;
    }

    // The hash covers whole, case-sensitive values read from storage. Partial or case-insensitive
    // keys and calculated fields go through the scan at the end.
    const bool exact = options == 0 && !anyCalc;
    if (exact) {
        // Only one lookup is kept. The first exact search on a field list reads all the rows and
        // later ones reuse the table; switching between two lists, or just their order, rebuilds
        // it at each switch.
        if (!lookup_ || lookup_->fields != fields) {
            lookup_ = std::make_unique<LookupHash>();
            lookup_->fields = fields;
            for (quint32 r = 0; r < storage_->rows; ++r)
                lookup_->insert(rowKeyHash(int(r), fields), r);
        }
        size_t h = 0;
        for (size_t i = 0; i < fields.size(); ++i) {
            const QVariant &k = keys[int(i)];
            const Column &c = storage_->columns[size_t(fields[i])];
            size_t fh;
            if (!k.isValid() || k.isNull()) {
                fh = nullHash;
            } else if (isTextType(c.type)) {
                fh = hashText(variantRef<QString>(k));
            } else if (c.type == FieldType::Blob) {
                fh = qHash(k.toByteArray());
            } else {
                // Encode as the cell would be, through a scratch row-less conversion.
                fh = std::hash<quint64>{}(cellOf(c.type, k));
            }
            h = mixHash(h, fh);
        }
        quint32 best = npos;
        // Candidates come in table order, so the one with the lowest view position is kept. If
        // rows 3 and 7 match at positions 5 and 2, row 7 wins whichever is met first. Rows the
        // filter hides have npos and are skipped. The full comparison comes last because it costs
        // the most, and it is needed because different keys can share a hash.
        lookup_->forEach(h, [&](quint32 row) {
            const quint32 pos = viewPos_[row];
            if (pos == npos || (best != npos && pos >= viewPos_[best]))
                return;
            if (rowMatches(int(row), fields, keys, 0))
                best = row;
        });
        if (best == npos)
            return false;
        cursor_ = int(viewPos_[best]);
        bof_ = eof_ = false;
        return true;
    }
    // Goes from the top of the view, not from the cursor, so the first hit is the same row the
    // hash would choose.
    for (size_t pos = 0; pos < view_.size(); ++pos) {
        if (rowMatches(int(view_[pos]), fields, keys, options)) {
            cursor_ = int(pos);
            bof_ = eof_ = false;
            return true;
        }
    }
    return false;
}

// Encodes a value as its 8-byte cell, so that hashing and equality can work on plain bits. Text
// and blob values do not belong here; the callers handle them before.
quint64 ClientDataSet::cellOf(FieldType type, const QVariant &v) {
    switch (type) {
    case FieldType::Float: {
        double d = v.toDouble();
        // Also true for -0.0, which has other bits than 0.0; both become 0.0 so that they match.
        if (d == 0)
            d = 0;
        quint64 c;
        std::memcpy(&c, &d, sizeof c);
        return c;
    }
    case FieldType::Currency:
        // Kept in units of a ten-thousandth: 12.34 becomes 123400.
        return quint64(std::llround(v.toDouble() * 10000.0));
    case FieldType::Date:
        return quint64(v.toDate().toJulianDay());
    case FieldType::DateTime: {
        const QDateTime d = v.toDateTime();
        // Milliseconds on a day count: 2000-01-01 06:00 is 2451545 * 86400000 + 21600000 =
        // 211813509600000. Date and time are taken as the value shows them, with no change of time
        // zone.
        return quint64(d.date().toJulianDay() * msecsPerDay + d.time().msecsSinceStartOfDay());
    }
    case FieldType::Time:
        return quint64(v.toTime().msecsSinceStartOfDay());
    case FieldType::Boolean:
        return v.toBool() ? 1 : 0;
    case FieldType::SmallInt:
    case FieldType::Integer:
        // Reads the int in place, so the variant must really hold one. Negative values keep their
        // sign across the 64 bits, and compareCells reads them back as qint64.
        return quint64(qint64(variantRef<int>(v)));
    default:
        return quint64(variantRef<qlonglong>(v));
    }
}

// Checks one storage row against keys that locate has already converted; fields and keys run in
// parallel. All fields must match, and a null key matches only a null cell.
bool ClientDataSet::rowMatches(int physical, const std::vector<int> &fields, const QVariantList &keys,
                               LocateOptions options) const {
    const bool partial = options & quint8(LocateOption::PartialKey);
    const Qt::CaseSensitivity cs = (options & quint8(LocateOption::CaseInsensitive)) ? Qt::CaseInsensitive : Qt::CaseSensitive;
    for (size_t i = 0; i < fields.size(); ++i) {
        const int f = fields[i];
        const QVariant &k = keys[int(i)];
        const FieldKind kind = fields_[size_t(f)]->fieldKind();
        const Column &c = storage_->columns[size_t(f)];
        const bool keyNull = !k.isValid() || k.isNull();
        if (kind == FieldKind::Calculated) {
            // A calculated field is worked out for the row and compared as a variant, since the
            // search cannot take it from the column.
            const QVariant v = valueOfRow(physical, f);
            if (keyNull != (!v.isValid() || v.isNull()))
                return false;
            if (!keyNull && v != k)
                return false;
            continue;
        }
        const bool cellNull = c.isNull(quint32(physical));
        if (keyNull || cellNull) {
            if (keyNull != cellNull)
                return false;
            continue;
        }
        if (isTextType(c.type)) {
            const QStringView v = c.textAt(quint32(physical));
            // textOf may return a temporary; binding it to a const reference keeps it alive to the
            // end of the block.
            const QString &key = textOf(k);
            // An empty partial key matches any text that is not null. Partial applies to text
            // alone: number and date keys in the same search still have to match whole.
            if (partial ? !v.startsWith(key, cs) : v.compare(key, cs) != 0)
                return false;
        } else if (c.type == FieldType::Blob) {
            if (c.blobs[size_t(physical)] != k.toByteArray())
                return false;
        } else if (c.cells[size_t(physical)] != cellOf(c.type, k)) {
            return false;
        }
    }
    return true;
}

} // namespace crivex
