#pragma once
// The printed billing documents: invoice `Shet`, act `Akt`, payment request `Trebovanie`,
// invoice for payment `Schet1` and waybill `Nakladnaia`, all over the lines of one document
// (`ReportSchet`), with the firm's particulars from `Rekvesit`.
//
//     BillingForms forms(data, pechat);        // layouts and handlers into the container
//     auto name = forms.prepare();             // after the page was saved
//     if (name) pechat.Preview(name.value());  // or Print
//
// The texts the forms compute (titles, totals lines, the payment request's purpose and amounts)
// are plain functions below, so that the rules are tested without a window.

#include "datamodule.h"
#include "layout.h"
#include "money.h"
#include "status.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace mirav {

class TPechat;

namespace documents {

// `Счёт`.`Тип`: 0 invoice, 1 act, 2 payment request, 3 invoice for payment, 4 waybill.
enum class BillKind { Shet = 0, Akt = 1, Trebovanie = 2, Schet1 = 3, Nakladnaia = 4 };
std::optional<BillKind> billKind(const QVariant &type);

// The layout of a kind, and the layout or composite it is produced through.
QString billLayout(BillKind kind);
QString billReport(BillKind kind);
// The element that carries the title of a kind.
QString billTitleElement(BillKind kind);

// A document number with at least four digits: 12 gives "0012", 12345 stays whole.
QString billNumber(const QVariant &number);
// "Счёт-фактура №0012 от 05.03.26 г." and the other four kinds.
QString billTitle(BillKind kind, const QVariant &number, const QDate &date);
// The invoice's line about the payment document it refers to; a number of 0 or none gives the
// blank form line.
QString kplotText(const QVariant &number, const QDate &date);
// The stored VAT rate of a document: 0 when empty.
int storedRate(const QVariant &rate);
// Expressions of the rate and tax columns: "[нНДС] + '%'" and "[СуммаНалога]", or "---" in both
// when the document stores no VAT.
QString rateColumnExpression(int nds);
QString taxColumnExpression(int nds);

// An amount the forms can write in words: not negative and below one trillion.
Status checkWritable(Money amount);
// The amount in words with the kopecks in digits; the amount is taken as it is.
QString amountWords(Money amount);

// Totals line of the invoice, the invoice for payment and the waybill. The total is brought to
// kopecks once and that figure is written in words and in digits; `vat` is the sum of the VATs
// printed on the lines, `nds` the document's own rate.
QString totalsLine(Money total, Money vat, int nds);

// What the act charges: the total, plus the sales tax at the document's rate for a client who is
// not a legal entity, both in kopecks.
struct ActAmounts {
    Money total;   // T
    Money due;     // T'
    Money nsp;     // T' - T
    bool withNsp = false;
};
ActAmounts actAmounts(Money total, int nsp, bool legalEntity);
QString actTotalsLine(Money total, Money vat, int nds, int nsp, bool legalEntity);

// The payment request's purpose: the names of the lines, then the contract and the document.
QString comentarius(const QStringList &services, const QVariant &contractNumber, const QDate &contractDate,
                    const QVariant &number, const QDate &date);
// " 1500-05": the amount in kopecks, roubles and kopecks joined by a hyphen.
QString summaCifroj(Money amount);
// " " and the amount in words.
QString summaPropis(Money amount);

// The layouts, by the names the container knows them.
report::Layout buildShet();
report::Layout buildAkt();
report::Layout buildTrebovanie();
report::Layout buildSchet1();
report::Layout buildNakladnaia();

class BillingForms {
public:
    // Adds the five layouts with their handlers to the container.
    BillingForms(DataModule &data, TPechat &pechat);

    // For the current document of `Schet` (saved, so that its kind and number are stored):
    // `ReportSchet` reloaded and narrowed to its lines, title, payment document line, tax columns
    // and the payment request's texts set. Returns the layout or composite to produce.
    Result<QString> prepare();

private:
    // What the handlers read of the prepared document.
    struct Prepared {
        int nds = 0;
        int nsp = 0;
        bool legalEntity = false;
    };

    void install();
    void TrebovanieBeforePrint(report::Layout &layout);
    Result<Money> linesTotal();

    DataModule &m_data;
    TPechat &m_pechat;
    Prepared m_doc;
    Money m_vat;   // VAT of the lines produced so far in the current run of a layout
};

} // namespace documents
} // namespace mirav
