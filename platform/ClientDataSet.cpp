/*
 * Keeps a table in memory by column, with a current record, editing, ordering, filtering,
 * searching and bulk loading on top. Cells live in storage_ under a physical row number; view_
 * lists the rows shown, in order, and cursor_ is a position in view_. Field reads and writes come
 * back through currentValue and setCurrentValue, which pick the row being calculated, the row
 * being edited or the cursor's row. Fields are defined while closed, createDataSet opens, and
 * changes go through edit or append, then post or cancel. Moving, sorting and searching post a
 * pending change first.
 */
#include "platform/ClientDataSet.h"

#include "platform/ClientDataSetStorage.h"
#include "platform/DataSetFilter.h"
#include "platform/Formats.h"

#include <QFile>
#include <QSaveFile>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>

namespace crivex {

namespace {

// Marks a storage row that has no place in the view, and also an empty slot in LookupHash, so no
// real row may reach this number.
constexpr quint32 npos = std::numeric_limits<quint32>::max();
constexpr qint64 msecsPerDay = 86400000;

// Folds case and accents of the Latin range once, so that index comparisons cost one table
// look-up per character.
const std::array<char16_t, 0x250> &foldTable() {
    // A local static is built on the first call only, and the language makes that initialisation
    // safe across threads.
    static const std::array<char16_t, 0x250> table = [] {
        std::array<char16_t, 0x250> t{};
        for (char16_t c = 0; c < 0x250; ++c) {
            QChar ch(c);
            const QString decomposed = ch.decomposition();
            // Only canonical decompositions lose their accent: É splits into E plus an accent, E
            // is kept and then case-folded to e. Compatibility forms keep their own character and
            // are just case-folded.
            if (!decomposed.isEmpty() && ch.decompositionTag() == QChar::Canonical)
                ch = decomposed.at(0);
            t[c] = ch.toCaseFolded().unicode();
        }
        return t;
    }();
    return table;
}

// Beyond the table only case is folded, so accented letters from 0x250 upwards stay distinct from
// their base letter.
inline char16_t foldChar(char16_t c, const std::array<char16_t, 0x250> &table) {
    return c < 0x250 ? table[c] : QChar(c).toCaseFolded().unicode();
}

bool isTextType(FieldType t) { return t == FieldType::String || t == FieldType::Memo; }

// A variant's value in place; only for variants known to hold a T.
template <typename T> const T &variantRef(const QVariant &v) {
    // The check exists in debug builds only; in release a variant of another type would be read as
    // if it were a T.
    Q_ASSERT(v.metaType() == QMetaType::fromType<T>());
    return *static_cast<const T *>(v.constData());
}

// Hash of the key texts: eight bytes a step, enough mixing for a table that compares values anyway.
size_t hashText(QStringView s) {
    const char16_t *p = s.utf16();
    qsizetype n = s.size();
    // The length goes into the seed, so texts that differ only in trailing zero characters start
    // from different states.
    quint64 h = 0xcbf29ce484222325ull ^ quint64(n);
    for (; n >= 4; n -= 4, p += 4) {
        quint64 chunk;
        // memcpy takes four UTF-16 units at once without demanding eight-byte alignment of the
        // text.
        std::memcpy(&chunk, p, sizeof chunk);
        h = (h ^ chunk) * 0x9e3779b97f4a7c15ull;
        h ^= h >> 29;
    }
    for (; n > 0; --n, ++p)
        h = (h ^ *p) * 0x100000001b3ull;
    // The table index uses the low bits, so the high half is folded into them. The hash is of the
    // exact text, with case and accents, as the exact comparison in rowMatches needs.
    return size_t(h ^ (h >> 32));
}

// The text of a variant without a copy when it already holds a QString.
QString textOf(const QVariant &v) {
    return v.typeId() == QMetaType::QString ? *static_cast<const QString *>(v.constData()) : v.toString();
}

// The formats are tried in order and the first valid one wins. Day comes before month, so
// 03/04/2024 is 3 April. Text that fits none gives an invalid date, which callers must test.
QDate parseDate(const QString &text) {
    const QString t = text.trimmed();
    for (const char *f : {"dd/MM/yyyy", "d/M/yyyy", "yyyy-MM-dd", "dd.MM.yyyy"}) {
        const QDate d = QDate::fromString(t, QLatin1String(f));
        if (d.isValid())
            return d;
    }
    return {};
}

// Date and time are taken as written and labelled UTC, so no zone shift can move them later. Text
// with only a date falls through to parseDate and becomes midnight of that day.
QDateTime parseDateTime(const QString &text) {
    const QString t = text.trimmed();
    for (const char *f : {"dd/MM/yyyy HH:mm:ss.zzz", "dd/MM/yyyy HH:mm:ss", "dd/MM/yyyy HH:mm",
                          "yyyy-MM-ddTHH:mm:ss.zzz", "yyyy-MM-ddTHH:mm:ss", "yyyy-MM-dd HH:mm:ss.zzz",
                          "yyyy-MM-dd HH:mm:ss"}) {
        const QDateTime d = QDateTime::fromString(t, QLatin1String(f));
        if (d.isValid())
            return QDateTime(d.date(), d.time(), Qt::UTC);
    }
    const QDate d = parseDate(t);
    return d.isValid() ? QDateTime(d, QTime(0, 0), Qt::UTC) : QDateTime();
}

// The C notation is tried before the default locale, so "1.234" is a little over one even where
// the dot groups thousands; "1.234,56" fails there and is left to the locale. On failure out holds
// no useful number.
bool parseNumber(const QString &text, double &out) {
    bool ok = false;
    const QString t = text.trimmed();
    out = t.toDouble(&ok);
    if (!ok)
        out = QLocale().toDouble(t, &ok);
    return ok;
}

// Declared noreturn because callers go on after it as if the value were good.
[[noreturn]] void conversionFailed(const QVariant &value, FieldType type, const QString &field) {
    throw ConversionError(QStringLiteral("'%1' não é um valor válido de %2 para o campo '%3'")
                              .arg(value.toString(), fieldTypeName(type), field));
}

} // namespace

// Brings a value to the one form a field type keeps, which writeCell then reads in place without
// further checks. Null gives an invalid variant for any type; a value that does not fit throws
// ConversionError, apart from text that is too long, which is cut.
QVariant toFieldValue(FieldType type, int size, const QVariant &v, const QString &field) {
    if (!v.isValid() || v.isNull())
        return {};
    const int id = v.typeId();
    switch (type) {
    case FieldType::String: {
        QString s = v.toString();
        // Size counts UTF-16 units, and 0 or less means no limit. With size 3, "ABCD" is stored as
        // "ABC" without an error.
        if (size > 0 && s.size() > size)
            s.truncate(size);
        return s;
    }
    case FieldType::Memo:
        return v.toString();
    case FieldType::SmallInt:
    case FieldType::Integer:
    case FieldType::LargeInt: {
        qint64 n = 0;
        // Floating values are rounded to the nearest integer, so 2.5 becomes 3, while the text
        // "2.5" is refused below because it must be a whole number.
        if (id == QMetaType::Double || id == QMetaType::Float) {
            n = qRound64(v.toDouble());
        } else if (id == QMetaType::QString) {
            bool ok = false;
            n = v.toString().trimmed().toLongLong(&ok);
            if (!ok)
                conversionFailed(v, type, field);
        } else {
            bool ok = false;
            n = v.toLongLong(&ok);
            if (!ok)
                conversionFailed(v, type, field);
        }
        // Each integer type has its own limits: 40000 is refused for SmallInt and accepted for
        // Integer.
        const qint64 lo = type == FieldType::SmallInt ? -32768
                          : type == FieldType::Integer ? std::numeric_limits<qint32>::min()
                                                       : std::numeric_limits<qint64>::min();
        const qint64 hi = type == FieldType::SmallInt ? 32767
                          : type == FieldType::Integer ? std::numeric_limits<qint32>::max()
                                                       : std::numeric_limits<qint64>::max();
        if (n < lo || n > hi)
            throw ConversionError(QStringLiteral("Valor %1 fora do intervalo do campo '%2'").arg(n).arg(field));
        // SmallInt and Integer both travel as int and LargeInt as qlonglong; writeCell and cellOf
        // read exactly these types.
        return type == FieldType::LargeInt ? QVariant(qlonglong(n)) : QVariant(int(n));
    }
    case FieldType::Float:
    case FieldType::Currency: {
        double d = 0;
        if (id == QMetaType::QString) {
            if (!parseNumber(v.toString(), d))
                conversionFailed(v, type, field);
        } else {
            bool ok = false;
            d = v.toDouble(&ok);
            if (!ok)
                conversionFailed(v, type, field);
        }
        // Currency is stored as a 64-bit count of ten-thousandths. 9.2e14 times 10000 is 9.2e18,
        // just under the limit of about 9.22e18, so a larger amount would overflow in writeCell.
        if (!std::isfinite(d) || (type == FieldType::Currency && std::fabs(d) > 9.2e14))
            conversionFailed(v, type, field);
        return d;
    }
    case FieldType::Date: {
        QDate d;
        if (id == QMetaType::QDate)
            d = v.toDate();
        else if (id == QMetaType::QDateTime)
            d = v.toDateTime().date();
        else if (id == QMetaType::QString)
            d = parseDate(v.toString());
        if (!d.isValid())
            conversionFailed(v, type, field);
        return d;
    }
    case FieldType::DateTime: {
        QDateTime d;
        if (id == QMetaType::QDateTime) {
            const QDateTime in = v.toDateTime();
            // Keeps the clock reading and drops the zone: 10:00 in any zone is stored as 10:00,
            // not converted to UTC.
            d = QDateTime(in.date(), in.time(), Qt::UTC);
        } else if (id == QMetaType::QDate) {
            d = QDateTime(v.toDate(), QTime(0, 0), Qt::UTC);
        } else if (id == QMetaType::QString) {
            d = parseDateTime(v.toString());
        }
        if (!d.isValid())
            conversionFailed(v, type, field);
        return d;
    }
    case FieldType::Time: {
        QTime t;
        if (id == QMetaType::QTime)
            t = v.toTime();
        else if (id == QMetaType::QDateTime)
            t = v.toDateTime().time();
        else if (id == QMetaType::QString)
            t = QTime::fromString(v.toString().trimmed(), QStringLiteral("HH:mm:ss"));
        if (!t.isValid())
            conversionFailed(v, type, field);
        return t;
    }
    case FieldType::Boolean: {
        if (id == QMetaType::QString) {
            const QString s = v.toString().trimmed().toLower();
            // Text must be one of these words after trimming and lowering; anything else throws
            // instead of counting as false. Other variant types follow QVariant's own rule below.
            if (s == u"true" || s == u"sim" || s == u"1")
                return true;
            if (s == u"false" || s == u"não" || s == u"nao" || s == u"0")
                return false;
            conversionFailed(v, type, field);
        }
        return v.toBool();
    }
    case FieldType::Blob:
        return id == QMetaType::QByteArray ? v.toByteArray() : v.toString().toUtf8();
    }
    return {};
}

QString fieldTypeName(FieldType type) {
    switch (type) {
    case FieldType::String: return QStringLiteral("texto");
    case FieldType::SmallInt: return QStringLiteral("inteiro curto");
    case FieldType::Integer: return QStringLiteral("inteiro");
    case FieldType::LargeInt: return QStringLiteral("inteiro longo");
    case FieldType::Float: return QStringLiteral("número");
    case FieldType::Currency: return QStringLiteral("moeda");
    case FieldType::Date: return QStringLiteral("data");
    case FieldType::DateTime: return QStringLiteral("data e hora");
    case FieldType::Time: return QStringLiteral("hora");
    case FieldType::Boolean: return QStringLiteral("lógico");
    case FieldType::Memo: return QStringLiteral("memo");
    case FieldType::Blob: return QStringLiteral("blob");
    }
    return QStringLiteral("desconhecido");
}

// Orders by folded characters first, then by length, then by exact code units. It returns 0 only
// for identical texts, so "É" and "e" sort side by side yet still have a fixed order between them.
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
    // The shared part is equal after folding, so the shorter text goes first: "ab" before "ABC".
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    // Same letters apart from case or accents: the raw code units decide, which keeps the order
    // total.
    const int exact = a.compare(b);
    return exact < 0 ? -1 : exact > 0 ? 1 : 0;
}

// Hash of the key values of every row for one list of fields, kept up to date on post.
// Open addressing with linear probing: no allocation per row, and a probe reads one cache line.
struct ClientDataSet::LookupHash {
    static constexpr quint32 empty = npos;
    // Left by erase in place of a row. A probe must walk past it, since entries that collided with
    // the erased one may lie behind it.
    static constexpr quint32 removed = npos - 1;
    struct Slot {
        size_t hash;
        quint32 row;
    };
    std::vector<int> fields;
    // The size is a power of two, here 16 and doubled by grow, because slots are found by masking
    // the hash with size - 1.
    std::vector<Slot> table = std::vector<Slot>(16, Slot{0, empty});
    // Counts removed slots too, since they lengthen probes just as live ones do; erase therefore
    // does not lower it.
    size_t used = 0; // live and removed table

    // Keeps at most half the slots in use, so that a probe meets an empty slot and ends: with 16
    // slots the ninth entry triggers grow. It does not look for an existing entry, so a row whose
    // hash changed must be erased first.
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
    // Needs the hash the row was inserted with, not its present one; that is why edit saves the
    // old hash. An entry that is not there is ignored.
    void erase(size_t hash, quint32 row) {
        for (size_t i = hash & (table.size() - 1); table[i].row != empty; i = (i + 1) & (table.size() - 1)) {
            if (table[i].row == row && table[i].hash == hash) {
                table[i].row = removed;
                return;
            }
        }
    }
    // Calls fn for each row stored under this hash. Different keys can share a hash, so the caller
    // must still compare the values.
    template <typename Fn> void forEach(size_t hash, Fn fn) const {
        for (size_t i = hash & (table.size() - 1); table[i].row != empty; i = (i + 1) & (table.size() - 1))
            if (table[i].hash == hash && table[i].row != removed)
                fn(table[i].row);
    }
    // Reinserts only live entries, which gets rid of the removed markers. The doubled table leaves
    // enough room that insert cannot call grow again from here.
    void grow() {
        std::vector<Slot> old(table.size() * 2, Slot{0, empty});
        old.swap(table);
        used = 0;
        for (const Slot &s : old)
            if (s.row != empty && s.row != removed)
                insert(s.hash, s.row);
    }
};

namespace {
// Mixes the running seed in before each field, so the result depends on field order: the keys (a,
// b) and (b, a) normally differ.
size_t mixHash(size_t seed, size_t h) { return seed ^ (h + 0x9e3779b97f4a7c15ull + (seed << 6) + (seed >> 2)); }
// Stands for a null cell in rowKeyHash and for a null key in locate; both must use the same
// constant or null searches would miss.
constexpr size_t nullHash = 0x5bd1e995u;
} // namespace

// ---------------------------------------------------------------------------------------------
// Field

bool Field::isNull() const {
    // Which row this reads is decided by the owner: the one being calculated, the one being
    // edited, or the one under the cursor.
    const QVariant v = owner_->currentValue(index_);
    return !v.isValid() || v.isNull();
}

QVariant Field::value() const { return owner_->currentValue(index_); }

// Plain text by type, without the field's display format; displayText is the one that applies it.
// Null gives an empty string.
QString Field::asString() const {
    const QVariant v = value();
    if (!v.isValid() || v.isNull())
        return {};
    switch (type_) {
    case FieldType::Float:
        return formatFloat(QString(), v.toDouble());
    case FieldType::Currency:
        return formatFloat(QStringLiteral("0.00##"), v.toDouble());
    case FieldType::Date:
        return shortDateText(v.toDate());
    case FieldType::DateTime:
        return dateTimeText(v.toDateTime());
    case FieldType::Time:
        return longTimeText(v.toTime());
    case FieldType::Boolean:
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case FieldType::Blob:
        return QString::fromUtf8(v.toByteArray());
    default:
        return v.toString();
    }
}

// Reads through asLargeInt and then checks the range, so a LargeInt value of 3000000000 throws
// instead of wrapping.
int Field::asInteger() const {
    const qint64 n = asLargeInt();
    if (n < std::numeric_limits<int>::min() || n > std::numeric_limits<int>::max())
        throw ConversionError(QStringLiteral("Valor %1 do campo '%2' fora do intervalo de um inteiro").arg(n).arg(name_));
    return int(n);
}

// Null counts as 0, so callers who must tell the two apart need isNull. Other types go through
// toFieldValue, which means text must be a whole number and fractions are rounded.
qint64 Field::asLargeInt() const {
    const QVariant v = value();
    if (!v.isValid() || v.isNull())
        return 0;
    return toFieldValue(FieldType::LargeInt, 0, v, name_).toLongLong();
}

double Field::asFloat() const {
    const QVariant v = value();
    if (!v.isValid() || v.isNull())
        return 0;
    // Dates have no direct conversion to double; they yield the Julian day number, 2451545 for 1
    // January 2000.
    if (type_ == FieldType::Date || type_ == FieldType::DateTime)
        return double(asDateTime().date().toJulianDay());
    return toFieldValue(FieldType::Float, 0, v, name_).toDouble();
}

bool Field::asBoolean() const {
    const QVariant v = value();
    if (!v.isValid() || v.isNull())
        return false;
    return toFieldValue(FieldType::Boolean, 0, v, name_).toBool();
}

QDateTime Field::asDateTime() const {
    const QVariant v = value();
    if (!v.isValid() || v.isNull())
        return {};
    // A time alone gets the day 30 December 1899, day zero of OLE automation dates; displayTextFor
    // uses the same day.
    if (type_ == FieldType::Time)
        return QDateTime(QDate(1899, 12, 30), v.toTime(), Qt::UTC);
    return toFieldValue(FieldType::DateTime, 0, v, name_).toDateTime();
}

QDate Field::asDate() const { return asDateTime().date(); }

QByteArray Field::asBytes() const {
    const QVariant v = value();
    if (!v.isValid() || v.isNull())
        return {};
    return v.typeId() == QMetaType::QByteArray ? v.toByteArray() : v.toString().toUtf8();
}

// Goes through the owner so that this text and the one from displayTextAt are formatted by the
// same code.
QString Field::displayText() const { return owner_->displayTextFor(index_, value()); }

// The owner converts and checks the value, and refuses it unless a row is being edited, inserted
// or calculated.
void Field::setValue(const QVariant &value) { owner_->setCurrentValue(index_, value); }

// ---------------------------------------------------------------------------------------------
// ClientDataSet

ClientDataSet::ClientDataSet() : storage_(std::make_unique<Storage>()) {}
// Defined here because the members held by unique_ptr, Storage and LookupHash, must be complete
// types where they are destroyed.
ClientDataSet::~ClientDataSet() = default;

// Works only while closed, since the columns are created from the fields on opening. Because
// findField also compares without case, "Name" and "NAME" count as duplicates.
Field &ClientDataSet::addField(const QString &name, FieldType type, int size, FieldKind kind) {
    requireFieldsEditable();
    if (name.trimmed().isEmpty())
        throw DataSetError(QStringLiteral("Nome de campo vazio"));
    if (findField(name))
        throw DataSetError(QStringLiteral("Campo '%1' duplicado").arg(name));
    // The position in fields_ is the field's index and also its column number in storage_. Both
    // uses of size() must come before the push for the numbers to agree.
    fieldIndex_.insert(name, int(fields_.size()));
    fields_.push_back(std::unique_ptr<Field>(new Field(this, int(fields_.size()), name, type, size, kind)));
    return *fields_.back();
}

// An exact name is a hash look-up; another spelling of the case costs a pass over the fields.
// Returns null when neither finds it, while fieldByName throws.
Field *ClientDataSet::findField(const QString &name) const {
    const auto exact = fieldIndex_.constFind(name);
    if (exact != fieldIndex_.constEnd())
        return fields_[size_t(*exact)].get();
    for (const auto &f : fields_)
        if (f->fieldName().compare(name, Qt::CaseInsensitive) == 0)
            return f.get();
    return nullptr;
}

Field &ClientDataSet::fieldByName(const QString &name) const {
    if (Field *f = findField(name))
        return *f;
    throw DataSetError(QStringLiteral("Campo '%1' não encontrado").arg(name));
}

// Destroys the Field objects, so references obtained from addField or fieldByName end here.
void ClientDataSet::clearFields() {
    requireFieldsEditable();
    fields_.clear();
    fieldIndex_.clear();
}

void ClientDataSet::setOnCalcFields(std::function<void(ClientDataSet &)> callback) {
    onCalcFields_ = std::move(callback);
    // Values cached from the previous callback must not be shown for the current row.
    calcCachedRow_ = -1;
}

void ClientDataSet::requireActive() const {
    if (state_ == DataSetState::Inactive)
        throw DataSetError(QStringLiteral("Operação não permitida: o conjunto de dados está fechado"));
}

void ClientDataSet::requireFieldsEditable() const {
    if (state_ != DataSetState::Inactive)
        throw DataSetError(QStringLiteral("Não é possível alterar os campos de um conjunto de dados aberto"));
}

// Drops the rows and whatever refers to them by row or field number: view, look-up table, resolved
// locate fields and cached calculated values.
void ClientDataSet::resetStorage() {
    storage_ = std::make_unique<Storage>();
    // Calculated fields get a column as well. It stays null, but keeps field index and column
    // index equal throughout.
    for (const auto &f : fields_)
        storage_->columns.push_back(Column{f->dataType(), {}, {}, {}, {}});
    view_.clear();
    viewPos_.clear();
    lookup_.reset();
    locateNames_.clear();
    locateFields_.clear();
    calcCachedRow_ = -1;
}

// Opens with no rows. The state changes before first(), which requires an active data set, and
// filter and order are prepared before rebuildView uses them.
void ClientDataSet::createDataSet() {
    if (fields_.empty())
        throw DataSetError(QStringLiteral("O conjunto de dados não tem campos definidos"));
    resetStorage();
    state_ = DataSetState::Browse;
    editRow_ = -1;
    prepareFilter();
    prepareOrder();
    rebuildView();
    first();
}

// Discards the rows and any pending edit without posting. Fields, filter text and index settings
// stay for the next createDataSet.
void ClientDataSet::close() {
    state_ = DataSetState::Inactive;
    resetStorage();
    editRow_ = -1;
    cursor_ = 0;
    eof_ = bof_ = true;
}

// Removes the rows but stays open, so the prepared filter and order remain in force. A pending
// edit is dropped, not posted.
void ClientDataSet::emptyDataSet() {
    requireActive();
    resetStorage();
    state_ = DataSetState::Browse;
    editRow_ = -1;
    cursor_ = 0;
    eof_ = bof_ = true;
}

// --- navigation ------------------------------------------------------------------------------

void ClientDataSet::checkBrowseMode() {
    // Navigation, sorting, filtering and locate begin here, so a pending edit is posted by them.
    // The post can move the cursor to where the row lands, and the caller then moves on from
    // there.
    requireActive();
    if (state_ == DataSetState::Edit || state_ == DataSetState::Insert)
        post();
}

// On a data set with rows bof is set and eof is not; with no rows both are true, so a loop until
// eof ends at once.
void ClientDataSet::first() {
    checkBrowseMode();
    cursor_ = 0;
    bof_ = true;
    eof_ = view_.empty();
}

void ClientDataSet::last() {
    checkBrowseMode();
    cursor_ = view_.empty() ? 0 : int(view_.size()) - 1;
    eof_ = true;
    bof_ = view_.empty();
}

// At the last row the cursor stays and only eof turns true. With three rows, first() and two calls
// reach the third row, and the next call sets eof, so a loop until eof visits each row once.
void ClientDataSet::next() {
    checkBrowseMode();
    if (cursor_ + 1 < int(view_.size())) {
        ++cursor_;
        bof_ = eof_ = false;
    } else {
        eof_ = true;
        bof_ = view_.empty();
    }
}

// Mirror of next: on the first row the cursor stays and bof turns true.
void ClientDataSet::prior() {
    checkBrowseMode();
    if (cursor_ > 0) {
        --cursor_;
        bof_ = eof_ = false;
    } else {
        bof_ = true;
        eof_ = view_.empty();
    }
}

bool ClientDataSet::eof() const { return state_ == DataSetState::Inactive || eof_; }
bool ClientDataSet::bof() const { return state_ == DataSetState::Inactive || bof_; }

// Counts from 1 within the view, not the storage; 0 means closed or no rows.
int ClientDataSet::recNo() const {
    if (state_ == DataSetState::Inactive || view_.empty())
        return 0;
    return cursor_ + 1;
}

// Out-of-range numbers are brought to the nearest row: with 3 rows, 0 goes to the first and 10 to
// the third.
void ClientDataSet::setRecNo(int recNo) {
    checkBrowseMode();
    if (view_.empty())
        return;
    cursor_ = std::clamp(recNo, 1, int(view_.size())) - 1;
    bof_ = eof_ = false;
}

int ClientDataSet::recordCount() const { return state_ == DataSetState::Inactive ? 0 : int(view_.size()); }

// Translates the cursor into a storage row, or -1 if there is none. A new row not yet posted is
// not in the view, so it is not returned here.
int ClientDataSet::physicalRow() const {
    if (state_ == DataSetState::Inactive || view_.empty())
        return -1;
    return int(view_[size_t(cursor_)]);
}

// --- values ----------------------------------------------------------------------------------

QVariant ClientDataSet::readCell(int physical, int field) const {
    // Rebuilds the variant from the 64-bit cell; its type for each field matches what toFieldValue
    // produces, so the result can be handed to writeCell as it is.
    const Column &c = storage_->columns[size_t(field)];
    const quint32 row = quint32(physical);
    if (c.isNull(row))
        return {};
    const quint64 cell = c.cells[row];
    switch (c.type) {
    case FieldType::String:
    case FieldType::Memo:
        return c.textAt(row).toString();
    case FieldType::SmallInt:
    case FieldType::Integer:
        return int(qint64(cell));
    case FieldType::LargeInt:
        return qlonglong(cell);
    case FieldType::Float: {
        double d;
        std::memcpy(&d, &cell, sizeof d);
        return d;
    }
    case FieldType::Currency:
        // The cell counts ten-thousandths: 123400 reads as 12.34.
        return double(qint64(cell)) / 10000.0;
    case FieldType::Date:
        return QDate::fromJulianDay(qint64(cell));
    case FieldType::DateTime: {
        const qint64 v = qint64(cell);
        // Division in C++ rounds towards zero, but the day must round down so that the time of day
        // is not negative. For v = -1 this gives day -1 and 86399999 ms, the last millisecond of
        // that day.
        const qint64 day = v >= 0 ? v / msecsPerDay : -((-v + msecsPerDay - 1) / msecsPerDay);
        return QDateTime(QDate::fromJulianDay(day), QTime::fromMSecsSinceStartOfDay(int(v - day * msecsPerDay)), Qt::UTC);
    }
    case FieldType::Time:
        return QTime::fromMSecsSinceStartOfDay(int(cell));
    case FieldType::Boolean:
        return cell != 0;
    case FieldType::Blob:
        return c.blobs[row];
    }
    return {};
}

// Encodes a value into the row's cell. The value must already have the field's own form, and
// cellOf must encode in the same way or locate would not find what is written here.
void ClientDataSet::writeCell(int physical, int field, const QVariant &v) {
    Column &c = storage_->columns[size_t(field)];
    const quint32 row = quint32(physical);
    if (!v.isValid() || v.isNull()) {
        c.setNull(row, true);
        c.cells[row] = 0;
        if (c.type == FieldType::Blob)
            c.blobs[row] = QByteArray();
        return;
    }
    c.setNull(row, false);
    // Values arrive in the field's own form (toFieldValue), so they are read in place.
    switch (c.type) {
    case FieldType::String:
    case FieldType::Memo: {
        const QString &s = variantRef<QString>(v);
        // Text equal to the stored one is not stored again. A cell of 0, which is what a null
        // leaves, is written even if the texts compare equal.
        if (c.textAt(row) != s || c.cells[row] == 0)
            c.setText(row, s);
        break;
    }
    case FieldType::SmallInt:
    case FieldType::Integer:
        c.cells[row] = quint64(qint64(variantRef<int>(v)));
        break;
    case FieldType::LargeInt:
        c.cells[row] = quint64(variantRef<qlonglong>(v));
        break;
    case FieldType::Float: {
        double d = variantRef<double>(v);
        if (d == 0)
            d = 0; // one key for +0 and -0
        std::memcpy(&c.cells[row], &d, sizeof d);
        break;
    }
    case FieldType::Currency:
        // Rounds to the nearest ten-thousandth, since amounts such as 12.34 have no exact binary
        // form and cutting could lose one unit.
        c.cells[row] = quint64(std::llround(v.toDouble() * 10000.0));
        break;
    case FieldType::Date:
        c.cells[row] = quint64(variantRef<QDate>(v).toJulianDay());
        break;
    case FieldType::DateTime: {
        const QDateTime &d = variantRef<QDateTime>(v);
        // Whole days in milliseconds plus the time of day, so that comparing cells as integers
        // compares moments.
        c.cells[row] = quint64(d.date().toJulianDay() * msecsPerDay + d.time().msecsSinceStartOfDay());
        break;
    }
    case FieldType::Time:
        c.cells[row] = quint64(v.toTime().msecsSinceStartOfDay());
        break;
    case FieldType::Boolean:
        c.cells[row] = v.toBool() ? 1 : 0;
        break;
    case FieldType::Blob:
        c.blobs[row] = v.toByteArray();
        break;
    }
}

// Runs the callback for one row and keeps the values of that row only. calcContextRow_ redirects
// the callback's reads to this row and its writes to calcValues_, without moving the cursor.
void ClientDataSet::calcRow(int physical) const {
    if (calcCachedRow_ == physical)
        return;
    calcValues_.assign(fields_.size(), QVariant());
    if (onCalcFields_ && calcContextRow_ < 0) {
        calcContextRow_ = physical;
        // The destructor ends the calculation even if the callback throws; otherwise later reads
        // would stay bound to this row and writes to data fields would be refused.
        struct Reset {
            int &row;
            ~Reset() { row = -1; }
        } reset{calcContextRow_};
        onCalcFields_(const_cast<ClientDataSet &>(*this));
    }
    calcCachedRow_ = physical;
}

QVariant ClientDataSet::valueOfRow(int physical, int field) const {
    if (fields_[size_t(field)]->fieldKind() == FieldKind::Calculated) {
        // Inside the callback a calculated field shows what has been set so far, null at first.
        // Starting calcRow again here would recurse.
        if (calcContextRow_ >= 0)
            return calcValues_[size_t(field)];
        calcRow(physical);
        return calcValues_[size_t(field)];
    }
    return readCell(physical, field);
}

// A calculation in progress comes first, then the row being edited or inserted, then the cursor.
// An empty view without a pending row gives null.
QVariant ClientDataSet::currentValue(int field) const {
    requireActive();
    if (calcContextRow_ >= 0)
        return valueOfRow(calcContextRow_, field);
    // An inserted row is not in the view yet, so it can be reached only through editRow_.
    const int physical = editRow_ >= 0 ? editRow_ : physicalRow();
    if (physical < 0)
        return {};
    return valueOfRow(physical, field);
}

namespace {
// The value already has the form the field keeps, so conversion can be skipped.
bool alreadyCanonical(FieldType type, int size, const QVariant &v) {
    // The type must fit without any check left to do; types not listed here go through
    // toFieldValue.
    switch (v.typeId()) {
    case QMetaType::QString:
        return type == FieldType::Memo || (type == FieldType::String && (size <= 0 || variantRef<QString>(v).size() <= size));
    // An int for a SmallInt field is left out because its range still has to be checked.
    case QMetaType::Int:
        return type == FieldType::Integer;
    // A double for a Currency field is left out because toFieldValue must check its upper limit.
    case QMetaType::Double:
        return type == FieldType::Float;
    case QMetaType::QDate:
        return type == FieldType::Date;
    default:
        return false;
    }
}
} // namespace

// Converts before anything is changed, so a value that does not fit throws and leaves the row as
// it was. During a calculation only calculated fields may be set; outside one, only data fields.
void ClientDataSet::setCurrentValue(int field, const QVariant &value) {
    requireActive();
    const Field &f = *fields_[size_t(field)];
    // A value already in the right form is used by reference instead of being converted; v points
    // to either the argument or converted, both alive until the end.
    const bool direct = alreadyCanonical(f.dataType(), f.size(), value);
    const QVariant converted = direct ? QVariant() : toFieldValue(f.dataType(), f.size(), value, f.fieldName());
    const QVariant &v = direct ? value : converted;
    if (calcContextRow_ >= 0) {
        if (f.fieldKind() != FieldKind::Calculated)
            throw DataSetError(QStringLiteral("O campo '%1' não pode ser alterado no cálculo").arg(f.fieldName()));
        calcValues_[size_t(field)] = v;
        return;
    }
    if (state_ != DataSetState::Edit && state_ != DataSetState::Insert)
        throw DataSetError(QStringLiteral("O conjunto de dados não está em modo de edição ou inserção"));
    if (f.fieldKind() == FieldKind::Calculated)
        throw DataSetError(QStringLiteral("O campo calculado '%1' não pode ser alterado").arg(f.fieldName()));
    // Edits go straight into the row; what they replace is kept until post or cancel.
    if (state_ == DataSetState::Edit && !editTouched_[size_t(field)]) {
        const Column &c = storage_->columns[size_t(field)];
        const quint32 row = quint32(editRow_);
        // Saved on the first change of a field only, so setting it twice still restores the
        // original. Text keeps just its cell word, so cancel relies on setText leaving the
        // replaced characters in place. An insert needs no undo, since cancel drops the whole row.
        editUndo_.push_back(EditUndo{field, c.cells[row], c.isNull(row), c.type == FieldType::Blob ? c.blobs[row] : QByteArray()});
        editTouched_[size_t(field)] = true;
    }
    writeCell(editRow_, field, v);
    calcCachedRow_ = -1;
}

// Here row is a position in the view, from 0, and the cursor does not move. Out-of-range positions
// give null instead of throwing.
QVariant ClientDataSet::valueAt(int row, int field) const {
    requireActive();
    if (row < 0 || row >= int(view_.size()) || field < 0 || field >= int(fields_.size()))
        return {};
    return valueOfRow(int(view_[size_t(row)]), field);
}

QString ClientDataSet::displayTextAt(int row, int field) const {
    return displayTextFor(field, valueAt(row, field));
}

// The field's display format wins; without one each type has a default, such as two decimals with
// grouping for Currency. Booleans and blobs ignore the format.
QString ClientDataSet::displayTextFor(int field, const QVariant &v) const {
    if (!v.isValid() || v.isNull())
        return {};
    const Field &f = *fields_[size_t(field)];
    const QString &format = f.displayFormat();
    switch (f.dataType()) {
    case FieldType::Float:
    case FieldType::Currency:
        return formatFloat(format.isEmpty() && f.dataType() == FieldType::Currency ? QStringLiteral("#,##0.00") : format,
                           v.toDouble());
    case FieldType::SmallInt:
    case FieldType::Integer:
    case FieldType::LargeInt:
        return format.isEmpty() ? QString::number(v.toLongLong()) : formatFloat(format, double(v.toLongLong()));
    case FieldType::Date:
        return format.isEmpty() ? shortDateText(v.toDate()) : formatDateTime(format, QDateTime(v.toDate(), QTime(0, 0), Qt::UTC));
    case FieldType::DateTime:
        return format.isEmpty() ? dateTimeText(v.toDateTime()) : formatDateTime(format, v.toDateTime());
    case FieldType::Time:
        return format.isEmpty() ? longTimeText(v.toTime())
                                : formatDateTime(format, QDateTime(QDate(1899, 12, 30), v.toTime(), Qt::UTC));
    case FieldType::Boolean:
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case FieldType::Blob:
        return QStringLiteral("(BLOB)");
    default:
        return v.toString();
    }
}

// --- editing ---------------------------------------------------------------------------------

void ClientDataSet::append() {
    checkBrowseMode();
    // The new row lives at the end of the storage, outside the view, until it is posted.
    const quint32 row = storage_->rows;
    for (auto &c : storage_->columns)
        c.pushNull(row);
    ++storage_->rows;
    // viewPos_ needs one entry for each storage row, and npos says the new one is not shown yet.
    viewPos_.push_back(npos);
    editRow_ = int(row);
    state_ = DataSetState::Insert;
}

// Calling it again during an edit or insert keeps the pending changes and their undo data.
void ClientDataSet::edit() {
    requireActive();
    if (state_ == DataSetState::Edit || state_ == DataSetState::Insert)
        return;
    const int physical = physicalRow();
    if (physical < 0) { // editing an empty data set starts a new row, as the platform did
        append();
        return;
    }
    editTouched_.assign(fields_.size(), false);
    editUndo_.clear();
    // Taken before the first change, because edits overwrite the cells in place and post needs
    // this hash to find the old entry.
    editOldHash_ = lookup_ ? rowKeyHash(physical, lookup_->fields) : 0;
    editRow_ = physical;
    state_ = DataSetState::Edit;
}

// Must go through the same steps as the key hash in locate: nullHash for null, the exact text, the
// blob bytes or the cell word, mixed in field order.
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

void ClientDataSet::lookupAdd(int physical) {
    if (lookup_)
        lookup_->insert(rowKeyHash(physical, lookup_->fields), quint32(physical));
}

// The values are already in storage; what remains is to bring the look-up table and the view in
// line with them. Does nothing if no change is pending, but throws on a closed data set.
void ClientDataSet::post() {
    requireActive();
    if (state_ != DataSetState::Edit && state_ != DataSetState::Insert)
        return;
    const int physical = editRow_;
    const bool isNew = state_ == DataSetState::Insert;
    if (lookup_ && isNew) {
        lookupAdd(physical);
    } else if (lookup_) {
        // Same hash: the entry still leads to this row (lookups compare the values anyway).
        const size_t newHash = rowKeyHash(physical, lookup_->fields);
        // With the key fields unchanged the entry is still right, and the row number has not
        // changed either.
        if (newHash != editOldHash_) {
            lookup_->erase(editOldHash_, quint32(physical));
            lookup_->insert(newHash, quint32(physical));
        }
    }
    state_ = DataSetState::Browse;
    editRow_ = -1;
    editUndo_.clear();
    // Cleared before placeInView, since the filter tested there may read calculated fields of this
    // very row.
    calcCachedRow_ = -1;
    placeInView(physical, isNew);
}

// Undoes a pending insert or edit. The look-up table needs no repair, because only post brings
// changes into it.
void ClientDataSet::cancel() {
    if (state_ == DataSetState::Insert) {
        // The inserted row is the last one in storage, so it can be taken off the end of each
        // column without renumbering other rows.
        for (auto &c : storage_->columns)
            c.popRow(storage_->rows);
        --storage_->rows;
        viewPos_.pop_back();
    } else if (state_ == DataSetState::Edit) {
        // Writes the saved cells and null flags back directly, not through writeCell, so values
        // return bit for bit.
        for (const EditUndo &u : editUndo_) {
            Column &c = storage_->columns[size_t(u.field)];
            c.cells[size_t(editRow_)] = u.cell;
            c.setNull(quint32(editRow_), u.null);
            if (c.type == FieldType::Blob)
                c.blobs[size_t(editRow_)] = u.blob;
        }
    } else {
        return;
    }
    editUndo_.clear();
    editRow_ = -1;
    state_ = DataSetState::Browse;
    calcCachedRow_ = -1;
}

// During an insert only the new row is dropped. During an edit the changes are undone first and
// then the row is deleted.
void ClientDataSet::deleteRecord() {
    requireActive();
    if (state_ == DataSetState::Insert) {
        cancel();
        return;
    }
    cancel();
    const int physical = physicalRow();
    if (physical < 0)
        throw DataSetError(QStringLiteral("Não há registro para excluir"));
    const quint32 rows = storage_->rows;
    // Each column must lose the same row, and each is told the row count from before the deletion.
    for (auto &c : storage_->columns)
        c.eraseRow(quint32(physical), rows);
    --storage_->rows;
    view_.erase(view_.begin() + cursor_);
    // Storage rows behind the deleted one move down by one. With the view 4, 1, 3 and the cursor
    // on 1, deleting leaves 4, 3, renumbered to 3, 2.
    for (auto &r : view_)
        if (r > quint32(physical))
            --r;
    rebuildViewPositions();
    // Its entries hold the old row numbers; the next exact locate builds the table again.
    lookup_.reset();
    calcCachedRow_ = -1;
    // The cursor now stands on the row that followed the deleted one, or on the new last row if
    // there was none.
    if (cursor_ >= int(view_.size()))
        cursor_ = std::max(0, int(view_.size()) - 1);
    eof_ = bof_ = view_.empty();
}

// Puts a posted row where the current order and filter want it and makes it current.
void ClientDataSet::placeInView(int physical, bool isNew) {
    const quint32 row = quint32(physical);
    // The position before the edit, or npos for a row just inserted.
    quint32 at = viewPos_[row];
    const bool passes = rowPassesFilter(physical);
    if (at != npos) {
        // An edited row that still passes the filter and still fits between its neighbours keeps
        // its place, which spares a search and a shift of the view. Without an order passing the
        // filter is enough.
        const bool stays = passes && (order_.empty() ||
                                      ((at == 0 || compareRows(int(view_[at - 1]), physical) <= 0) &&
                                       (at + 1 >= view_.size() || compareRows(physical, int(view_[at + 1])) <= 0)));
        if (stays) {
            cursor_ = int(at);
            bof_ = eof_ = false;
            return;
        }
        view_.erase(view_.begin() + at);
        viewPos_[row] = npos;
    }
    size_t pos;
    if (!passes) {
        // A row the filter hides leaves the cursor at its old place, on the row that followed it,
        // or on the last one: hiding position 3 of four rows puts the cursor on 2.
        pos = std::min(size_t(at == npos ? view_.size() : at), view_.size());
        rebuildViewPositions(pos);
        cursor_ = view_.empty() ? 0 : int(std::min(pos, view_.size() - 1));
        eof_ = bof_ = view_.empty();
        return;
    }
    if (order_.empty()) {
        // Load order: a new row goes last, an edited row back to its place by row number.
        pos = isNew ? view_.size()
                    : size_t(std::lower_bound(view_.begin(), view_.end(), row) - view_.begin());
    } else {
        // Binary search relies on view_ being sorted by order_. Taking the upper bound puts the
        // row after others with equal keys.
        pos = size_t(std::upper_bound(view_.begin(), view_.end(), row,
                                      [this](quint32 a, quint32 b) { return compareRows(int(a), int(b)) < 0; }) -
                     view_.begin());
    }
    view_.insert(view_.begin() + qsizetype(pos), row);
    rebuildViewPositions(pos);
    cursor_ = int(pos);
    bof_ = eof_ = false;
}

// Writes the position of each view entry from the given one onwards; entries before it are left as
// they are. Starting at 0 first marks all rows as not shown.
void ClientDataSet::rebuildViewPositions(size_t from) {
    if (from == 0)
        std::fill(viewPos_.begin(), viewPos_.end(), npos);
    viewPos_.resize(storage_->rows, npos);
    for (size_t i = from; i < view_.size(); ++i)
        viewPos_[view_[i]] = quint32(i);
}

// --- ordering --------------------------------------------------------------------------------

void ClientDataSet::addIndexDef(const IndexDef &def) {
    // Names are unique without regard to case, since prepareOrder and setIndexName look them up in
    // that way.
    for (const auto &d : indexDefs_)
        if (d.name.compare(def.name, Qt::CaseInsensitive) == 0)
            throw DataSetError(QStringLiteral("Índice '%1' duplicado").arg(def.name));
    indexDefs_.push_back(def);
}

void ClientDataSet::clearIndexDefs() {
    indexDefs_.clear();
    // The index in use has just gone, so the rows return to load order; an order set by field
    // names is not touched.
    if (!indexName_.isEmpty()) {
        indexName_.clear();
        applyOrder();
    }
}

// Turns "a; b" into field numbers, ignoring blanks and empty parts. The one direction applies to
// all keys. Throws on an unknown or unsuitable field, which the setters use to check before they
// change anything.
std::vector<ClientDataSet::OrderKey> ClientDataSet::resolveOrder(const QString &fieldNames, bool descending) const {
    std::vector<OrderKey> keys;
    const QStringList names = fieldNames.split(u';');
    for (const QString &raw : names) {
        const QString name = raw.trimmed();
        if (name.isEmpty())
            continue;
        const Field &f = fieldByName(name);
        // Sorting compares stored columns, and a calculated field has no values there.
        if (f.fieldKind() == FieldKind::Calculated)
            throw DataSetError(QStringLiteral("O campo calculado '%1' não pode ser usado em um índice").arg(f.fieldName()));
        // A blob's bytes are not in the cell words that compareCells reads, and memo is refused
        // along with it.
        if (f.dataType() == FieldType::Memo || f.dataType() == FieldType::Blob)
            throw DataSetError(QStringLiteral("O campo '%1' do tipo %2 não pode ser usado em um índice")
                                   .arg(f.fieldName(), fieldTypeName(f.dataType())));
        keys.push_back(OrderKey{f.index(), descending});
    }
    return keys;
}

// A named index comes before a list of field names; the setters clear one when setting the other.
// With neither, order_ is empty, which means load order.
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

// An empty name goes back to load order. Index definitions are resolved against the fields, so
// those must exist before an index is chosen.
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

// Sorts ascending by the listed fields; a blank list removes the order. The names are resolved
// once up front, so an unknown field throws while the old order still stands.
void ClientDataSet::setIndexFieldNames(const QString &names) {
    if (!names.trimmed().isEmpty())
        resolveOrder(names, false);
    indexFieldNames_ = names.trimmed();
    indexName_.clear();
    applyOrder();
}

void ClientDataSet::applyOrder() {
    // While closed the setting is only remembered; createDataSet puts it into effect.
    if (state_ == DataSetState::Inactive || fields_.empty())
        return;
    checkBrowseMode();
    // The storage number is kept because sorting changes view positions but not storage rows, so
    // the same record can be current afterwards.
    const int current = physicalRow();
    prepareOrder();
    rebuildView();
    positionOn(current);
}

// Makes a storage row current, or goes to the first row if it is -1 or hidden by the filter.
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

// Null sorts before any value, and two nulls are equal. Floats are compared as doubles because
// their bit patterns do not order as integers; the other types do, as signed cells.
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

// The first key that differs decides. A descending key flips the sign for nulls too, so they come
// last there.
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
    // Descending swaps the arguments instead of reversing the result, so rows with equal keys stay
    // in load order in both directions.
    if (descending)
        std::stable_sort(items.begin(), items.end(), [&](const Item &x, const Item &y) { return less(y.key, x.key); });
    else
        std::stable_sort(items.begin(), items.end(), [&](const Item &x, const Item &y) { return less(x.key, y.key); });
    for (size_t i = 0; i < rows.size(); ++i)
        rows[i] = items[i].row;
}
} // namespace

// Starts from load order, sorts by the prepared order and then takes out the rows the filter
// rejects. A single key has faster paths, which must order rows as compareRows does. cursor_ is
// not adjusted, so callers must reposition afterwards.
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
            // A null sorts before every text: give it a marker that compares lowest.
            struct TextKey {
                const char16_t *data;
                qsizetype size; // -1: null
            };
            // The keys point into the column's own text, which must not change while sorting.
            std::vector<TextKey> keys(n);
            for (quint32 i = 0; i < n; ++i) {
                if (c.isNull(i)) {
                    keys[i] = TextKey{nullptr, -1};
                } else {
                    const QStringView v = c.textAt(i);
                    keys[i] = TextKey{v.utf16(), v.size()};
                }
            }
            sortByKey(view_, keys, desc, [](const TextKey &x, const TextKey &y) {
                if (x.size < 0 || y.size < 0)
                    return x.size < 0 && y.size >= 0;
                return compareText(QStringView(x.data, x.size), QStringView(y.data, y.size)) < 0;
            });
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
                // The 32-bit range maps to 1 up to 2^32, leaving 0 for null: -5 becomes 2147483644
                // and 0 becomes 2147483649. That takes 33 bits, and with 31 bits of row number
                // fills the word exactly.
                quint64 v = c.isNull(i) ? 0 : quint64(qint64(c.cells[i]) + (qint64(1) << 31) + 1);
                // Mirrors the value within its 33 bits but leaves the row number alone: larger
                // values come first, null last, and ties stay in load order.
                if (desc)
                    v = ((quint64(1) << 33) - 1) - v;
                keys[i] = (v << 31) | i;
            }
            // No two words are equal, as each holds its own row number.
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
        // Several keys: rows are compared cell by cell, and equal ones stay in load order.
        std::stable_sort(view_.begin(), view_.end(), [this](quint32 a, quint32 b) { return compareRows(int(a), int(b)) < 0; });
    }
    // Removal keeps the remaining rows in sorted order. A filter on calculated fields can run the
    // callback for each row tested.
    if (filtered_ && filterTree_) {
        view_.erase(std::remove_if(view_.begin(), view_.end(), [this](quint32 r) { return !rowPassesFilter(int(r)); }),
                    view_.end());
    }
    rebuildViewPositions();
}

// --- filtering -------------------------------------------------------------------------------

void ClientDataSet::prepareFilter() {
    // The tree refers to the present fields, so it is built anew on each opening. Blank text
    // leaves no tree, which lets all rows pass.
    filterTree_.reset();
    if (!filterText_.trimmed().isEmpty() && !fields_.empty())
        filterTree_ = std::make_unique<FilterExpression>(FilterExpression::parse(filterText_, *this));
}

// While closed only the text is kept, and createDataSet parses it. The view changes, and the
// cursor goes to the first row, only if filtering is switched on.
void ClientDataSet::setFilter(const QString &expression) {
    const QString old = filterText_;
    filterText_ = expression;
    try {
        if (state_ != DataSetState::Inactive)
            prepareFilter();
    } catch (...) {
        filterText_ = old;
        throw;
    }
    if (filtered_ && state_ != DataSetState::Inactive) {
        checkBrowseMode();
        rebuildView();
        first();
    }
}

// Switches the filter on or off without losing its text. Setting the present value again does
// nothing, so the cursor stays.
void ClientDataSet::setFiltered(bool on) {
    if (on == filtered_)
        return;
    filtered_ = on;
    if (state_ != DataSetState::Inactive) {
        checkBrowseMode();
        rebuildView();
        first();
    }
}

// Field values are fetched through valueOfRow for this storage row, so the filter can test any
// row, calculated fields included, without moving the cursor.
bool ClientDataSet::rowPassesFilter(int physical) const {
    if (!filtered_ || !filterTree_)
        return true;
    return filterTree_->matches([this, physical](int field) { return valueOfRow(physical, field); });
}

// --- searching -------------------------------------------------------------------------------

bool ClientDataSet::locate(const QString &fieldNames, const QVariantList &values, LocateOptions options) {
    // Makes the first matching row in view order current and returns true. If nothing matches it
    // returns false and the cursor stays, apart from any move caused by posting a pending change
    // here.
    checkBrowseMode();
    if (fieldNames != locateNames_ || locateFields_.empty()) {
        // Names are resolved again only when the list differs from the last call. Resolving into a
        // local keeps the remembered list intact if a name is unknown.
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
            // Text keys are not cut to the field size: searching a field of size 3 for "ABCD" must
            // not find a stored "ABC".
            if (isTextType(f.dataType()))
                keys.push_back(v.typeId() == QMetaType::QString || v.isNull() ? v : QVariant(v.toString()));
            else
                keys.push_back(alreadyCanonical(f.dataType(), 0, v) ? v : toFieldValue(f.dataType(), 0, v, f.fieldName()));
        }
    } catch (const ConversionError &) {
        return false;
    }

    // The table hashes exact stored values, so partial or case-insensitive searches and calculated
    // fields have to scan the view.
    const bool exact = options == 0 && !anyCalc;
    if (exact) {
        // Only one field list is indexed at a time, and another list replaces it. Hidden rows are
        // entered too, so a new order or filter does not require a new table.
        if (!lookup_ || lookup_->fields != fields) {
            lookup_ = std::make_unique<LookupHash>();
            lookup_->fields = fields;
            for (quint32 r = 0; r < storage_->rows; ++r)
                lookup_->insert(rowKeyHash(int(r), fields), r);
        }
        // Repeats rowKeyHash on the search values instead of a row; any difference between the two
        // would make existing rows impossible to find.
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
        lookup_->forEach(h, [&](quint32 row) {
            // Of several matching rows the one nearest the start of the view wins, the same one a
            // scan would find. Hidden rows are skipped, and rowMatches rules out mere hash
            // collisions.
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
    // Walks in view order, so the first match found is also the first one shown.
    for (size_t pos = 0; pos < view_.size(); ++pos) {
        if (rowMatches(int(view_[pos]), fields, keys, options)) {
            cursor_ = int(pos);
            bof_ = eof_ = false;
            return true;
        }
    }
    return false;
}

// Gives the cell word writeCell would store, including one zero for +0 and -0, so keys and cells
// can be compared and hashed as integers. Not meant for text or blobs, whose content is not in the
// word.
quint64 ClientDataSet::cellOf(FieldType type, const QVariant &v) {
    switch (type) {
    case FieldType::Float: {
        double d = v.toDouble();
        if (d == 0)
            d = 0;
        quint64 c;
        std::memcpy(&c, &d, sizeof c);
        return c;
    }
    case FieldType::Currency:
        return quint64(std::llround(v.toDouble() * 10000.0));
    case FieldType::Date:
        return quint64(v.toDate().toJulianDay());
    case FieldType::DateTime: {
        const QDateTime d = v.toDateTime();
        return quint64(d.date().toJulianDay() * msecsPerDay + d.time().msecsSinceStartOfDay());
    }
    case FieldType::Time:
        return quint64(v.toTime().msecsSinceStartOfDay());
    case FieldType::Boolean:
        return v.toBool() ? 1 : 0;
    case FieldType::SmallInt:
    case FieldType::Integer:
        return quint64(qint64(variantRef<int>(v)));
    default:
        return quint64(variantRef<qlonglong>(v));
    }
}

// All fields must match, and a null key matches only a null cell. Partial and case-insensitive
// matching apply to text columns; numbers and dates must be equal as cells.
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
            // There is no stored cell to compare, so the value is calculated for this row and
            // compared as a variant.
            const QVariant v = valueOfRow(physical, f);
            if (keyNull != (!v.isValid() || v.isNull()))
                return false;
            if (!keyNull && v != k)
                return false;
            continue;
        }
        const bool cellNull = c.isNull(quint32(physical));
        // Settled before the cell is read, because a null cell holds 0 and would otherwise match a
        // search for 0.
        if (keyNull || cellNull) {
            if (keyNull != cellNull)
                return false;
            continue;
        }
        if (isTextType(c.type)) {
            // Accents count here, unlike in the sort order: "e" does not find "é" even when case
            // is ignored.
            const QStringView v = c.textAt(quint32(physical));
            const QString &key = textOf(k);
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

// --- bulk filling ----------------------------------------------------------------------------

void ClientDataSet::bulkAddRow() {
    // Starts a row for the bulkSet calls, which fill the last storage row. The view does not know
    // the new rows until bulkFinish, which must follow the last one.
    checkBrowseMode();
    const quint32 row = storage_->rows;
    for (auto &c : storage_->columns)
        c.pushNull(row);
    ++storage_->rows;
}

// Guards the bulk setters: there must be a started row and the column must have one of the types
// the setter can encode, since the setter writes the cell directly.
ClientDataSet::Column &ClientDataSet::bulkColumn(int field, std::initializer_list<FieldType> types) {
    if (storage_->rows == 0 || field < 0 || field >= int(storage_->columns.size()))
        throw DataSetError(QStringLiteral("Carga do conjunto de dados fora de ordem"));
    Column &c = storage_->columns[size_t(field)];
    if (std::find(types.begin(), types.end(), c.type) == types.end())
        throw DataSetError(QStringLiteral("Tipo de valor incompatível com o campo '%1'").arg(fields_[size_t(field)]->fieldName()));
    // Setting a value is what ends the null state, so fields not set in a row stay null.
    c.setNull(storage_->rows - 1, false);
    return c;
}

// The value goes in without the range check of toFieldValue. Callers must keep it within the
// field's type, as rebuildView packs SmallInt and Integer cells as 32-bit values.
void ClientDataSet::bulkSetInt(int field, qint64 value) {
    Column &c = bulkColumn(field, {FieldType::SmallInt, FieldType::Integer, FieldType::LargeInt, FieldType::Boolean});
    c.cells.back() = c.type == FieldType::Boolean ? quint64(value != 0) : quint64(value);
}

void ClientDataSet::bulkSetFloat(int field, double value) {
    Column &c = bulkColumn(field, {FieldType::Float});
    if (value == 0)
        value = 0;
    std::memcpy(&c.cells.back(), &value, sizeof value);
}

// Expects the amount already counted in ten-thousandths: 123400 for 12.34.
void ClientDataSet::bulkSetCurrency(int field, qint64 value) {
    bulkColumn(field, {FieldType::Currency}).cells.back() = quint64(value);
}

void ClientDataSet::bulkSetDate(int field, qint64 julianDay) {
    bulkColumn(field, {FieldType::Date}).cells.back() = quint64(julianDay);
}

// Must build the same number as writeCell; msecOfDay runs from 0 to 86399999, as more would spill
// into the next day.
void ClientDataSet::bulkSetDateTime(int field, qint64 julianDay, qint32 msecOfDay) {
    bulkColumn(field, {FieldType::DateTime}).cells.back() = quint64(julianDay * msecsPerDay + msecOfDay);
}

void ClientDataSet::bulkSetTime(int field, qint32 msecOfDay) {
    bulkColumn(field, {FieldType::Time}).cells.back() = quint64(msecOfDay);
}

void ClientDataSet::bulkSetText(int field, QStringView text) {
    Column &c = bulkColumn(field, {FieldType::String, FieldType::Memo});
    // Applies the same limit as toFieldValue, counted in UTF-16 units and for String only.
    const int size = fields_[size_t(field)]->size();
    if (c.type == FieldType::String && size > 0 && text.size() > size)
        text = text.left(size);
    c.setText(storage_->rows - 1, text);
}

void ClientDataSet::bulkSetTextUtf8(int field, const char *utf8, qsizetype length) {
    Column &c = bulkColumn(field, {FieldType::String, FieldType::Memo});
    c.setTextUtf8(storage_->rows - 1, utf8, length);
}

// The column gets its own copy of the bytes, so the caller's buffer need not outlive the call.
void ClientDataSet::bulkSetBytes(int field, QByteArrayView bytes) {
    bulkColumn(field, {FieldType::Blob}).blobs.back() = bytes.toByteArray();
}

// Ends a bulk load. The look-up table is dropped because the new rows were never entered in it,
// and the view is built once for all of them.
void ClientDataSet::bulkFinish() {
    requireActive();
    lookup_.reset();
    calcCachedRow_ = -1;
    rebuildView();
    first();
}

// --- copies and memory -----------------------------------------------------------------------

void ClientDataSet::copyFrom(const ClientDataSet &other) {
    // Replaces fields and rows with those of another open data set, discarding a pending edit
    // here. Calculated fields are left out.
    other.requireActive();
    close();
    clearFields();
    for (const auto &f : other.fields_) {
        if (f->fieldKind() != FieldKind::Data)
            continue;
        Field &copy = addField(f->fieldName(), f->dataType(), f->size());
        copy.setDisplayLabel(f->label_);
        copy.setDisplayFormat(f->displayFormat());
        copy.setVisible(f->visible());
    }
    createDataSet();
    // Follows the other set's view, so only the rows its filter shows are copied, and its present
    // order becomes the load order here.
    for (quint32 physical : other.view_) {
        const quint32 row = storage_->rows;
        for (auto &c : storage_->columns)
            c.pushNull(row);
        ++storage_->rows;
        // Counts data fields only, since skipping calculated ones makes the field numbers differ:
        // with a calculated field at 1, source field 2 goes to target 1.
        int target = 0;
        for (const auto &f : other.fields_) {
            if (f->fieldKind() != FieldKind::Data)
                continue;
            writeCell(int(row), target++, other.readCell(int(physical), f->index()));
        }
    }
    bulkFinish();
}

// Adds up reserved capacity, not just what is in use, for the view and the columns. The look-up
// table, fields and edit buffers are not counted.
size_t ClientDataSet::memoryUsage() const {
    size_t bytes = view_.capacity() * sizeof(quint32) + viewPos_.capacity() * sizeof(quint32);
    for (const auto &c : storage_->columns) {
        bytes += c.cells.capacity() * sizeof(quint64) + c.nulls.capacity() * sizeof(quint64) +
                 c.text.capacity() * sizeof(char16_t);
        // Blob bytes are held outside the column's vector, so each one is added separately.
        for (const auto &b : c.blobs)
            bytes += sizeof(QByteArray) + size_t(b.capacity());
    }
    return bytes;
}

} // namespace crivex
