#pragma once
// A label showing a picture field of a dataset's current row, scaled down to fit and centred;
// it follows the current row and every change of the field.

#include "dataset.h"

#include <QByteArray>
#include <QImage>
#include <QObject>
#include <QPointer>

class QLabel;

namespace mirav::settings {

class PictureBinding : public QObject {
    Q_OBJECT
public:
    PictureBinding(Dataset *dataset, const QString &field, QLabel *control);

    void refresh();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void show();

    Dataset *m_ds;
    int m_column;
    QPointer<QLabel> m_control;
    QByteArray m_shown;
    QImage m_image;   // null: no picture, or bytes that are not one
};

} // namespace mirav::settings
