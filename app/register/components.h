#pragma once
// What the other subsystems contribute to the main window.
//
// TBaza owns the connection, every dataset and the controls of the main window; each subsystem
// adds one component, an object implementing one of the small interfaces below, and TBaza calls
// it at fixed points of its own operations. Every call has an empty default, which is what the
// window does while no component is installed.
//
// Installing (app/main.cpp, before Baza.FormCreate(), because creation already refreshes):
//
//     TBaza Baza(db);
//     payments::MonthCells cells(Baza);      // implements component::MonthGrid
//     Baza.install(&cells);
//     ...
//     Baza.FormCreate();
//
// Components are not owned by TBaza and must outlive it or be uninstalled (install(nullptr) of
// the interface's type restores the empty one). A component reaches the window through TBaza's
// public API: data() for the datasets, session() for CheckPrava / LOGwrite, the containers
// panelPlata(), pageOplata(), pageSchet() for its controls, findChild<…>(name) for named ones.

#include <QString>
#include <QStringList>
#include <optional>

namespace mirav::component {

// The twenty month cells of the current device on PanelPlata (payments).
class MonthGrid {
public:
    virtual ~MonthGrid() = default;
    // Relabel the cells and bind them to the current device's month rows. Called by the register
    // save and after a device tab click.
    virtual void UpdateNameMans() {}
    // Counter and bold labels of the months paid by the shown payment document. Called at the end
    // of the refresh when the client has payment documents, and after a device tab click on the
    // payment page outside entry mode.
    virtual void SelectMans() {}
    // All labels back to normal weight: refresh of a client without payment documents, opening
    // the contract or billing page.
    virtual void DeSelectMans() {}
    // Read-only pattern of the cells; the device tab timer calls it with false.
    virtual void OplataWrite(bool flag) { (void)flag; }
};

// The debt of the current client, computed during the refresh (payments).
class Debts {
public:
    virtual ~Debts() = default;
    // Before the device loop: the client debt becomes 0.
    virtual void beginClient() {}
    // Once per device of the client while it is the current row of KKM: its share of the debt,
    // status panels 1 and 3, debt lines appended to TBaza::ListDUslug.
    virtual void device() {}
    // After the device loop.
    virtual void endClient() {}
};

// The payment documents page "Оплата" and the payment list (payments).
class PaymentPage {
public:
    virtual ~PaymentPage() = default;
    // A payment document is being entered (its save button SavePlata is enabled).
    virtual bool savePlataEnabled() const { return false; }
    // The kind shown in DocumentPlata.
    virtual QString documentPlataText() const { return {}; }
    // Stores the month amounts typed for the device being left (device tab click in entry mode).
    virtual void SavePlataMans() {}
    // Saves the payment document being entered, stamping its months (closing's "OK").
    virtual void SavePlataClick() {}
    // The page button btnOlpata (or F3); TBaza has already shown the page.
    virtual void btnOlpataClick() {}
    // A device tab click: the payment list's caption becomes this text.
    virtual void setPaymentListCaption(const QString &caption) { (void)caption; }
    // "Список оплат ТО" (Ctrl+I), only while the monthly layout is on.
    virtual void showPaymentList() {}
};

// The billing page "Счёт" and the billing pick lists (billing).
class BillingPage {
public:
    virtual ~BillingPage() = default;
    // Window creation: Notebook2 on page 0, VuborSchet on item 2.
    virtual void FormCreate() {}
    // Refill TBaza::ListDUslug and ListCUslug from the price list (first activation, end of
    // every refresh, settings "ОК").
    virtual void UpdateListUslugs() {}
    // The refresh hands over the hidden lists as the pick lists of GridSchet's columns 0 and 2.
    virtual void applyPickLists(const QStringList &names, const QStringList &prices) { (void)names; (void)prices; }
    // The current document's kind selected in VuborSchet, with its selection handler; nothing
    // when there is no document or it is new.
    virtual void showDocumentKind() {}
    // Refresh the page for the current document of Schet (also when the client has none, or
    // there is no client).
    virtual void SelectSchet() {}
    // The page button btnSchet (or F2) after TBaza showed the page: last document, shown stored.
    virtual void btnSchetClick() {}
    // A new document is open (its save button SchetSave is enabled).
    virtual bool schetSaveEnabled() const { return false; }
    // The kind shown in VuborSchet.
    virtual QString vuborSchetText() const { return {}; }
    // Writes the page (numbering a new document); false when it could not, the new document then
    // stays open.
    virtual bool SchetSaveClick() { return true; }
    // Before a preview or print, ahead of the save: why the shown document cannot be printed
    // (a line or an amount outside what a document carries); nothing when it can.
    virtual std::optional<QString> printRefusal() const { return std::nullopt; }
};

// Mechanics' plans, service calls and scale verification (field service).
class FieldService {
public:
    virtual ~FieldService() = default;
    // Start-up, when the firm asks for verification notices: narrows PoverkaVesi to the overdue
    // scales; true when there are any (the window then opens the scales register).
    virtual bool verificationCheck() { return false; }
    // Start-up after the login: enables "Весы без поверки" when PoverkaVesi has rows and shows
    // the notice when the firm asks for it.
    virtual void verificationNotice() {}
    // "Весы без поверки".
    virtual void reportNoVerification() {}
    // "Механик 1" … "Механик 6" (1 … 6) and "0 механик" (0).
    virtual void showPlan(int mechanic) { (void)mechanic; }
    // "Вызов" (Ctrl+Q).
    virtual void serviceCall() {}
};

// Fiscal drives of cash registers (field service).
class FiscalDrives {
public:
    virtual ~FiscalDrives() = default;
    // The current device may be another one: the device panel's drive line follows it. Called
    // at the end of the refresh, after a device tab click and after adding a device.
    virtual void deviceShown() {}
    // Start-up, after the verification notice: the notice about drives ending soon.
    virtual void fiscalNotice() {}
    // "Фискальный накопитель..." (Ctrl+K).
    virtual void showFiscalDrive() {}
    // "ФН с истекающим сроком".
    virtual void reportFiscalDrives() {}
};

// Login, change of user and the event monitor (users).
class Users {
public:
    virtual ~Users() = default;
    // Start-up, after the splash closed, when PasvordList has rows: the login dialog, modal.
    virtual void startupLogin() {}
    // "Смена пользователя", Ctrl+P, double click on Polzovatel.
    virtual void changeUser() {}
    // "Монитор событий".
    virtual void showMonitor() {}
};

// The settings dialog (settings): "Настройки..." and the three items of "Группы ".
class Settings {
public:
    virtual ~Settings() = default;
    virtual void showSettings() {}
};

// Printed documents and letters (documents).
class Documents {
public:
    virtual ~Documents() = default;
    virtual void printContract() {}      // "Договор"
    virtual void printApplication() {}   // "Заявление"
    virtual void showLetters() {}        // "Исходящие письма..."
    // The billing page's preview (ToolButton38) and print (ToolButton37) of the shown document.
    virtual void ToolButton38Click() {}
    virtual void ToolButton37Click() {}
};

// Payments loaded from the bank's statement (payments).
class BankStatements {
public:
    virtual ~BankStatements() = default;
    // "Выписка банка..." in the menu "Сервис".
    virtual void loadBankStatement() {}
};

// The list of debtors and their reminder letters (payments).
class DebtorsWindow {
public:
    virtual ~DebtorsWindow() = default;
    // "Должники..." in the menu "Документы".
    virtual void showDebtors() {}
};

// The register's own dialogs that come later: search and the archive dialog.
class RegisterDialogs {
public:
    virtual ~RegisterDialogs() = default;
    // "Поиск" and Enter while "Поиск" is enabled.
    virtual void showSearch() {}
    // "Удалить": archive or restore.
    virtual void UdalitClick() {}
};

} // namespace mirav::component
