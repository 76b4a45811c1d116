/*
 * Window-free parts of the search pop-up: a window shape traced from a picture, the "**" pattern
 * rule with its not-found text, and a cached, case-folded column of names with a list model on
 * top. NameColumn reads one dataset field lazily on the first query. It drops that cache and emits
 * stale when the dataset's rows reset or that field changes. NameListModel listens for stale:
 * while live it resets at once, and while hidden it only remembers the change and reloads on going
 * live.
 */
#include "searchlogic.h"

#include <cstdlib>

namespace mirav {

QRegion outlineOf(const QImage &picture)
{
    // Converting to RGB32 makes every scan line an array of QRgb, whatever the source format was.
    const QImage img = picture.convertToFormat(QImage::Format_RGB32);
    QRegion shape;
    const int w = img.width();
    for (int y = 0; y < img.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(img.constScanLine(y));
        auto belongs = [&](int x) {
            if (x == w - 1) return false;
            const QRgb c = line[x];
            // Red is the low byte, so blue weighs far more: (200, 255, 255) is 55 from white and
            // stays outside, while (255, 255, 200) is 3604480 from it and belongs.
            const long value = long(qRed(c)) | long(qGreen(c)) << 8 | long(qBlue(c)) << 16;
            return std::labs(value - 0xFFFFFFL) > 100;
        };
        for (int x = 0; x < w;) {
            if (!belongs(x)) {
                ++x;
                continue;
            }
            // The inner scan needs no bound check, because belongs is false at w - 1 and x stops
            // there at the latest.
            const int a = x;
            while (belongs(x)) ++x;
            shape += QRect(a, y, x - a, 1);
        }
    }
    return shape;
}

std::optional<QString> findPattern(const QString &text)
{
    if (!text.startsWith(QStringLiteral("**"))) return std::nullopt;
    // "**" alone yields a present but empty pattern.
    return text.mid(2);
}

QString patternNotFoundText(const QString &mainCaption, const QString &pattern)
{
    return QStringLiteral("В ") + mainCaption + QStringLiteral(" строка: \"") + pattern + QStringLiteral("\" ненайдена!");
}

// ---------------------------------------------------------------------------------------------

NameColumn::NameColumn(Dataset &dataset, const QString &field, QObject *parent)
    : QObject(parent), m_ds(dataset), m_field(field)
{
    // A row reset, or a change to a negative column index or to the field's own column, drops the
    // cached names.
    connect(&m_ds, &Dataset::rowsReset, this, &NameColumn::invalidate);
    connect(&m_ds, &Dataset::valueChanged, this, [this](int column) {
        if (column < 0 || column == m_ds.fieldIndex(m_field)) invalidate();
    });
}

void NameColumn::invalidate()
{
    // Only a loaded cache is dropped, so stale is emitted once per reading rather than once per
    // change.
    if (!m_loaded) return;
    m_loaded = false;
    m_names.clear();
    m_folded.clear();
    Q_EMIT stale();
}

void NameColumn::ensureLoaded() const
{
    if (m_loaded) return;
    // The flag is set before reading, so a closed dataset or an unknown field still counts as
    // loaded, with no names, until the next invalidate.
    m_loaded = true;
    // Looked up at every reading: the register views are reopened under other names.
    const int column = m_ds.fieldIndex(m_field);
    // One column of every row: the rows themselves need not be read for it.
    const QVector<QVariant> values = column < 0 || !m_ds.isOpen() ? QVector<QVariant>() : m_ds.columnValues(column);
    m_names.reserve(values.size());
    m_folded.reserve(values.size());
    // m_folded keeps the same row order as m_names, so an index found in one is valid in the
    // other.
    for (const QVariant &v : values) {
        QString s = v.toString();
        m_folded << s.toCaseFolded();
        m_names << std::move(s);
    }
}

int NameColumn::count() const
{
    ensureLoaded();
    return m_names.size();
}

QString NameColumn::name(int row) const
{
    ensureLoaded();
    return row >= 0 && row < m_names.size() ? m_names[row] : QString();
}

int NameColumn::firstWithPrefix(const QString &typed) const
{
    if (typed.isEmpty()) return -1;
    ensureLoaded();
    const QString p = typed.toCaseFolded();
    for (int i = 0; i < m_folded.size(); ++i)
        if (m_folded[i].startsWith(p)) return i;
    return -1;
}

int NameColumn::firstEqual(const QString &name) const
{
    ensureLoaded();
    // This is an exact, case-sensitive match against the original texts, unlike the prefix and
    // containment searches.
    return m_names.indexOf(name);
}

int NameColumn::nextContaining(int current, const QString &pattern) const
{
    ensureLoaded();
    const int n = m_folded.size();
    if (n == 0) return -1;
    const QString p = pattern.toCaseFolded();
    // An out-of-range current becomes -1, so the search starts at row 0. With five rows and
    // current 3, the rows tried are 4, 0, 1, 2, 3.
    const int from = current >= 0 && current < n ? current : -1;
    for (int k = 1; k <= n; ++k) {
        const int i = (from + k) % n;
        // An empty pattern is contained in every name, so it returns the row after current.
        if (m_folded[i].contains(p)) return i;
    }
    return -1;
}

// ---------------------------------------------------------------------------------------------

NameListModel::NameListModel(QObject *parent) : QAbstractListModel(parent) {}

void NameListModel::reload()
{
    beginResetModel();
    // A hidden list shows no rows and stays marked stale, so nothing is read until setLive(true).
    m_rows = m_column && m_live ? m_column->count() : 0;
    m_stale = !m_live;
    endResetModel();
}

void NameListModel::setColumn(NameColumn *column)
{
    // Signals from the previous column are cut, so its stale no longer resets this model.
    if (m_column) disconnect(m_column, nullptr, this, nullptr);
    m_column = column;
    if (m_column) connect(m_column, &NameColumn::stale, this, &NameListModel::columnStale);
    reload();
}

void NameListModel::setLive(bool live)
{
    m_live = live;
    if (m_live && m_stale) reload();
}

void NameListModel::columnStale()
{
    if (m_live) reload();
    else m_stale = true;
}

int NameListModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : m_rows; }

QVariant NameListModel::data(const QModelIndex &index, int role) const
{
    // Rows at or past m_rows are refused even if the column has grown since the last reset.
    if (!m_column || !index.isValid() || index.row() >= m_rows || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    return m_column->name(index.row());
}

} // namespace mirav
