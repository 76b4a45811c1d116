#pragma once
// Maintenance payments on the main window: the month grid, the payment page with its documents,
// the debt steps of the refresh and the payment list. One object is the window's month grid,
// debt and payment page component:
//
//     TBaza Baza(db);
//     payments::TPayments Payments(Baza);
//     Payments.install();

#include "baza.h"
#include "components.h"
#include "datamodule.h"
#include "listoplat.h"
#include "money.h"
#include "monthgrid.h"
#include "paymentpage.h"
#include "session.h"

#include <QObject>
#include <QPointer>

namespace mirav::payments {

class TPayments : public QObject,
                  public component::MonthGrid,
                  public component::Debts,
                  public component::PaymentPage {
    Q_OBJECT
public:
    // Puts the grid onto PanelPlata, the page onto the page "Оплата" and makes the list window.
    explicit TPayments(TBaza &baza);
    // Uninstalls itself; destroy it before the window.
    ~TPayments() override;
    // Installs the three components into the window.
    void install();

    TMonthGrid *grid() const { return m_grid; }
    TPaymentPage *page() const { return m_page; }
    TListOplat *list() const { return m_list; }

    // Month grid.
    void UpdateNameMans() override { m_grid->UpdateNameMans(); }
    void SelectMans() override;
    void DeSelectMans() override;
    // The unpaid months open only for a document with a number and a date: a month typed
    // without them could never be found again by its document.
    void OplataWrite(bool flag) override { m_grid->OplataWrite(flag || !m_page->numberAndDateGiven()); }
    void OplataWriteALL() { m_grid->OplataWriteALL(); }
    void RefreshOplata(int i) { m_grid->RefreshOplata(i); }
    void EnabledMans(int i, bool enabled) { m_grid->EnabledMans(i, enabled); }

    // Payment page.
    void btnOlpataClick() override;
    void ToolButton8Click();    // first document
    void ToolButton9Click();    // previous
    void ToolButton10Click();   // next
    void ToolButton12Click();   // last
    void ToolButton27Click();   // create
    void DataPlataChange();
    void SavePlataClick() override;
    void SaveOPlata();
    void SavePlataMans() override;
    void SavePlataMansAdd(int i);
    void DeletaPlataClick();
    bool savePlataEnabled() const override;
    QString documentPlataText() const override;

    // Debt steps of the refresh.
    void beginClient() override { m_debt = Money(); }
    void device() override;
    Money clientDebt() const { return m_debt; }

    // Payment list.
    void showPaymentList() override;
    void setPaymentListCaption(const QString &caption) override;

protected:
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    void navigate(void (Dataset::*move)());
    void updateDeleteButton();
    void report(const Status &st);
    void rereadMonths();

    bool paymentPageShown() const;
    void focusComment();
    QString deviceModelText() const;

    TBaza &m_baza;
    DataModule &m_data;
    QPointer<QToolButton> m_btnOlpata;
    QPointer<QWidget> m_komentarius;
    QPointer<QComboBox> m_kkmModel;
    QPointer<TMonthGrid> m_grid;
    QPointer<TPaymentPage> m_page;
    QPointer<TListOplat> m_list;
    Money m_debt;
};

} // namespace mirav::payments
