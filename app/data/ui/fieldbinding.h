#pragma once
// A control bound to one field of a dataset's current row: it shows the value, follows the
// current row, and hands typed text to the dataset (on leaving the control or before the row
// is posted). Line edits (also with an input mask), editable combo boxes, check boxes, plain
// text edits and labels.

#include "dataset.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

class QLineEdit;
class QWidget;

namespace mirav {

class FieldBinding : public QObject {
    Q_OBJECT
public:
    FieldBinding(Dataset *dataset, const QString &field, QWidget *control);

    // A line edit for a date: typed as dd.mm.yyyy into a mask, or left empty.
    static void makeDateEdit(QLineEdit *edit);

    Dataset *dataset() const { return m_ds; }
    const QString &field() const { return m_field; }
    QWidget *control() const { return m_control; }
    // What the user knows the field by: the text of the label whose buddy the control is, else
    // its tool tip, else the field's name.
    QString caption() const;

    // A read-only control also looks read-only (the window's colour behind its text).
    void setReadOnly(bool readOnly);
    bool isReadOnly() const { return m_readOnly; }
    // Dataset → control.
    void refresh();
    // Control → dataset; a value the field cannot take is reported and stays in the control.
    bool flush();

Q_SIGNALS:
    void edited();   // the user changed the control's value

private:
    QString controlText() const;
    void setControlText(const QString &text);
    void userEdited();
    // Control → dataset without telling the user; the reason when the field cannot take it.
    Status handOver();

    Dataset *m_ds;
    QString m_field;
    int m_column;
    QPointer<QWidget> m_control;
    bool m_readOnly = false;
    bool m_dirty = false;
    bool m_updating = false;
};

} // namespace mirav
