#pragma once
// Rules of billing documents that need no window: the five kinds with their counters, the
// document key, the header layout of each kind, the tax rates a document stores, the pick lists
// of the lines and the lines of a prepayment and of a new contract.

#include "money.h"
#include "status.h"

#include <QDate>
#include <QDateTime>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <functional>
#include <optional>

namespace mirav::billing {

// `Счёт`.`Тип`, the item index of the kind selector.
enum class DocumentKind { SchetFaktura = 0, Akt = 1, PlTrebovanie = 2, SchetOplata = 3, Nakladnaia = 4 };
constexpr int kKinds = 5;
// The kind the selector shows when the window is created.
constexpr int kStartKind = 2;

// The selector's items in kind order: "Счёт - фактура" … "Накладная".
QStringList kindCaptions();
QString kindCaption(int kind);   // empty outside 0 … 4
// The counter of the kind in `Фирма`: "СчётФактура№", "Акт№", "ПлТребование", "Счёт№", "Накладная№".
QString counterField(int kind);

// A new document key: day, month, hour (no leading zero), minutes and one digit of 0 … 8, as a
// client number is made. `taken` says whether a document or a line already holds a key; a taken
// key makes another digit of the same minute drawn, then the next minutes. 0 when every key of a
// whole day is taken.
int newDocumentKey(const QDateTime &now, const std::function<int(int)> &randomBelow,
                   const std::function<bool(int)> &taken);

// Where the header of a kind puts its controls, in pixels of the page's panel.
struct HeaderLayout {
    int notebookPage = 0;     // Notebook2: 0 payment document, 1 power of attorney
    int notebookHeight = 0;   // 0: collapsed
    int top = 0;              // VuborSchet, NamberSchet, DataSchet
    int labelTop = 0;         // LabelNschet
    int gridTop = 0;
    int gridHeight = 0;
};
HeaderLayout headerLayout(int kind);
constexpr int kSelectorWidth = 125, kSelectorWidthNew = 190;

// The tax rates a document stores at its first save, from the firm's `НДС` and `НсП`. Empty
// stays empty; a rate the document cannot hold (not a whole number from 0 to 65535) is refused
// with a message that names it.
struct TaxRates {
    QVariant nds, nsp;
};
Result<TaxRates> documentRates(const QVariant &firmNds, const QVariant &firmNsp);

// Why a typed quantity or price cannot go into a line (nothing when it can). A quantity is a whole
// number from 1 to kMaxQuantity; a price an amount such as "150", "150,5" or "150.5".
inline constexpr qint64 kMaxQuantity = 99999;
std::optional<QString> quantityError(const QString &text);
std::optional<QString> priceError(const QString &text);
// Why a typed date cannot be stored (nothing when it can, or when it is empty).
std::optional<QString> dateError(const QString &label, const QString &text);

// The amounts of a document: a line is quantity × price, exact (out of range when it does not fit
// in money at all); the total is their sum. Both are billed from 0 up to but excluding one
// trillion roubles, where the amount in words ends.
Money lineAmount(qint64 quantity, Money price);
std::optional<QString> lineAmountError(Money amount);
std::optional<QString> totalError(Money total);
// A line as stored: quantity and price, either may be empty (an empty one counts as 0).
struct StoredLine {
    QVariant quantity, price;
};
Money documentTotal(const QVector<StoredLine> &lines);
// Why a document with these lines cannot be printed (a quantity outside 1 … kMaxQuantity, an
// amount outside the billed range); nothing when it can.
std::optional<QString> printRefusal(const QVector<StoredLine> &lines);
// The line under the lines: "Итого: 1 234,50 р." (kopecks rounded half to even).
QString totalText(Money total);

// The price a service chosen for a line brings when the line's price is empty or 0: the client's
// tariff for the register's maintenance service (`maintenance`) and for a month of maintenance
// ("ТО Касби-02Ф за Март-26"), else the price list's price of that name (names compared without
// regard to case or blanks around). Nothing when there is none.
std::optional<Money> chosenServicePrice(const QString &name, const QString &maintenance, const QVariant &tariff,
                                        const QVector<std::pair<QString, QVariant>> &priceList);

// The price pick list: the client's tariff as the window shows it, then every price of the price
// list in its order as its shortest text, each text once. Empty texts are left out.
QStringList pricePickList(const QString &tariffText, const QVector<QVariant> &prices);

// One line of a billing document.
struct BillLine {
    QString service;
    int quantity = 1;
    Money price;
    bool operator==(const BillLine &) const = default;
};

// The maintenance word of a register: "ККМ", "счётчика-купюр" for "Счётчики", "весов" for "Весы".
QString maintenanceWord(const QString &registerCaption);
// The month labels of this month and the next two ("Март-26", "Апрель-26", "Май-26").
QStringList prepaymentMonths(const QDate &today);
// The three lines "ТО " + word + " за " + month, one each at the tariff; months in `leaveOut` get
// no line.
QVector<BillLine> prepaymentLines(const QString &word, const QDate &today, Money tariff, const QStringList &leaveOut = {});
// The question before a prepayment of months already paid: "Месяцы Апрель-26, Май-26 уже
// оплачены. Включить их в счёт?" (one month: "Месяц … уже оплачен. Включить его в счёт?").
QString paidMonthsQuestion(const QStringList &months);

// A service of the price list billed by default on a new contract.
struct DefaultService {
    QString name;
    Money price;
};
// The lines of "Новый Договор": each default service in order, one line at its price, but a
// service whose name holds "ТО " gives the three prepayment lines instead. No default service:
// no line (the document keeps its one empty line).
QVector<BillLine> newContractLines(const QVector<DefaultService> &services, const QString &word, const QDate &today,
                                   Money tariff);

} // namespace mirav::billing
