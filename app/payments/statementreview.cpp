#include "statementreview.h"

#include "clock.h"
#include "datamodule.h"
#include "dates.h"
#include "debts.h"
#include "journal.h"
#include "journaltexts.h"
#include "months.h"

#include <algorithm>

namespace mirav::payments {

namespace {

const QString kOrder = QStringLiteral("Платёжное поручение");

QString numberText(const QVariant &v) { return QString::number(v.toLongLong()); }

// A payment document as the "already loaded" test compares it.
QString documentKey(int number, const QDate &date, Money sum)
{
    return QString::number(number) + u'|' + date.toString(Qt::ISODate) + u'|' + QString::number(sum.ticks());
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Spreading

Spread spreadPayment(const ClientMonths &client, Money amount, TakenMonths *taken)
{
    Spread s;
    s.rest = amount;
    if (!client.monthly || client.onCall || client.tariff <= Money()) return s;
    struct Candidate {
        QDate first;
        SpreadMonth at;
    };
    QVector<Candidate> candidates;
    for (int d = 0; d < client.devices.size(); ++d) {
        const DeviceMonths &dev = client.devices[d];
        if (!dev.dateTO.isValid()) continue;
        for (int m = 0; m < dev.months.size(); ++m) {
            const MonthRow &row = dev.months[m];
            if (!row.open || row.first <= dev.dateTO) continue;
            if (taken && taken->contains({d, m})) continue;
            candidates << Candidate{row.first, {d, m}};
        }
    }
    // By date the months up to today come before the later ones, oldest first; within a month
    // the devices keep the order of their tabs.
    std::stable_sort(candidates.begin(), candidates.end(), [](const Candidate &a, const Candidate &b) {
        return a.first != b.first ? a.first < b.first : a.at.device < b.at.device;
    });
    for (const Candidate &c : std::as_const(candidates)) {
        if (s.rest < client.tariff) break;
        s.months << c.at;
        s.spread += client.tariff;
        s.rest -= client.tariff;
        if (taken) taken->insert({c.at.device, c.at.month});
    }
    return s;
}

QString spreadText(const ClientMonths &client, const Spread &spread)
{
    QStringList groups;
    for (int d = 0; d < client.devices.size(); ++d) {
        QVector<int> months;
        for (const SpreadMonth &m : spread.months)
            if (m.device == d) months << m.month;
        if (months.isEmpty()) continue;
        std::sort(months.begin(), months.end(), [&](int a, int b) {
            return client.devices[d].months[a].first < client.devices[d].months[b].first;
        });
        QStringList labels;
        for (int m : std::as_const(months)) labels << client.devices[d].months[m].label;
        groups << labels.join(QStringLiteral(", ")) + QStringLiteral(" (") + modelPrefix(client.devices[d].model) + u')';
    }
    return groups.join(QStringLiteral("; "));
}

QString lineStateText(LineState state)
{
    switch (state) {
    case LineState::ToLoad: return QStringLiteral("к загрузке");
    case LineState::Unmatched: return QStringLiteral("не сопоставлен");
    case LineState::Loaded: return QStringLiteral("уже загружен");
    case LineState::NotOurs: return QStringLiteral("не наш счёт");
    }
    return {};
}

QString paymentsCountText(int count)
{
    const int tens = count % 100, ones = count % 10;
    const char *word = tens >= 11 && tens <= 14 ? "платежей" : ones == 1 ? "платёж" : ones >= 2 && ones <= 4 ? "платежа" : "платежей";
    return QString::number(count) + u' ' + QString::fromUtf8(word);
}

QString statementJournalText(const QString &period, int count, Money sum)
{
    return journal::statementLoaded(period, paymentsCountText(count), sum.toFixed2() + QStringLiteral(" р."));
}

// ---------------------------------------------------------------------------------------------
// The review

struct StatementReview::Card {
    ClientMonths months;
};

StatementReview::StatementReview(Database &db)
    : m_db(db),
      m_firm(db, QStringLiteral("bankFirm"), QStringLiteral("Фирма"), Dataset::Writes::Batch),
      m_devices(db, QStringLiteral("bankDevices"), Catalogue::deviceTable(), Dataset::Writes::Batch),
      m_months(db, QStringLiteral("bankMonths"), QStringLiteral("Оплата"), Dataset::Writes::Batch),
      m_docs(db, QStringLiteral("bankDocuments"), QStringLiteral("Платёжка"), Dataset::Writes::Batch)
{
}

StatementReview::~StatementReview() = default;

QString StatementReview::accountWarning() const
{
    if (m_firmAccount.trimmed().isEmpty())
        return QStringLiteral("В реквизитах фирмы не указан расчётный счёт, платежи не с чем сопоставить. Укажите его в окне "
                              "«Настройки...».");
    if (m_statement.accounts.isEmpty()) return {};
    for (const QString &a : m_statement.accounts)
        if (sameAccount(a, m_firmAccount)) return {};
    return QStringLiteral("Выписка по счёту %1, а расчётный счёт фирмы — %2: платежи этой выписки не загружаются.")
        .arg(m_statement.accounts.join(QStringLiteral(", ")), m_firmAccount);
}

Status StatementReview::readClients()
{
    m_clients.clear();
    m_byInn.clear();
    m_cards.clear();
    for (Dataset *ds : {&m_firm, &m_devices, &m_months, &m_docs})
        if (Status st = ds->open(); !st) return st;
    if (Status st = m_firm.refresh(); !st) return st;
    m_firm.first();
    m_firmAccount = m_firm.text(QStringLiteral("РасС")).trimmed();
    m_monthly = m_firm.value(QStringLiteral("ЕжемесячнаяОплата")).toBool();

    m_grid.clear();
    for (int i = 0; i < kCells; ++i) {
        const QString l = cellLabel(i);
        m_grid << MonthRow{l, *monthLabelDate(l), true, false};
    }

    QHash<qint64, int> seen;
    for (BaseType base : {BaseType::KKM, BaseType::Vesy, BaseType::Schetchiki}) {
        Dataset v(m_db, QStringLiteral("bankClients"), registerViews(base, false).klient, Dataset::Writes::Batch);
        if (Status st = v.open(); !st) return st;
        const int no = v.fieldIndex(QStringLiteral("№")), name = v.fieldIndex(QStringLiteral("Имя")),
                  inn = v.fieldIndex(QStringLiteral("ИНН")), contract = v.fieldIndex(QStringLiteral("Договор№")),
                  tariff = v.fieldIndex(QStringLiteral("Тариф")), onCall = v.fieldIndex(QStringLiteral("ПоВызывам"));
        const int rows = v.recordCount();
        for (int r = 0; r < rows; ++r) {
            const QVariant number = v.valueAt(r, no);
            if (number.isNull() || seen.contains(number.toLongLong())) continue;
            StatementClient c;
            c.number = number;
            c.name = v.valueAt(r, name).toString();
            c.inn = v.valueAt(r, inn).toString().trimmed();
            c.contract = v.valueAt(r, contract);
            const QVariant t = v.valueAt(r, tariff);
            c.tariff = t.isNull() ? Money() : t.value<Money>();
            c.onCall = v.valueAt(r, onCall).toBool();
            seen.insert(number.toLongLong(), int(m_clients.size()));
            if (!c.inn.isEmpty()) m_byInn[c.inn] << int(m_clients.size());
            m_clients << c;
        }
    }

    // The payment documents a line of the statement could repeat: those of its days.
    m_documents.clear();
    QDate from, to;
    for (const BankDocument &d : std::as_const(m_statement.documents)) {
        if (!from.isValid() || d.date < from) from = d.date;
        if (!to.isValid() || d.date > to) to = d.date;
    }
    if (from.isValid()) {
        if (Status st = m_docs.setFilter(QStringLiteral("[Дата] > #%1# and [Дата] <= #%2#").arg(formatDate(from.addDays(-1)), formatDate(to)));
            !st)
            return st;
        const int client = m_docs.fieldIndex(QStringLiteral("№Заказчика")), number = m_docs.fieldIndex(QStringLiteral("Номер")),
                  date = m_docs.fieldIndex(QStringLiteral("Дата")), sum = m_docs.fieldIndex(QStringLiteral("Сумма"));
        const int rows = m_docs.recordCount();
        for (int r = 0; r < rows; ++r) {
            const QVariant c = m_docs.valueAt(r, client), n = m_docs.valueAt(r, number), s = m_docs.valueAt(r, sum);
            if (c.isNull() || n.isNull()) continue;
            m_documents.insert(numberText(c) + u'#' + documentKey(n.toInt(), m_docs.valueAt(r, date).toDate(), s.isNull() ? Money() : s.value<Money>()));
        }
        m_docs.close();
    }
    return {};
}

Result<const StatementReview::Card *> StatementReview::card(int client)
{
    if (const auto it = m_cards.constFind(client); it != m_cards.cend()) return it->get();
    auto c = std::make_shared<Card>();
    const StatementClient &cl = m_clients[client];
    c->months.tariff = cl.tariff;
    c->months.onCall = cl.onCall;
    c->months.monthly = m_monthly;

    // The working devices in the order of their tabs; archived ones never take a payment.
    if (Status st = m_devices.setFilter(QStringLiteral("[№Заказчика] = ") + numberText(cl.number)); !st) return st;
    {
        const int no = m_devices.fieldIndex(QStringLiteral("№")), model = m_devices.fieldIndex(QStringLiteral("Модель")),
                  mechanic = m_devices.fieldIndex(QStringLiteral("Механик")), dateTO = m_devices.fieldIndex(QStringLiteral("ДатаТО")),
                  archive = m_devices.fieldIndex(QStringLiteral("Архив"));
        const int rows = m_devices.recordCount();
        for (int r = 0; r < rows; ++r) {
            if (m_devices.valueAt(r, archive).toBool()) continue;
            DeviceMonths d;
            d.device = m_devices.valueAt(r, no);
            d.model = m_devices.valueAt(r, model).toString();
            d.mechanic = m_devices.valueAt(r, mechanic);
            d.dateTO = m_devices.valueAt(r, dateTO).toDate();
            c->months.devices << d;
        }
    }
    QVector<DeviceMonths> &devices = c->months.devices;
    if (devices.isEmpty()) {
        m_cards.insert(client, c);
        return c.get();
    }
    // A client's devices are mostly numbered together: one read of their range serves them all,
    // unless it would hold many rows of other clients.
    QHash<qint64, int> byDevice;
    qint64 low = devices.first().device.toLongLong(), high = low;
    for (int d = 0; d < devices.size(); ++d) {
        const qint64 n = devices[d].device.toLongLong();
        byDevice.insert(n, d);
        low = std::min(low, n);
        high = std::max(high, n);
    }
    QStringList reads;
    if (high - low < 2 * devices.size())
        reads << QStringLiteral("[Код] > %1 and [Код] <= %2").arg(low - 1).arg(high);
    else
        for (const DeviceMonths &d : std::as_const(devices)) reads << QStringLiteral("[Код] = ") + numberText(d.device);
    const int code = m_months.fieldIndex(QStringLiteral("Код")), label = m_months.fieldIndex(QStringLiteral("Месяц")),
              first = m_months.fieldIndex(QStringLiteral("ДатаМ")), paid = m_months.fieldIndex(QStringLiteral("Оплата"));
    QVector<QSet<QString>> present(devices.size());
    for (const QString &filter : std::as_const(reads)) {
        if (Status st = m_months.setFilter(filter); !st) return st;
        const int rows = m_months.recordCount();
        for (int r = 0; r < rows; ++r) {
            const auto owner = byDevice.constFind(m_months.valueAt(r, code).toLongLong());
            if (owner == byDevice.cend()) continue;
            MonthRow row;
            row.label = m_months.valueAt(r, label).toString();
            row.first = m_months.valueAt(r, first).toDate();
            if (!row.first.isValid())
                if (const auto f = monthLabelDate(row.label)) row.first = *f;
            if (!row.first.isValid()) continue;
            row.open = m_months.valueAt(r, paid).isNull();
            present[*owner].insert(row.label);
            devices[*owner].months << row;
        }
    }
    for (int d = 0; d < devices.size(); ++d) {
        // The months of the grid exist for every device that was ever shown; for one never
        // shown they are made when paid.
        for (const MonthRow &grid : std::as_const(m_grid))
            if (!present[d].contains(grid.label)) devices[d].months << grid;
        std::stable_sort(devices[d].months.begin(), devices[d].months.end(),
                         [](const MonthRow &a, const MonthRow &b) { return a.first < b.first; });
    }

    m_cards.insert(client, c);
    return c.get();
}

int StatementReview::matchClient(const BankDocument &doc) const
{
    const QString inn = doc.payerInn.trimmed();
    if (inn.isEmpty()) return -1;
    const QVector<int> same = m_byInn.value(inn);
    if (same.size() == 1) return same.first();
    if (same.isEmpty()) return -1;
    // Several contracts of one payer: the purpose names the one paid for.
    const QList<int> named = contractNumbersIn(doc.purpose);
    int found = -1;
    for (int c : same) {
        const QVariant contract = m_clients[c].contract;
        if (contract.isNull() || !named.contains(contract.toInt())) continue;
        if (found >= 0) return -1;
        found = c;
    }
    return found;
}

Status StatementReview::open(const BankStatement &statement)
{
    m_statement = statement;
    m_lines.clear();
    // One read of everything: a snapshot, and no lock taken and dropped per client.
    Transaction read(m_db);
    if (!read) return read.status();
    if (Status st = readClients(); !st) return st;
    const bool foreign = !accountWarning().isEmpty();
    for (const BankDocument &d : std::as_const(m_statement.documents)) {
        StatementLine line;
        line.doc = d;
        if (foreign || !sameAccount(d.recipientAccount, m_firmAccount)) line.state = LineState::NotOurs;
        m_lines << line;
    }
    if (Status st = recompute(); !st) return st;
    return read.commit();
}

Status StatementReview::reread()
{
    QVector<QVariant> chosen;
    for (const StatementLine &l : std::as_const(m_lines))
        chosen << (l.chosen && l.client >= 0 ? m_clients[l.client].number : QVariant());
    Transaction read(m_db);
    if (!read) return read.status();
    if (Status st = readClients(); !st) return st;
    QHash<qint64, int> byNumber;
    for (int c = 0; c < m_clients.size(); ++c) byNumber.insert(m_clients[c].number.toLongLong(), c);
    for (int i = 0; i < m_lines.size(); ++i) {
        StatementLine &l = m_lines[i];
        l.chosen = !chosen[i].isNull() && byNumber.contains(chosen[i].toLongLong());
        l.client = l.chosen ? byNumber.value(chosen[i].toLongLong()) : -1;
    }
    if (Status st = recompute(); !st) return st;
    return read.commit();
}

Status StatementReview::recompute()
{
    QHash<int, TakenMonths> taken;
    QSet<QString> inStatement;
    for (StatementLine &l : m_lines) {
        const LineState before = l.state;
        l.spread = Spread();
        l.months.clear();
        if (l.state == LineState::NotOurs) {
            l.checked = false;
            l.client = -1;
            continue;
        }
        if (!l.chosen) l.client = matchClient(l.doc);
        const Card *c = nullptr;
        if (l.client < 0) l.state = LineState::Unmatched;
        else {
            auto got = card(l.client);
            if (!got) return got.status();
            c = *got;
            // One payment twice in the file is loaded once, like a file loaded twice.
            const QString key = numberText(m_clients[l.client].number) + u'#' + documentKey(l.doc.number, l.doc.date, l.doc.sum);
            l.state = m_documents.contains(key) || inStatement.contains(key)
                          ? LineState::Loaded
                          : LineState::ToLoad;
            inStatement.insert(key);
        }
        if (l.state != LineState::ToLoad) l.checked = false;
        else if (before != LineState::ToLoad) l.checked = true;
        if (l.state == LineState::ToLoad && l.checked) {
            l.spread = spreadPayment(c->months, l.doc.sum, &taken[l.client]);
            l.months = spreadText(c->months, l.spread);
        }
    }
    return {};
}

Status StatementReview::setChecked(int line, bool checked)
{
    if (line < 0 || line >= m_lines.size()) return {};
    StatementLine &l = m_lines[line];
    if (checked && l.state != LineState::ToLoad)
        return Status::failure(QStringLiteral("Платёж в состоянии «%1» загрузить нельзя.").arg(lineStateText(l.state)));
    if (l.checked == checked) return {};
    l.checked = checked;
    return recompute();
}

Status StatementReview::chooseClient(int line, int client)
{
    if (line < 0 || line >= m_lines.size()) return {};
    StatementLine &l = m_lines[line];
    if (l.state == LineState::NotOurs)
        return Status::failure(QStringLiteral("Этот платёж пришёл не на счёт фирмы: заказчика ему не выбирают."));
    l.chosen = client >= 0 && client < m_clients.size();
    l.client = l.chosen ? client : -1;
    // A line given its client by hand is meant to be loaded.
    l.state = LineState::Unmatched;
    return recompute();
}

StatementTotals StatementReview::totals() const
{
    StatementTotals t;
    for (const StatementLine &l : m_lines) {
        if (!l.checked) continue;
        ++t.count;
        t.sum += l.doc.sum;
        t.spread += l.spread.spread;
        t.rest += l.spread.rest;
    }
    return t;
}

Status StatementReview::write(const QString &user)
{
    QVector<int> loading;
    for (int i = 0; i < m_lines.size(); ++i)
        if (m_lines[i].checked && m_lines[i].state == LineState::ToLoad) loading << i;
    if (loading.isEmpty()) return Status::failure(QStringLiteral("Не отмечено ни одного платежа для загрузки."));

    Dataset check(m_db, QStringLiteral("bankCheck"), QStringLiteral("Платёжка"), Dataset::Writes::Batch);
    Dataset docs(m_db, QStringLiteral("bankNew"), QStringLiteral("Платёжка"), Dataset::Writes::Batch);
    Dataset months(m_db, QStringLiteral("bankPaid"), QStringLiteral("Оплата"), Dataset::Writes::Batch);
    for (Dataset *ds : {&check, &docs, &months})
        if (Status st = ds->open(); !st) return st;
    if (Status st = docs.setFilter(QStringLiteral("[№Заказчика] = 0")); !st) return st;

    Money total;
    Transaction tx(m_db, TxMode::Immediate);
    if (!tx) return tx.status();
    for (int i : std::as_const(loading)) {
        const StatementLine &l = m_lines[i];
        const StatementClient &client = m_clients[l.client];
        const BankDocument &doc = l.doc;
        const QString number = QString::number(doc.number), date = formatDate(doc.date);

        // Another desk may have loaded it since the statement was read.
        if (Status st = check.setFilter(QStringLiteral("[№Заказчика] = %1 and [Номер] = %2 and [Дата] = #%3#")
                                            .arg(numberText(client.number), number, date));
            !st)
            return st;
        for (int r = 0; r < check.recordCount(); ++r) {
            const QVariant s = check.valueAt(r, check.fieldIndex(QStringLiteral("Сумма")));
            if (!s.isNull() && s.value<Money>() == doc.sum)
                return Status::failure(QStringLiteral("Платёж №%1 от %2 заказчика «%3» уже загружен с другого рабочего места. "
                                                      "Ничего не записано.")
                                           .arg(number, date, client.name));
        }

        Status st = docs.append();
        if (st) st = docs.setValue(QStringLiteral("№Заказчика"), client.number);
        if (st) st = docs.setValue(QStringLiteral("Документ"), kOrder);
        if (st) st = docs.setValue(QStringLiteral("Номер"), doc.number);
        if (st) st = docs.setValue(QStringLiteral("Дата"), doc.date);
        if (st) st = docs.setValue(QStringLiteral("Сумма"), QVariant::fromValue(doc.sum));
        for (const char *zero : {"Ремонт", "Пуск", "Голограмма", "Обучение"})
            if (st) st = docs.setValue(QString::fromUtf8(zero), 0);
        if (st) st = docs.setValue(QStringLiteral("ЦенаПуск"), 120);
        if (st) st = docs.setValue(QStringLiteral("ЦенаГолограмма"), 180);
        if (st) st = docs.setValue(QStringLiteral("ЦенаОбучение"), 150);
        if (st) st = docs.post();
        if (!st) return st;

        if (!l.spread.months.isEmpty()) {
            const Card *c = m_cards.value(l.client).get();
            for (int d = 0; d < c->months.devices.size(); ++d) {
                const DeviceMonths &dev = c->months.devices[d];
                QVector<int> paid;
                for (const SpreadMonth &m : l.spread.months)
                    if (m.device == d) paid << m.month;
                if (paid.isEmpty()) continue;
                if (Status s = months.setFilter(QStringLiteral("[Код] = ") + numberText(dev.device)); !s) return s;
                for (int m : std::as_const(paid)) {
                    const MonthRow &row = dev.months[m];
                    if (months.locate(QStringLiteral("Месяц"), row.label)) {
                        if (!months.value(QStringLiteral("Оплата")).isNull())
                            return Status::failure(QStringLiteral("Месяц %1 аппарата %2 заказчика «%3» уже оплачен с другого рабочего "
                                                                  "места. Ничего не записано.")
                                                       .arg(row.label, modelPrefix(dev.model), client.name));
                    } else if (Status s = months.insert(); !s) {
                        return s;
                    }
                    if (Status s = months.setValue(QStringLiteral("Оплата"), QVariant::fromValue(c->months.tariff)); !s) return s;
                    const MonthStamp stamp{row.label, dev.device, kOrder, doc.number, doc.date, dev.mechanic};
                    if (Status s = stampMonth(months, stamp); !s) return s;
                }
                if (Status s = months.applyUpdates(); !s) return s;
            }
        }
        if (Status s = writeJournal(m_db, journal::paymentSaved(number, date), user); !s) return s;
        total += doc.sum;
    }
    if (Status st = docs.applyUpdates(); !st) return st;
    if (Status st = writeJournal(m_db, statementJournalText(statementPeriod(m_statement), int(loading.size()), total), user); !st)
        return st;
    return tx.commit();
}

} // namespace mirav::payments
