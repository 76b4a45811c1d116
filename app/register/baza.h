#pragma once
// `Baza`, the main window: one client (contract) at a time with its devices, the register kind
// and database/archive choice, the two layouts, the refresh `updateStatus`, creating clients and
// devices, the device tabs and the closing questions. Other subsystems plug in through
// components.h.

#include "components.h"
#include "logo.h"
#include "datamodule.h"
#include "session.h"

#include <QFrame>
#include <QPointer>
#include <QRandomGenerator>
#include <QWidget>
#include <functional>
#include <optional>
#include <memory>

class QAction;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QKeyEvent;

class QLabel;
class QLineEdit;
class QMenu;
class QStackedWidget;
class QStatusBar;
class QTabBar;
class QTimer;
class QToolBar;
class QToolButton;

namespace mirav {

class FieldBinding;

class StartupBackup;
class TexploerMDB;

class TBaza : public QWidget {
    Q_OBJECT
public:
    // The window works on an open database; it creates and owns every dataset.
    explicit TBaza(Database &db, QWidget *parent = nullptr);
    ~TBaza() override;

    // Outer window heights at 96 dpi in the two layouts; the client area is the height less a
    // standard caption and border.
    static constexpr int kWidth = 640;
    static constexpr int kMonthlyHeight = 525, kPlainHeight = 363, kFrameHeight = 29;

    // Components of the other subsystems; nullptr puts the empty one back. Not owned.
    void install(component::MonthGrid *c);
    void install(component::Debts *c);
    void install(component::PaymentPage *c);
    void install(component::BillingPage *c);
    void install(component::FieldService *c);
    void install(component::Users *c);
    void install(component::Settings *c);
    void install(component::Documents *c);
    void install(component::RegisterDialogs *c);
    void install(component::BankStatements *c);
    void install(component::FiscalDrives *c);
    void install(component::DebtorsWindow *c);
    // The splash window, closed at the first activation and reused as the about box.
    void setLogo(TLogo *logo);

    // Window creation: opens every dataset (the first failure is returned: a missing table or
    // view), then the billing page's start, page 0, the layout of the firm record, the refresh.
    Status FormCreate();
    // The first activation; later calls do nothing. Runs by itself when the window is first
    // activated.
    void FormActivate();
    bool firstActivationDone() const { return m_activated; }
    // With accounts in the database the window shows nothing of its clients, and takes no keys,
    // until the start-up login has let somebody in.
    bool isVeiled() const { return m_veil != nullptr; }
    // The start-up copy of the database runs on its own thread after the first activation;
    // closing the window waits for it.
    bool isBackupRunning() const;
    void waitForBackup();
    // An upgrade of the schema at this start copied the database as it was before: the day's
    // start-up copy is that one and is not made again over it.
    void skipStartupCopy() { m_skipStartupCopy = true; }
    // Start-up found the database damaged and closed the window; the program ends with an error.
    bool endedOnDamage() const { return m_endedOnDamage; }

    DataModule &data() { return *m_data; }
    Session &session() { return *m_session; }
    Database &database() { return m_db; }

    // State.
    QString registerCaption() const;   // "ККМ", "Весы" or "Счётчики"
    BaseType registerKind() const;
    bool isArchive() const;
    bool isInserting() const { return m_inserting; }
    // True while the register views are being reopened (a pending search refresh is skipped).
    bool isBusy() const { return m_busy; }
    bool isMonthly() const { return m_monthly; }

    // Layout.
    void Interfejs(bool monthly);
    void toggleInterface();   // Ctrl+F5
    // Register kind.
    void mnKKMClick();
    void mnVesuClick();
    void mnSchetchikClick();
    void forVesuInterfejs(bool cashRegister);
    // Reopens the register views of the kind and state shown; false when pending changes of
    // clients or devices could not be written first (nothing is reopened then).
    bool btArhivClick();
    // The same, with `place` choosing the client shown (on the reopened Klient) before the refresh.
    bool reopenViews(const std::function<void(Dataset &klient)> &place);
    // Shows the client of that number in the working part of the register, as another window
    // asks for it: the register is switched and the legal-entity filter released when they hide
    // it. False, after telling why, while a document or a new client is being entered, or when
    // the client is not there.
    bool showClient(BaseType base, const QVariant &number);
    // Pages.
    void btnDogClick();
    void btnSchetClick();
    void btnOlpataClick();
    // Clients.
    void NewKlientClick();
    bool btSaveClick();
    void EditDanie(bool editable);
    void btEditClick();
    void ToolButton1Click();
    void ToolButton2Click();
    void ToolButton3Click();
    void ToolButton4Click();
    void JuredichClick();
    void updateStatus();
    // Devices.
    void NewKKMClick();
    void Tabs1MouseUp();
    void TimerTabTimer();
    // Calls of one component into another go through the window.
    void UpdateListUslugs() { m_billing->UpdateListUslugs(); }
    bool SchetSaveClick() { return m_billing->SchetSaveClick(); }
    QString vuborSchetText() const { return m_billing->vuborSchetText(); }
    std::optional<QString> billPrintRefusal() const { return m_billing->printRefusal(); }
    void ToolButton38Click() { m_documents->ToolButton38Click(); }
    void ToolButton37Click() { m_documents->ToolButton37Click(); }
    void UpdateNameMans() { m_grid->UpdateNameMans(); }
    void SelectMans() { m_grid->SelectMans(); }
    void DeSelectMans() { m_grid->DeSelectMans(); }
    // Every button of the bottom tool bar (client navigation, search, new client, new device,
    // save, delete, database/archive, legal entities, edit).
    void setToolBar1Enabled(bool enabled);
    // Windows.
    void mnAboutsClick();
    void N8Click();
    TexploerMDB *browser() const { return m_browser; }
    TLogo *logo() const { return m_logo; }

    // The status bar's four panels.
    QString statusText(int panel) const;
    void setStatusText(int panel, const QString &text);
    int statusWidth(int panel) const;
    void setStatusWidth(int panel, int width);
    // The "Система" menu with its button and separator (shown by a login as administrator or
    // programmer).
    void setSystemMenuVisible(bool visible);
    bool isSystemMenuVisible() const;
    // The current-user label.
    QLabel *userLabel() const { return m_polzovatel; }

    // Where the components put their controls.
    QWidget *panelPlata() const { return m_panelPlata; }
    QWidget *pageOplata() const { return m_pageOplata; }
    QWidget *pageSchet() const { return m_pageSchet; }
    QTabBar *tabs() const { return m_tabs; }
    // The device panel's line below the comment, for the fiscal drive of a cash register.
    QLabel *driveLine() const { return m_driveLine; }
    QMenu *systemMenu() const { return m_systemMenu; }

    // The draw of a new client number's last digit: a number from 0 to n - 1.
    std::function<int(int)> randomBelow = [](int n) { return int(QRandomGenerator::global()->bounded(n)); };

    // The hidden lists behind the billing grid's pick lists: service names (with the debt lines
    // of the refresh) and prices.
    QStringList ListDUslug, ListCUslug;

Q_SIGNALS:
    // The window has closed; the program ends.
    void closed();
    // The start-up copy has ended and is journalled.
    void backupFinished();

protected:
    bool event(QEvent *e) override;
    void closeEvent(QCloseEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    void buildWindow();
    QWidget *buildTopBar();
    QWidget *buildClientColumn();
    QWidget *buildContractPage();
    QWidget *buildBottomBar();
    void buildMenus();
    void bind(QWidget *control, Dataset &ds, const QString &field, bool lockable = true);
    // False (after telling why) while a document is being entered: the register must not change.
    bool switchRegister(BaseType base);
    // The documents being entered, as a message names them; empty when none.
    QString unsavedDocuments() const;
    void setPageButtonsEnabled(bool enabled);
    bool keyPreview(QKeyEvent *k);
    void reportError(const Status &st);
    QString firmName() const;
    void centerVertically();
    bool writeOnClose();
    Status writeDevices();
    // Posts what is typed into the client and device fields; false (after telling why) when a
    // field cannot take its text, which then stays where it was typed.
    bool takeTyping();
    void clearTabs();
    // The tab of the current device, without running the tab handler.
    void showDeviceTab();
    void hintLockedTyping(QWidget *target, const QKeyEvent *k);
    void setVeiled(bool veiled);
    static QString lockedHintText();
    // Clients, devices and payment documents in one transaction; a new client's contract number
    // is taken inside it.
    Status writeRegister();
    Status writeRegisterOnce();
    // Inside the register save: the number of the client being created, drawn again when another
    // desk has taken it since; its devices and documents follow.
    Status checkNewClientNumber();
    // A new client whose first write failed goes, with its devices; `previous` is shown again.
    void dropNewClient(const QVariant &previous);
    // Someone else changed what the register save was writing: offers to read it all again.
    void offerReread(const Status &conflict);
    // The row count of KKMcount: every device of the open view.
    int deviceTotal();

    Database &m_db;
    std::unique_ptr<DataModule> m_data;
    std::unique_ptr<Session> m_session;

    component::MonthGrid *m_grid;
    component::Debts *m_debts;
    component::PaymentPage *m_payments;
    component::BillingPage *m_billing;
    component::FieldService *m_field;
    component::Users *m_users;
    component::Settings *m_settings;
    component::Documents *m_documents;
    component::RegisterDialogs *m_dialogs;
    component::BankStatements *m_bank;
    component::FiscalDrives *m_fiscal;
    component::DebtorsWindow *m_debtorList;

    QPointer<TLogo> m_logo;
    std::unique_ptr<StartupBackup> m_backup;
    TexploerMDB *m_browser = nullptr;

    bool m_activated = false;
    bool m_started = false;   // the first activation has run to its end
    bool m_viewsOfCreation = false;   // the register views read at creation are still the ones shown
    // The register start-up opens: the stored one, or the scales when verification notices are
    // wanted and some are overdue; none when the firm names none.
    std::optional<BaseType> startRegister();
    bool m_endedOnDamage = false;
    bool m_skipStartupCopy = false;
    bool m_inserting = false;
    bool m_busy = false;
    bool m_monthly = true;
    int m_tabTicks = 0;
    bool m_tabChangedByPress = false;
    bool m_lockedHintShown = false;
    int m_deviceTotal = -1;
    qint64 m_contractRow = 0;   // the new client that gets the next contract number when written
    int m_newClient = 0;        // the number of the client being created, until it is written

    // Controls the operations work on; every one also carries its name as objectName.
    QList<FieldBinding *> m_lockable;   // locked outside edit mode
    QToolButton *m_btnmBaza = nullptr;
    QAction *m_btnSystemAction = nullptr, *m_sprSystemAction = nullptr;
    QLabel *m_polzovatel = nullptr;
    QWidget *m_topBar = nullptr;
    QToolButton *m_btnDog = nullptr, *m_btnSchet = nullptr, *m_btnOlpata = nullptr;
    QStackedWidget *m_notebook = nullptr;
    QWidget *m_pageOplata = nullptr, *m_pageSchet = nullptr;
    QFrame *m_panelPlata = nullptr;
    QTabBar *m_tabs = nullptr;
    QTimer *m_timerTab = nullptr;
    QVector<QToolButton *> m_toolBar1;   // by index; separators are null
    QToolButton *m_btFinds = nullptr, *m_newKlient = nullptr, *m_newKKM = nullptr, *m_btSave = nullptr,
                *m_udalit = nullptr, *m_btBaza = nullptr, *m_btArhiv = nullptr, *m_juredich = nullptr,
                *m_btEdit = nullptr;
    QStatusBar *m_statusBar = nullptr;
    QLabel *m_panels[4] = {};
    QLabel *m_lockedHint = nullptr;   // where a typist is told how fields are opened
    QWidget *m_veil = nullptr;         // over the whole window until the start-up login
    QLineEdit *m_mehanik = nullptr, *m_regNom = nullptr, *m_registrNamber = nullptr, *m_pasvordKKM = nullptr,
              *m_komentarius = nullptr, *m_kkmModelEdit = nullptr;
    QComboBox *m_kkmModel = nullptr, *m_versionKKM = nullptr;
    QCheckBox *m_kvartal = nullptr;
    QLabel *m_dataZav = nullptr, *m_labelRegN = nullptr, *m_labelPasvord = nullptr, *m_driveLine = nullptr;
    QMenu *m_systemMenu = nullptr;
    QAction *m_aboutSystemAction = nullptr;
    QAction *m_listOplatTO = nullptr, *m_noPoverka = nullptr, *m_n8 = nullptr;
};

} // namespace mirav
