#pragma once
// Billing documents on the main window: the page "Счёт" with its documents and lines, numbering
// and tax capture at the first save, deletion, the pick lists of the lines, and the documents
// "Предоплата ТО" and "Новый Договор" comes filled. One object is the window's billing page:
//
//     TBaza Baza(db);
//     billing::TBilling Billing(Baza);
//     Billing.install();

#include "baza.h"
#include "billinglogic.h"
#include "components.h"
#include "datamodule.h"
#include "schetpage.h"

#include <QObject>
#include <QPointer>
#include <QRandomGenerator>
#include <functional>

class QToolButton;

namespace mirav::billing {

class TBilling : public QObject, public component::BillingPage {
    Q_OBJECT
public:
    // Puts the page onto the main window's page "Счёт".
    explicit TBilling(TBaza &baza);
    // Uninstalls itself; destroy it before the window.
    ~TBilling() override;
    void install();

    TSchetPage *page() const { return m_page; }

    // Window creation: Notebook2 on page 0, the selector on "Платёжное требование".
    void FormCreate() override;
    // The hidden lists: service names, and the current client's tariff followed by the prices.
    void UpdateListUslugs() override;
    // The refresh's lists become the grid's pick lists; the prices are taken for the client now
    // shown, not the one the hidden list was last filled for.
    void applyPickLists(const QStringList &names, const QStringList &prices) override;
    void showDocumentKind() override;
    void SelectSchet() override;
    void btnSchetClick() override;
    bool schetSaveEnabled() const override;
    QString vuborSchetText() const override;
    // Saves the page; false when nothing could be written (the new document stays new).
    bool SchetSaveClick() override;
    std::optional<QString> printRefusal() const override;

    void VuborSchetSelect();
    void ToolButton20Click();   // first document
    void ToolButton23Click();   // previous
    void ToolButton28Click();   // next
    void ToolButton31Click();   // last
    // Starts a new document with one open line; false when none could be started.
    bool NewShetClick();
    // A new line of the new document: its key, quantity 1, price 0.
    void UslugiAfterInsert();
    void DeleteSchetClick();
    void PredoplataSchetClick();   // "Предоплата ТО"
    void PredoplataTOSchet(const QStringList &leaveOut = {});
    void N3Click();                // "Новый Договор"
    // Preview and print of the shown document, by the printed documents' component.
    void ToolButton38Click();
    void ToolButton37Click();

    // The key of the document being entered (null when none is open).
    QVariant openDocumentKey() const { return m_newKey; }
    // The draw of a key's last digit: a number from 0 to n - 1.
    std::function<int(int)> randomBelow = [](int n) { return int(QRandomGenerator::global()->bounded(n)); };

protected:
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    bool hasClient() const;
    // Inside the save: the new document's key, drawn again for its header and lines when another
    // desk has taken it since it was opened.
    Status checkNewKey();
    void showStored();
    void navigate(void (Dataset::*move)());
    void updateNewShet();
    void setEntryOpen(bool open);
    void setBrowseButtons();
    bool appendLine();
    void removeLine();
    Status fillLine(const BillLine &line);
    Status fillLines(const QVector<BillLine> &lines);
    bool commitTyping();
    QStringList currentPrices() const;
    // The shown document's lines as stored, with line `row` taking `quantity` and `price` when given.
    QVector<StoredLine> storedLines(int row = -1, std::optional<QVariant> quantity = {}, std::optional<QVariant> price = {}) const;
    std::optional<QString> lineCheck(int row, int column, const QString &text) const;
    void serviceChosen();
    // The months of a prepayment already paid for the device on the month grid.
    QStringList paidPrepaymentMonths() const;
    void showTotal();
    void report(const Status &st);

    TBaza &m_baza;
    DataModule &m_data;
    QPointer<TSchetPage> m_page;
    QPointer<QToolButton> m_btFinds;
    QVariant m_newKey;
    qint64 m_newRow = 0;   // the header row of the document being entered
};

} // namespace mirav::billing
