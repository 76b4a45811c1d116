#include "fieldbinding.h"

#include "asker.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace mirav {

FieldBinding::FieldBinding(Dataset *dataset, const QString &field, QWidget *control)
    : QObject(control), m_ds(dataset), m_field(field), m_column(dataset->fieldIndex(field)), m_control(control)
{
    auto follow = [this]() { refresh(); };
    connect(m_ds, &Dataset::currentChanged, this, follow);
    connect(m_ds, &Dataset::rowsReset, this, follow);
    connect(m_ds, &Dataset::stateChanged, this, [this]() {
        if (!m_ds->isEditing()) refresh();
    });
    connect(m_ds, &Dataset::valueChanged, this, [this](int column) {
        if (column == m_column || column < 0) refresh();
    });
    connect(m_ds, &Dataset::aboutToPost, this, [this]() { flush(); });

    // An editor of a text(n) field takes at most n characters.
    if (m_column >= 0) {
        const FieldDef &f = dataset->def().fields[m_column];
        if (f.type == FieldType::Text && f.size > 0) {
            QLineEdit *line = qobject_cast<QLineEdit *>(control);
            if (auto *c = qobject_cast<QComboBox *>(control)) line = c->lineEdit();
            if (line) line->setMaxLength(f.size);
        }
    }
    if (auto *e = qobject_cast<QLineEdit *>(control)) {
        connect(e, &QLineEdit::textEdited, this, &FieldBinding::userEdited);
        connect(e, &QLineEdit::editingFinished, this, [this]() { flush(); });
    } else if (auto *c = qobject_cast<QComboBox *>(control)) {
        if (c->lineEdit()) {
            connect(c->lineEdit(), &QLineEdit::textEdited, this, &FieldBinding::userEdited);
            connect(c->lineEdit(), &QLineEdit::editingFinished, this, [this]() { flush(); });
        }
        connect(c, &QComboBox::textActivated, this, [this]() {
            userEdited();
            flush();
        });
    } else if (auto *b = qobject_cast<QCheckBox *>(control)) {
        connect(b, &QCheckBox::clicked, this, [this]() {
            userEdited();
            flush();
        });
    } else if (auto *p = qobject_cast<QPlainTextEdit *>(control)) {
        connect(p, &QPlainTextEdit::textChanged, this, [this]() {
            if (!m_updating) userEdited();
        });
    }
    refresh();
}

void FieldBinding::userEdited()
{
    if (m_updating) return;
    // A read-only drop-down still opens its list; a choice made there does not count.
    if (m_readOnly) {
        refresh();
        return;
    }
    if (!m_ds->isEditing()) {
        if (Status st = m_ds->edit(); !st) {
            refresh();
            return;
        }
    }
    m_dirty = true;
    Q_EMIT edited();
}

void FieldBinding::setReadOnly(bool readOnly)
{
    m_readOnly = readOnly;
    if (auto *e = qobject_cast<QLineEdit *>(m_control.data())) e->setReadOnly(readOnly);
    else if (auto *c = qobject_cast<QComboBox *>(m_control.data())) {
        // Enabled is left to the window: it disables controls for its own reasons.
        if (c->lineEdit()) c->lineEdit()->setReadOnly(readOnly);
        c->setContextMenuPolicy(readOnly ? Qt::NoContextMenu : Qt::DefaultContextMenu);
    } else if (auto *b = qobject_cast<QCheckBox *>(m_control.data())) {
        // A read-only check box still shows its state plainly, unlike a disabled one.
        b->setAttribute(Qt::WA_TransparentForMouseEvents, readOnly);
        b->setFocusPolicy(readOnly ? Qt::NoFocus : Qt::StrongFocus);
    } else if (auto *p = qobject_cast<QPlainTextEdit *>(m_control.data())) p->setReadOnly(readOnly);
}

QString FieldBinding::controlText() const
{
    if (auto *e = qobject_cast<QLineEdit *>(m_control.data())) return e->text();
    if (auto *c = qobject_cast<QComboBox *>(m_control.data())) return c->currentText();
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
            e->setCursorPosition(0);
        }
    } else if (auto *c = qobject_cast<QComboBox *>(m_control.data())) {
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
    m_dirty = false;
    setControlText(displayText(m_ds->def().fields[m_column].type, m_ds->value(m_column)));
}

bool FieldBinding::flush()
{
    if (!m_dirty || !m_control || m_column < 0) return true;
    if (!m_ds->isEditing()) {
        m_dirty = false;
        return true;
    }
    m_dirty = false;
    QVariant v;
    if (qobject_cast<QCheckBox *>(m_control.data())) v = controlText() == u"True";
    else v = controlText();
    const Status st = m_ds->setValue(m_column, v);
    if (!st) {
        m_dirty = true;
        Asker::current().error(m_control->window(), QStringLiteral("Мирав"), st.message());
        return false;
    }
    return true;
}

} // namespace mirav
