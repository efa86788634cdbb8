// Order of the data set's rows: index definitions, the current order and the sort that builds
// the view.

#include "platform/dataset/ClientDataSetStorage.h"
#include "platform/dataset/DataSetFilter.h"

#include <algorithm>
#include <array>

namespace crivex {

using namespace cds;

namespace {

// Folds case and accents of the Latin range once, so that index comparisons cost one table
// look-up per character.
const std::array<char16_t, 0x250> &foldTable() {
    static const std::array<char16_t, 0x250> table = [] {
        std::array<char16_t, 0x250> t{};
        for (char16_t c = 0; c < 0x250; ++c) {
            QChar ch(c);
            const QString decomposed = ch.decomposition();
            if (!decomposed.isEmpty() && ch.decompositionTag() == QChar::Canonical)
                ch = decomposed.at(0);
            t[c] = ch.toCaseFolded().unicode();
        }
        return t;
    }();
    return table;
}

inline char16_t foldChar(char16_t c, const std::array<char16_t, 0x250> &table) {
    return c < 0x250 ? table[c] : QChar(c).toCaseFolded().unicode();
}

} // namespace

int compareText(QStringView a, QStringView b) {
    const auto &table = foldTable();
    const qsizetype n = std::min(a.size(), b.size());
    const char16_t *pa = a.utf16();
    const char16_t *pb = b.utf16();
    for (qsizetype i = 0; i < n; ++i) {
        if (pa[i] == pb[i])
            continue;
        const char16_t fa = foldChar(pa[i], table);
        const char16_t fb = foldChar(pb[i], table);
        if (fa != fb)
            return fa < fb ? -1 : 1;
    }
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    const int exact = a.compare(b);
    return exact < 0 ? -1 : exact > 0 ? 1 : 0;
}


void ClientDataSet::addIndexDef(const IndexDef &def) {
    for (const auto &d : indexDefs_)
        if (d.name.compare(def.name, Qt::CaseInsensitive) == 0)
            throw DataSetError(QStringLiteral("Índice '%1' duplicado").arg(def.name));
    indexDefs_.push_back(def);
}

void ClientDataSet::clearIndexDefs() {
    indexDefs_.clear();
    if (!indexName_.isEmpty()) {
        indexName_.clear();
        applyOrder();
    }
}

std::vector<ClientDataSet::OrderKey> ClientDataSet::resolveOrder(const QString &fieldNames, bool descending) const {
    std::vector<OrderKey> keys;
    const QStringList names = fieldNames.split(u';');
    for (const QString &raw : names) {
        const QString name = raw.trimmed();
        if (name.isEmpty())
            continue;
        const Field &f = fieldByName(name);
        if (f.fieldKind() == FieldKind::Calculated)
            throw DataSetError(QStringLiteral("O campo calculado '%1' não pode ser usado em um índice").arg(f.fieldName()));
        if (f.dataType() == FieldType::Memo || f.dataType() == FieldType::Blob)
            throw DataSetError(QStringLiteral("O campo '%1' do tipo %2 não pode ser usado em um índice")
                                   .arg(f.fieldName(), fieldTypeName(f.dataType())));
        keys.push_back(OrderKey{f.index(), descending});
    }
    return keys;
}

void ClientDataSet::prepareOrder() {
    order_.clear();
    if (!indexName_.isEmpty()) {
        for (const auto &d : indexDefs_)
            if (d.name.compare(indexName_, Qt::CaseInsensitive) == 0)
                order_ = resolveOrder(d.fields, d.descending);
    } else if (!indexFieldNames_.isEmpty()) {
        order_ = resolveOrder(indexFieldNames_, false);
    }
}

void ClientDataSet::setIndexName(const QString &name) {
    if (!name.isEmpty()) {
        const IndexDef *def = nullptr;
        for (const auto &d : indexDefs_)
            if (d.name.compare(name, Qt::CaseInsensitive) == 0)
                def = &d;
        if (!def)
            throw DataSetError(QStringLiteral("Índice '%1' não encontrado").arg(name));
        resolveOrder(def->fields, def->descending); // validates before anything changes
    }
    indexName_ = name;
    indexFieldNames_.clear();
    applyOrder();
}

void ClientDataSet::setIndexFieldNames(const QString &names) {
    if (!names.trimmed().isEmpty())
        resolveOrder(names, false);
    indexFieldNames_ = names.trimmed();
    indexName_.clear();
    applyOrder();
}

void ClientDataSet::applyOrder() {
    if (state_ == DataSetState::Inactive || fields_.empty())
        return;
    checkBrowseMode();
    const int current = physicalRow();
    prepareOrder();
    rebuildView();
    positionOn(current);
}

void ClientDataSet::positionOn(int physical) {
    if (physical >= 0 && size_t(physical) < viewPos_.size() && viewPos_[size_t(physical)] != npos) {
        cursor_ = int(viewPos_[size_t(physical)]);
        bof_ = eof_ = false;
    } else {
        cursor_ = 0;
        bof_ = true;
        eof_ = view_.empty();
    }
}

int ClientDataSet::compareCells(int field, quint32 a, quint32 b) const {
    const Column &c = storage_->columns[size_t(field)];
    const bool na = c.isNull(a);
    const bool nb = c.isNull(b);
    if (na || nb)
        return na == nb ? 0 : na ? -1 : 1; // nulls first
    if (isTextType(c.type))
        return compareText(c.textAt(a), c.textAt(b));
    if (c.type == FieldType::Float) {
        double x, y;
        std::memcpy(&x, &c.cells[a], sizeof x);
        std::memcpy(&y, &c.cells[b], sizeof y);
        return x < y ? -1 : x > y ? 1 : 0;
    }
    const qint64 x = qint64(c.cells[a]);
    const qint64 y = qint64(c.cells[b]);
    return x < y ? -1 : x > y ? 1 : 0;
}

int ClientDataSet::compareRows(int a, int b) const {
    for (const OrderKey &k : order_) {
        const int r = compareCells(k.field, quint32(a), quint32(b));
        if (r != 0)
            return k.descending ? -r : r;
    }
    return 0;
}

namespace {
// Sorts row numbers by a key taken out of the column first, so that the sort touches
// contiguous memory; std::stable_sort keeps equal keys in load order.
template <typename Key, typename Less>
void sortByKey(std::vector<quint32> &rows, const std::vector<Key> &keys, bool descending, Less less) {
    struct Item {
        Key key;
        quint32 row;
    };
    std::vector<Item> items(rows.size());
    for (size_t i = 0; i < rows.size(); ++i)
        items[i] = Item{keys[rows[i]], rows[i]};
    if (descending)
        std::stable_sort(items.begin(), items.end(), [&](const Item &x, const Item &y) { return less(y.key, x.key); });
    else
        std::stable_sort(items.begin(), items.end(), [&](const Item &x, const Item &y) { return less(x.key, y.key); });
    for (size_t i = 0; i < rows.size(); ++i)
        rows[i] = items[i].row;
}

// Sorts by a text column. Comparing whole texts in the column's pool jumps around the pool's
// memory at every comparison, so the sort goes by eight folded characters at a time held in the
// sort item: rows are sorted by their first eight, each run of equal ones by the next eight,
// and so on; only a run whose texts all end inside its eight characters is ordered by
// compareText, which settles a real 0 against the padding and the exact-text tie. Each step is
// a stable sort, so equal texts keep load order and the order is exactly that of one stable
// sort by compareText. Nulls come first (last descending), in load order.
template <typename Column> void sortTextColumn(std::vector<quint32> &rows, const Column &c, bool descending) {
    struct Item {
        quint64 high, low; // folded characters offset..offset+3 and +4..+7, the first in the top bits
        quint32 row;
        quint32 size;
    };
    constexpr qsizetype chunk = 8;
    const auto &table = foldTable();
    const auto load = [&](Item &item, qsizetype offset) {
        // A text that ended before offset is all padding.
        const qsizetype n = std::min<qsizetype>(qsizetype(item.size) - offset, chunk);
        quint64 part[2] = {0, 0};
        if (n > 0) {
            const char16_t *p = c.textAt(item.row).utf16() + offset;
            for (qsizetype i = 0; i < n; ++i)
                part[i / 4] |= quint64(foldChar(p[i], table)) << (48 - 16 * (i % 4));
        }
        item.high = part[0];
        item.low = part[1];
    };
    std::vector<Item> items;
    items.reserve(rows.size());
    std::vector<quint32> nulls;
    for (const quint32 row : rows) {
        if (c.isNull(row)) {
            nulls.push_back(row);
            continue;
        }
        items.push_back(Item{0, 0, row, quint32(c.textAt(row).size())});
        load(items.back(), 0);
    }
    const auto chunkLess = [](const Item &x, const Item &y) { return x.high != y.high ? x.high < y.high : x.low < y.low; };
    const auto textLess = [&c](const Item &x, const Item &y) { return compareText(c.textAt(x.row), c.textAt(y.row)) < 0; };
    struct Range {
        size_t first, last;
        qsizetype offset;
    };
    std::vector<Range> pending{{0, items.size(), 0}};
    while (!pending.empty()) {
        const Range range = pending.back();
        pending.pop_back();
        const auto begin = items.begin() + qsizetype(range.first);
        const auto end = items.begin() + qsizetype(range.last);
        if (range.offset > 0)
            for (auto it = begin; it != end; ++it)
                load(*it, range.offset);
        if (descending)
            std::stable_sort(begin, end, [&](const Item &x, const Item &y) { return chunkLess(y, x); });
        else
            std::stable_sort(begin, end, chunkLess);
        for (auto first = begin; first != end;) {
            auto last = first + 1;
            qsizetype longest = first->size;
            for (; last != end && last->high == first->high && last->low == first->low; ++last)
                longest = std::max<qsizetype>(longest, last->size);
            if (last - first > 1) {
                if (longest > range.offset + chunk)
                    pending.push_back({size_t(first - items.begin()), size_t(last - items.begin()), range.offset + chunk});
                else if (descending)
                    std::stable_sort(first, last, [&](const Item &x, const Item &y) { return textLess(y, x); });
                else
                    std::stable_sort(first, last, textLess);
            }
            first = last;
        }
    }
    auto out = rows.begin();
    if (!descending)
        out = std::copy(nulls.begin(), nulls.end(), out);
    for (const Item &item : items)
        *out++ = item.row;
    if (descending)
        std::copy(nulls.begin(), nulls.end(), out);
}
} // namespace

void ClientDataSet::rebuildView() {
    const quint32 n = storage_->rows;
    view_.resize(n);
    for (quint32 i = 0; i < n; ++i)
        view_[i] = i;
    if (order_.size() == 1) {
        const int field = order_.front().field;
        const bool desc = order_.front().descending;
        const Column &c = storage_->columns[size_t(field)];
        if (isTextType(c.type)) {
            sortTextColumn(view_, c, desc);
        } else if (c.type == FieldType::Float) {
            std::vector<double> keys(n);
            for (quint32 i = 0; i < n; ++i) {
                if (c.isNull(i))
                    keys[i] = -std::numeric_limits<double>::infinity();
                else
                    std::memcpy(&keys[i], &c.cells[i], sizeof(double));
            }
            // -inf stands for null; a real -inf cannot be stored (values are finite).
            sortByKey(view_, keys, desc, std::less<double>());
        } else if (c.type != FieldType::LargeInt && c.type != FieldType::Currency && c.type != FieldType::DateTime &&
                   n < (1u << 31)) {
            // Values of 32 bits: value (shifted to be positive, 0 for null) and row number packed
            // in one 64-bit word. The row number breaks ties, so a plain sort is stable.
            std::vector<quint64> keys(n);
            for (quint32 i = 0; i < n; ++i) {
                quint64 v = c.isNull(i) ? 0 : quint64(qint64(c.cells[i]) + (qint64(1) << 31) + 1);
                if (desc)
                    v = ((quint64(1) << 33) - 1) - v;
                keys[i] = (v << 31) | i;
            }
            std::sort(keys.begin(), keys.end());
            for (quint32 i = 0; i < n; ++i)
                view_[i] = quint32(keys[i] & 0x7fffffffu);
        } else {
            // Null as (0, 0) and values as (1, v): nulls first in a single comparison pair.
            std::vector<std::pair<quint8, qint64>> keys(n);
            for (quint32 i = 0; i < n; ++i)
                keys[i] = c.isNull(i) ? std::pair<quint8, qint64>{0, 0} : std::pair<quint8, qint64>{1, qint64(c.cells[i])};
            sortByKey(view_, keys, desc, std::less<std::pair<quint8, qint64>>());
        }
    } else if (!order_.empty()) {
        std::stable_sort(view_.begin(), view_.end(), [this](quint32 a, quint32 b) { return compareRows(int(a), int(b)) < 0; });
    }
    if (filtered_ && filterTree_) {
        view_.erase(std::remove_if(view_.begin(), view_.end(), [this](quint32 r) { return !rowPassesFilter(int(r)); }),
                    view_.end());
    }
    rebuildViewPositions();
}

} // namespace crivex
