#include "payments.h"

#include "asker.h"
#include "busycursor.h"
#include "dates.h"
#include "debts.h"
#include "journaltexts.h"
#include "months.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QToolButton>

namespace mirav::payments {

namespace {
void place(QWidget *w, QWidget *panel)
{
    if (panel && panel->layout()) panel->layout()->addWidget(w);
}
} // namespace

TPayments::TPayments(TBaza &baza) : m_baza(baza), m_data(baza.data())
{
    m_btnOlpata = baza.findChild<QToolButton *>(QStringLiteral("btnOlpata"));
    m_komentarius = baza.findChild<QWidget *>(QStringLiteral("Komentarius"));
    m_kkmModel = baza.findChild<QComboBox *>(QStringLiteral("KKMmodel"));
    m_grid = new TMonthGrid(m_data, baza.panelPlata());
    place(m_grid, baza.panelPlata());
    m_page = new TPaymentPage(m_data, baza.pageOplata());
    place(m_page, baza.pageOplata());
    m_list = new TListOplat(m_data, baza.session(), [this]() { return deviceModelText(); }, &baza);

    TPaymentPage &p = *m_page;
    connect(p.ToolButton8, &QToolButton::clicked, this, &TPayments::ToolButton8Click);
    connect(p.ToolButton9, &QToolButton::clicked, this, &TPayments::ToolButton9Click);
    connect(p.ToolButton10, &QToolButton::clicked, this, &TPayments::ToolButton10Click);
    connect(p.ToolButton12, &QToolButton::clicked, this, &TPayments::ToolButton12Click);
    connect(p.ToolButton27, &QToolButton::clicked, this, &TPayments::ToolButton27Click);
    connect(p.SavePlata, &QToolButton::clicked, this, &TPayments::SavePlataClick);
    connect(p.DeletaPlata, &QToolButton::clicked, this, &TPayments::DeletaPlataClick);
    connect(&p, &TPaymentPage::numberOrDateChanged, this, &TPayments::DataPlataChange);
    // Enter in the sum goes on to the month before the current one. The main window reads keys
    // before its controls; a filter installed after it sees them first.
    qApp->installEventFilter(this);
}

TPayments::~TPayments()
{
    m_baza.install(static_cast<component::MonthGrid *>(nullptr));
    m_baza.install(static_cast<component::Debts *>(nullptr));
    m_baza.install(static_cast<component::PaymentPage *>(nullptr));
}

void TPayments::install()
{
    m_baza.install(static_cast<component::MonthGrid *>(this));
    m_baza.install(static_cast<component::Debts *>(this));
    m_baza.install(static_cast<component::PaymentPage *>(this));
}

bool TPayments::paymentPageShown() const { return m_btnOlpata && m_btnOlpata->isChecked(); }

void TPayments::focusComment()
{
    if (m_komentarius) m_komentarius->setFocus();
}

QString TPayments::deviceModelText() const
{
    return m_kkmModel ? m_kkmModel->currentText() : m_data.KKM.text(QStringLiteral("Модель"));
}

void TPayments::report(const Status &st)
{
    if (!st.ok()) m_data.db.report(st);
}

void TPayments::rereadMonths()
{
    for (Dataset *ds : m_data.oplata)
        if (ds->isOpen()) report(ds->refresh());
}

// ---------------------------------------------------------------------------------------------
// Month grid

void TPayments::DeSelectMans()
{
    updateDeleteButton();
    m_grid->DeSelectMans();
}

void TPayments::updateDeleteButton()
{
    // Outside entry "Удалить" follows the client's documents, also after moving to another client.
    if (!savePlataEnabled()) m_page->DeletaPlata->setEnabled(m_data.Plata.recordCount() > 0);
}

void TPayments::SelectMans()
{
    updateDeleteButton();
    Dataset &plata = m_data.Plata;
    const int count = plata.recordCount();
    m_page->CountSchets1->setText(count > 0 ? QStringLiteral("%1/%2").arg(plata.recNo()).arg(count) : QStringLiteral("0/0"));
    if (!paymentPageShown() || count == 0) return;
    const QVariant number = plata.value(QStringLiteral("Номер"));
    const QVariant date = plata.value(QStringLiteral("Дата"));
    if (number.isNull() || date.isNull()) return;
    const QVariant device = m_data.KKM.isEmpty() ? QVariant() : m_data.KKM.value(QStringLiteral("№"));
    // OplataSelect keeps the document's months of this device for a deletion.
    auto months = documentMonths(m_data.OplataSelect, device, number, date);
    if (!months) {
        report(months.status());
        return;
    }
    m_grid->markMonths(*months);
}

// ---------------------------------------------------------------------------------------------
// Payment page

void TPayments::btnOlpataClick()
{
    m_data.Plata.last();
    // Browsing: the amounts shown can be corrected in place, also when the last document's
    // number and date happen to be those already shown (no change of the edits re-applies it).
    if (!savePlataEnabled()) OplataWrite(true);
    SelectMans();
}

void TPayments::navigate(void (Dataset::*move)())
{
    (m_data.Plata.*move)();
    SelectMans();
}

void TPayments::ToolButton8Click() { navigate(&Dataset::first); }
void TPayments::ToolButton9Click() { navigate(&Dataset::prior); }
void TPayments::ToolButton10Click() { navigate(&Dataset::next); }
void TPayments::ToolButton12Click() { navigate(&Dataset::last); }

bool TPayments::savePlataEnabled() const { return m_page->SavePlata->isEnabled(); }

QString TPayments::documentPlataText() const { return m_page->DocumentPlata->currentText(); }

void TPayments::ToolButton27Click()
{
    if (!m_baza.session().CheckPrava(rights::NewPlata)) return;
    DataModule &d = m_data;
    const QVariant client = d.Klient.isEmpty() ? QVariant() : d.Klient.value(QStringLiteral("№"));
    if (client.isNull()) {
        Asker::current().inform(&m_baza, QStringLiteral("Мирав"),
                                QStringLiteral("Нет заказчика, для которого можно ввести оплату."));
        return;
    }
    m_baza.setToolBar1Enabled(false);
    m_page->setControlsEnabled(true);
    DeSelectMans();
    for (QToolButton *b : m_page->toolBar3Buttons()) b->setEnabled(b == m_page->SavePlata);

    QString kind = documentPlataText().trimmed();
    if (kind.isEmpty()) kind = QStringLiteral("Кассовый чек");
    Dataset &plata = d.Plata;
    Status st = plata.append();
    if (st) st = plata.setValue(QStringLiteral("№Заказчика"), client);
    if (st) st = plata.setValue(QStringLiteral("Документ"), kind);
    for (const char *zero : {"Ремонт", "Пуск", "Голограмма", "Обучение", "Сумма"})
        if (st) st = plata.setValue(QString::fromUtf8(zero), 0);
    if (st) st = plata.setValue(QStringLiteral("ЦенаПуск"), 120);
    if (st) st = plata.setValue(QStringLiteral("ЦенаГолограмма"), 180);
    if (st) st = plata.setValue(QStringLiteral("ЦенаОбучение"), 150);
    if (st) st = plata.post();
    if (!st) {
        plata.cancel();
        report(st);
    }
    // The new document has no number and date yet, whatever the previous one showed.
    DataPlataChange();
    // The operator types the number first.
    m_page->NomerPlata->setFocus();
}

void TPayments::DataPlataChange()
{
    if (m_page->numberAndDateGiven()) OplataWrite(!savePlataEnabled());
    else OplataWrite(true);
}

void TPayments::SavePlataMansAdd(int i)
{
    DataModule &d = m_data;
    MonthStamp s;
    s.label = m_grid->MansLabel(i)->text();
    s.device = d.KKM.value(QStringLiteral("№"));
    s.kind = documentPlataText();
    const QString number = m_page->NomerPlata->text().trimmed();
    s.number = number.isEmpty() ? QVariant() : QVariant(number);
    if (const auto date = parseDate(m_page->DataPlata->text().trimmed())) s.date = *date;
    s.mechanic = d.KKM.value(QStringLiteral("Механик"));
    report(stampMonth(*d.oplata[i], s));
}

void TPayments::SavePlataMans()
{
    // A month belongs to the document when it was typed while its months were open; paid
    // months of other documents are never stamped again.
    for (int i = 0; i < kCells; ++i)
        if (m_grid->wasTypedInEntry(i) && !m_grid->isEmpty(i)) SavePlataMansAdd(i);
    m_grid->forgetTyped();
}

void TPayments::SaveOPlata()
{
    SavePlataMans();
    OplataWrite(true);
    // The refresh moves to the first document; the one saved is found again by what it is, as
    // another desk may have saved documents of this client meanwhile.
    Dataset &plata = m_data.Plata;
    QVariantList saved;
    for (const char *f : {"Номер", "Дата", "Документ"}) saved << plata.value(QString::fromUtf8(f));
    const int shown = plata.recNo();
    m_baza.updateStatus();
    m_page->SavePlata->setEnabled(false);
    report(m_data.OplataSelect.refresh());
    int row = 0;
    for (int r = plata.recordCount(); r > 0 && !row; --r) {
        bool same = true;
        int k = 0;
        for (const char *f : {"Номер", "Дата", "Документ"}) same = same && plata.valueAt(r - 1, plata.fieldIndex(QString::fromUtf8(f))) == saved[k++];
        if (same) row = r;
    }
    if (row > 0 || shown > 0) plata.setRecNo(row > 0 ? row : shown);
}

void TPayments::SavePlataClick()
{
    // A number or date the document cannot take stops the save before anything is stored or
    // journalled; the binding put the focus back into the field.
    if (Status st = m_data.Plata.isEditing() ? m_data.Plata.post() : Status(); !st) {
        report(st);
        return;
    }
    BusyCursor busy;
    focusComment();
    for (QToolButton *b : m_page->toolBar3Buttons()) b->setEnabled(true);
    const QString number = m_page->NomerPlata->text();
    const QString date = m_page->DataPlata->text();
    SaveOPlata();
    SelectMans();
    OplataWriteALL();
    m_page->setControlsEnabled(false);
    m_baza.session().LOGwrite(journal::paymentSaved(number, date));
    m_baza.setToolBar1Enabled(true);
    rereadMonths();
}

void TPayments::DeletaPlataClick()
{
    if (!m_baza.session().CheckPrava(rights::DeletaPlata)) return;
    DataModule &d = m_data;
    if (d.Plata.isEmpty()) return;
    if (Asker::current().ask(&m_baza, QStringLiteral("Удаление"), QStringLiteral("Удалить выбранную оплату?"),
                             Asker::Icon::Question, Asker::Buttons::YesNo) != Asker::Answer::Yes)
        return;
    BusyCursor busy;
    m_baza.session().LOGwrite(journal::paymentDeleted(m_page->NomerPlata->text(), m_page->DataPlata->text()));

    const QVariant number = d.Plata.value(QStringLiteral("Номер"));
    const QVariant date = d.Plata.value(QStringLiteral("Дата"));
    // Without number or date the document has no months: nothing of any month is touched.
    const bool hasMonths = !number.isNull() && !date.isNull();
    const int devices = d.KKM.recordCount();
    for (int n = 1; n <= devices; ++n) {
        d.KKM.setRecNo(n);
        UpdateNameMans();
        SelectMans();
        if (!hasMonths) continue;
        auto months = documentMonths(d.OplataSelect, d.KKM.value(QStringLiteral("№")), number, date);
        if (!months) {
            report(months.status());
            continue;
        }
        if (months->isEmpty()) continue;
        if (Status st = emptyMonths(d.OplataSelect); !st) {
            report(st);
            continue;
        }
        for (int i = 0; i < kCells; ++i)
            if (months->contains(m_grid->MansLabel(i)->text())) RefreshOplata(i);
    }

    report(d.Plata.remove());
    m_baza.updateStatus();
    rereadMonths();
    if (d.Plata.isEmpty()) m_page->DeletaPlata->setEnabled(false);
    DeSelectMans();
    m_baza.setToolBar1Enabled(false);
    SelectMans();
}

// ---------------------------------------------------------------------------------------------
// Debts

void TPayments::device()
{
    // Every device has its months before its debt is taken, not only the one the grid shows.
    if (m_data.Rekvesit.value(QStringLiteral("ЕжемесячнаяОплата")).toBool())
        report(ensureMonthRows(m_data.Dolg, m_data.KKM.value(QStringLiteral("№"))));
    auto debt = deviceDebt(m_data);
    if (!debt) report(debt.status());
    else {
        m_debt += debt->share;
        m_baza.ListDUslug << debt->lines;
    }
    m_baza.setStatusText(3, debtText(m_debt));
    m_baza.setStatusWidth(1, districtPanelWidth(m_debt));
}

// ---------------------------------------------------------------------------------------------
// Payment list

void TPayments::showPaymentList() { m_list->showList(); }

void TPayments::setPaymentListCaption(const QString &caption) { m_list->setWindowTitle(caption); }

bool TPayments::eventFilter(QObject *watched, QEvent *e)
{
    if (e->type() == QEvent::KeyPress && m_page && watched == m_page->summaOplats) {
        const auto *k = static_cast<QKeyEvent *>(e);
        if ((k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) &&
            (k->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            m_grid->Mans(7)->setFocus();
            return true;
        }
    }
    return QObject::eventFilter(watched, e);
}

} // namespace mirav::payments
