#include "billingforms.h"

#include "amountinwords.h"
#include "dates.h"
#include "pechat.h"

namespace mirav::documents {

using namespace report;

namespace {

QString s(const char16_t *text) { return QString::fromUtf16(text); }

const QString kReportSchet = QStringLiteral("ReportSchet");
const QString kRekvesit = QStringLiteral("Rekvesit");
const QString kKlient = QStringLiteral("Klient");
const QString kSchet = QStringLiteral("Schet");
const QString kDashes = QStringLiteral("'---'");

// Per kind: layout or composite, title element, title words.
struct KindDef {
    const char16_t *layout;
    const char16_t *report;
    const char16_t *titleElement;
    const char16_t *titleWords;
};
const KindDef kKinds[] = {
    {u"Shet", u"QRCompositeReportSchet", u"nmCshetFactura", u"Счёт-фактура №"},
    {u"Akt", u"QRCompositeReportAkt", u"nmAKT", u"Акт №"},
    {u"Trebovanie", u"Trebovanie", u"nmPlatTr", u"ПЛАТЁЖНОЕ ТРЕБОВАНИЕ №"},
    {u"Schet1", u"Schet1", u"nmCshet", u"Счёт №"},
    {u"Nakladnaia", u"QRCompositeReportNakladnaia", u"nmNakladnaja", u"Накладная №"},
};
const KindDef &def(BillKind kind) { return kKinds[static_cast<int>(kind)]; }

QString shortDate(const QDate &date) { return date.isValid() ? date.toString(QStringLiteral("dd.MM.yy")) : QString(); }

qint64 integerOf(const QVariant &v, bool *ok)
{
    *ok = false;
    if (v.isNull()) return 0;
    const qint64 n = v.toString().trimmed().toLongLong(ok);
    return *ok ? n : 0;
}

} // namespace

std::optional<BillKind> billKind(const QVariant &type)
{
    bool ok = false;
    const qint64 n = integerOf(type, &ok);
    if (!ok || n < 0 || n > 4) return std::nullopt;
    return static_cast<BillKind>(n);
}

QString billLayout(BillKind kind) { return QString::fromUtf16(def(kind).layout); }
QString billReport(BillKind kind) { return QString::fromUtf16(def(kind).report); }
QString billTitleElement(BillKind kind) { return QString::fromUtf16(def(kind).titleElement); }

QString billNumber(const QVariant &number)
{
    bool ok = false;
    const qint64 n = integerOf(number, &ok);
    if (!ok) return number.toString().trimmed();
    if (n < 0) return QString::number(n);
    return QStringLiteral("%1").arg(n, 4, 10, QLatin1Char('0'));
}

QString billTitle(BillKind kind, const QVariant &number, const QDate &date)
{
    return QString::fromUtf16(def(kind).titleWords) + billNumber(number) + QStringLiteral(" от ") + shortDate(date) +
           QStringLiteral(" г.");
}

QString kplotText(const QVariant &number, const QDate &date)
{
    bool ok = false;
    const qint64 n = integerOf(number, &ok);
    if (!ok || n == 0)
        return s(u"К платёжно-расчётному документу: № _____ от \"___\" ___________ 20__ г.");
    return s(u"К платёжно-расчётному документу: №") + QString::number(n) + QStringLiteral(" от ") + formatDate(date);
}

int storedRate(const QVariant &rate)
{
    bool ok = false;
    const qint64 n = integerOf(rate, &ok);
    return ok ? static_cast<int>(n) : 0;
}

QString rateColumnExpression(int nds) { return nds != 0 ? s(u"[нНДС] + '%'") : kDashes; }
QString taxColumnExpression(int nds) { return nds != 0 ? s(u"[СуммаНалога]") : kDashes; }

Status checkWritable(Money amount)
{
    // An amount past the range of money holds no digits to write: it is no zero.
    if (amount.isOutOfRange()) return Status::failure(QStringLiteral("Сумма документа вне допустимого диапазона."));
    const auto words = AmountInWords(amount.roundedToKopecks());
    return words ? Status() : words.status();
}

QString amountWords(Money amount)
{
    const auto words = AmountInWords(amount);
    return words ? words.value() : QString();
}

namespace {

// words + "  (" + digits + "р.)" of an amount already in kopecks.
QString wordsAndDigits(Money amount)
{
    return amountWords(amount) + QStringLiteral("  (") + amount.toFixed2() + QStringLiteral("р.)");
}

QString vatPart(Money vat, int nds)
{
    if (nds == 0) return s(u", НДС не облагается.");
    return s(u", в том числе НДС ") + vat.roundedToKopecks().toFixed2() + QStringLiteral("р.");
}

} // namespace

QString totalsLine(Money total, Money vat, int nds)
{
    return wordsAndDigits(total.roundedToKopecks()) + vatPart(vat, nds);
}

ActAmounts actAmounts(Money total, int nsp, bool legalEntity)
{
    ActAmounts a;
    a.total = total.roundedToKopecks();
    a.withNsp = nsp != 0 && !legalEntity;
    a.due = a.withNsp ? total.mulDiv(100 + nsp, 100).roundedToKopecks() : a.total;
    a.nsp = a.due - a.total;
    return a;
}

QString actTotalsLine(Money total, Money vat, int nds, int nsp, bool legalEntity)
{
    const ActAmounts a = actAmounts(total, nsp, legalEntity);
    QString line = wordsAndDigits(a.due) + vatPart(vat, nds);
    if (a.withNsp) line += s(u" и НсП ") + a.nsp.toFixed2() + QStringLiteral("р.");
    return line;
}

QString comentarius(const QStringList &services, const QVariant &contractNumber, const QDate &contractDate,
                    const QVariant &number, const QDate &date)
{
    QStringList names;
    for (const QString &name : services) {
        // A line left without a name adds nothing to the purpose, not an empty ", , ".
        if (name.trimmed().isEmpty()) continue;
        QString n = name;
        if (!names.isEmpty() && !n.startsWith(s(u"ТО"))) n[0] = n[0].toLower();
        names << n;
    }
    return names.join(QStringLiteral(", ")) + s(u", согласно дог. №") + contractNumber.toString().trimmed() +
           QStringLiteral(" от ") + formatDate(contractDate) + s(u" года, счёт-фактура №") +
           number.toString().trimmed() + QStringLiteral(" от ") + formatDate(date) + s(u" года.");
}

QString summaCifroj(Money amount)
{
    const QString digits = amount.roundedToKopecks().toFixed2();
    const int comma = static_cast<int>(digits.indexOf(u','));
    return u' ' + digits.left(comma) + u'-' + digits.mid(comma + 1);
}

QString summaPropis(Money amount) { return u' ' + amountWords(amount.roundedToKopecks()); }

// ---- Preparation and handlers ----------------------------------------------------------------

BillingForms::BillingForms(DataModule &data, TPechat &pechat) : m_data(data), m_pechat(pechat) { install(); }

void BillingForms::install()
{
    for (Dataset *ds : {&m_data.ReportSchet, &m_data.Rekvesit, &m_data.Klient, &m_data.Schet})
        if (!m_pechat.source(ds->name())) m_pechat.addDataset(*ds);

    for (Layout l : {buildShet(), buildAkt(), buildTrebovanie(), buildSchet1(), buildNakladnaia()}) {
        const Status st = m_pechat.addLayout(std::move(l));
        Q_ASSERT_X(st.ok(), "BillingForms", qPrintable(st.toString()));
    }

    // Each run of a layout starts its own VAT total; every printed line adds the VAT it shows.
    const auto startRun = [this](Layout &) { m_vat = Money(); };
    const auto addLine = [this](BandPrint &b) {
        m_vat += Money::parse(b.field(s(u"СуммаНалога")).toText()).value_or(Money());
    };
    const auto totals = [this](const QString &total, const QString &label) {
        return [this, total, label](BandPrint &b) {
            b.element(label).setText(totalsLine(b.value(total).toMoney(), m_vat, m_doc.nds));
        };
    };
    struct Wiring {
        const char16_t *layout;
        const char16_t *summary;
        const char16_t *total;
        const char16_t *label;
    };
    const Wiring wiring[] = {
        {u"Shet", u"QRBand3", u"ItogSum", u"SummaSchet1"},
        {u"Akt", u"QRBand5", u"Itogi", u"SummaSchet"},
        {u"Schet1", u"QRBand18", u"ItogSumS", u"SummaSchet2"},
        {u"Nakladnaia", u"QRBand35", u"ItogSumNakl", u"QRLabel398"},
    };
    for (const Wiring &w : wiring) {
        const QString layout = QString::fromUtf16(w.layout);
        (void)m_pechat.setBeforePrint(layout, startRun);
        (void)m_pechat.setBandBeforePrint(layout, QStringLiteral("Lines"), addLine);
        if (layout == QStringLiteral("Akt")) {
            (void)m_pechat.setBandBeforePrint(layout, QString::fromUtf16(w.summary), [this](BandPrint &b) {
                b.element(QStringLiteral("SummaSchet"))
                    .setText(actTotalsLine(b.value(QStringLiteral("Itogi")).toMoney(), m_vat, m_doc.nds, m_doc.nsp,
                                           m_doc.legalEntity));
            });
        } else {
            (void)m_pechat.setBandBeforePrint(layout, QString::fromUtf16(w.summary),
                                              totals(QString::fromUtf16(w.total), QString::fromUtf16(w.label)));
        }
    }
    (void)m_pechat.setBeforePrint(QStringLiteral("Trebovanie"), [this](Layout &l) { TrebovanieBeforePrint(l); });
}

Result<Money> BillingForms::linesTotal()
{
    Dataset &u = m_data.Uslugi;
    const int qty = u.fieldIndex(s(u"Количество")), price = u.fieldIndex(s(u"Цена"));
    Money total;
    for (int r = 0, n = u.recordCount(); r < n; ++r) {
        const QVariant q = u.valueAt(r, qty), p = u.valueAt(r, price);
        total += (p.isNull() ? Money() : p.value<Money>()) * (q.isNull() ? 0 : q.toLongLong());
    }
    return total;
}

void BillingForms::TrebovanieBeforePrint(Layout &layout)
{
    Dataset &u = m_data.Uslugi;
    const int name = u.fieldIndex(s(u"Услуги"));
    QStringList services;
    for (int r = 0, n = u.recordCount(); r < n; ++r) services << u.valueAt(r, name).toString();
    const Dataset &k = m_data.Klient;
    const Dataset &doc = m_data.Schet;
    layout.element(QStringLiteral("Comentarius"))
        .setText(comentarius(services, k.value(s(u"Договор№")), k.value(s(u"ДоговорДата")).toDate(),
                             doc.value(s(u"Номер")), doc.value(s(u"Дата")).toDate()));
    const Money amount = linesTotal().value().roundedToKopecks();
    layout.element(QStringLiteral("SummaCifroj")).setText(summaCifroj(amount));
    layout.element(QStringLiteral("SummaPropis")).setText(summaPropis(amount));
}

Result<QString> BillingForms::prepare()
{
    Dataset &doc = m_data.Schet;
    Dataset &klient = m_data.Klient;
    if (doc.isEmpty() || klient.isEmpty()) return Status::failure(s(u"Нет документа для печати."));
    const auto kind = billKind(doc.value(s(u"Тип")));
    if (!kind) return Status::failure(s(u"У документа не указан вид, напечатать его нельзя."));

    Dataset &rs = m_data.ReportSchet;
    const QString filter = QStringLiteral("[№] = %1 and [Код] = %2")
                               .arg(klient.value(s(u"№")).toLongLong())
                               .arg(doc.value(s(u"Код")).toLongLong());
    if (Status st = rs.setFilter(filter); !st) return st;
    if (Status st = rs.refresh(); !st) return st;

    m_doc.nds = storedRate(doc.value(s(u"нНДС")));
    m_doc.nsp = storedRate(doc.value(s(u"нНСП")));
    m_doc.legalEntity = klient.value(s(u"ЮРлицо")).toBool();

    // The amount in words must be writable before anything is produced.
    Money total;
    if (*kind == BillKind::Trebovanie) {
        total = linesTotal().value();
    } else {
        const int itog = rs.fieldIndex(s(u"Итог"));
        for (int r = 0, n = rs.recordCount(); r < n; ++r) {
            const QVariant v = rs.valueAt(r, itog);
            if (!v.isNull()) total += v.value<Money>();
        }
        if (*kind == BillKind::Akt) total = actAmounts(total, m_doc.nsp, m_doc.legalEntity).due;
    }
    if (Status st = checkWritable(total); !st)
        return Status::failure(s(u"Документ не может быть напечатан: ") + st.message(), st.detail());

    Layout *layout = m_pechat.layout(billLayout(*kind));
    layout->element(billTitleElement(*kind)).setText(billTitle(*kind, doc.value(s(u"Номер")), doc.value(s(u"Дата")).toDate()));
    switch (*kind) {
    case BillKind::Shet:
        layout->element(QStringLiteral("Kplot"))
            .setText(kplotText(doc.value(s(u"Довереность№")), doc.value(s(u"ДовереностьДата")).toDate()));
        (void)layout->element(QStringLiteral("Nds")).setExpression(rateColumnExpression(m_doc.nds));
        (void)layout->element(QStringLiteral("NdsSum")).setExpression(taxColumnExpression(m_doc.nds));
        break;
    case BillKind::Schet1:
        (void)layout->element(QStringLiteral("nds1")).setExpression(rateColumnExpression(m_doc.nds));
        (void)layout->element(QStringLiteral("Sumnds1")).setExpression(taxColumnExpression(m_doc.nds));
        break;
    case BillKind::Nakladnaia:
        (void)layout->element(QStringLiteral("SummBezN")).setExpression(rateColumnExpression(m_doc.nds));
        (void)layout->element(QStringLiteral("Summanal")).setExpression(taxColumnExpression(m_doc.nds));
        break;
    case BillKind::Akt:
    case BillKind::Trebovanie:
        break;
    }
    return billReport(*kind);
}

} // namespace mirav::documents
