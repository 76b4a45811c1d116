#include "monthgrid.h"

#include "fieldbinding.h"
#include "months.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <algorithm>
#include <optional>

namespace mirav::payments {

TMonthGrid::TMonthGrid(DataModule &data, QWidget *parent) : QFrame(parent), m_data(data)
{
    setObjectName(QStringLiteral("MonthCells"));
    setFrameShape(QFrame::Panel);
    setFrameShadow(QFrame::Raised);
    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(6, 4, 6, 4);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(4);
    // Amounts only: whole roubles or up to four decimals.
    auto *amount = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,9}([.,]\\d{0,4})?")), this);
    for (int i = 0; i < kCells; ++i) {
        auto *label = new QLabel(this);
        label->setObjectName(QStringLiteral("MansLabel%1").arg(i));
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        label->setMinimumWidth(72);
        auto *edit = new QLineEdit(this);
        edit->setObjectName(QStringLiteral("Mans%1").arg(i));
        edit->setFixedSize(72, 19);
        edit->setValidator(amount);
        edit->setReadOnly(true);
        m_labels[i] = label;
        m_edits[i] = edit;
        m_bindings[i] = new FieldBinding(data.oplata[i], QStringLiteral("Оплата"), edit);
        m_bindings[i]->setReadOnly(true);
        connect(m_bindings[i], &FieldBinding::edited, this, [this, i]() {
            if (m_entryPattern) m_typed[i] = true;
        });
        auto *cell = new QHBoxLayout;
        cell->setSpacing(4);
        cell->addWidget(label, 1);
        cell->addWidget(edit);
        grid->addLayout(cell, i / 4, i % 4);
    }
}

void TMonthGrid::UpdateNameMans()
{
    DataModule &d = m_data;
    const bool monthly = d.Rekvesit.value(QStringLiteral("ЕжемесячнаяОплата")).toBool();
    const QVariant device = d.KKM.isEmpty() ? QVariant() : d.KKM.value(QStringLiteral("№"));
    // The device's months are read once for the twenty cells. Not while a correction is typed
    // into a cell: narrowing writes it first, and the cell must then show it as written.
    std::optional<QVector<DatasetRecord>> months;
    if (monthly && !device.isNull() &&
        std::none_of(d.oplata.cbegin(), d.oplata.cend(), [](const Dataset *cell) { return cell->isEditing(); })) {
        auto read = d.oplata[0]->readWhere(deviceMonthsFilter(device));
        if (read) months = std::move(*read);
        else d.db.report(read.status());
    }
    for (int i = 0; i < kCells; ++i) {
        const QString label = cellLabel(i);
        m_labels[i]->setText(label);
        if (!monthly) continue;
        Dataset &cell = *d.oplata[i];
        const qint64 before = cell.currentRowId();
        // Narrowing posts a correction typed into the cell before the row changes.
        if (Status st = bindMonthRow(cell, device, label, months ? &*months : nullptr); !st) d.db.report(st);
        if (Status st = cell.post(); !st) {
            d.db.report(st);
            // A correction of a month another desk changed meanwhile cannot be written; kept, it
            // would be refused again at every move.
            if (Dataset::isConflict(st)) cell.cancel();
        }
        if (cell.currentRowId() != before) m_typed[i] = false;
        const bool zero = m_edits[i]->text() == u"0";
        EnabledMans(i, !zero);
        m_edits[i]->setEnabled(!zero);
    }
    const QDate dateTO = d.KKM.isEmpty() ? QDate() : d.KKM.value(QStringLiteral("ДатаТО")).toDate();
    if (Status st = d.Dolg.setFilter(paymentListFilter(dateTO, device)); !st) d.db.report(st);
    // The pattern follows what the cells show now, not what they showed when it was set: an empty
    // month must not stay open outside entry because another device's month was paid.
    if (m_allLocked) OplataWriteALL();
    else OplataWrite(m_flag);
}

void TMonthGrid::EnabledMans(int i, bool enabled)
{
    if (i >= 0 && i < kCells) m_labels[i]->setEnabled(enabled);
}

void TMonthGrid::OplataWrite(bool flag)
{
    m_allLocked = false;
    m_flag = flag;
    m_entryPattern = !flag;
    for (int i = 0; i < kCells; ++i) m_bindings[i]->setReadOnly(isEmpty(i) ? flag : !flag);
    setFrameShadow(flag ? QFrame::Raised : QFrame::Plain);
}

void TMonthGrid::OplataWriteALL()
{
    m_allLocked = true;
    m_entryPattern = false;
    for (FieldBinding *b : m_bindings) b->setReadOnly(true);
}

void TMonthGrid::RefreshOplata(int i)
{
    if (i >= 0 && i < kCells) m_edits[i]->clear();
    UpdateNameMans();
}

void TMonthGrid::markMonths(const QSet<QString> &labels)
{
    for (int i = 0; i < kCells; ++i) {
        QFont f = m_labels[i]->font();
        f.setBold(labels.contains(m_labels[i]->text()));
        m_labels[i]->setFont(f);
    }
}

void TMonthGrid::DeSelectMans() { markMonths({}); }

bool TMonthGrid::isBold(int i) const { return m_labels[i]->font().bold(); }

bool TMonthGrid::isEditable(int i) const { return !m_bindings[i]->isReadOnly(); }

bool TMonthGrid::isEmpty(int i) const { return m_edits[i]->text().isEmpty(); }

} // namespace mirav::payments
