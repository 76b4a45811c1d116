/*
 * Keeps a label showing the picture stored in one field of a dataset's current row. Every row,
 * reset and state signal, and each value signal for that field, leads to `refresh`. `refresh`
 * decodes the bytes only when they differ from those last shown. `show` scales the decoded image
 * down to the label and runs again on every resize through the event filter.
 */
#include "picturebinding.h"

#include <QEvent>
#include <QImage>
#include <QLabel>
#include <QPixmap>

namespace mirav::settings {

PictureBinding::PictureBinding(Dataset *dataset, const QString &field, QLabel *control)
    : QObject(control), m_ds(dataset), m_column(dataset->fieldIndex(field)), m_control(control)
{
    auto follow = [this]() { refresh(); };
    connect(m_ds, &Dataset::currentChanged, this, follow);
    connect(m_ds, &Dataset::rowsReset, this, follow);
    connect(m_ds, &Dataset::stateChanged, this, follow);
    connect(m_ds, &Dataset::valueChanged, this, [this](int column) {
        // A negative column is taken as a change to all fields.
        if (column == m_column || column < 0) refresh();
    });
    control->setAlignment(Qt::AlignCenter);
    control->installEventFilter(this);
    refresh();
}

void PictureBinding::refresh()
{
    if (!m_control) return;
    // An unknown field name gives a negative column, which is treated as an empty picture.
    const QByteArray bytes = m_column < 0 ? QByteArray() : m_ds->value(m_column).toByteArray();
    // Decoding is the slow part; the same picture is not decoded again.
    if (bytes == m_shown && !m_image.isNull()) return;
    m_shown = bytes;
    m_image = QImage();
    if (!bytes.isEmpty()) m_image.loadFromData(bytes);
    show();
}

void PictureBinding::show()
{
    if (!m_control) return;
    if (m_image.isNull()) {
        m_control->clear();
        return;
    }
    const QSize room = m_control->contentsRect().size();
    QImage shown = m_image;
    // Images are only ever shrunk, never enlarged. For example, 400×300 into a 200×200 label
    // becomes 200×150.
    if (room.isValid() && (shown.width() > room.width() || shown.height() > room.height()))
        shown = shown.scaled(room, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    m_control->setPixmap(QPixmap::fromImage(shown));
}

bool PictureBinding::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_control && event->type() == QEvent::Resize) show();
    return QObject::eventFilter(watched, event);
}

} // namespace mirav::settings
