#pragma once
// The search pop-up's rules that need no window: the outline cut from its picture, the names
// of a list dataset matched regardless of case, and the "**" pattern of "Найти далее".

#include "dataset.h"

#include <QAbstractListModel>
#include <QImage>
#include <QRegion>
#include <QStringList>
#include <optional>

namespace mirav {

// The window shape: for every pixel row, each run of pixels whose colour value (the 24-bit
// number with red in the low byte) differs from white by more than 100 becomes a one-pixel-high
// rectangle; the last column never belongs, so a run always ends inside the picture.
QRegion outlineOf(const QImage &picture);

// "**" at the head of the search text makes the rest a pattern; none without it.
std::optional<QString> findPattern(const QString &text);

// The text of the box shown when no row contains the pattern.
QString patternNotFoundText(const QString &mainCaption, const QString &pattern);

// One text field of a dataset's rows in view order (pending edits included), read once and read
// again after the rows or that field changed. Rows are 0-based.
class NameColumn : public QObject {
    Q_OBJECT
public:
    NameColumn(Dataset &dataset, const QString &field, QObject *parent = nullptr);

    Dataset &dataset() const { return m_ds; }
    const QString &field() const { return m_field; }

    int count() const;
    QString name(int row) const;
    // The first row whose name begins with `typed`, any case; -1 when none or `typed` is empty.
    int firstWithPrefix(const QString &typed) const;
    // The first row whose name is exactly `name`; -1 when none.
    int firstEqual(const QString &name) const;
    // The next row after `current` whose name contains `pattern`, any case, going round to the
    // top and ending with `current` itself; -1 when none.
    int nextContaining(int current, const QString &pattern) const;

Q_SIGNALS:
    // The names must be read again.
    void stale();

private:
    void ensureLoaded() const;
    void invalidate();

    Dataset &m_ds;
    QString m_field;
    mutable bool m_loaded = false;
    mutable QStringList m_names, m_folded;
};

// The drop-down list of a NameColumn. While it is not live (the pop-up hidden) a change only
// marks it and going live reads it again, so a hidden list reads nothing.
class NameListModel : public QAbstractListModel {
    Q_OBJECT
public:
    explicit NameListModel(QObject *parent = nullptr);

    void setColumn(NameColumn *column);
    NameColumn *column() const { return m_column; }
    void setLive(bool live);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

private:
    void reload();
    void columnStale();

    NameColumn *m_column = nullptr;
    int m_rows = 0;
    bool m_live = false;
    bool m_stale = true;
};

} // namespace mirav
