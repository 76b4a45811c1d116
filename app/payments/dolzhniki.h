#pragma once
// "Должники...": every working client who owes for maintenance, for the register chosen or for
// all of them, with sorting, a search by name or contract and the totals; Enter or a double
// click shows the client in the main window. The list prints as a report, and the checked
// clients get reminder letters, all shown in one preview and written only on "Создать письма".
//
//     payments::TDolzhniki Dolzhniki(Baza, Pechat);
//     Dolzhniki.install();

#include "baza.h"
#include "components.h"
#include "debtors.h"
#include "reminders.h"

#include <QAbstractTableModel>
#include <QSet>
#include <QSortFilterProxyModel>
#include <QWidget>
#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

namespace mirav {
class TPechat;
}

namespace mirav::payments {

// The lines of the list; the check box of a line marks the client for a reminder.
class DebtorModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { Check, Number, Client, Contract, ContractDate, Contacts, Devices, Months, Since, Debt, ColumnCount };
    static constexpr int SortRole = Qt::UserRole;

    explicit DebtorModel(QObject *parent = nullptr) : QAbstractTableModel(parent) {}
    // Checks stay with their clients across a new reading.
    void setLines(const DebtorList *list, QVector<DebtorLine> lines);
    const DebtorLine &line(int row) const { return m_lines[row]; }
    const Debtor &debtor(int row) const { return m_list->debtors()[m_lines[row].debtor]; }
    bool isChecked(int row) const;
    void setChecked(int row, bool checked);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;

Q_SIGNALS:
    void checksChanged();

private:
    qint64 key(int row) const { return debtor(row).number().toLongLong(); }

    const DebtorList *m_list = nullptr;
    QVector<DebtorLine> m_lines;
    QSet<qint64> m_checked;   // client numbers
};

// Sorting by each column's own order and the search by name or contract number.
class DebtorFilter : public QSortFilterProxyModel {
    Q_OBJECT
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;
    void setSearch(const QString &text);

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;
    bool lessThan(const QModelIndex &left, const QModelIndex &right) const override;

private:
    QString m_search;
};

class TDolzhniki : public QWidget, public component::DebtorsWindow {
    Q_OBJECT
public:
    TDolzhniki(TBaza &baza, TPechat &pechat);
    ~TDolzhniki() override;
    void install();

    // The menu item: the rights check, the reading, the window.
    void showDebtors() override;
    // Reads every debt again ("Обновить", F5); false when the reading failed (the user was told).
    bool refresh();
    // The register the list is for: ККМ, Весы, Счётчики, or all registers (nothing).
    void setRegister(std::optional<BaseType> base);
    std::optional<BaseType> shownRegister() const;
    // The client of the current line in the main window (Enter, double click).
    void goToClient();
    // "Напоминания...": the letters to the checked clients shown, in one preview.
    void btnNapominaniaClick();
    // "Просмотр" and "Печать" of the list as shown.
    void btnProsmotrClick();
    void btnPechatClick();

    const DebtorList &list() const { return *m_list; }
    DebtorModel *model() const { return m_model; }
    DebtorFilter *view() const { return m_filter; }
    // The time the last reading took, with the month rows it made.
    qint64 readMilliseconds() const { return m_readMs; }

    QComboBox *ComboReestr = nullptr;
    QLineEdit *EditPoisk = nullptr;
    QTableView *GridDolzhniki = nullptr;
    QLabel *LabelItogo = nullptr;
    QPushButton *btnObnovit = nullptr, *btnOtmetit = nullptr, *btnSnyat = nullptr, *btnNapominania = nullptr,
                *btnProsmotr = nullptr, *btnPechat = nullptr, *btnZakryt = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;

private:
    void showLines(const QVariant &client);
    QVariant currentClient() const;   // the client of the current line
    void updateTotals();
    void checkShown(bool checked);
    QVector<int> shownRows() const;   // model rows in the order shown
    // Prepares the report of the lines shown; its name.
    QString prepareReport();

    TBaza &m_baza;
    TPechat &m_pechat;
    std::unique_ptr<DebtorList> m_list;
    DebtorModel *m_model = nullptr;
    DebtorFilter *m_filter = nullptr;
    std::unique_ptr<report::MemorySource> m_rows;      // the report's lines
    std::unique_ptr<report::MemorySource> m_letterRows;
    QVector<ReminderLetter> m_letters;
    qint64 m_readMs = 0;
};

} // namespace mirav::payments
