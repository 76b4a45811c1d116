/*
 * Ties a control to one column of a dataset's current row in both directions. Dataset signals call
 * refresh, which puts the value's display text into the control while m_updating is set, so the
 * control's own change signals are ignored. A user edit puts the dataset into editing and marks
 * the binding dirty. handOver turns the control's text into the column's value when the control is
 * left or the dataset is about to post; a refusal keeps the typed text and stops the post, and
 * flush also shows the message. The binding is a child of the control.
 */
#include "fieldbinding.h"

#include "asker.h"
#include "dates.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

#include <algorithm>

namespace mirav {

// The column is looked up once; a negative index makes refresh and handOver do nothing.
FieldBinding::FieldBinding(Dataset *dataset, const QString &field, QWidget *control)
    : QObject(control), m_ds(dataset), m_field(field), m_column(dataset->fieldIndex(field)), m_control(control)
{
    auto follow = [this]() { refresh(); };
    connect(m_ds, &Dataset::currentChanged, this, follow);
    connect(m_ds, &Dataset::rowsReset, this, follow);
    // While the row is being edited, a state change does not refresh, so typed text is not
    // overwritten; leaving the editing state shows the stored value.
    connect(m_ds, &Dataset::stateChanged, this, [this]() {
        if (!m_ds->isEditing()) refresh();
    });
    // A negative column from valueChanged refreshes every binding of the dataset.
    connect(m_ds, &Dataset::valueChanged, this, [this](int column) {
        if (column == m_column || column < 0) refresh();
    });
    // A text the field cannot take stops the post: the typing stays and the control gets the
    // focus back; whoever posted tells the user why.
    connect(m_ds, &Dataset::aboutToPost, this, [this]() {
        if (Status st = handOver(); !st) {
            m_ds->refusePost(st);
            if (m_control && m_control->isVisible()) m_control->setFocus();
        }
    });

    // An editor of a text(n) field takes at most n characters.
    if (m_column >= 0) {
        const FieldDef &f = dataset->def().fields[m_column];
        if (f.type == FieldType::Text && f.size > 0) {
            QLineEdit *line = qobject_cast<QLineEdit *>(control);
            // A combo box without a line edit leaves line null, so no length limit is set.
            if (auto *c = qobject_cast<QComboBox *>(control)) line = c->lineEdit();
            if (line) line->setMaxLength(f.size);
        }
    }
    // textEdited fires only for typing, not for setText; editingFinished comes on Enter or when
    // the focus leaves.
    if (auto *e = qobject_cast<QLineEdit *>(control)) {
        connect(e, &QLineEdit::textEdited, this, &FieldBinding::userEdited);
        connect(e, &QLineEdit::editingFinished, this, [this]() { flush(); });
    } else if (auto *c = qobject_cast<QComboBox *>(control)) {
        if (c->lineEdit()) {
            connect(c->lineEdit(), &QLineEdit::textEdited, this, &FieldBinding::userEdited);
            connect(c->lineEdit(), &QLineEdit::editingFinished, this, [this]() { flush(); });
        }
        // A choice from the list counts as an edit and is handed over at once.
        connect(c, &QComboBox::textActivated, this, [this]() {
            userEdited();
            flush();
        });
    } else if (auto *b = qobject_cast<QCheckBox *>(control)) {
        // clicked fires only for the user, not for setChecked, so a refresh does not count as an
        // edit.
        connect(b, &QCheckBox::clicked, this, [this]() {
            userEdited();
            flush();
        });
    } else if (auto *p = qobject_cast<QPlainTextEdit *>(control)) {
        // textChanged also fires for setPlainText, hence the m_updating check; this control has no
        // editingFinished, so only aboutToPost hands its text over.
        connect(p, &QPlainTextEdit::textChanged, this, [this]() {
            if (!m_updating) userEdited();
        });
    }
    refresh();
}

void FieldBinding::userEdited()
{
    // Changes made by setControlText are not the user's.
    if (m_updating) return;
    // A read-only drop-down still opens its list; a choice made there does not count.
    if (m_readOnly) {
        // Showing the stored value again undoes the choice.
        refresh();
        return;
    }
    if (!m_ds->isEditing()) {
        // The first edit starts editing the row; if the dataset refuses, the control goes back to
        // the stored value.
        if (Status st = m_ds->edit(); !st) {
            refresh();
            return;
        }
    }
    m_dirty = true;
    Q_EMIT edited();
}

void FieldBinding::makeDateEdit(QLineEdit *edit)
{
    // Every position takes a digit, and an unfilled position shows a space.
    edit->setInputMask(QStringLiteral("00.00.0000; "));
}

QString FieldBinding::caption() const
{
    // Once the control is gone, the field's own name is used.
    if (!m_control) return m_field;
    // Every label in the control's window is searched for one whose buddy is this control.
    if (QWidget *w = m_control->window())
        for (const QLabel *l : w->findChildren<QLabel *>())
            if (l->buddy() == m_control && !l->text().isEmpty()) {
                // "Величина НДС:" is the field «Величина НДС».
                QString text = l->text().remove(u'&').trimmed();
                if (text.endsWith(u':')) text.chop(1);
                return text;
            }
    if (!m_control->toolTip().isEmpty()) return m_control->toolTip();
    return m_field;
}

void FieldBinding::setReadOnly(bool readOnly)
{
    m_readOnly = readOnly;
    if (m_control) {
        if (readOnly) {
            // The Base colour takes the Window colour in the active and inactive groups; setting a
            // default QPalette() later drops the override.
            QPalette p = m_control->palette();
            for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive})
                p.setColor(g, QPalette::Base, p.color(g, QPalette::Window));
            m_control->setPalette(p);
        } else {
            m_control->setPalette(QPalette());
        }
    }
    if (auto *e = qobject_cast<QLineEdit *>(m_control.data())) e->setReadOnly(readOnly);
    else if (auto *c = qobject_cast<QComboBox *>(m_control.data())) {
        // Enabled is left to the window: it disables controls for its own reasons.
        if (c->lineEdit()) c->lineEdit()->setReadOnly(readOnly);
        // Without a context menu, cut and paste from the menu are not offered.
        c->setContextMenuPolicy(readOnly ? Qt::NoContextMenu : Qt::DefaultContextMenu);
    } else if (auto *b = qobject_cast<QCheckBox *>(m_control.data())) {
        // A read-only check box still shows its state plainly, unlike a disabled one.
        b->setAttribute(Qt::WA_TransparentForMouseEvents, readOnly);
        b->setFocusPolicy(readOnly ? Qt::NoFocus : Qt::StrongFocus);
    } else if (auto *p = qobject_cast<QPlainTextEdit *>(m_control.data())) p->setReadOnly(readOnly);
}

QString FieldBinding::controlText() const
{
    if (auto *e = qobject_cast<QLineEdit *>(m_control.data())) {
        // A mask nobody typed into is empty, whatever separators it shows.
        const QString text = e->text();
        // An untouched date mask shows only dots and spaces; with no letter or digit in it, the
        // text counts as empty.
        if (!e->inputMask().isEmpty() && std::none_of(text.cbegin(), text.cend(), [](QChar c) { return c.isLetterOrNumber(); }))
            return {};
        return text;
    }
    if (auto *c = qobject_cast<QComboBox *>(m_control.data())) return c->currentText();
    // These are the same two strings that setControlText reads back for a check box.
    if (auto *b = qobject_cast<QCheckBox *>(m_control.data())) return b->isChecked() ? QStringLiteral("True") : QStringLiteral("False");
    if (auto *p = qobject_cast<QPlainTextEdit *>(m_control.data())) return p->toPlainText();
    if (auto *l = qobject_cast<QLabel *>(m_control.data())) return l->text();
    return {};
}

void FieldBinding::setControlText(const QString &text)
{
    m_updating = true;
    if (auto *e = qobject_cast<QLineEdit *>(m_control.data())) {
        if (e->text() != text) {
            e->setText(text);
            // The cursor goes back to the start, so the beginning of a long text stays in view.
            e->setCursorPosition(0);
        }
    } else if (auto *c = qobject_cast<QComboBox *>(m_control.data())) {
        // In a non-editable combo box, text not in the list gives index -1, which means no
        // selection.
        if (c->isEditable()) c->setEditText(text);
        else c->setCurrentIndex(c->findText(text));
    } else if (auto *b = qobject_cast<QCheckBox *>(m_control.data())) {
        b->setChecked(text == u"True");
    } else if (auto *p = qobject_cast<QPlainTextEdit *>(m_control.data())) {
        if (p->toPlainText() != text) p->setPlainText(text);
    } else if (auto *l = qobject_cast<QLabel *>(m_control.data())) {
        l->setText(text);
    }
    m_updating = false;
}

void FieldBinding::refresh()
{
    if (!m_control || m_column < 0) return;
    // The control is about to show the stored value, so nothing is pending any more.
    m_dirty = false;
    setControlText(displayText(m_ds->def().fields[m_column].type, m_ds->value(m_column)));
}

Status FieldBinding::handOver()
{
    if (!m_dirty || !m_control || m_column < 0) return {};
    // If the row is no longer being edited, the typed text is dropped instead of starting a new
    // edit.
    if (!m_ds->isEditing()) {
        m_dirty = false;
        return {};
    }
    QVariant v;
    // A check box hands over a bool; the others hand over text for setValue to convert by the
    // field's type.
    if (qobject_cast<QCheckBox *>(m_control.data())) v = controlText() == u"True";
    else v = controlText();
    const FieldDef &f = m_ds->def().fields[m_column];
    Status st = m_ds->setValue(m_column, v);
    if (!st) {
        // Named as the user sees the field.
        QString text = st.message();
        // A message that quotes the field as «name» quotes it by its label text instead.
        text.replace(QStringLiteral("«") + f.name + QStringLiteral("»"), QStringLiteral("«") + caption() + QStringLiteral("»"));
        if (f.type == FieldType::Date) {
            // A date gets either the hint missingDateText gives for what is lacking or the general
            // format.
            const QString missing = missingDateText(controlText().trimmed());
            text += u' ' + (missing.isEmpty() ? QStringLiteral("Дата пишется как дд.мм.гггг, например 15.03.2024.") : missing);
        }
        return Status::failure(text, st.detail());
    }
    m_dirty = false;
    return {};
}

bool FieldBinding::flush()
{
    const Status st = handOver();
    // The error is shown over the control's window; the text stays in the control.
    if (!st) Asker::current().error(m_control->window(), QStringLiteral("Мирав"), st.message());
    return st.ok();
}

} // namespace mirav
