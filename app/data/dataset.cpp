/*
 * Presents one table or view from the Catalogue as an ordered set of rows with a cursor, an edit
 * buffer and a state (Inactive, Browse, Edit, Insert). Reads are lazy: changing the filter, tail,
 * mode or batch marks the rows unloaded, and the next accessor runs load through ensureLoaded.
 * load reads whole rows, only the last m_tail rows (with fetchEarlier for older pages), only the
 * ids (rows filled on demand in windows by ensureRow), or just the pending inserts. Immediate
 * datasets write each post or remove at once; Batch datasets collect updates, their originals,
 * inserts under negative temporary ids, and deletes until applyUpdates writes them in one
 * transaction. Updates and deletes only touch a row that still holds the values read from it, and
 * report a conflict otherwise.
 */
#include "dataset.h"

#include <QPointer>
#include <QSqlQuery>
#include <utility>

namespace mirav {

namespace {
// " WHERE a AND b", or nothing.
QString whereText(const QStringList &conditions)
{
    return conditions.isEmpty() ? QString() : QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" AND "));
}

// "column IN (?, ?, …)" with the ids bound.
QString idsIn(const QString &column, const QVector<qint64> &ids, QVariantList &binds)
{
    // Each id adds one placeholder and one bind in the same order; readRows and readFromTable
    // return before calling this with no ids.
    QStringList marks;
    for (qint64 id : ids) {
        marks << QStringLiteral("?");
        binds << id;
    }
    return column + QStringLiteral(" IN (") + marks.join(QStringLiteral(", ")) + u')';
}

bool sameValue(const QVariant &a, const QVariant &b)
{
    // Null and invalid both count as "no value": two such values are equal, and one never equals a
    // real value.
    const bool an = a.isNull() || !a.isValid(), bn = b.isNull() || !b.isValid();
    if (an || bn) return an == bn;
    return a == b;
}
} // namespace

Dataset::Dataset(Database &db, QString name, QString rowSource, Writes writes, QObject *parent)
    : QObject(parent), m_db(db), m_name(std::move(name)), m_source(std::move(rowSource)), m_writes(writes)
{
    setObjectName(m_name);
    // An unknown row source gets a shared empty definition, so m_def is never null; open reports
    // the missing source.
    m_def = Catalogue::instance().find(m_source);
    if (!m_def) {
        static const RowSourceDef empty;
        m_def = &empty;
    }
    m_rows.reset(*m_def);
}

Status Dataset::readOnlyError() const
{
    // Names the definition, or the row source when only the empty fallback definition is held.
    return Status::failure(QStringLiteral("Данные «%1» доступны только для чтения.").arg(m_def->name.isEmpty() ? m_source : m_def->name));
}

Status Dataset::open()
{
    // Already open: nothing is re-read and the row source is not looked up again.
    if (isOpen()) return {};
    // Looked up again because setRowSource may have changed m_source since construction.
    m_def = Catalogue::instance().find(m_source);
    if (!m_def) {
        static const RowSourceDef empty;
        m_def = &empty;
        return Status::failure(QStringLiteral("В базе данных нет таблицы или представления «%1».").arg(m_source));
    }
    // The filter was written for a row source; keep it when it still applies.
    if (!m_filter.text().isEmpty()) {
        // The filter is parsed again against the new definition; if it no longer parses, it is
        // dropped and the dataset is left unfiltered.
        auto f = Filter::parse(m_filter.text(), *m_def);
        m_filter = f ? *f : Filter();
    }
    QStringList cols;
    for (const auto &r : m_def->ridColumns) cols << quoteIdentifier(r);
    // "WHERE 1 = 0" reads no rows but makes the engine check that the object and its row-id
    // columns exist.
    auto pq = m_db.prepared(QStringLiteral("SELECT ") + cols.join(QStringLiteral(", ")) + QStringLiteral(" FROM ") + quoteIdentifier(m_def->name) + QStringLiteral(" WHERE 1 = 0"));
    // Any error other than a missing object is returned unchanged; only a missing one is rewritten
    // below.
    if (!pq && !Database::isMissingObject(pq.status())) return pq.status();
    // Whoever reads the message must learn which object the file lacks.
    if (!pq)
        return Status::failure(QStringLiteral("В базе данных нет %1 «%2» или нужного в нём поля. Проверьте базу "
                                              "командой «miravdb check».")
                                   .arg(m_def->view ? QStringLiteral("представления") : QStringLiteral("таблицы"), m_def->name),
                               pq.status().detail());
    // Opened but not loaded: the rows are read on first access through ensureLoaded.
    m_state = State::Browse;
    m_loaded = false;
    m_rows.reset(*m_def);
    m_unread.clear();
    m_cur = -1;
    Q_EMIT stateChanged();
    Q_EMIT rowsReset();
    Q_EMIT currentChanged();
    return {};
}

// Closing discards every pending batch change unwritten and leaves an edit or insert without
// posting; the filter and tail setting are kept.
void Dataset::close()
{
    if (!isOpen()) return;
    m_state = State::Inactive;
    m_rows.clear();
    m_unread.clear();
    m_loaded = false;
    m_earlier = false;
    m_cur = -1;
    m_bof = m_eof = true;
    m_updates.clear();
    m_originals.clear();
    m_inserts.clear();
    m_deletes.clear();
    Q_EMIT stateChanged();
    Q_EMIT rowsReset();
    Q_EMIT currentChanged();
}

Status Dataset::setRowSource(const QString &rowSource)
{
    // Closing first means pending batch changes are dropped before the source changes.
    close();
    m_source = rowSource;
    return open();
}

Status Dataset::setFilter(const QString &text)
{
    // Blank text clears the filter; a text that does not parse is returned before anything
    // changes.
    Result<Filter> f = text.trimmed().isEmpty() ? Result<Filter>(Filter()) : Filter::parse(text, *m_def);
    if (!f) return f.status();
    // A row being edited is posted first; if that fails, the filter stays as it was.
    if (Status st = autoPost(); !st) return st;
    m_filter = *f;
    // Only marked for reading: the next accessor loads, and with m_keepRid at 0 the cursor lands
    // on the first row.
    m_loaded = false;
    m_keepRid = 0;
    Q_EMIT rowsReset();
    Q_EMIT currentChanged();
    return {};
}

Status Dataset::refresh()
{
    if (!isOpen()) return Status::failure(QStringLiteral("Данные «%1» закрыты.").arg(m_name));
    if (Status st = autoPost(); !st) return st;
    // The current row id is kept so placeAfterLoad can put the cursor back on it; unlike
    // setFilter, rows are read now and load's status is returned.
    m_keepRid = currentRowId();
    m_loaded = false;
    const Status st = load();
    Q_EMIT rowsReset();
    Q_EMIT currentChanged();
    return st;
}

void Dataset::ensureLoaded() const
{
    // Accessors are const and call this, so a failed read is reported through the database rather
    // than returned; a closed dataset never loads.
    if (m_loaded || m_state == State::Inactive) return;
    if (Status st = load(); !st) m_db.report(st);
}

QString Dataset::selectColumns() const
{
    const RowSourceDef &d = *m_def;
    QStringList cols;
    // Row-id columns come first and computed fields are left out; readRecords relies on this
    // order, reading ids from columns 0..nr-1 and fields from nr onward.
    for (const auto &r : d.ridColumns) cols << quoteIdentifier(r);
    for (const auto &f : d.fields)
        if (!f.computed) cols << quoteIdentifier(f.name);
    return cols.join(QStringLiteral(", "));
}

bool Dataset::filterSql(const Filter &filter, QStringList &where, QVariantList &binds) const
{
    // A filter longer than the engine takes in one statement is evaluated here instead.
    if (filter.terms().size() > m_db.dialect().maxFilterTerms()) return false;
    // An empty filter adds no condition; any other is wrapped in parentheses so it combines with
    // further conditions by AND.
    if (QString f = filter.toSql(*m_def, m_db.engine(), binds); !f.isEmpty()) where << u'(' + f + u')';
    return true;
}

Result<QVector<DatasetRecord>> Dataset::readWhere(const QString &text) const
{
    Result<Filter> f = text.trimmed().isEmpty() ? Result<Filter>(Filter()) : Filter::parse(text, *m_def);
    if (!f) return f.status();
    QStringList where;
    QVariantList binds;
    const bool inSql = filterSql(*f, where, binds);
    const QString sqlText = QStringLiteral("SELECT ") + selectColumns() + QStringLiteral(" FROM ") + quoteIdentifier(m_def->name) + whereText(where) +
                            QStringLiteral(" ORDER BY ") + quoteIdentifier(m_def->ridColumns.value(0));
    QVector<Record> out;
    const Status st = readRecords(sqlText, binds, [&](Record &r) {
        // When the filter went into SQL, or is empty, every row is kept; otherwise it is checked
        // here.
        if (inSql || f->isEmpty() || f->matches(r.v)) out << r;
    });
    if (!st) return st;
    return out;
}

Status Dataset::setFilterFrom(const QString &text, const QVector<DatasetRecord> &read)
{
    if (Status st = autoPost(); !st) return st;
    // Falls back to setFilter, which reloads lazily, when the rows could not simply be the ones
    // read: closed, tail or new-rows-only mode, reading on demand, or pending batch changes that
    // load would merge in.
    if (!isOpen() || m_tail > 0 || m_newRowsOnly || m_onDemand || hasPendingChanges()) return setFilter(text);
    Result<Filter> f = text.trimmed().isEmpty() ? Result<Filter>(Filter()) : Filter::parse(text, *m_def);
    if (!f) return f.status();
    m_filter = *f;
    m_keepRid = 0;
    m_loaded = true;
    m_rows.reset(*m_def);
    m_unread.clear();
    m_earlier = false;
    // Each row is kept only when passes accepts it.
    for (const Record &r : read)
        if (passes(r)) m_rows << r;
    m_rows.sortByRid(&Dataset::orderKey);
    // m_keepRid was cleared, so the cursor goes to the first row.
    placeAfterLoad();
    Q_EMIT rowsReset();
    Q_EMIT currentChanged();
    return {};
}

Status Dataset::readRecords(const QString &sqlText, const QVariantList &binds, const std::function<void(Record &)> &take) const
{
    const RowSourceDef &d = *m_def;
    QVector<int> selected;
    // The indexes of stored fields, in the same order selectColumns lists them.
    for (int i = 0; i < d.fields.size(); ++i)
        if (!d.fields[i].computed) selected << i;
    QSqlQuery *q = nullptr;
    // exec is not const while this method is, hence the cast.
    if (Status st = const_cast<Database &>(m_db).exec(sqlText, binds, &q); !st) return st;
    const int nr = d.ridColumns.size();
    // One buffer for every row read: the store keeps the values packed.
    Record r;
    r.v.resize(d.fields.size());
    while (q->next()) {
        ++m_rowsRead;
        r.rids.resize(nr);
        for (int k = 0; k < nr; ++k) r.rids[k] = q->value(k).toLongLong();
        r.rid = r.rids[0];
        for (int k = 0; k < selected.size(); ++k)
            r.v[selected[k]] = fromStorage(d.fields[selected[k]].type, q->value(nr + k));
        computeRow(r);
        take(r);
    }
    // A damaged page ends the loop like the last row does; only the query knows which it was.
    const Status err = m_db.readError(*q, sqlText);
    q->finish();
    return err;
}

Status Dataset::select(qint64 before, int limit, const std::function<void(Record &)> &take, bool *more) const
{
    if (more) *more = false;
    const RowSourceDef &d = *m_def;
    QVariantList binds;
    QStringList where;
    // A filter evaluated here disables the limit: a LIMIT would count rows the filter then drops,
    // so all rows are read.
    const bool inMemory = !filterSql(m_filter, where, binds);
    if (inMemory) limit = 0;
    const QString ridCol = quoteIdentifier(d.ridColumns.value(0));
    // A non-zero before restricts the read to rows with smaller ids, which is how fetchEarlier
    // reads the page before the first row held.
    if (before) {
        where << ridCol + QStringLiteral(" < ?");
        binds << before;
    }
    // The last rows are read newest first and handed over in row order.
    const QString sqlText = QStringLiteral("SELECT ") + selectColumns() + QStringLiteral(" FROM ") + quoteIdentifier(d.name) +
                            whereText(where) +
                            QStringLiteral(" ORDER BY ") + ridCol + (limit > 0 ? QStringLiteral(" DESC LIMIT %1").arg(limit + 1) : QString());
    QVector<Record> newestFirst;
    const Status st = readRecords(sqlText, binds, [&](Record &r) {
        if (inMemory && !passes(r)) return;
        if (limit > 0) newestFirst << r;
        else take(r);
    });
    if (!st) return st;
    // The one row more than wanted only tells that there are earlier ones.
    if (limit > 0 && newestFirst.size() > limit) {
        newestFirst.removeLast();
        if (more) *more = true;
    }
    for (auto it = newestFirst.rbegin(); it != newestFirst.rend(); ++it) take(*it);
    return {};
}

bool Dataset::onDemand() const
{
    // Ids-only reading is used only when it was asked for, no tail or new-rows-only mode is set,
    // and the filter fits in SQL, since selectIds cannot filter rows itself.
    if (!m_onDemand || m_tail > 0 || m_newRowsOnly) return false;
    return m_filter.terms().size() <= m_db.dialect().maxFilterTerms();
}

void Dataset::setReadOnDemand(bool on)
{
    if (m_onDemand == on) return;
    m_onDemand = on;
    // If rows are already loaded, they are read again on next access with the cursor kept on its
    // row.
    if (!m_loaded) return;
    m_keepRid = currentRowId();
    m_loaded = false;
    Q_EMIT rowsReset();
    Q_EMIT currentChanged();
}

Status Dataset::selectIds(const std::function<void(Record &)> &take) const
{
    const RowSourceDef &d = *m_def;
    QStringList cols;
    for (const auto &r : d.ridColumns) cols << quoteIdentifier(r);
    QVariantList binds;
    QStringList where;
    // The result is not checked because onDemand has already required the filter to fit in SQL.
    filterSql(m_filter, where, binds);
    const QString sqlText = QStringLiteral("SELECT ") + cols.join(QStringLiteral(", ")) + QStringLiteral(" FROM ") + quoteIdentifier(d.name) +
                            whereText(where) + QStringLiteral(" ORDER BY ") + quoteIdentifier(d.ridColumns.value(0));
    QSqlQuery *q = nullptr;
    if (Status st = const_cast<Database &>(m_db).exec(sqlText, binds, &q); !st) return st;
    const int nr = d.ridColumns.size();
    // Rows held by id only: their values are empty until read.
    Record r;
    // Values stay default-constructed; every id is put in m_unread by load's take.
    r.v.resize(d.fields.size());
    r.rids.resize(nr);
    while (q->next()) {
        ++m_rowsRead;
        for (int k = 0; k < nr; ++k) r.rids[k] = q->value(k).toLongLong();
        r.rid = r.rids[0];
        take(r);
    }
    const Status err = m_db.readError(*q, sqlText);
    q->finish();
    return err;
}

void Dataset::ensureRow(int row) const
{
    // Nothing to do for a row out of range or already read.
    if (m_unread.isEmpty() || row < 0 || row >= m_rows.size() || !m_unread.contains(m_rows.rid(row))) return;
    // The rows around it too: the next move usually goes to one of them.
    const int n = m_rows.size();
    // A window of kRowsPerRead rows starting a quarter of a window before the row, clamped at 0;
    // where the end clamps at the row count, the start is pulled back so the window still spans
    // kRowsPerRead rows. Only unread rows inside it are asked for.
    int from = std::max(0, row - kRowsPerRead / 4);
    const int to = std::min(n, from + kRowsPerRead);
    from = std::max(0, to - kRowsPerRead);
    QVector<int> rows;
    for (int i = from; i < to; ++i)
        if (m_unread.contains(m_rows.rid(i))) rows << i;
    if (Status st = readRows(rows); !st) m_db.report(st);
}

Status Dataset::readRows(const QVector<int> &rows) const
{
    if (rows.isEmpty()) return {};
    const RowSourceDef &d = *m_def;
    QVector<qint64> ids;
    for (int i : rows) ids << m_rows.rid(i);
    QVariantList binds;
    // By id alone: a row changed meanwhile so that the filter no longer takes it is still shown.
    const QString sqlText = QStringLiteral("SELECT ") + selectColumns() + QStringLiteral(" FROM ") + quoteIdentifier(d.name) +
                            QStringLiteral(" WHERE ") + idsIn(quoteIdentifier(d.ridColumns.value(0)), ids, binds);
    QHash<qint64, Record> got;
    if (Status st = readRecords(sqlText, binds, [&](Record &r) { got.insert(r.rid, r); }); !st) return st;
    // Ids the row source no longer returned are tried once more from the base table.
    if (got.size() < rows.size()) {
        QVector<qint64> gone;
        for (int i : rows)
            if (!got.contains(m_rows.rid(i))) gone << m_rows.rid(i);
        if (Status st = readFromTable(gone, got); !st) return st;
    }
    for (int i : rows) {
        const qint64 rid = m_rows.rid(i);
        // A row another desk deleted meanwhile stays empty.
        if (auto r = got.constFind(rid); r != got.cend()) m_rows.replace(i, *r);
        m_unread.remove(rid);
    }
    return {};
}

Status Dataset::readFromTable(const QVector<qint64> &rids, QHash<qint64, Record> &got) const
{
    // A view of one table's rows (the register's clients): a row another desk moved out of it
    // since the ids were read (the client's last device archived) is shown as the table holds
    // it, as a row read before the move would be.
    const RowSourceDef &d = *m_def;
    // Only a view over one base table with a single row id qualifies; anything else returns
    // success and adds no rows.
    if (rids.isEmpty() || !d.view || d.baseTable.isEmpty() || d.ridColumns.size() != 1) return {};
    // The base table's id column is selected first, so readRecords takes it as the row id.
    const QString ridCol = quoteIdentifier(Catalogue::instance().ridColumn(d.baseTable));
    QStringList cols{ridCol};
    for (const FieldDef &f : d.fields) {
        if (f.computed) continue;
        // Every stored field must come from that table's own row under a base name; otherwise
        // nothing is read from the table.
        if (f.baseTable != d.baseTable || f.ridIndex != 0 || f.baseField.isEmpty()) return {};
        cols << quoteIdentifier(f.baseField);
    }
    QVariantList binds;
    const QString sqlText = QStringLiteral("SELECT ") + cols.join(QStringLiteral(", ")) + QStringLiteral(" FROM ") + quoteIdentifier(d.baseTable) +
                            QStringLiteral(" WHERE ") + idsIn(ridCol, rids, binds);
    return readRecords(sqlText, binds, [&](Record &r) { got.insert(r.rid, r); });
}

Status Dataset::readAllRows() const
{
    if (m_unread.isEmpty()) return {};
    // Positions of the unread rows by id, so each row the full select returns lands in its place.
    QHash<qint64, int> at;
    for (int i = 0; i < m_rows.size(); ++i)
        if (m_unread.contains(m_rows.rid(i))) at.insert(m_rows.rid(i), i);
    // The full filtered source is read with no limit; rows already read are left as they are.
    const Status st = select(0, 0, [&](Record &r) {
        if (auto i = at.constFind(r.rid); i != at.cend()) m_rows.replace(*i, r);
    });
    if (!st) return st;
    // What the statement no longer gave (deleted meanwhile) stays empty.
    m_unread.clear();
    return {};
}

QVector<QVariant> Dataset::columnValues(int column) const
{
    ensureLoaded();
    QVector<QVariant> out;
    // A column out of range gives an empty list.
    if (column < 0 || column >= m_def->fields.size()) return out;
    QHash<qint64, QVariant> read;
    if (!m_unread.isEmpty()) {
        // A computed column needs whole rows, so every unread row is read in.
        if (m_def->fields[column].computed) {
            if (Status st = readAllRows(); !st) m_db.report(st);
        } else {
            // A stored column is read alone for all filtered rows; values are kept only for unread
            // rows, which stay unread.
            const RowSourceDef &d = *m_def;
            const QString ridCol = quoteIdentifier(d.ridColumns.value(0));
            QVariantList binds;
            QStringList where;
            filterSql(m_filter, where, binds);
            const QString sqlText = QStringLiteral("SELECT ") + ridCol + QStringLiteral(", ") + quoteIdentifier(d.fields[column].name) +
                                    QStringLiteral(" FROM ") + quoteIdentifier(d.name) +
                                    whereText(where);
            QSqlQuery *q = nullptr;
            if (Status st = const_cast<Database &>(m_db).exec(sqlText, binds, &q); !st) {
                m_db.report(st);
            } else {
                read.reserve(m_unread.size());
                while (q->next()) {
                    ++m_rowsRead;
                    const qint64 rid = q->value(0).toLongLong();
                    if (m_unread.contains(rid)) read.insert(rid, fromStorage(d.fields[column].type, q->value(1)));
                }
                if (Status err = m_db.readError(*q, sqlText); !err) m_db.report(err);
                q->finish();
            }
        }
    }
    out.reserve(m_rows.size());
    for (int i = 0; i < m_rows.size(); ++i) {
        // One value per row in row order; the row being edited gives its buffer value, and an
        // unread row whose read failed gives a null value.
        if (i == m_cur && isEditing()) out << m_buf.v.value(column);
        else if (m_unread.contains(m_rows.rid(i))) out << read.value(m_rows.rid(i));
        else out << m_rows.value(i, column);
    }
    return out;
}

Status Dataset::load() const
{
    // Set first so that a slot of loaded() reaching back through ensureLoaded does not start
    // another load.
    m_loaded = true;
    m_rows.reset(*m_def);
    m_cur = -1;
    m_earlier = false;
    // New-rows-only mode shows just the pending inserts that pass, without querying the database.
    if (m_newRowsOnly) {
        for (auto it = m_inserts.cbegin(); it != m_inserts.cend(); ++it)
            if (passes(*it)) m_rows << *it;
        m_rows.sortByRid(&Dataset::orderKey);
        return placeAfterLoad();
    }
    m_unread.clear();
    const bool idsOnly = onDemand();
    const bool hasPending = !m_updates.isEmpty() || !m_inserts.isEmpty() || !m_deletes.isEmpty();
    QSet<qint64> seen;
    auto take = [&](Record &r) {
        if (hasPending) {
            // A row deleted in the batch is not shown.
            if (m_deletes.contains(r.rid)) return;
            auto u = m_updates.constFind(r.rid);
            // A row edited in the batch is shown as edited, and only if the edited version still
            // passes; seen marks it as met.
            if (u != m_updates.cend()) {
                seen.insert(r.rid);
                if (passes(*u)) m_rows << *u;
                return;
            }
        }
        m_rows << r;
        if (idsOnly) m_unread.insert(r.rid);
    };
    // m_tail is the select limit (0 reads all) and m_earlier learns whether older rows exist.
    const Status st = idsOnly ? selectIds(take) : select(0, m_tail, take, &m_earlier);
    // On failure the rows are empty but m_loaded stays true, so the next access does not retry; a
    // refresh or a filter change reads again.
    if (!st) {
        m_rows.clear();
        m_unread.clear();
        m_bof = m_eof = true;
        return st;
    }
    if (hasPending) {
        bool added = false;
        // Rows not read yet are not shown edited either.
        const qint64 firstRead = m_earlier && !m_rows.isEmpty() ? m_rows.rid(0) : 0;
        for (auto it = m_updates.cbegin(); it != m_updates.cend(); ++it)
            if (!seen.contains(it.key()) && it.key() > firstRead && passes(*it)) { m_rows << *it; added = true; }
        // Pending inserts carry negative ids and are appended; sorting by orderKey then puts every
        // added row in its place.
        for (auto it = m_inserts.cbegin(); it != m_inserts.cend(); ++it)
            if (passes(*it)) { m_rows << *it; added = true; }
        if (added)
            m_rows.sortByRid(&Dataset::orderKey);
    }
    return placeAfterLoad();
}

Status Dataset::placeAfterLoad() const
{
    // The cursor goes to the kept row if it is still present, else to the first row, or to -1 when
    // there are none; the kept id is used once.
    m_cur = m_rows.isEmpty() ? -1 : 0;
    if (m_keepRid)
        for (int i = 0; i < m_rows.size(); ++i)
            if (m_rows.rid(i) == m_keepRid) { m_cur = i; break; }
    m_keepRid = 0;
    m_bof = true;
    m_eof = m_rows.isEmpty();
    Q_EMIT const_cast<Dataset *>(this)->loaded();
    return {};
}

void Dataset::setTail(int rows)
{
    // A negative count is taken as 0, which means all rows.
    rows = std::max(0, rows);
    if (rows == m_tail) return;
    m_tail = rows;
    if (!m_loaded) return;
    m_keepRid = currentRowId();
    m_loaded = false;
    Q_EMIT rowsReset();
    Q_EMIT currentChanged();
}

bool Dataset::canFetchEarlier() const
{
    ensureLoaded();
    return m_earlier;
}

int Dataset::fetchEarlier(int rows)
{
    if (rows <= 0 || !canFetchEarlier()) return 0;
    qint64 first = 0;
    // Pending inserts carry negative ids, so the first row with a positive id marks where older
    // rows begin.
    for (int i = 0; i < m_rows.size() && !first; ++i)
        if (m_rows.rid(i) > 0) first = m_rows.rid(i);
    // No positive id held: there is nothing to read before.
    if (!first) return 0;
    QVector<Record> earlier;
    bool more = false;
    // Batch deletes and edits are applied to the older rows as load applies them; with a filter
    // evaluated in memory, select ignores the limit and reads all older rows at once.
    const Status st = select(first, rows, [&](Record &r) {
        if (m_deletes.contains(r.rid)) return;
        auto u = m_updates.constFind(r.rid);
        if (u != m_updates.cend()) {
            if (passes(*u)) earlier << *u;
            return;
        }
        earlier << r;
    }, &more);
    if (!st) {
        m_db.report(st);
        return 0;
    }
    m_earlier = more;
    if (earlier.isEmpty()) return 0;
    Q_EMIT rowsAboutToBePrepended(earlier.size());
    m_rows.prepend(earlier);
    // The cursor is shifted by the rows prepended so it stays on the same row.
    if (m_cur >= 0) m_cur += earlier.size();
    m_bof = false;
    Q_EMIT rowsPrepended(earlier.size());
    return earlier.size();
}

void Dataset::computeRow(Record &r) const
{
    if (m_def->compute) m_def->compute(r.v);
}

int Dataset::recordCount() const
{
    ensureLoaded();
    return m_rows.size();
}

int Dataset::recNo() const
{
    ensureLoaded();
    // One-based: 0 when there is no current row.
    return m_cur + 1;
}

qint64 Dataset::currentRowId() const
{
    ensureLoaded();
    // 0 when there is no current row; a pending insert gives its negative temporary id.
    return m_cur >= 0 && m_cur < m_rows.size() ? m_rows.rid(m_cur) : 0;
}

Status Dataset::autoPost()
{
    if (!isEditing()) return {};
    return post();
}

void Dataset::moveTo(int index)
{
    // If the row being edited cannot be posted, the failure is reported and the cursor stays.
    if (Status st = autoPost(); !st) {
        m_db.report(st);
        return;
    }
    ensureLoaded();
    if (m_rows.isEmpty()) {
        m_cur = -1;
        return;
    }
    // An out-of-range index goes to the first or last row; currentChanged is sent only on a real
    // move.
    index = std::clamp(index, 0, int(m_rows.size()) - 1);
    const bool moved = index != m_cur;
    m_cur = index;
    if (moved) Q_EMIT currentChanged();
}

void Dataset::first()
{
    moveTo(0);
    m_bof = true;
    m_eof = m_rows.isEmpty();
}

void Dataset::last()
{
    // On an empty dataset the -1 passed makes moveTo set the cursor to -1.
    moveTo(recordCount() - 1);
    m_eof = true;
    m_bof = m_rows.isEmpty();
}

void Dataset::next()
{
    ensureLoaded();
    if (m_cur + 1 < m_rows.size()) {
        moveTo(m_cur + 1);
        m_bof = false;
        m_eof = false;
    } else {
        // At the last row the cursor stays, the edit is posted and m_eof is set, which ends a loop
        // that steps while not at the end.
        if (Status st = autoPost(); !st) m_db.report(st);
        m_eof = true;
    }
}

void Dataset::prior()
{
    ensureLoaded();
    if (m_cur > 0) {
        moveTo(m_cur - 1);
        m_bof = false;
        m_eof = false;
    } else {
        // At the first row the cursor stays, the edit is posted and m_bof is set.
        if (Status st = autoPost(); !st) m_db.report(st);
        m_bof = true;
    }
}

bool Dataset::setRecNo(int recNo)
{
    if (recNo < 1 || recNo > recordCount()) return false;
    moveTo(recNo - 1);
    m_bof = m_eof = false;
    // False when the move did not happen, for example because the edit could not be posted.
    return m_cur == recNo - 1;
}

bool Dataset::locate(const QString &field, const QVariant &value)
{
    const int col = fieldIndex(field);
    if (col < 0) return false;
    // The value is first converted to the field's type; a value that cannot be converted finds
    // nothing.
    auto v = coerceValue(m_def->fields[col], value);
    if (!v) return false;
    ensureLoaded();
    if (!m_unread.isEmpty()) {
        // A whole number is looked for by the database among the rows not read yet (every caller
        // looks for a client number); for any other field the rows are read first and compared here.
        const FieldType t = m_def->fields[col].type;
        // Only stored whole-number fields go to the database; text, dates and computed fields
        // force every unread row to be read.
        const bool numeric = !m_def->fields[col].computed && (t == FieldType::Integer || t == FieldType::SmallInt || t == FieldType::Word);
        if (!numeric) {
            if (Status st = readAllRows(); !st) {
                m_db.report(st);
                return false;
            }
        } else {
            return locateUnread(col, *v);
        }
    }
    for (int i = 0; i < m_rows.size(); ++i) {
        // The first row holding the value wins; null matches only null, and the row being edited
        // is compared by its buffer.
        const QVariant x = (i == m_cur && isEditing()) ? m_buf.v[col] : m_rows.value(i, col);
        const bool xn = x.isNull() || !x.isValid(), vn = v->isNull() || !v->isValid();
        if (xn || vn) {
            if (xn && vn) { moveTo(i); return true; }
            continue;
        }
        // Compared by field type through compareValues rather than by QVariant equality.
        if (compareValues(m_def->fields[col].type, x, *v) == 0) {
            moveTo(i);
            return true;
        }
    }
    return false;
}

bool Dataset::locateUnread(int col, const QVariant &v)
{
    auto equal = [&](const QVariant &x) {
        const bool xn = x.isNull() || !x.isValid(), vn = v.isNull() || !v.isValid();
        if (xn || vn) return xn && vn;
        return compareValues(m_def->fields[col].type, x, v) == 0;
    };
    // The rows held read: as they are shown, pending edits included.
    int found = -1;
    // The first read row holding the value, compared as shown: the row being edited by its buffer.
    for (int i = 0; i < m_rows.size() && found < 0; ++i) {
        if (m_unread.contains(m_rows.rid(i))) continue;
        if (equal((i == m_cur && isEditing()) ? m_buf.v[col] : m_rows.value(i, col))) found = i;
    }
    // The rows not read: the database says which hold it.
    const RowSourceDef &d = *m_def;
    const QString ridCol = quoteIdentifier(d.ridColumns.value(0));
    QVariantList binds;
    QStringList where;
    filterSql(m_filter, where, binds);
    const QString column = quoteIdentifier(d.fields[col].name);
    // A null value is looked for with IS NULL, since "= ?" never matches a null.
    if (v.isNull() || !v.isValid()) {
        where << column + QStringLiteral(" IS NULL");
    } else {
        where << column + QStringLiteral(" = ?");
        // Bound as a whole number; only numeric fields reach this method.
        binds << v.toLongLong();
    }
    const QString sqlText = QStringLiteral("SELECT ") + ridCol + QStringLiteral(" FROM ") + quoteIdentifier(d.name) + whereText(where);
    QSqlQuery *q = nullptr;
    if (Status st = m_db.exec(sqlText, binds, &q); !st) {
        m_db.report(st);
        return false;
    }
    QSet<qint64> holding;
    while (q->next()) {
        ++m_rowsRead;
        const qint64 rid = q->value(0).toLongLong();
        // Only ids still unread count; read rows were judged above by their shown values, which
        // may hold batch edits.
        if (m_unread.contains(rid)) holding.insert(rid);
    }
    const Status err = m_db.readError(*q, sqlText);
    q->finish();
    if (!err) {
        m_db.report(err);
        return false;
    }
    // The earliest row wins: with a read match at row 40 and unread holders at rows 12 and 60, row
    // 12 is chosen; with no read match, every row is searched.
    const int end = found < 0 ? m_rows.size() : found;
    for (int i = 0; i < end && !holding.isEmpty(); ++i)
        if (holding.contains(m_rows.rid(i))) {
            found = i;
            break;
        }
    if (found < 0) return false;
    moveTo(found);
    return m_cur == found;
}

QVariant Dataset::value(int column) const
{
    if (column < 0 || column >= m_def->fields.size()) return {};
    // While editing, the buffer answers without loading or reading.
    if (isEditing()) return m_buf.v.value(column);
    ensureLoaded();
    if (m_cur < 0 || m_cur >= m_rows.size()) return {};
    // An unread current row is read in, together with the rows around it.
    ensureRow(m_cur);
    return m_rows.value(m_cur, column);
}

QVariant Dataset::value(const QString &field) const
{
    const int col = fieldIndex(field);
    if (col < 0) {
        // An unknown field is reported and gives a null value.
        m_db.report(Status::failure(QStringLiteral("В «%1» нет поля «%2».").arg(m_def->name, field)));
        return {};
    }
    return value(col);
}

QString Dataset::text(const QString &field) const
{
    const int col = fieldIndex(field);
    return col < 0 ? QString() : displayText(m_def->fields[col].type, value(col));
}

QVariant Dataset::valueAt(int row, int column) const
{
    ensureLoaded();
    if (row < 0 || row >= m_rows.size() || column < 0 || column >= m_def->fields.size()) return {};
    // The row being edited answers from its buffer.
    if (row == m_cur && isEditing()) return m_buf.v.value(column);
    ensureRow(row);
    return m_rows.value(row, column);
}

Status Dataset::setValue(const QString &field, const QVariant &v)
{
    const int col = fieldIndex(field);
    if (col < 0) return Status::failure(QStringLiteral("В «%1» нет поля «%2».").arg(m_def->name, field));
    return setValue(col, v);
}

Status Dataset::setValue(int column, const QVariant &v)
{
    if (column < 0 || column >= m_def->fields.size())
        return Status::failure(QStringLiteral("В «%1» нет такого поля.").arg(m_def->name));
    const FieldDef &f = m_def->fields[column];
    // Computed and unwritable fields are refused before anything changes.
    if (f.computed) return Status::failure(QStringLiteral("Поле «%1» вычисляется и не может быть изменено.").arg(f.name));
    if (!f.writable) return Status::failure(QStringLiteral("Поле «%1» здесь изменить нельзя.").arg(f.name));
    auto coerced = coerceValue(f, v);
    if (!coerced) return coerced.status();
    // Setting a value starts an edit when none is open.
    if (!isEditing())
        if (Status st = edit(); !st) return st;
    // An equal value of the same type changes nothing and sends no valueChanged.
    if (sameValue(m_buf.v[column], *coerced) && m_buf.v[column].metaType() == coerced->metaType()) return {};
    m_buf.v[column] = *coerced;
    // Computed fields are worked out again from the buffer after every change.
    computeRow(m_buf);
    Q_EMIT valueChanged(column);
    return {};
}

Status Dataset::edit()
{
    if (m_state == State::Inactive) return Status::failure(QStringLiteral("Данные «%1» закрыты.").arg(m_name));
    if (isEditing()) return {};
    ensureLoaded();
    if (m_cur < 0) return Status::failure(QStringLiteral("Нет записи для изменения."));
    // A read-only table is refused here; a read-only view may still enter edit, and writeUpdate
    // refuses any field with no base table when the change is written.
    if (m_def->readOnly() && !m_def->view) return readOnlyError();
    ensureRow(m_cur);
    // The original is kept to tell which fields changed and to guard the write against changes
    // made meanwhile.
    m_buf = m_rows[m_cur];
    m_bufOriginal = m_buf;
    m_state = State::Edit;
    Q_EMIT stateChanged();
    return {};
}

Status Dataset::insert()
{
    if (m_state == State::Inactive) return Status::failure(QStringLiteral("Данные «%1» закрыты.").arg(m_name));
    // A read-only source is refused even when it is a view.
    if (m_def->readOnly()) return readOnlyError();
    if (Status st = autoPost(); !st) return st;
    ensureLoaded();
    // Remembered so cancel can return the cursor near where it was.
    m_beforeInsert = m_cur;
    m_buf = Record();
    m_buf.rids.resize(m_def->ridColumns.size());
    m_buf.v.resize(m_def->fields.size());
    computeRow(m_buf);
    m_bufOriginal = m_buf;
    // A placeholder row goes at the end with id 0 and the cursor moves onto it; post gives it an
    // id.
    m_rows << m_buf;
    m_cur = m_rows.size() - 1;
    m_state = State::Insert;
    m_bof = false;
    m_eof = false;
    Q_EMIT stateChanged();
    Q_EMIT rowsReset();
    Q_EMIT currentChanged();
    return {};
}

Status Dataset::post()
{
    if (isEditing()) {
        m_refusal = Status();
        Q_EMIT aboutToPost();
        // A handler of aboutToPost can leave a failure in m_refusal; the post stops, the failure
        // is returned and m_refusal is cleared for the next post.
        if (!m_refusal.ok()) return std::exchange(m_refusal, Status());
        if (Status st = checkWidths(); !st) return st;
    }
    if (m_state == State::Edit) {
        bool changed = false;
        for (int i = 0; i < m_buf.v.size(); ++i)
            if (!sameValue(m_buf.v[i], m_bufOriginal.v[i])) changed = true;
        if (changed) {
            // A real row in an Immediate dataset is written now, guarded by its original values.
            if (m_writes == Writes::Immediate && m_buf.rid > 0) {
                if (Status st = writeUpdate(m_buf, m_bufOriginal); !st) return st;
            } else if (m_buf.rid < 0) {
                m_inserts[m_buf.rid] = m_buf;
            } else {
                // The first original is kept, so later guards compare with the row as it was read,
                // not with an earlier edit.
                if (!m_originals.contains(m_buf.rid)) m_originals.insert(m_buf.rid, m_bufOriginal);
                m_updates[m_buf.rid] = m_buf;
            }
            m_rows.replace(m_cur, m_buf);
        }
        // An edit that changed nothing just returns to browsing without any write.
        m_state = State::Browse;
        Q_EMIT stateChanged();
        return {};
    }
    if (m_state == State::Insert) {
        if (m_writes == Writes::Immediate) {
            if (Status st = writeInsert(m_buf); !st) return st;
        } else {
            // Batch inserts get temporary ids counting down, so they never collide with database
            // ids and the oldest has the highest key.
            m_buf.rid = m_nextTemp--;
            m_buf.rids[0] = m_buf.rid;
            m_inserts.insert(m_buf.rid, m_buf);
        }
        m_rows.replace(m_cur, m_buf);
        m_state = State::Browse;
        Q_EMIT stateChanged();
        // valueChanged with -1 tells listeners the whole row changed, including its id.
        Q_EMIT valueChanged(-1);
        return {};
    }
    return {};
}

Status Dataset::postOverwriting(const QStringList &fields)
{
    if (m_writes != Writes::Immediate) return Status::failure(QStringLiteral("«%1» не пишет строки сразу.").arg(m_name));
    if (m_state != State::Edit) return post();
    QVector<int> columns;
    for (const QString &name : fields) {
        const int c = fieldIndex(name);
        if (c < 0) return Status::failure(QStringLiteral("В «%1» нет поля «%2».").arg(m_def->name, name));
        columns << c;
    }
    if (Status st = checkWidths(); !st) return st;
    // An empty original makes writeUpdate use a plain UPDATE with no guard, and every listed
    // column is written whatever the stored row now holds.
    if (Status st = writeUpdate(m_buf, Record(), columns); !st) return st;
    // Those columns are stored now; whatever else changed in the row is written as a post writes it.
    Record row = m_rows[m_cur];
    // Copying the columns into the shown row and the original makes the following post treat them
    // as unchanged and guard only the remaining edits.
    for (int c : columns) {
        row.v[c] = m_buf.v[c];
        m_bufOriginal.v[c] = m_buf.v[c];
    }
    m_rows.replace(m_cur, row);
    return post();
}

Status Dataset::checkWidths() const
{
    // The old file refused a text longer than its field; a value typed past an editor's limit
    // or written by a script is refused here, before it is stored.
    for (int i = 0; i < m_def->fields.size(); ++i) {
        const FieldDef &f = m_def->fields[i];
        // Only text fields with a positive size are checked; length counts QString characters.
        if (f.type != FieldType::Text || f.size <= 0 || f.computed) continue;
        // In an edit, an unchanged field is not checked, so an over-long value already stored does
        // not block other changes.
        if (m_state == State::Edit && sameValue(m_buf.v.value(i), m_bufOriginal.v.value(i))) continue;
        const qsizetype length = m_buf.v.value(i).toString().size();
        if (length > f.size)
            return Status::failure(QStringLiteral("Поле «%1» вмещает не более %2 знаков, а введено %3. Сократите текст.")
                                       .arg(f.name)
                                       .arg(f.size)
                                       .arg(length));
    }
    return {};
}

void Dataset::cancel()
{
    // The buffer is dropped; the shown row was never changed by the edit.
    if (m_state == State::Edit) {
        m_state = State::Browse;
        Q_EMIT stateChanged();
        Q_EMIT currentChanged();
    } else if (m_state == State::Insert) {
        m_rows.removeAt(m_cur);
        // The placeholder row is removed and the cursor returns to where it was before insert,
        // clamped to the rows left.
        m_cur = m_rows.isEmpty() ? -1 : std::clamp(m_beforeInsert, 0, int(m_rows.size()) - 1);
        m_state = State::Browse;
        Q_EMIT stateChanged();
        Q_EMIT rowsReset();
        Q_EMIT currentChanged();
    }
}

Status Dataset::remove()
{
    // Removing a row not yet posted just drops it.
    if (m_state == State::Insert) {
        cancel();
        return {};
    }
    if (m_state == State::Edit) cancel();
    ensureLoaded();
    if (m_cur < 0) return Status::failure(QStringLiteral("Нет записи для удаления."));
    if (m_def->readOnly()) return readOnlyError();
    ensureRow(m_cur);
    const Record r = m_rows[m_cur];
    // A real row in an Immediate dataset is deleted now, guarded by the values read.
    if (m_writes == Writes::Immediate && r.rid > 0) {
        if (Status st = writeDelete(r); !st) return st;
    } else if (r.rid < 0) {
        // A pending insert is simply dropped from the batch.
        m_inserts.remove(r.rid);
    } else {
        // The delete is guarded by the row as first read, taken from m_originals if it was edited,
        // and its queued update is dropped.
        m_deletes.insert(r.rid, m_originals.value(r.rid, r));
        m_updates.remove(r.rid);
    }
    m_rows.removeAt(m_cur);
    if (m_cur >= m_rows.size()) m_cur = m_rows.size() - 1;
    m_eof = m_rows.isEmpty();
    Q_EMIT rowsReset();
    Q_EMIT currentChanged();
    return {};
}

bool Dataset::hasPendingChanges() const
{
    return !m_updates.isEmpty() || !m_inserts.isEmpty() || !m_deletes.isEmpty();
}

Result<int> Dataset::renumberPending(const QString &field, const QVariant &from, const QVariant &to)
{
    const int col = fieldIndex(field);
    if (col < 0) return Status::failure(QStringLiteral("В «%1» нет поля «%2».").arg(m_def->name, field));
    auto coerced = coerceValue(m_def->fields[col], to);
    if (!coerced) return coerced.status();
    auto was = coerceValue(m_def->fields[col], from);
    if (!was) return was.status();
    if (Status st = autoPost(); !st) return st;
    int changed = 0;
    for (Record &r : m_inserts) {
        // Only pending inserts whose field equals the old value change: renumbering from 5 to 9
        // leaves pending rows holding 6 as they are.
        if (!sameValue(r.v[col], *was)) continue;
        r.v[col] = *coerced;
        computeRow(r);
        ++changed;
    }
    if (changed == 0) return 0;
    // Read again: the rows shown take the batch as it now is.
    m_keepRid = currentRowId();
    m_loaded = false;
    Q_EMIT rowsReset();
    Q_EMIT currentChanged();
    return changed;
}

bool Dataset::locateRowId(qint64 rowId)
{
    ensureLoaded();
    for (int i = 0; i < m_rows.size(); ++i)
        if (m_rows.rid(i) == rowId) {
            moveTo(i);
            return m_cur == i;
        }
    return false;
}

void Dataset::setNewRowsOnly(bool on)
{
    if (m_newRowsOnly == on) return;
    m_newRowsOnly = on;
    // Loaded again lazily; the cursor returns to its row if the new mode still shows it.
    m_keepRid = isOpen() ? currentRowId() : 0;
    m_loaded = false;
    Q_EMIT rowsReset();
    Q_EMIT currentChanged();
}

Result<int> Dataset::dropNewRows(const QString &field, const QVariant &value)
{
    const int col = fieldIndex(field);
    if (col < 0) return Status::failure(QStringLiteral("В «%1» нет поля «%2».").arg(m_def->name, field));
    auto wanted = coerceValue(m_def->fields[col], value);
    if (!wanted) return wanted.status();
    // The row being inserted with the same value is cancelled first, so it is not posted into the
    // batch.
    if (m_state == State::Insert && sameValue(m_buf.v[col], *wanted)) cancel();
    if (Status st = autoPost(); !st) return st;
    int dropped = 0;
    for (auto it = m_inserts.begin(); it != m_inserts.end();) {
        if (sameValue(it->v[col], *wanted)) {
            it = m_inserts.erase(it);
            ++dropped;
        } else {
            ++it;
        }
    }
    if (dropped == 0) return 0;
    m_keepRid = 0;
    m_loaded = false;
    Q_EMIT rowsReset();
    Q_EMIT currentChanged();
    return dropped;
}

Status Dataset::applyUpdates()
{
    if (Status st = autoPost(); !st) return st;
    if (!hasPendingChanges()) return {};
    // Deletes, then updates, then inserts, all in one transaction; any failure rolls back and
    // leaves the batch pending as it was.
    if (Status st = m_db.begin(TxMode::Immediate); !st) return st;
    auto fail = [this](const Status &st) {
        m_db.rollback();
        return st;
    };
    for (const Record &r : std::as_const(m_deletes))
        if (Status st = writeDelete(r); !st) return fail(st);
    for (auto it = m_updates.cbegin(); it != m_updates.cend(); ++it)
        if (Status st = writeUpdate(*it, m_originals.value(it.key())); !st) return fail(st);
    QVector<Record> inserted;
    // Oldest first: temporary ids count down.
    for (auto it = m_inserts.cend(); it != m_inserts.cbegin();) {
        --it;
        Record r = *it;
        if (Status st = writeInsert(r); !st) return fail(st);
        inserted << r;
    }
    if (Status st = m_db.commit(); !st) return st;
    // Written inside a caller's transaction: should that be rolled back, the batch is pending again.
    if (m_db.inTransaction()) {
        // Maps each new database id back to its temporary id, so after a rollback the cursor
        // returns to a row it sat on.
        QHash<qint64, qint64> tempOf;
        {
            int k = 0;
            for (auto it = m_inserts.cend(); it != m_inserts.cbegin();) {
                --it;
                tempOf.insert(inserted[k++].rid, it.key());
            }
        }
        // The batch as it was is captured by value; the QPointer skips the restore once the
        // dataset is gone.
        m_db.onRollback([self = QPointer<Dataset>(this), updates = m_updates, originals = m_originals, inserts = m_inserts,
                         deletes = m_deletes, tempOf] {
            if (!self) return;
            self->m_updates = updates;
            self->m_originals = originals;
            self->m_inserts = inserts;
            self->m_deletes = deletes;
            const qint64 cur = self->currentRowId();
            self->m_keepRid = tempOf.value(cur, cur);
            self->m_loaded = false;
            Q_EMIT self->rowsReset();
            Q_EMIT self->currentChanged();
        });
    }
    // Each temporary id gives the index of its written row, found by the same backward walk used
    // when writing.
    QHash<qint64, int> byTemp;
    {
        int k = 0;
        for (auto it = m_inserts.cend(); it != m_inserts.cbegin();) {
            --it;
            byTemp.insert(it.key(), k++);
        }
    }
    // Shown rows that were pending inserts take their written versions with real ids and
    // autonumbers.
    for (int i = 0; i < m_rows.size(); ++i) {
        auto t = byTemp.constFind(m_rows.rid(i));
        if (t != byTemp.cend()) m_rows.replace(i, inserted[*t]);
    }
    m_updates.clear();
    m_originals.clear();
    m_inserts.clear();
    m_deletes.clear();
    if (!inserted.isEmpty()) Q_EMIT valueChanged(-1);
    return {};
}

void Dataset::cancelUpdates()
{
    if (isEditing()) cancel();
    if (!hasPendingChanges()) return;
    m_updates.clear();
    m_originals.clear();
    m_inserts.clear();
    m_deletes.clear();
    // The batch is dropped and the rows read again, keeping the cursor on its row if it still
    // exists.
    m_keepRid = currentRowId();
    m_loaded = false;
    Q_EMIT rowsReset();
    Q_EMIT currentChanged();
}

Status Dataset::writeInsert(Record &r)
{
    const RowSourceDef &d = *m_def;
    const QString base = d.baseTable;
    const QString ridCol = Catalogue::instance().ridColumn(base);
    QStringList cols, marks;
    QVariantList binds;
    for (int i = 0; i < d.fields.size(); ++i) {
        const FieldDef &f = d.fields[i];
        // Only stored, writable fields of the base table's own row are written, and autonumbers
        // are left to the database.
        if (f.computed || !f.writable || f.ridIndex != 0 || f.autoNumber || f.baseTable != base) continue;
        cols << quoteIdentifier(f.baseField);
        marks << QStringLiteral("?");
        binds << toStorage(f.type, r.v[i], m_db.engine());
    }
    // With no such field a row of defaults is inserted; either way the database returns the new
    // id.
    const QString sqlText = cols.isEmpty()
        ? QStringLiteral("INSERT INTO ") + quoteIdentifier(base) + QStringLiteral(" DEFAULT VALUES RETURNING ") + quoteIdentifier(ridCol)
        : QStringLiteral("INSERT INTO ") + quoteIdentifier(base) + QStringLiteral(" (") + cols.join(QStringLiteral(", ")) + QStringLiteral(") VALUES (") + marks.join(QStringLiteral(", ")) +
              QStringLiteral(") RETURNING ") + quoteIdentifier(ridCol);
    QSqlQuery *q = nullptr;
    if (Status st = m_db.exec(sqlText, binds, &q); !st) return st;
    if (!q->next()) {
        q->finish();
        return Status::failure(QStringLiteral("База данных не вернула номер новой записи."), sqlText);
    }
    const qint64 rid = q->value(0).toLongLong();
    q->finish();
    r.rid = rid;
    r.rids[0] = rid;
    for (int i = 0; i < d.fields.size(); ++i)
        if (d.fields[i].autoNumber && d.fields[i].ridIndex == 0) r.v[i] = static_cast<int>(rid);
    return {};
}

Status Dataset::writeUpdate(const Record &r, const Record &original, const QVector<int> &only)
{
    const RowSourceDef &d = *m_def;
    // One UPDATE per base row touched.
    struct Change {
        QStringList set;
        QVariantList values;
        QVector<int> fields;
    };
    QMap<int, Change> byRid;
    for (int i = 0; i < d.fields.size(); ++i) {
        const FieldDef &f = d.fields[i];
        if (f.computed || !f.writable) continue;
        if (!only.isEmpty() && !only.contains(i)) continue;
        // An empty original writes every field given; otherwise only the changed ones.
        if (!original.v.isEmpty() && sameValue(r.v[i], original.v[i])) continue;
        // Fields are grouped by the base row they belong to, so a row joined from several tables
        // gets one UPDATE per table.
        Change &c = byRid[f.ridIndex];
        c.set << quoteIdentifier(f.baseField) + QStringLiteral(" = ?");
        c.values << toStorage(f.type, r.v[i], m_db.engine());
        c.fields << i;
    }
    for (auto it = byRid.cbegin(); it != byRid.cend(); ++it) {
        QString base;
        // The base table is the one of the first writable field from that row.
        for (const auto &f : d.fields)
            if (f.ridIndex == it.key() && !f.computed && f.writable) { base = f.baseTable; break; }
        const qint64 rid = r.rids.value(it.key());
        // A row with no base table or no positive id, such as a joined row that is missing, is
        // refused as read-only.
        if (base.isEmpty() || rid <= 0) return readOnlyError();
        QVariantList binds = it.value().values;
        binds << rid;
        const QString sqlText = QStringLiteral("UPDATE ") + quoteIdentifier(base) + QStringLiteral(" SET ") + it.value().set.join(QStringLiteral(", ")) +
                                QStringLiteral(" WHERE ") + quoteIdentifier(Catalogue::instance().ridColumn(base)) + QStringLiteral(" = ?");
        const Status st = original.v.isEmpty() ? m_db.exec(sqlText, binds)
                                               : writeGuarded(sqlText, binds, base, rid, it.value().fields, original);
        if (!st) return st;
    }
    return {};
}

Status Dataset::writeDelete(const Record &r)
{
    const QString base = m_def->baseTable;
    if (base.isEmpty()) return readOnlyError();
    // A row is deleted as it was read; changed meanwhile, it is somebody else's work.
    QVector<int> fields;
    for (int i = 0; i < m_def->fields.size(); ++i) {
        const FieldDef &f = m_def->fields[i];
        // Every stored field of the base table's own row takes part in the guard.
        if (!f.computed && f.ridIndex == 0 && f.baseTable == base && !f.baseField.isEmpty()) fields << i;
    }
    return writeGuarded(QStringLiteral("DELETE FROM ") + quoteIdentifier(base) + QStringLiteral(" WHERE ") +
                            quoteIdentifier(Catalogue::instance().ridColumn(base)) + QStringLiteral(" = ?"),
                        {r.rid}, base, r.rid, fields, r);
}

namespace {
const QString kConflict = QStringLiteral("Запись изменена другим пользователем. Обновите данные и повторите ввод.");
}

// A conflict is recognised by its message text.
bool Dataset::isConflict(const Status &status) { return !status.ok() && status.message() == kConflict; }

Status Dataset::conflict(const QString &detail) { return Status::failure(kConflict, detail); }

Status Dataset::writeGuarded(const QString &sqlText, const QVariantList &binds, const QString &base, qint64 rid,
                             const QVector<int> &fields, const Record &original)
{
    Transaction tx(m_db, TxMode::Immediate);
    if (!tx) return tx.status();
    // The row must still hold what was read from it.
    QString guarded = sqlText;
    QVariantList guardedBinds = binds;
    // For each field compared, a condition from the dialect's holds is added and bound to the
    // original value.
    for (int i : fields) {
        const FieldDef &f = m_def->fields[i];
        guarded += QStringLiteral(" AND ") + m_db.dialect().holds(quoteIdentifier(f.baseField));
        guardedBinds << toStorage(f.type, original.v.value(i), m_db.engine());
    }
    QSqlQuery *q = nullptr;
    if (Status st = m_db.exec(guarded, guardedBinds, &q); !st) return st;
    const int touched = q->numRowsAffected();
    q->finish();
    // A row was touched: the guard held, and the change is committed.
    if (touched > 0) return tx.commit();

    // Nothing matched: gone, changed, or the same values stored in another form (a date with a
    // time of day, a number kept as text by another tool). Only the first two are conflicts.
    const QString ridCol = quoteIdentifier(Catalogue::instance().ridColumn(base));
    QStringList cols;
    for (int i : fields) cols << quoteIdentifier(m_def->fields[i].baseField);
    // The compared fields are read back and compared after conversion; a missing row also counts
    // as changed.
    if (!cols.isEmpty()) {
        const QString readSql = QStringLiteral("SELECT ") + cols.join(QStringLiteral(", ")) + QStringLiteral(" FROM ") +
                                quoteIdentifier(base) + QStringLiteral(" WHERE ") + ridCol + QStringLiteral(" = ?");
        if (Status st = m_db.exec(readSql, {rid}, &q); !st) return st;
        bool same = q->next();
        for (int k = 0; same && k < fields.size(); ++k)
            same = sameValue(fromStorage(m_def->fields[fields[k]].type, q->value(k)), original.v.value(fields[k]));
        const Status err = m_db.readError(*q, readSql);
        q->finish();
        if (!err) return err;
        if (!same) return Status::failure(kConflict, QStringLiteral("%1, row %2").arg(base).arg(rid));
    }
    // The values only differed in stored form, so the statement runs again without the guard.
    if (Status st = m_db.exec(sqlText, binds, &q); !st) return st;
    const bool done = q->numRowsAffected() > 0;
    q->finish();
    // Nothing touched even unguarded: the row is gone, which is a conflict.
    if (!done) return Status::failure(kConflict, QStringLiteral("%1, row %2").arg(base).arg(rid));
    return tx.commit();
}

} // namespace mirav
