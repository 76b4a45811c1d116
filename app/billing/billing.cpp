#include "billing.h"

#include "asker.h"
#include "billinglogic.h"
#include "busycursor.h"
#include "clientnumbers.h"
#include "clock.h"
#include "counter.h"
#include "journaltexts.h"
#include "registerlogic.h"
#include "session.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QStackedWidget>
#include <QToolButton>

namespace mirav::billing {

namespace {
const QString kTitle = QStringLiteral("Мирав");
QString keyFilter(const QVariant &key)
{
    return QStringLiteral("Код = ") + (key.isNull() ? QStringLiteral("0") : QString::number(key.toLongLong()));
}
} // namespace

TBilling::TBilling(TBaza &baza)
    : m_baza(baza), m_data(baza.data())
{
    m_page = new TSchetPage(m_data, baza.pageSchet());
    if (QLayout *l = baza.pageSchet()->layout()) l->addWidget(m_page);
    m_btFinds = baza.findChild<QToolButton *>(QStringLiteral("btFinds"));
    // NewShet follows the search button: both are off while a record is being entered.
    if (m_btFinds) m_btFinds->installEventFilter(this);

    TSchetPage &p = *m_page;
    connect(p.ToolButton20, &QToolButton::clicked, this, &TBilling::ToolButton20Click);
    connect(p.ToolButton23, &QToolButton::clicked, this, &TBilling::ToolButton23Click);
    connect(p.ToolButton28, &QToolButton::clicked, this, &TBilling::ToolButton28Click);
    connect(p.ToolButton31, &QToolButton::clicked, this, &TBilling::ToolButton31Click);
    connect(p.NewShet, &QToolButton::clicked, this, &TBilling::NewShetClick);
    connect(p.SchetSave, &QToolButton::clicked, this, &TBilling::SchetSaveClick);
    connect(p.DeleteSchet, &QToolButton::clicked, this, &TBilling::DeleteSchetClick);
    connect(p.ToolButton38, &QToolButton::clicked, this, &TBilling::ToolButton38Click);
    connect(p.ToolButton37, &QToolButton::clicked, this, &TBilling::ToolButton37Click);
    connect(p.PredoplataSchet, &QAction::triggered, this, &TBilling::PredoplataSchetClick);
    connect(p.N3, &QAction::triggered, this, &TBilling::N3Click);
    connect(p.VuborSchet, &QComboBox::currentIndexChanged, this, &TBilling::VuborSchetSelect);
    connect(p.GridSchet, &TLinesGrid::appendRequested, this, [this]() { appendLine(); });
    connect(p.GridSchet, &TLinesGrid::removeRequested, this, &TBilling::removeLine);
    p.GridSchet->lineCheck = [this](int row, int column, const QString &text) { return lineCheck(row, column, text); };
    // The total follows the lines; it is counted once they are read, never to read them.
    Dataset &lines = m_data.Uslugi;
    const int service = lines.fieldIndex(QStringLiteral("Услуги"));
    connect(&lines, &Dataset::valueChanged, this, [this, service](int column) {
        if (column == service) serviceChosen();
        showTotal();
    });
    for (auto signal : {&Dataset::rowsReset, &Dataset::stateChanged, &Dataset::loaded}) connect(&lines, signal, this, &TBilling::showTotal);
    // The grid's keys are seen before the main window's: Enter there hands the cell over instead
    // of moving on to the next control.
    qApp->installEventFilter(this);
    setEntryOpen(false);
}

TBilling::~TBilling()
{
    qApp->removeEventFilter(this);
    m_baza.install(static_cast<component::BillingPage *>(nullptr));
}

void TBilling::install() { m_baza.install(static_cast<component::BillingPage *>(this)); }

void TBilling::report(const Status &st)
{
    if (!st.ok()) Asker::current().error(&m_baza, kTitle, st.message());
}

bool TBilling::hasClient() const { return !m_data.Klient.isEmpty() && !m_data.Klient.value(QStringLiteral("№")).isNull(); }

bool TBilling::schetSaveEnabled() const { return m_page->SchetSave->isEnabled(); }

QString TBilling::vuborSchetText() const { return m_page->VuborSchet->currentText(); }

void TBilling::ToolButton38Click() { m_baza.ToolButton38Click(); }
void TBilling::ToolButton37Click() { m_baza.ToolButton37Click(); }

// ---------------------------------------------------------------------------------------------
// Showing documents

void TBilling::FormCreate()
{
    m_page->Notebook2->setCurrentIndex(0);
    m_page->VuborSchet->setCurrentIndex(kStartKind);
    VuborSchetSelect();
    // The first refresh hands the service names over already.
    UpdateListUslugs();
}

void TBilling::VuborSchetSelect() { m_page->layOut(m_page->VuborSchet->currentIndex()); }

void TBilling::SelectSchet()
{
    BusyCursor busy;
    Dataset &schet = m_data.Schet;
    TSchetPage &p = *m_page;
    // A document being entered stays the shown one whatever moved the cursor.
    if (!m_newKey.isNull()) schet.locateRowId(m_newRow);
    const int count = schet.recordCount();
    p.CountSchets->setText(count > 0 ? QStringLiteral("%1/%2").arg(schet.recNo()).arg(count) : QStringLiteral("0/0"));
    const QString lines = keyFilter(count > 0 ? schet.value(QStringLiteral("Код")) : QVariant());
    if (m_data.Uslugi.filter() != lines) report(m_data.Uslugi.setFilter(lines));
    p.LabelNschet->setEnabled(count > 0);
    setEntryOpen(!m_newKey.isNull());
    showTotal();
}

QVector<StoredLine> TBilling::storedLines(int row, std::optional<QVariant> quantity, std::optional<QVariant> price) const
{
    const Dataset &u = m_data.Uslugi;
    const int q = u.fieldIndex(QStringLiteral("Количество")), p = u.fieldIndex(QStringLiteral("Цена"));
    QVector<StoredLine> lines;
    for (int r = 0, n = u.recordCount(); r < n; ++r) {
        StoredLine l{u.valueAt(r, q), u.valueAt(r, p)};
        if (r == row && quantity) l.quantity = *quantity;
        if (r == row && price) l.price = *price;
        lines.append(l);
    }
    return lines;
}

std::optional<QString> TBilling::lineCheck(int row, int column, const QString &text) const
{
    if (column != TLinesGrid::kQuantity && column != TLinesGrid::kPrice) return std::nullopt;
    // The text alone was found good; what it makes of its line and of the document is weighed here.
    QVariant value;
    if (!text.trimmed().isEmpty()) {
        if (column == TLinesGrid::kQuantity) value = text.trimmed().toLongLong();
        else value = QVariant::fromValue(Money::parse(text).value_or(Money()));
    }
    const QVector<StoredLine> lines = column == TLinesGrid::kQuantity ? storedLines(row, value) : storedLines(row, {}, value);
    if (row >= 0 && row < lines.size()) {
        const StoredLine &l = lines[row];
        const Money amount = lineAmount(l.quantity.isNull() ? 0 : l.quantity.toLongLong(),
                                        l.price.isNull() ? Money() : l.price.value<Money>());
        if (auto why = lineAmountError(amount)) return why;
    }
    return totalError(documentTotal(lines));
}

void TBilling::serviceChosen()
{
    Dataset &lines = m_data.Uslugi;
    if (m_newKey.isNull() || lines.isEmpty()) return;
    // A price typed or chosen by hand stays.
    const QVariant price = lines.value(QStringLiteral("Цена"));
    if (!price.isNull() && !price.value<Money>().isZero()) return;
    const Dataset &list = m_data.ListUslugi;
    const int name = list.fieldIndex(QStringLiteral("Наименование")), listPrice = list.fieldIndex(QStringLiteral("Цена"));
    QVector<std::pair<QString, QVariant>> priceList;
    for (int r = 0, n = list.recordCount(); r < n; ++r) priceList.append({list.valueAt(r, name).toString(), list.valueAt(r, listPrice)});
    const auto chosen = chosenServicePrice(lines.text(QStringLiteral("Услуги")), maintenanceService(m_baza.registerKind()),
                                           hasClient() ? m_data.Klient.value(QStringLiteral("Тариф")) : QVariant(), priceList);
    if (!chosen) return;
    const QString text = chosen->toShort();
    // A price the document cannot carry is not brought in; the user types one.
    if (lineCheck(lines.recNo() - 1, TLinesGrid::kPrice, text)) return;
    report(lines.setValue(QStringLiteral("Цена"), QVariant::fromValue(*chosen)));
}

std::optional<QString> TBilling::printRefusal() const
{
    // A cell holding what it cannot take is refused by the save itself, with the cell's message;
    // a cell it can take was weighed with the other lines already.
    if (QWidget *editor = m_page->GridSchet->openEditor()) {
        const QModelIndex ix = m_page->GridSchet->currentIndex();
        if (m_page->GridSchet->refusal(ix.row(), ix.column(), LineDelegate::editorText(editor))) return std::nullopt;
    }
    return billing::printRefusal(storedLines());
}

void TBilling::showTotal()
{
    QLabel *label = m_page ? m_page->ItogoSchet : nullptr;
    if (!label) return;
    if (!m_data.Uslugi.isLoaded()) return;   // counted when they are read
    label->setText(m_data.Schet.isEmpty() ? QString() : totalText(documentTotal(storedLines())));
}

void TBilling::showDocumentKind()
{
    Dataset &schet = m_data.Schet;
    // The selector of a document being entered belongs to it.
    if (!m_newKey.isNull() || schet.isEmpty()) return;
    const QVariant kind = schet.value(QStringLiteral("Тип"));
    if (kind.isNull() || kind.toInt() < 0 || kind.toInt() >= kKinds) return;
    m_page->VuborSchet->setCurrentIndex(kind.toInt());
    VuborSchetSelect();
}

void TBilling::showStored()
{
    SelectSchet();
    showDocumentKind();
}

void TBilling::btnSchetClick()
{
    if (!commitTyping()) return;
    m_data.Schet.last();
    showStored();
}

void TBilling::navigate(void (Dataset::*move)())
{
    Dataset &schet = m_data.Schet;
    // A number or date just put right goes with the document it belongs to, or not at all.
    if (schet.isEmpty() || !commitTyping()) return;
    (schet.*move)();
    showStored();
}

void TBilling::ToolButton20Click() { navigate(&Dataset::first); }
void TBilling::ToolButton23Click() { navigate(&Dataset::prior); }
void TBilling::ToolButton28Click() { navigate(&Dataset::next); }
void TBilling::ToolButton31Click() { navigate(&Dataset::last); }

void TBilling::updateNewShet()
{
    const bool on = m_newKey.isNull() && hasClient() && m_btFinds && m_btFinds->isEnabled();
    m_page->NewShet->setEnabled(on);
    m_page->PredoplataSchet->setEnabled(on);
    m_page->N3->setEnabled(on);
}

void TBilling::setBrowseButtons()
{
    TSchetPage &p = *m_page;
    const bool any = !m_data.Schet.isEmpty();
    for (QToolButton *b : {p.ToolButton20, p.ToolButton23, p.ToolButton28, p.ToolButton31, p.ToolButton38, p.ToolButton37})
        b->setEnabled(any);
    p.DeleteSchet->setEnabled(any);
    p.SchetSave->setEnabled(false);
    updateNewShet();
}

void TBilling::setEntryOpen(bool open)
{
    TSchetPage &p = *m_page;
    if (open) {
        for (QToolButton *b : p.toolBar5Buttons()) b->setEnabled(b == p.SchetSave);
        p.PredoplataSchet->setEnabled(false);
        p.N3->setEnabled(false);
    } else {
        setBrowseButtons();
    }
    p.VuborSchet->setEnabled(open);
    p.setSelectorWide(open);
    p.NamberSchet->setEnabled(false);
    p.DataSchet->setEnabled(open);
    for (QWidget *w : p.notebookFields()) w->setEnabled(open);
    p.GridSchet->setEnabled(open);
}

// ---------------------------------------------------------------------------------------------
// Pick lists

QStringList TBilling::currentPrices() const
{
    Dataset &services = m_data.ListUslugi;
    const int price = services.fieldIndex(QStringLiteral("Цена"));
    QVector<QVariant> prices;
    for (int r = 0; r < services.recordCount(); ++r) prices << services.valueAt(r, price);
    return pricePickList(hasClient() ? m_data.Klient.text(QStringLiteral("Тариф")) : QString(), prices);
}

void TBilling::UpdateListUslugs()
{
    Dataset &services = m_data.ListUslugi;
    const int name = services.fieldIndex(QStringLiteral("Наименование"));
    QStringList names;
    for (int r = 0; r < services.recordCount(); ++r) names << services.valueAt(r, name).toString();
    m_baza.ListDUslug = names;
    m_baza.ListCUslug = currentPrices();
}

void TBilling::applyPickLists(const QStringList &names, const QStringList &)
{
    m_page->GridSchet->setPickLists(names, currentPrices());
}

// ---------------------------------------------------------------------------------------------
// New documents and their lines

bool TBilling::NewShetClick()
{
    if (!m_newKey.isNull() || !hasClient()) return false;
    if (!commitTyping()) return false;
    TSchetPage &p = *m_page;
    Dataset &schet = m_data.Schet;
    NumbersInUse inUse = NumbersInUse::documentKeys(m_baza.database());
    const int key = newDocumentKey(Clock::current().now(), randomBelow, [&inUse](int k) { return inUse.taken(k); });
    if (!inUse.failure().ok() || key == 0) {
        report(inUse.failure().ok() ? Status::failure(QStringLiteral("Не удалось подобрать код нового документа.")) : inUse.failure());
        return false;
    }
    Status st = schet.append();
    if (st) st = schet.setValue(QStringLiteral("№Заказчика"), m_data.Klient.value(QStringLiteral("№")));
    if (st) st = schet.setValue(QStringLiteral("Код"), key);
    if (st) st = schet.setValue(QStringLiteral("Дата"), Clock::today());
    if (st) st = schet.post();
    if (!st) {
        schet.cancel();
        report(st);
        return false;
    }
    m_newKey = key;
    m_newRow = schet.currentRowId();
    // Lines another desk saves under the same key meanwhile are not this document's.
    m_data.Uslugi.setNewRowsOnly(true);
    // Its client must stay the current one until it is saved.
    m_baza.setToolBar1Enabled(false);
    SelectSchet();
    appendLine();
    p.GridSchet->setFocus();
    p.GridSchet->openCurrentEditor();
    return true;
}

void TBilling::UslugiAfterInsert()
{
    Dataset &lines = m_data.Uslugi;
    lines.setValue(QStringLiteral("Код"), m_newKey.isNull() ? m_data.Schet.value(QStringLiteral("Код")) : m_newKey);
    lines.setValue(QStringLiteral("Количество"), 1);
    lines.setValue(QStringLiteral("Цена"), QVariant::fromValue(Money()));
}

bool TBilling::appendLine()
{
    if (m_newKey.isNull()) return false;
    if (Status st = m_data.Uslugi.append(); !st) {
        report(st);
        return false;
    }
    UslugiAfterInsert();
    return true;
}

void TBilling::removeLine()
{
    Dataset &lines = m_data.Uslugi;
    if (m_newKey.isNull() || lines.isEmpty()) return;
    report(lines.remove());
}

Status TBilling::fillLine(const BillLine &line)
{
    Dataset &lines = m_data.Uslugi;
    Status st = lines.setValue(QStringLiteral("Услуги"), line.service);
    if (st) st = lines.setValue(QStringLiteral("Количество"), line.quantity);
    if (st) st = lines.setValue(QStringLiteral("Цена"), QVariant::fromValue(line.price));
    if (st) st = lines.post();
    return st;
}

Status TBilling::fillLines(const QVector<BillLine> &lines)
{
    // The grid's open cell would write its own text over the line it was opened on as the lines
    // move under it: it is closed while they are filled and opens again on the last one.
    TLinesGrid *grid = m_page->GridSchet;
    const bool open = grid->isEnabled();
    grid->setEnabled(false);
    Status st;
    // The new document's open line takes the first; each further one gets a line of its own.
    for (int i = 0; st && i < lines.size(); ++i) {
        if (i > 0 && !appendLine()) st = Status::failure(QStringLiteral("Не удалось добавить строку документа."));
        if (st) st = fillLine(lines[i]);
    }
    grid->setEnabled(open);
    return st;
}

void TBilling::PredoplataTOSchet(const QStringList &leaveOut)
{
    const QVariant tariff = m_data.Klient.value(QStringLiteral("Тариф"));
    report(fillLines(prepaymentLines(maintenanceWord(m_baza.registerCaption()), Clock::today(),
                                     tariff.isNull() ? Money() : tariff.value<Money>(), leaveOut)));
}

QStringList TBilling::paidPrepaymentMonths() const
{
    const QStringList months = prepaymentMonths(Clock::today());
    QStringList paid;
    // Each cell of the grid holds one (device, month) row; a month with an amount is settled.
    for (const Dataset *cell : m_data.oplata) {
        if (!cell || !cell->isOpen() || cell->isEmpty()) continue;
        const QString label = cell->text(QStringLiteral("Месяц"));
        if (months.contains(label) && !paid.contains(label) && !cell->value(QStringLiteral("Оплата")).isNull()) paid << label;
    }
    std::sort(paid.begin(), paid.end(), [&months](const QString &a, const QString &b) { return months.indexOf(a) < months.indexOf(b); });
    return paid;
}

void TBilling::PredoplataSchetClick()
{
    if (!m_newKey.isNull() || !hasClient()) return;
    // Months paid already are billed only when the user says so.
    QStringList leaveOut = paidPrepaymentMonths();
    if (!leaveOut.isEmpty() &&
        Asker::current().ask(&m_baza, QStringLiteral("Предоплата ТО"), paidMonthsQuestion(leaveOut), Asker::Icon::Question,
                             Asker::Buttons::YesNo) == Asker::Answer::Yes)
        leaveOut.clear();
    if (!NewShetClick()) return;
    PredoplataTOSchet(leaveOut);
}

void TBilling::N3Click()
{
    if (!NewShetClick()) return;
    Dataset &defaults = m_data.NewPusk;
    // The marks are changed elsewhere (settings): read them as they stand now.
    if (Status st = defaults.refresh(); !st) return report(st);
    const int name = defaults.fieldIndex(QStringLiteral("Наименование"));
    const int price = defaults.fieldIndex(QStringLiteral("Цена"));
    QVector<DefaultService> services;
    for (int r = 0; r < defaults.recordCount(); ++r) {
        const QVariant p = defaults.valueAt(r, price);
        services.append({defaults.valueAt(r, name).toString(), p.isNull() ? Money() : p.value<Money>()});
    }
    const QVariant tariff = m_data.Klient.value(QStringLiteral("Тариф"));
    report(fillLines(newContractLines(services, maintenanceWord(m_baza.registerCaption()), Clock::today(),
                                      tariff.isNull() ? Money() : tariff.value<Money>())));
}

// ---------------------------------------------------------------------------------------------
// Saving and deleting

bool TBilling::commitTyping()
{
    TSchetPage &p = *m_page;
    if (!p.GridSchet->commitEditor()) return false;
    for (const auto &[box, label] : p.dateFields()) {
        if (!box->isEnabled()) continue;
        if (const auto error = dateError(label, box->text())) {
            Asker::current().error(&m_baza, kTitle, *error);
            box->setFocus();
            return false;
        }
    }
    for (Dataset *ds : {&m_data.Schet, &m_data.Uslugi}) {
        if (Status st = ds->post(); !st) {
            report(st);
            return false;
        }
    }
    return true;
}

Status TBilling::checkNewKey()
{
    // Drawn when the document was opened and checked only now that no other desk draws: one may
    // have saved a document with the same key since.
    Database &db = m_baza.database();
    if (Status st = lockNumberDraws(db); !st) return st;
    NumbersInUse inUse = NumbersInUse::documentKeys(db);
    auto taken = [&inUse](int k) { return inUse.taken(k); };
    if (!taken(m_newKey.toInt())) return {};
    if (!inUse.failure().ok()) return inUse.failure();
    const int key = newDocumentKey(Clock::current().now(), randomBelow, taken);
    if (!inUse.failure().ok()) return inUse.failure();
    if (key == 0) return Status::failure(QStringLiteral("Не удалось подобрать код нового документа."));
    for (Dataset *ds : {&m_data.Schet, &m_data.Uslugi})
        if (auto moved = ds->renumberPending(QStringLiteral("Код"), m_newKey, key); !moved) return moved.status();
    m_newKey = key;
    return m_data.Uslugi.setFilter(keyFilter(key));
}

bool TBilling::SchetSaveClick()
{
    BusyCursor busy;
    TSchetPage &p = *m_page;
    Dataset &schet = m_data.Schet;
    Dataset &lines = m_data.Uslugi;
    Database &db = m_baza.database();
    if (!commitTyping()) return false;

    const bool isNew = !m_newKey.isNull();
    if (isNew) {
        if (!schet.locateRowId(m_newRow)) {
            report(Status::failure(QStringLiteral("Новый документ не найден среди документов заказчика.")));
            return false;
        }
        const int kind = p.VuborSchet->currentIndex();
        const auto rates = documentRates(m_data.Rekvesit.value(QStringLiteral("НДС")), m_data.Rekvesit.value(QStringLiteral("НсП")));
        if (!rates) {
            report(rates.status());
            return false;
        }
        // The message follows what went wrong: only a counter the settings can put right sends
        // the user there.
        auto refused = [&](const Status &why) {
            const QString unsaved = QStringLiteral("Документ «%1» не сохранён, номер ему не присвоен. ").arg(kindCaption(kind));
            report(why.kind() == ErrorKind::BadSetting
                       ? Status::failure(unsaved + why.message() +
                                             QStringLiteral(" Исправьте счётчик в окне «Настройки...» на странице «Текущие "
                                                            "номера документов» и сохраните документ снова."),
                                         why.detail())
                       : Status::failure(unsaved + why.message(), why.detail()));
            return false;
        };
        if (Status st = checkCounter(db, counterField(kind)); !st) return refused(st);

        // The number, the header and the lines reach the database together or not at all; a
        // refused write leaves the counter where it was, so the next try takes the same number.
        // A key another desk wrote while this one wrote it is drawn again.
        Status st;
        for (int attempt = 0; attempt < 3; ++attempt) {
            {
                Transaction tx(db, TxMode::Immediate);
                st = tx.status();
                if (st && !schet.locateRowId(m_newRow))
                    st = Status::failure(QStringLiteral("Новый документ не найден среди документов заказчика."));
                if (st) st = checkNewKey();
                Result<qint64> number = st ? takeCounter(db, counterField(kind)) : Result<qint64>(st);
                if (!number) st = number.status();
                if (st) st = schet.setValue(QStringLiteral("нНДС"), rates->nds);
                if (st) st = schet.setValue(QStringLiteral("нНСП"), rates->nsp);
                if (st) st = schet.setValue(QStringLiteral("Тип"), kind);
                if (st) st = schet.setValue(QStringLiteral("Номер"), *number);
                if (st) st = schet.post();
                if (st) st = schet.applyUpdates();
                if (st) st = lines.applyUpdates();
                if (st) st = tx.commit();
            }
            if (st || st.kind() != ErrorKind::Duplicate || db.inTransaction()) break;
        }
        if (!st) {
            // The batches are pending again; the document stays new: no kind, number or rates
            // until a save succeeds.
            schet.locateRowId(m_newRow);
            for (const char *f : {"Номер", "Тип", "нНДС", "нНСП"}) schet.setValue(QString::fromUtf8(f), QVariant());
            schet.post();
            return refused(st);
        }
        m_newKey = QVariant();
        m_newRow = 0;
        lines.setNewRowsOnly(false);
        // The firm record shows the counter as the database now holds it.
        report(m_data.Rekvesit.refresh());
    } else {
        Status st;
        {
            Transaction tx(db);
            st = tx.status();
            if (st) st = schet.applyUpdates();
            if (st) st = lines.applyUpdates();
            if (st) st = tx.commit();
        }
        if (!st) {
            report(st);
            return false;
        }
    }

    // Both read again as the database holds them, on the same document.
    report(schet.refresh());
    report(lines.refresh());
    setBrowseButtons();
    SelectSchet();
    m_baza.session().LOGwrite(journal::billSaved(vuborSchetText(), p.NamberSchet->text(), p.DataSchet->text()));
    // The number and the date just given can be put right until another document is shown.
    p.NamberSchet->setVisible(true);
    p.NamberSchet->setEnabled(true);
    p.DataSchet->setEnabled(true);
    m_baza.setToolBar1Enabled(true);
    return true;
}

void TBilling::DeleteSchetClick()
{
    Dataset &schet = m_data.Schet;
    Dataset &lines = m_data.Uslugi;
    if (schet.isEmpty() || !m_newKey.isNull()) return;
    if (!m_baza.session().CheckPrava(rights::DeleteSchet)) return;
    if (Asker::current().ask(&m_baza, QStringLiteral("Удаление"), QStringLiteral("Удалить выбранный счёт?"),
                             Asker::Icon::Question, Asker::Buttons::YesNo) != Asker::Answer::Yes)
        return;
    BusyCursor busy;
    TSchetPage &p = *m_page;
    const QString kind = vuborSchetText(), number = p.NamberSchet->text(), date = p.DataSchet->text();

    // The header and its lines go together.
    Status st = schet.remove();
    while (st && !lines.isEmpty()) {
        lines.first();
        st = lines.remove();
    }
    if (st) {
        Transaction tx(m_baza.database());
        st = tx.status();
        if (st) st = schet.applyUpdates();
        if (st) st = lines.applyUpdates();
        if (st) st = tx.commit();
    }
    if (!st) {
        // What is shown stays what the database holds: the document is still there.
        schet.cancelUpdates();
        lines.cancelUpdates();
        report(st);
        showStored();
        return;
    }
    setBrowseButtons();
    showStored();
    m_baza.session().LOGwrite(journal::billDeleted(kind, number, date));
}

// ---------------------------------------------------------------------------------------------

bool TBilling::eventFilter(QObject *watched, QEvent *e)
{
    if (watched == m_btFinds && e->type() == QEvent::EnabledChange) {
        updateNewShet();
        return false;
    }
    TLinesGrid *grid = m_page ? m_page->GridSchet : nullptr;
    if (!grid || !grid->isEnabled()) return false;
    if (e->type() == QEvent::KeyPress) {
        auto *w = qobject_cast<QWidget *>(watched);
        if (!w || w->window() != grid->window() || (w != grid && !grid->isAncestorOf(w))) return false;
        // Once per key, at the control that has it.
        QWidget *focus = QApplication::focusWidget();
        const bool target = focus && focus->window() == grid->window() ? w == focus : (w == grid->openEditor() || w == grid);
        if (target) return grid->handleKey(static_cast<QKeyEvent *>(e));
    } else if (e->type() == QEvent::MouseButtonPress) {
        return grid->handleMousePress(watched);
    }
    return false;
}

} // namespace mirav::billing
