#pragma once
// "Выписка банка...": a client-bank statement file is read, each incoming payment matched to its
// client and spread over the unpaid months, and the window "Загрузка выписки банка" shows it all
// before anything is written; "Загрузить" writes the checked payments in one transaction.
//
//     payments::TVypiska Vypiska(Baza);
//     Vypiska.install();

#include "baza.h"
#include "components.h"
#include "statementreview.h"

#include <QAbstractTableModel>
#include <QDialog>
#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

namespace mirav::payments {

// The statement's lines as the window's grid shows them; the check box of a line is its choice.
class StatementModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { Date, Number, Payer, Inn, Sum, Purpose, Client, State, Months, Rest, ColumnCount };

    explicit StatementModel(QObject *parent = nullptr);
    void setReview(StatementReview *review);
    // Every line again: a choice in one line moves the months of the client's other lines.
    void refresh();

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;

Q_SIGNALS:
    void choiceChanged();
    void refused(const Status &why);

private:
    StatementReview *m_review = nullptr;
};

// "Выбор заказчика": the working clients, narrowed by what is typed (name, ИНН or contract).
class TVyborKlienta : public QDialog {
    Q_OBJECT
public:
    TVyborKlienta(const QVector<StatementClient> &clients, QWidget *parent);

    // Shows every client whose name, ИНН or contract number contains `text`, any case.
    void setSearch(const QString &text);
    // The chosen client (index into the list given), -1 when none.
    int chosen() const;
    void choose(int client);

    QLineEdit *EditPoisk = nullptr;
    QTableView *GridKlienty = nullptr;
    QPushButton *btnVybrat = nullptr, *btnOtmena = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    class Model;
    Model *m_model = nullptr;
};

class TVypiska : public QDialog, public component::BankStatements {
    Q_OBJECT
public:
    explicit TVypiska(TBaza &baza);
    ~TVypiska() override;
    void install();

    // The menu item: the rights check, the file dialog, then the window.
    void loadBankStatement() override;
    // Reads and reviews a statement file; false when it was refused (the user was told why).
    bool openFile(const QString &path);
    StatementReview &review() { return *m_review; }

    // "Выбрать заказчика..." (also Enter or a double click on a line).
    void btnKlientClick();
    // "Загрузить": writes the checked lines; the window closes only when they are written.
    void btnZagruzitClick();

    QLabel *LabelSchet = nullptr, *LabelOstatok = nullptr, *LabelWarning = nullptr, *LabelItogo = nullptr;
    QTableView *GridVypiska = nullptr;
    QPushButton *btnKlient = nullptr, *btnZagruzit = nullptr, *btnOtmena = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    void showReview();
    void updateTotals();
    void updateButtons();
    void refuse(const QString &text);
    // Unsaved work of the main window that a refresh would get in the way of; empty when none.
    QString unsavedWork() const;

    TBaza &m_baza;
    std::unique_ptr<StatementReview> m_review;
    StatementModel *m_model = nullptr;
    QString m_folder;
    QString m_fileName;
};

} // namespace mirav::payments
