#pragma once
// A named cursor over one row source (table or view): current row, filtered count, 1-based
// position, edit/insert/post/delete, and either a pending batch or immediate writes.
//
// Rows are read lazily and only those passing the filter: the filter is compiled to SQL. The
// rows of the pending batch are merged in (kept when they pass the filter, hidden when deleted,
// shown edited). A batch is written in one transaction.

#include "database.h"
#include "filter.h"
#include "rowstore.h"
#include "schema.h"
#include "status.h"

#include <QMap>
#include <QObject>
#include <QSet>
#include <QVariant>
#include <QVector>
#include <functional>

namespace mirav {

class Dataset : public QObject {
    Q_OBJECT
public:
    enum class Writes { Batch, Immediate };
    enum class State { Inactive, Browse, Edit, Insert };

    Dataset(Database &db, QString name, QString rowSource, Writes writes, QObject *parent = nullptr);

    const QString &name() const { return m_name; }
    const QString &rowSource() const { return m_source; }
    const RowSourceDef &def() const { return *m_def; }
    Writes writes() const { return m_writes; }
    Database &database() const { return m_db; }

    // Opening checks that the row source exists; rows are read at first use.
    Status open();
    // Drops rows and the pending batch (write it first when it must be kept).
    void close();
    bool isOpen() const { return m_state != State::Inactive; }
    // The rows are in memory (read since the last open, filter or refresh).
    bool isLoaded() const { return m_loaded; }
    // close(), point at another row source, open().
    Status setRowSource(const QString &rowSource);

    // An empty text shows every row. The filter stays when the row source changes.
    Status setFilter(const QString &text);
    QString filter() const { return m_filter.text(); }
    // Rows of the row source that pass `text`, read in one statement; what the dataset holds is
    // left alone. For several datasets narrowed at once from one read (setFilterFrom).
    Result<QVector<DatasetRecord>> readWhere(const QString &text) const;
    // setFilter, taking as the rows those of `read` that pass the filter instead of reading them;
    // `read` must hold every row the filter can pass (readWhere of a wider filter). A dataset
    // with changes not written, or that reads its rows in parts, reads them itself.
    Status setFilterFrom(const QString &text, const QVector<DatasetRecord> &read);
    // Reads the rows again, keeping the current row where it still passes.
    Status refresh();

    // Reads only the last `rows` rows that pass the filter (0: every row); the ones before them
    // come by fetchEarlier, as a grid showing the end of a long table is scrolled up.
    void setTail(int rows);
    int tail() const { return m_tail; }
    // Reads only the ids of the rows that pass the filter; a row's values are read, with those
    // of the rows around it, when it is first looked at. For a long list seen one row at a time
    // (the register's clients): opening and moving then cost a few rows, not the whole list.
    void setReadOnDemand(bool on);
    bool readsOnDemand() const { return m_onDemand; }
    // How many rows are read together when one of them is looked at.
    static constexpr int kRowsPerRead = 64;
    // The values of `column` of every row, in row order: rows not read yet give theirs in one
    // statement, without being read whole.
    QVector<QVariant> columnValues(int column) const;
    // Rows before the first one held pass the filter and are not read yet.
    bool canFetchEarlier() const;
    // Reads up to `rows` of them and puts them first, the current row staying; how many came.
    int fetchEarlier(int rows);

    int recordCount() const;
    int recNo() const;   // 1-based; 0 when empty
    bool isEmpty() const { return recordCount() == 0; }
    bool bof() const { return m_bof; }
    bool eof() const { return m_eof; }
    void first();
    void last();
    void next();
    void prior();
    bool setRecNo(int recNo);
    // Moves to the first row whose field equals value (compared as the field's type).
    bool locate(const QString &field, const QVariant &value);
    // Moves to the row of currentRowId() `rowId` (a new row's too, until it is written).
    bool locateRowId(qint64 rowId);
    // Only the new rows not yet written are shown (filtered as usual): a record being entered
    // whose rows are tied to it by a number another desk may take meanwhile shows none of theirs.
    void setNewRowsOnly(bool on);
    bool newRowsOnly() const { return m_newRowsOnly; }

    // The current row (the edit buffer while editing).
    QVariant value(const QString &field) const;
    QVariant value(int column) const;
    QString text(const QString &field) const;
    QVariant valueAt(int row, int column) const;   // 0-based row of the filtered rows
    int fieldIndex(const QString &field) const { return m_def->indexOf(field); }
    int fieldCount() const { return m_def->fields.size(); }
    // Puts the current row into edit first when browsing.
    Status setValue(const QString &field, const QVariant &value);
    Status setValue(int column, const QVariant &value);

    State state() const { return m_state; }
    bool isEditing() const { return m_state == State::Edit || m_state == State::Insert; }
    Status edit();
    Status insert();   // new rows always take their place after the others
    Status append() { return insert(); }
    Status post();
    // For a dataset that writes at once: posts the row being edited, and writes `fields` as the
    // row holds them whether or not they changed and whatever the database holds meanwhile. For
    // values worked out afresh every time (a plan's month columns), where what another desk left
    // there is out of date by definition.
    Status postOverwriting(const QStringList &fields);
    // Called from aboutToPost by a bound editor whose text the field cannot take: the post is
    // refused with `why`, the row stays in edit and the editor keeps the text.
    void refusePost(const Status &why) { m_refusal = why; }
    void cancel();
    Status remove();

    bool hasPendingChanges() const;
    // Every new row not yet written whose `field` holds `from` gets `to`: a number drawn again
    // where it is written follows into the rows that carry it. Stored rows are left alone, also
    // another desk's that came to hold the same number. Returns how many.
    Result<int> renumberPending(const QString &field, const QVariant &from, const QVariant &to);
    // Drops the new rows not yet written whose `field` holds `value` (a record whose first write
    // failed, taken back whole); stored rows and their edits stay.
    Result<int> dropNewRows(const QString &field, const QVariant &value);
    // Writes the pending batch (posting a row being edited first) in one transaction. On failure
    // the database is as it was and the batch stays pending.
    Status applyUpdates();
    void cancelUpdates();

    qint64 currentRowId() const;
    // Rows read from the database over the dataset's life, all reads together.
    qint64 rowsRead() const { return m_rowsRead; }
    // Bytes the rows held take (without reading any).
    qint64 bytesHeld() const { return m_rows.bytes(); }

    // The row was changed or deleted by someone else since it was read; the batch stays pending.
    static bool isConflict(const Status &status);
    // What such a failure says; a check that finds the same before writing says it too.
    static Status conflict(const QString &detail);

Q_SIGNALS:
    void rowsReset();                 // the set of rows changed: filter, refresh, reopen, insert, delete
    void currentChanged();            // another row became current
    void valueChanged(int column);    // a value of the current row changed
    void stateChanged();
    void aboutToPost();               // bound editors hand over typed text here
    void loaded();                    // the rows were read (when first needed after a reset)
    void rowsAboutToBePrepended(int count);   // fetchEarlier: `count` rows go before the first
    void rowsPrepended(int count);

private:
    using Record = DatasetRecord;

    void ensureLoaded() const;
    Status load() const;
    // The rows passing the filter in row order, each handed to `take`: only those before row id
    // `before` when it is not 0, and of them only the last `limit` when it is not 0 (`more`
    // then tells whether there are rows before those).
    Status select(qint64 before, int limit, const std::function<void(Record &)> &take, bool *more = nullptr) const;
    Status placeAfterLoad() const;   // the current row and the ends, once the rows are in
    // The filter as SQL conditions with their values; false when it is evaluated here instead.
    bool filterSql(const Filter &filter, QStringList &where, QVariantList &binds) const;
    // Runs a SELECT of the row ids and every stored field and hands each row over, computed.
    Status readRecords(const QString &sqlText, const QVariantList &binds, const std::function<void(Record &)> &take) const;
    QString selectColumns() const;
    bool onDemand() const;
    // The row ids passing the filter in row order, each handed to `take` as a row with empty values.
    Status selectIds(const std::function<void(Record &)> &take) const;
    // The values of row `row` (and of the unread rows around it) when only its id is held.
    void ensureRow(int row) const;
    Status readRows(const QVector<int> &rows) const;
    Status readFromTable(const QVector<qint64> &rids, QHash<qint64, Record> &got) const;
    Status readAllRows() const;
    bool locateUnread(int column, const QVariant &value);
    void computeRow(Record &r) const;
    static qint64 orderKey(qint64 rid) { return rid < 0 ? (qint64(1) << 62) - rid : rid; }
    bool passes(const Record &r) const { return m_filter.isEmpty() || m_filter.matches(r.v); }
    Status writeInsert(Record &r);
    // With `only`, exactly those columns are written.
    Status writeUpdate(const Record &r, const Record &original, const QVector<int> &only = {});
    Status writeDelete(const Record &r);
    Status writeGuarded(const QString &sqlText, const QVariantList &binds, const QString &base, qint64 rid,
                        const QVector<int> &fields, const Record &original);
    Status checkWidths() const;
    Status autoPost();
    void moveTo(int index);
    Status readOnlyError() const;

    Database &m_db;
    QString m_name;
    QString m_source;
    const RowSourceDef *m_def = nullptr;
    Writes m_writes;
    Filter m_filter;
    State m_state = State::Inactive;

    mutable bool m_loaded = false;
    mutable RowStore m_rows;
    mutable int m_cur = -1;
    mutable bool m_bof = true;
    mutable bool m_eof = true;
    mutable qint64 m_keepRid = 0;   // row to return to when the rows are next read
    mutable qint64 m_rowsRead = 0;
    int m_tail = 0;
    mutable bool m_earlier = false;   // rows before the first one held are still to be read
    bool m_newRowsOnly = false;
    int m_beforeInsert = -1;
    bool m_onDemand = false;
    mutable QSet<qint64> m_unread;   // rows held by their id only

    Status m_refusal;      // set by an editor during aboutToPost
    Record m_buf;          // edit or insert buffer
    Record m_bufOriginal;  // the row as it was before the edit

    // Pending batch.
    QMap<qint64, Record> m_updates;     // rid → edited row
    QMap<qint64, Record> m_originals;   // rid → row as read
    QMap<qint64, Record> m_inserts;     // temporary rid → new row
    QMap<qint64, Record> m_deletes;     // rid → deleted row
    qint64 m_nextTemp = -1;
};

} // namespace mirav
