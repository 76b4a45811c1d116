#include "baza.h"

#include "asker.h"
#include "backup.h"
#include "busycursor.h"
#include "clientnumbers.h"
#include "clock.h"
#include "counter.h"
#include "explorer.h"
#include "fieldbinding.h"
#include "logo.h"
#include "picklists.h"
#include "pictures.h"
#include "registerlogic.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QRandomGenerator>
#include <QScreen>
#include <QSqlQuery>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTabBar>
#include <QTimer>
#include <QToolTip>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace mirav {

namespace {

// What the window does while a subsystem has no component installed.
component::MonthGrid noMonthGrid;
component::Debts noDebts;
component::PaymentPage noPaymentPage;
component::BillingPage noBillingPage;
component::FieldService noFieldService;
component::Users noUsers;
component::Settings noSettings;
component::Documents noDocuments;
component::RegisterDialogs noRegisterDialogs;
component::BankStatements noBankStatements;
component::FiscalDrives noFiscalDrives;
component::DebtorsWindow noDebtorsWindow;

const QString kTitle = QStringLiteral("Мирав");

QStringList columnTexts(Dataset &ds, const QString &field)
{
    QStringList out;
    const int column = ds.fieldIndex(field);
    for (int r = 0; r < ds.recordCount(); ++r) out << ds.valueAt(r, column).toString();
    return out;
}

} // namespace

TBaza::TBaza(Database &db, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      m_db(db), m_data(std::make_unique<DataModule>(db)), m_session(std::make_unique<Session>(*m_data)),
      m_grid(&noMonthGrid), m_debts(&noDebts), m_payments(&noPaymentPage), m_billing(&noBillingPage),
      m_field(&noFieldService), m_users(&noUsers), m_settings(&noSettings), m_documents(&noDocuments),
      m_dialogs(&noRegisterDialogs), m_bank(&noBankStatements), m_fiscal(&noFiscalDrives),
      m_debtorList(&noDebtorsWindow)
{
    setObjectName(QStringLiteral("Baza"));
    setWindowTitle(kTitle);
    setWindowIcon(pictures::icon(pictures::Icon::Database));
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(11);
    setFont(f);

    buildWindow();
    buildMenus();

    m_timerTab = new QTimer(this);
    m_timerTab->setObjectName(QStringLiteral("TimerTab"));
    m_timerTab->setInterval(100);
    connect(m_timerTab, &QTimer::timeout, this, &TBaza::TimerTabTimer);

    m_browser = new TexploerMDB(db, m_data->expler, this);
    // The firm record is read once; what the browser wrote into it (the last contract number, a
    // setting) must not be overwritten from the old copy.
    connect(m_browser, &TexploerMDB::written, this, [this]() {
        if (Status st = m_data->Rekvesit.refresh(); !st) reportError(st);
    });
    m_db.setErrorHandler([this](const Status &st) { reportError(st); });
    // Told once the action that met it has run its course.
    m_db.setNoticeHandler([this](const QString &text) {
        QTimer::singleShot(0, this, [this, text]() { Asker::current().inform(this, kTitle, text); });
    });
    qApp->installEventFilter(this);
    Interfejs(true);
}

TBaza::~TBaza()
{
    waitForBackup();
    m_db.setErrorHandler({});
    m_db.setNoticeHandler({});
    // Controls bound to the datasets go before the datasets do.
    qDeleteAll(findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly));
}

void TBaza::install(component::MonthGrid *c) { m_grid = c ? c : &noMonthGrid; }
void TBaza::install(component::Debts *c) { m_debts = c ? c : &noDebts; }
void TBaza::install(component::PaymentPage *c) { m_payments = c ? c : &noPaymentPage; }
void TBaza::install(component::BillingPage *c) { m_billing = c ? c : &noBillingPage; }
void TBaza::install(component::FieldService *c) { m_field = c ? c : &noFieldService; }
void TBaza::install(component::Users *c) { m_users = c ? c : &noUsers; }
void TBaza::install(component::Settings *c) { m_settings = c ? c : &noSettings; }
void TBaza::install(component::Documents *c) { m_documents = c ? c : &noDocuments; }
void TBaza::install(component::RegisterDialogs *c) { m_dialogs = c ? c : &noRegisterDialogs; }
void TBaza::install(component::BankStatements *c) { m_bank = c ? c : &noBankStatements; }
void TBaza::install(component::FiscalDrives *c) { m_fiscal = c ? c : &noFiscalDrives; }
void TBaza::install(component::DebtorsWindow *c) { m_debtorList = c ? c : &noDebtorsWindow; }
void TBaza::setLogo(TLogo *logo) { m_logo = logo; }

// ---------------------------------------------------------------------------------------------
// Start-up

Status TBaza::FormCreate()
{
    DataModule &d = *m_data;
    // The register the first activation ends in is made up from the start, so that its views
    // are read once.
    for (Dataset *ds : {&d.Rekvesit, &d.PoverkaVesi})
        if (Status st = ds->open(); !st) return st;
    if (Status st = d.openAll(startRegister().value_or(BaseType::KKM)); !st) return st;
    m_viewsOfCreation = true;
    // Every window reads the firm record; without it there is nothing to start.
    if (d.Rekvesit.recordCount() == 0) {
        if (!m_db.damage().ok()) return m_db.damage();
        return Status::failure(QStringLiteral("В базе данных «%1» нет записи реквизитов фирмы (таблица «Фирма» пуста). "
                                              "Восстановите базу из резервной копии miravs_дд.мм.гггг.bak, лежащей рядом "
                                              "с программой.")
                                   .arg(m_db.shownName()));
    }
    m_session->load();
    setVeiled(m_session->hasAccounts());

    m_billing->FormCreate();
    m_notebook->setCurrentIndex(0);
    Interfejs(d.Rekvesit.value(QStringLiteral("ЕжемесячнаяОплата")).toBool());
    if (const QScreen *s = screen()) move(s->geometry().width() / 2 - width() / 2, y());
    updateStatus();
    // A damaged page met while the window was made up ends the start-up.
    return m_db.damage();
}

void TBaza::FormActivate()
{
    if (m_activated) return;
    m_activated = true;
    DataModule &d = *m_data;

    m_billing->UpdateListUslugs();
    m_session->LOGwrite(QStringLiteral("Запуск программы"));
    setWindowTitle(windowTitle() + u' ' + firmName());
    m_systemMenu->addSeparator();
    m_aboutSystemAction = m_systemMenu->addAction(QStringLiteral("О программе..."));
    m_aboutSystemAction->setObjectName(QStringLiteral("SystemAbout"));
    m_aboutSystemAction->setData(1025);
    connect(m_aboutSystemAction, &QAction::triggered, this, &TBaza::mnAboutsClick);

    // Overdue scales win over the stored register, which is then not opened on the way.
    if (const auto base = startRegister()) {
        switch (*base) {
        case BaseType::KKM: mnKKMClick(); break;
        case BaseType::Vesy: mnVesuClick(); break;
        case BaseType::Schetchiki: mnSchetchikClick(); break;
        }
    }
    m_viewsOfCreation = false;
    // The register is read now; a damaged file must not go on being worked in, nor be copied
    // over the good backups.
    if (!m_db.damage().ok()) {
        if (m_logo) m_logo->close();
        Asker::current().error(this, kTitle, m_db.damage().message());
        m_endedOnDamage = true;
        close();
        return;
    }

    const QString folder = m_db.path().isEmpty() ? QDir::currentPath() : QFileInfo(m_db.path()).absolutePath();
    if (!m_skipStartupCopy)
        m_backup = StartupBackup::start(m_db, folder, Clock::today(), d.Rekvesit.value(QStringLiteral("Резервирование")),
                                        d.Rekvesit.value(QStringLiteral("РезервДней")), m_session->userName());
    if (m_backup) connect(m_backup.get(), &StartupBackup::finished, this, &TBaza::backupFinished);

    if (m_logo) m_logo->close();
    if (m_session->hasAccounts()) m_users->startupLogin();
    // Cancelled, the login has closed the window; let in, the user sees the data now.
    setVeiled(false);
    m_field->verificationNotice();
    m_fiscal->fiscalNotice();
    m_started = true;
}

std::optional<BaseType> TBaza::startRegister()
{
    const Dataset &firm = m_data->Rekvesit;
    if (firm.value(QStringLiteral("СообщениеПоверки")).toBool() && m_field->verificationCheck()) return BaseType::Vesy;
    const QVariant base = firm.value(QStringLiteral("БазаТИП"));
    if (base.isNull()) return std::nullopt;
    switch (base.toInt()) {
    case 0: return BaseType::KKM;
    case 1: return BaseType::Vesy;
    case 2: return BaseType::Schetchiki;
    default: return std::nullopt;
    }
}

void TBaza::setVeiled(bool veiled)
{
    if (!veiled) {
        delete std::exchange(m_veil, nullptr);
        return;
    }
    if (m_veil) return;
    auto *veil = new QFrame(this);
    veil->setObjectName(QStringLiteral("LoginVeil"));
    veil->setAutoFillBackground(true);
    auto *text = new QLabel(QStringLiteral("Данные откроются после входа в систему."), veil);
    text->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    auto *l = new QVBoxLayout(veil);
    l->setContentsMargins(0, 24, 0, 0);
    l->addWidget(text);
    veil->setGeometry(rect());
    veil->raise();
    veil->show();
    m_veil = veil;
}

bool TBaza::event(QEvent *e)
{
    if (e->type() == QEvent::Resize && m_veil) m_veil->setGeometry(rect());
    // The first activation runs once the window is up; a window manager that does not activate
    // new windows must not keep the program waiting, so the first showing counts too.
    if (!m_activated && (e->type() == QEvent::WindowActivate || e->type() == QEvent::Show))
        QTimer::singleShot(0, this, &TBaza::FormActivate);
    return QWidget::event(e);
}

bool TBaza::isBackupRunning() const { return m_backup && m_backup->isRunning(); }

void TBaza::waitForBackup()
{
    if (!isBackupRunning()) return;
    BusyCursor busy;
    m_backup->wait();
}

QString TBaza::firmName() const { return m_data->Rekvesit.text(QStringLiteral("Название")); }

// ---------------------------------------------------------------------------------------------
// Layout and register kind

void TBaza::Interfejs(bool monthly)
{
    m_monthly = monthly;
    m_panelPlata->setVisible(monthly);
    setFixedSize(kWidth, (monthly ? kMonthlyHeight : kPlainHeight) - kFrameHeight);
    if (!monthly) setStatusWidth(1, 250);
    m_listOplatTO->setEnabled(monthly);
    if (layout()) layout()->activate();
    centerVertically();
}

void TBaza::centerVertically()
{
    if (const QScreen *s = screen()) move(x(), s->geometry().height() / 2 - (height() + kFrameHeight) / 2);
}

void TBaza::toggleInterface()
{
    Dataset &firm = m_data->Rekvesit;
    const bool monthly = !firm.value(QStringLiteral("ЕжемесячнаяОплата")).toBool();
    Status st = firm.setValue(QStringLiteral("ЕжемесячнаяОплата"), monthly);
    if (st) st = firm.post();
    if (st) st = firm.applyUpdates();
    if (!st) reportError(st);
    Interfejs(monthly);
}

QString TBaza::registerCaption() const { return m_btnmBaza->text(); }
BaseType TBaza::registerKind() const { return baseFromCaption(m_btnmBaza->text()).value_or(BaseType::KKM); }
bool TBaza::isArchive() const { return m_btArhiv->isChecked(); }

void TBaza::mnKKMClick() { switchRegister(BaseType::KKM); }
void TBaza::mnVesuClick() { switchRegister(BaseType::Vesy); }
void TBaza::mnSchetchikClick() { switchRegister(BaseType::Schetchiki); }

QString TBaza::unsavedDocuments() const
{
    QString unsaved;
    if (m_billing->schetSaveEnabled()) unsaved = m_billing->vuborSchetText();
    if (m_payments->savePlataEnabled()) unsaved += QStringLiteral(" документ ") + m_payments->documentPlataText();
    return unsaved;
}

bool TBaza::switchRegister(BaseType base)
{
    if (const QString unsaved = unsavedDocuments(); !unsaved.isEmpty()) {
        Asker::current().inform(this, QStringLiteral("Смена базы"),
                                QStringLiteral("Невозможен переход в другую базу пока не сохраните ") + unsaved + u'!');
        return false;
    }
    const QString previous = m_btnmBaza->text();
    m_btnmBaza->setText(baseCaption(base));
    if (!btArhivClick()) {
        m_btnmBaza->setText(previous);
        return false;
    }
    forVesuInterfejs(base == BaseType::KKM);
    if (base == BaseType::Schetchiki) {
        m_kvartal->setEnabled(true);
        m_mehanik->setEnabled(true);
        m_dataZav->setText(QStringLiteral("Дата зав."));
    }
    return true;
}

bool TBaza::showClient(BaseType base, const QVariant &number)
{
    const QString title = QStringLiteral("Переход к заказчику");
    QStringList unsaved;
    if (const QString documents = unsavedDocuments().trimmed(); !documents.isEmpty()) unsaved << documents;
    if (m_inserting || !m_btnDog->isEnabled()) unsaved << QStringLiteral("нового заказчика");
    if (!unsaved.isEmpty()) {
        Asker::current().inform(this, title, QStringLiteral("Невозможен переход к другому заказчику, пока не сохраните ") +
                                                 unsaved.join(QStringLiteral(" и ")) + u'!');
        return false;
    }
    if (number.isNull()) return false;
    DataModule &d = *m_data;
    if (m_juredich->isChecked() && !(d.Klient.locate(QStringLiteral("№"), number))) {
        const QSignalBlocker quiet(m_juredich);
        m_juredich->setChecked(false);
        if (Status st = d.Klient.setFilter(QString()); !st) reportError(st);
    }
    if (registerKind() != base || isArchive()) {
        {
            const QSignalBlocker quiet(m_btBaza);
            m_btBaza->setChecked(true);
        }
        if (!switchRegister(base)) return false;
    }
    if (!d.Klient.locate(QStringLiteral("№"), number)) {
        Asker::current().inform(this, title, QStringLiteral("Заказчика №%1 нет среди договоров реестра %2.").arg(number.toString(), baseCaption(base)));
        return false;
    }
    updateStatus();
    return true;
}

void TBaza::forVesuInterfejs(bool cashRegister)
{
    for (QWidget *w : std::initializer_list<QWidget *>{m_mehanik, m_registrNamber, m_regNom, m_labelRegN, m_pasvordKKM,
                                                       m_labelPasvord, m_versionKKM, m_kvartal})
        w->setEnabled(cashRegister);
    m_dataZav->setText(cashRegister ? QStringLiteral("Дата зав.") : QStringLiteral("Дата пов."));
}

bool TBaza::btArhivClick() { return reopenViews({}); }

bool TBaza::reopenViews(const std::function<void(Dataset &klient)> &place)
{
    DataModule &d = *m_data;
    // Reopening drops what is pending; write it first.
    for (Dataset *ds : {&d.Klient, &d.KKM}) {
        if (Status st = ds->applyUpdates(); !st) {
            reportError(st);
            // The views shown stay; so does the button that names them.
            const bool shownArchive = d.Klient.rowSource().contains(QStringLiteral("архив"));
            (shownArchive ? m_btArhiv : m_btBaza)->setChecked(true);
            return false;
        }
    }
    BusyCursor busy;
    m_busy = true;
    const bool archive = m_btArhiv->isChecked();
    setWindowIcon(pictures::icon(archive ? pictures::Icon::Archive : pictures::Icon::Database));
    setWindowTitle((archive ? QStringLiteral("Архив Мирав ") : QStringLiteral("Мирав ")) + firmName());
    m_udalit->setIcon(pictures::icon(archive ? pictures::Icon::Restore : pictures::Icon::Delete));
    // The first activation opens the register the window was made up with: already read.
    const bool made = std::exchange(m_viewsOfCreation, false) && d.Klient.rowSource() == registerViews(registerKind(), archive).klient;
    const Status st = made ? Status() : d.openRegister(registerKind(), archive);
    m_deviceTotal = -1;
    if (st && place) place(d.Klient);
    m_busy = false;
    if (!st) reportError(st);
    updateStatus();
    return true;
}

// ---------------------------------------------------------------------------------------------
// Pages

void TBaza::btnDogClick()
{
    m_btnDog->setChecked(true);
    m_notebook->setCurrentIndex(0);
    m_grid->DeSelectMans();
    setToolBar1Enabled(true);
}

void TBaza::btnSchetClick()
{
    m_btnSchet->setChecked(true);
    m_notebook->setCurrentIndex(2);
    m_grid->DeSelectMans();
    m_billing->btnSchetClick();
    setToolBar1Enabled(true);
}

void TBaza::btnOlpataClick()
{
    m_btnOlpata->setChecked(true);
    m_notebook->setCurrentIndex(1);
    m_payments->btnOlpataClick();
}

void TBaza::setToolBar1Enabled(bool enabled)
{
    // While a payment or billing document is open its client must not change under it, whoever
    // asks for the buttons.
    if (m_payments->savePlataEnabled() || m_billing->schetSaveEnabled()) enabled = false;
    for (QToolButton *b : std::as_const(m_toolBar1))
        if (b) b->setEnabled(enabled);
}

void TBaza::setPageButtonsEnabled(bool enabled)
{
    for (QToolButton *b : {m_btnDog, m_btnSchet, m_btnOlpata}) b->setEnabled(enabled);
}

// ---------------------------------------------------------------------------------------------
// Clients

namespace {
QString contractNumberRefused(const Status &why)
{
    return QStringLiteral("Номер договора не присвоен: включена автонумерация договоров, а номер последнего договора "
                          "взять нельзя. ") +
           why.message() +
           QStringLiteral(" Укажите номер последнего договора в окне «Настройки...» (страница «Величины») и повторите "
                          "создание договора.");
}
} // namespace


void TBaza::NewKlientClick()
{
    if (!takeTyping() || !m_session->CheckPrava(Right::AllButMechanic)) return;
    DataModule &d = *m_data;
    Dataset &firm = d.Rekvesit;

    // With automatic numbering the counter must be able to give a number before anything is
    // created; the number itself is taken in the transaction that writes the client.
    const bool numbered = firm.value(QStringLiteral("АвтоДоговор")).toBool();
    if (numbered) {
        if (Status st = checkCounter(m_db, QStringLiteral("Договор№")); !st) {
            if (st.kind() == ErrorKind::BadSetting) Asker::current().inform(this, kTitle, contractNumberRefused(st));
            else reportError(st);
            return;
        }
    }

    m_juredich->setChecked(false);
    JuredichClick();
    const QVariant previous = d.Klient.isEmpty() ? QVariant() : d.Klient.value(QStringLiteral("№"));
    clearTabs();
    m_inserting = true;
    auto fail = [this, &d](const Status &st) {
        reportError(st);
        d.Klient.cancel();
        m_inserting = false;
        m_contractRow = 0;
        m_newClient = 0;
        updateStatus();
    };
    if (Status st = d.Klient.insert(); !st) return fail(st);
    const QDate today = Clock::today();
    d.Klient.setValue(QStringLiteral("ДоговорДата"), today);
    d.Klient.setValue(QStringLiteral("ЮРлицо"), false);
    d.Klient.setValue(QStringLiteral("ПоВызывам"), false);

    const BaseType base = registerKind();
    const QString service = maintenanceService(base);
    if (Status st = d.ListUslugi.setFilter(QStringLiteral("Наименование = '") + service + u'\''); !st) return fail(st);
    d.Klient.setValue(QStringLiteral("Тариф"), d.ListUslugi.value(QStringLiteral("Цена")));
    d.ListUslugi.setFilter(QString());

    NumbersInUse inUse = NumbersInUse::clients(m_db);
    const int number = newClientNumber(Clock::current().now(), randomBelow, [&inUse](int n) { return inUse.taken(n); });
    if (!inUse.failure().ok()) return fail(inUse.failure());
    if (number == 0) return fail(Status::failure(QStringLiteral("Не удалось подобрать номер нового заказчика.")));
    d.Klient.setValue(QStringLiteral("№"), number);
    if (Status st = d.Klient.post(); !st) return fail(st);
    m_newClient = number;
    if (numbered) m_contractRow = d.Klient.currentRowId();

    d.KKM.setFilter(QStringLiteral("№Заказчика = ") + QString::number(number));
    NewKKMClick();
    // The client and its first device are written before the refresh shows them: the write may
    // draw the number again, and the refresh must show the client under the number it got, not
    // another desk's client under the one drawn first. A failed write takes the creation back
    // whole, rather than leaving it to whichever save comes next.
    if (d.KKM.isEmpty()) return dropNewClient(previous);
    if (Status st = writeRegister(); !st) {
        reportError(st);
        return dropNewClient(previous);
    }
    updateStatus();

    if (base != BaseType::KKM) {
        d.KKM.setValue(QStringLiteral("ДатаТО"), today);
        d.KKM.post();
    }
    setToolBar1Enabled(false);
    m_newKKM->setEnabled(true);
    m_btSave->setEnabled(true);
    setPageButtonsEnabled(false);
    if (base != BaseType::KKM) {
        d.KKM.setValue(QStringLiteral("ДатаТО"), d.Klient.value(QStringLiteral("ДоговорДата")));
        d.KKM.post();
    }
    m_notebook->setCurrentIndex(0);
    m_btnDog->setChecked(true);
    m_session->LOGwrite(QStringLiteral("Создание договора ") + registerCaption());
    m_btEdit->setChecked(true);
    EditDanie(true);
    // The operator starts with the client's name.
    findChild<QLineEdit *>(QStringLiteral("NameKlient"))->setFocus();
}

void TBaza::dropNewClient(const QVariant &previous)
{
    DataModule &d = *m_data;
    const struct {
        Dataset *ds;
        const char *field;
    } carriers[] = {{&d.KKM, "№Заказчика"}, {&d.Plata, "№Заказчика"}, {&d.Klient, "№"}};
    for (const auto &c : carriers)
        if (auto dropped = c.ds->dropNewRows(QString::fromUtf8(c.field), m_newClient); !dropped) reportError(dropped.status());
    m_newClient = 0;
    m_contractRow = 0;
    m_inserting = false;
    if (!previous.isNull()) d.Klient.locate(QStringLiteral("№"), previous);
    updateStatus();
}

Status TBaza::checkNewClientNumber()
{
    // Drawn when the client was created and checked only now that no other desk draws: one may
    // have written the same number since.
    if (Status st = lockNumberDraws(m_db); !st) return st;
    NumbersInUse inUse = NumbersInUse::clients(m_db);
    auto taken = [&inUse](int n) { return inUse.taken(n); };
    if (!taken(m_newClient)) return {};
    if (!inUse.failure().ok()) return inUse.failure();
    const int number = newClientNumber(Clock::current().now(), randomBelow, taken);
    if (!inUse.failure().ok()) return inUse.failure();
    if (number == 0) return Status::failure(QStringLiteral("Не удалось подобрать номер нового заказчика."));
    DataModule &d = *m_data;
    const struct {
        Dataset *ds;
        const char *field;
    } carriers[] = {{&d.Klient, "№"}, {&d.KKM, "№Заказчика"}, {&d.Plata, "№Заказчика"}};
    for (const auto &c : carriers)
        if (auto moved = c.ds->renumberPending(QString::fromUtf8(c.field), m_newClient, number); !moved) return moved.status();
    m_newClient = number;
    // Its devices and documents are shown by its number.
    for (Dataset *ds : {&d.KKM, &d.Plata})
        if (Status st = ds->setFilter(perClientFilter(QStringLiteral("№Заказчика"), number)); !st) return st;
    return {};
}

Status TBaza::writeDevices()
{
    DataModule &d = *m_data;
    const bool changed = d.KKM.isEditing() || d.KKM.hasPendingChanges();
    if (Status st = d.KKM.applyUpdates(); !st) return st;
    if (changed) m_deviceTotal = -1;
    return {};
}

int TBaza::deviceTotal()
{
    // Counted by the database and kept until the views are reopened or devices are written.
    if (m_deviceTotal < 0) {
        QSqlQuery *q = nullptr;
        const Status st =
            m_db.exec(QStringLiteral("SELECT count(*) FROM ") + quoteIdentifier(m_data->KKMcount.def().name), {}, &q);
        if (!st) {
            reportError(st);
            return 0;
        }
        const int total = q->next() ? q->value(0).toInt() : 0;
        const Status err = m_db.readError(*q, QString());
        q->finish();
        if (!err) {
            reportError(err);
            return 0;
        }
        m_deviceTotal = total;
    }
    return m_deviceTotal;
}

Status TBaza::writeRegister()
{
    DataModule &d = *m_data;
    bool pending = m_contractRow != 0;
    for (const Dataset *ds : {&d.Klient, &d.KKM, &d.Plata})
        if (ds->isEditing() || ds->hasPendingChanges()) pending = true;
    // The save runs at every refresh; with nothing to write it must not take the write lock.
    if (!pending) return {};
    // A new client's number written by another desk while this one wrote it: drawn again.
    Status st;
    for (int attempt = 0; attempt < 3; ++attempt) {
        st = writeRegisterOnce();
        if (st || st.kind() != ErrorKind::Duplicate || m_newClient == 0 || m_db.inTransaction()) break;
    }
    return st;
}

Status TBaza::writeRegisterOnce()
{
    DataModule &d = *m_data;
    Transaction tx(m_db, TxMode::Immediate);
    if (!tx) return tx.status();
    if (m_newClient != 0)
        if (Status st = checkNewClientNumber(); !st) return st;
    if (m_contractRow != 0 && d.Klient.currentRowId() == m_contractRow) {
        const auto contract = takeCounter(m_db, QStringLiteral("Договор№"));
        if (!contract && contract.status().kind() == ErrorKind::BadSetting)
            return Status::failure(contractNumberRefused(contract.status()), contract.status().detail());
        if (!contract) return contract.status();
        Status st = d.Klient.setValue(QStringLiteral("Договор№"), *contract);
        if (st) st = d.Klient.post();
        if (!st) return st;
    }
    if (Status st = d.Klient.applyUpdates(); !st) return st;
    if (Status st = writeDevices(); !st) return st;
    if (Status st = d.Plata.applyUpdates(); !st) return st;
    if (Status st = tx.commit(); !st) return st;
    m_newClient = 0;
    if (m_contractRow != 0 && !d.Klient.hasPendingChanges()) {
        m_contractRow = 0;
        // The firm record read at start still holds the old counter; show the new one.
        Dataset &firm = d.Rekvesit;
        if (!firm.isEditing() && !firm.hasPendingChanges())
            if (Status st = firm.refresh(); !st) reportError(st);
    }
    return {};
}

bool TBaza::btSaveClick()
{
    DataModule &d = *m_data;
    if (Status st = writeRegister(); !st) {
        if (Dataset::isConflict(st)) offerReread(st);
        else reportError(st);
        return false;
    }
    m_grid->UpdateNameMans();
    if (!m_btnDog->isEnabled()) {
        BusyCursor busy;
        const int tab = m_tabs->currentIndex();
        if (tab >= 0) m_tabs->setTabText(tab, deviceTabName(d.KKM.text(QStringLiteral("Модель"))));
        const QVariant client = d.Klient.value(QStringLiteral("№"));
        for (Dataset *ds : d.oplata) {
            ds->close();
            ds->open();
        }
        for (Dataset *ds : {&d.Klient, &d.KKM}) {
            ds->close();
            if (Status o = ds->open(); !o) reportError(o);
        }
        // The client just created: the newest in the table may be another desk's.
        if (client.isNull() || !d.Klient.locate(QStringLiteral("№"), client)) d.Klient.last();
        // Reopening went back to the first device; the selected tab and the month cells show
        // the one just edited.
        if (tab > 0) d.KKM.setRecNo(tab + 1);
    }
    setToolBar1Enabled(true);
    setPageButtonsEnabled(true);
    return true;
}

void TBaza::offerReread(const Status &conflict)
{
    // Nothing typed is thrown away without asking: "Нет" keeps it pending, to be copied out.
    const QString question = conflict.message() +
                             QStringLiteral("\n\nОбновить данные сейчас? Несохранённые изменения будут отменены.");
    if (Asker::current().ask(this, kTitle, question, Asker::Icon::Question, Asker::Buttons::YesNo) != Asker::Answer::Yes)
        return;
    DataModule &d = *m_data;
    m_contractRow = 0;
    m_newClient = 0;
    m_inserting = false;
    for (Dataset *ds : {&d.Klient, &d.KKM, &d.Plata}) {
        ds->cancelUpdates();
        if (Status st = ds->refresh(); !st) reportError(st);
    }
    updateStatus();
}

void TBaza::EditDanie(bool editable)
{
    for (FieldBinding *b : std::as_const(m_lockable)) b->setReadOnly(!editable);
    if (editable) m_lockedHint->clear();
}

QString TBaza::lockedHintText()
{
    return QStringLiteral("Поля открываются для изменения кнопкой «Редактирование» (карандаш) на нижней панели инструментов.");
}

void TBaza::hintLockedTyping(QWidget *target, const QKeyEvent *k)
{
    if (m_lockedHintShown || k->text().isEmpty() || !k->text().front().isPrint()) return;
    for (const FieldBinding *b : std::as_const(m_lockable)) {
        QWidget *c = b->control();
        if (!b->isReadOnly() || !c || (c != target && !c->isAncestorOf(target))) continue;
        // Once per run: whoever types into a locked field learns where editing is opened.
        m_lockedHintShown = true;
        m_lockedHint->setText(QStringLiteral("Правка — карандаш"));
        QTimer::singleShot(15000, m_lockedHint, &QLabel::clear);
        // The whole sentence where the typing went; the status bar has room for a few words.
        QToolTip::showText(c->mapToGlobal(QPoint(0, c->height())), lockedHintText(), c);
        return;
    }
}

void TBaza::btEditClick()
{
    bool on = m_btEdit->isChecked();
    if (on && !roleAllows(Right::AllButMechanic, m_session->role())) {
        m_btEdit->setChecked(false);
        on = false;
    }
    EditDanie(on);
}

void TBaza::ToolButton1Click()
{
    if (!takeTyping()) return;
    m_data->Klient.first();
    if (!m_inserting) updateStatus();
}

void TBaza::ToolButton2Click()
{
    if (!takeTyping()) return;
    m_data->Klient.prior();
    if (!m_inserting) updateStatus();
}

void TBaza::ToolButton3Click()
{
    if (!takeTyping()) return;
    m_data->Klient.next();
    if (!m_inserting) updateStatus();
}

void TBaza::ToolButton4Click()
{
    if (!takeTyping()) return;
    m_data->Klient.last();
    if (!m_inserting) updateStatus();
}

void TBaza::JuredichClick()
{
    if (!takeTyping()) {
        const QSignalBlocker quiet(m_juredich);
        m_juredich->setChecked(!m_juredich->isChecked());
        return;
    }
    if (Status st = m_data->Klient.setFilter(m_juredich->isChecked() ? QStringLiteral("ЮРлицо = True") : QString()); !st)
        reportError(st);
    updateStatus();
}

void TBaza::clearTabs()
{
    const QSignalBlocker quiet(m_tabs);
    while (m_tabs->count()) m_tabs->removeTab(0);
}

bool TBaza::takeTyping()
{
    for (Dataset *ds : {&m_data->Klient, &m_data->KKM})
        if (ds->isEditing())
            if (Status st = ds->post(); !st) {
                reportError(st);
                return false;
            }
    return true;
}

void TBaza::updateStatus()
{
    // A typed value the field cannot take keeps the window where it is, with the typing.
    if (!takeTyping()) return;
    BusyCursor busy;
    DataModule &d = *m_data;
    m_btEdit->setChecked(false);
    EditDanie(false);

    const QVariant client = d.Klient.isEmpty() ? QVariant() : d.Klient.value(QStringLiteral("№"));
    const QString clientText = client.isNull() ? QString() : QString::number(client.toLongLong());

    // Billing documents.
    d.Schet.setFilter(perClientFilter(QStringLiteral("№Заказчика"), client));
    if (d.Schet.recordCount() > 0) {
        const QVariant code = d.Schet.value(QStringLiteral("Код"));
        d.ReportSchet.setFilter(code.isNull() ? perClientFilter(QStringLiteral("[№]"), QVariant())
                                              : QStringLiteral("[№] = ") + clientText + QStringLiteral(" and [Код] = ") +
                                                    QString::number(code.toLongLong()));
        m_billing->showDocumentKind();
    }
    // Payment documents and devices.
    d.Plata.setFilter(perClientFilter(QStringLiteral("№Заказчика"), client));
    d.KKM.setFilter(perClientFilter(QStringLiteral("№Заказчика"), client));
    clearTabs();
    // The billing pick list starts from the service names; the debt steps add their lines.
    ListDUslug = columnTexts(d.ListUslugi, QStringLiteral("Наименование"));
    m_debts->beginClient();

    const int devices = d.KKM.recordCount();
    const QSignalBlocker quiet(m_tabs);
    for (int n = 1; n <= devices; ++n) {
        d.KKM.setRecNo(n);
        m_tabs->addTab(deviceTabName(d.KKM.text(QStringLiteral("Модель"))));
        setStatusText(0, QStringLiteral("%1/%2").arg(d.Klient.recNo()).arg(d.Klient.recordCount()));
        setStatusText(2, QStringLiteral("%1/%2").arg(devices).arg(deviceTotal()));
        m_debts->device();
    }
    m_debts->endClient();
    if (devices > 0) {
        d.KKM.first();
        m_tabs->setCurrentIndex(0);
        d.Schet.last();
        m_billing->SelectSchet();
        m_billing->showDocumentKind();
        btSaveClick();
    } else {
        // Nothing of the previous client stays on the billing page.
        m_billing->SelectSchet();
    }

    const QString district = picklists::district(d.Klient.text(QStringLiteral("ИНН")));
    if (statusText(1) != district) setStatusText(1, district);

    m_billing->applyPickLists(ListDUslug, ListCUslug);
    m_billing->UpdateListUslugs();

    if (d.Plata.isEmpty()) m_grid->DeSelectMans();
    else m_grid->SelectMans();
    m_fiscal->deviceShown();
}

// ---------------------------------------------------------------------------------------------
// Devices

void TBaza::NewKKMClick()
{
    if (!takeTyping() || !m_session->CheckPrava(Right::AllButMechanic)) return;
    DataModule &d = *m_data;
    const QVariant client = d.Klient.value(QStringLiteral("№"));
    if (client.isNull()) {
        Asker::current().inform(this, kTitle, QStringLiteral("Нет заказчика, которому можно добавить аппарат."));
        return;
    }
    m_inserting = true;
    {
        const QSignalBlocker quiet(m_tabs);
        m_tabs->setCurrentIndex(m_tabs->addTab(QStringLiteral("Новый аппарат")));
    }
    Status st = d.KKM.insert();
    if (st) st = d.KKM.setValue(QStringLiteral("№Заказчика"), client);
    if (st) st = d.KKM.setValue(QStringLiteral("КвартальноеТО"), false);
    if (st) st = d.KKM.setValue(QStringLiteral("Архив"), false);
    if (st) st = d.KKM.setValue(QStringLiteral("Механик"), 0);
    if (st) st = d.KKM.setValue(QStringLiteral("Тип"), static_cast<int>(deviceKindOf(registerKind())));
    if (st) st = d.KKM.post();
    m_inserting = false;
    if (!st) {
        reportError(st);
        d.KKM.cancel();
        const QSignalBlocker quiet(m_tabs);
        m_tabs->removeTab(m_tabs->count() - 1);
        return;
    }
    m_btEdit->setChecked(true);
    EditDanie(true);
    m_fiscal->deviceShown();
}

void TBaza::Tabs1MouseUp()
{
    BusyCursor busy;
    DataModule &d = *m_data;
    const int tab = m_tabs->currentIndex();
    // The device being left keeps its row until what was typed for it is written.
    if (Status st = d.KKM.isEditing() ? d.KKM.post() : Status(); !st) {
        reportError(st);
        showDeviceTab();
        return;
    }
    m_komentarius->setFocus();
    if (m_payments->savePlataEnabled()) {
        m_payments->SavePlataMans();
        m_timerTab->start();
    }
    if (Status st = writeDevices(); !st) {
        reportError(st);
        showDeviceTab();
        return;
    }
    if (tab >= 0) d.KKM.setRecNo(tab + 1);
    m_grid->UpdateNameMans();
    if (m_btnOlpata->isChecked() && !m_payments->savePlataEnabled()) m_grid->SelectMans();
    m_payments->setPaymentListCaption(QStringLiteral("Лист оплат на ") + d.KKM.text(QStringLiteral("Модель")));
    m_fiscal->deviceShown();
}

void TBaza::showDeviceTab()
{
    const QSignalBlocker quiet(m_tabs);
    m_tabs->setCurrentIndex(m_data->KKM.recNo() - 1);
}

void TBaza::TimerTabTimer()
{
    if (m_tabTicks > 2) {
        m_tabTicks = 0;
        m_timerTab->stop();
        m_grid->OplataWrite(false);
    }
    ++m_tabTicks;
}

// ---------------------------------------------------------------------------------------------
// Windows, status bar, keys, closing

void TBaza::mnAboutsClick()
{
    if (!m_logo) m_logo = new TLogo(this);
    m_logo->setVersionLabel();
    if (const QScreen *s = screen()) m_logo->move(s->geometry().center() - QPoint(m_logo->width() / 2, m_logo->height() / 2));
    Asker::current().exec(m_logo);
}

void TBaza::N8Click() { m_browser->N8Click(); }

QString TBaza::statusText(int panel) const { return panel >= 0 && panel < 4 ? m_panels[panel]->text() : QString(); }
void TBaza::setStatusText(int panel, const QString &text)
{
    if (panel >= 0 && panel < 4) m_panels[panel]->setText(text);
}
int TBaza::statusWidth(int panel) const { return panel >= 0 && panel < 4 ? m_panels[panel]->width() : 0; }
void TBaza::setStatusWidth(int panel, int width)
{
    if (panel >= 0 && panel < 4) m_panels[panel]->setFixedWidth(width);
}

void TBaza::setSystemMenuVisible(bool visible)
{
    m_btnSystemAction->setVisible(visible);
    m_sprSystemAction->setVisible(visible);
}

bool TBaza::isSystemMenuVisible() const { return m_btnSystemAction->isVisible(); }

void TBaza::reportError(const Status &st)
{
    if (st.ok()) return;
    // At start-up a damaged file ends the program with its own message; one is enough.
    if (!m_started && !m_db.damage().ok() && st.message() == m_db.damage().message()) return;
    Asker::current().error(this, kTitle, st.message());
}

bool TBaza::keyPreview(QKeyEvent *k)
{
    const Qt::KeyboardModifiers mods = k->modifiers() & ~Qt::KeypadModifier;
    const int key = k->key();
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && mods == Qt::NoModifier) {
        if (m_btFinds->isEnabled()) {
            m_dialogs->showSearch();
            return false;
        }
        focusNextChild();
        return true;
    }
    // F1 is the key users press for help: on the contract page, where it has no page to show, it
    // opens the about box.
    if (mods == Qt::NoModifier && key == Qt::Key_F1 && m_notebook->currentIndex() == 0) {
        mnAboutsClick();
        return true;
    }
    if (mods == Qt::NoModifier && (key == Qt::Key_F1 || key == Qt::Key_F2 || key == Qt::Key_F3)) {
        QToolButton *b = key == Qt::Key_F1 ? m_btnDog : key == Qt::Key_F2 ? m_btnSchet : m_btnOlpata;
        if (b->isEnabled()) b->click();
        return true;
    }
    if (key == Qt::Key_F5 && mods == Qt::ControlModifier) {
        toggleInterface();
        return true;
    }
    // A line edit being typed in keeps Ctrl+K for itself (delete to the end of the line); the
    // window's command comes first.
    if (key == Qt::Key_K && mods == Qt::ControlModifier) {
        m_fiscal->showFiscalDrive();
        return true;
    }
    if (key == Qt::Key_Space && mods == Qt::AltModifier) {
        m_systemMenu->popup(mapToGlobal(QPoint(0, 0)));
        return true;
    }
    return false;
}

// One filter on the application sees every event of the window's controls.
bool TBaza::eventFilter(QObject *watched, QEvent *e)
{
    switch (e->type()) {
    case QEvent::ShortcutOverride:
    case QEvent::KeyRelease:
        // No shortcut reaches a veiled window: the override is taken, the key then swallowed.
        if (m_veil && qobject_cast<QWidget *>(watched) && static_cast<QWidget *>(watched)->window() == this) {
            e->accept();
            return true;
        }
        break;
    case QEvent::KeyPress: {
        if (m_veil && qobject_cast<QWidget *>(watched) && static_cast<QWidget *>(watched)->window() == this) return true;
        // The window sees keys before its controls: once per key, at the control that has it.
        auto *w = qobject_cast<QWidget *>(watched);
        if (!w || w->window() != this) break;
        QWidget *focus = QApplication::focusWidget();
        const bool target = focus && focus->window() == this ? w == focus : w == this;
        if (target && keyPreview(static_cast<QKeyEvent *>(e))) return true;
        if (target) hintLockedTyping(w, static_cast<QKeyEvent *>(e));
        break;
    }
    case QEvent::MouseButtonRelease:
        // A release on the tab that was already current refreshes it; a press that changed the
        // tab has been handled.
        if (watched == m_tabs) {
            if (!std::exchange(m_tabChangedByPress, false)) QTimer::singleShot(0, this, &TBaza::Tabs1MouseUp);
        }
        break;
    case QEvent::MouseButtonDblClick:
        if (watched == m_polzovatel) m_users->changeUser();
        break;
    case QEvent::ContextMenu:
        if (watched == m_topBar) {
            m_systemMenu->popup(static_cast<QContextMenuEvent *>(e)->globalPos());
            return true;
        }
        break;
    default: break;
    }
    return QWidget::eventFilter(watched, e);
}

bool TBaza::writeOnClose()
{
    DataModule &d = *m_data;
    // The table browser's changes, a cell being typed into included, go with the rest.
    bool ok = !m_browser->hasPendingChanges() || m_browser->writePending();
    ok = btSaveClick() && ok;
    for (Dataset *ds : {&d.Schet, &d.Uslugi}) {
        if (Status st = ds->applyUpdates(); !st) {
            reportError(st);
            ok = false;
        }
    }
    if (ok) return true;
    return Asker::current().ask(this, QStringLiteral("Выход..."),
                                QStringLiteral("Не все изменения удалось записать в базу данных. Закрыть программу без "
                                               "их сохранения?"),
                                Asker::Icon::Question, Asker::Buttons::YesNo) == Asker::Answer::Yes;
}

void TBaza::closeEvent(QCloseEvent *e)
{
    // Nothing is written into a damaged file.
    if (m_endedOnDamage) {
        e->accept();
        Q_EMIT closed();
        return;
    }
    std::optional<Asker::Answer> last;
    if (m_payments->savePlataEnabled()) {
        last = Asker::current().ask(this, QStringLiteral("Выход..."), QStringLiteral("Сохранить оплату перед выходом из базы?"),
                                    Asker::Icon::Question, Asker::Buttons::OkCancel);
        // The register save alone would write the typed months without their document.
        if (*last == Asker::Answer::Ok) m_payments->SavePlataClick();
    }
    if (m_billing->schetSaveEnabled()) {
        last = Asker::current().ask(this, QStringLiteral("Выход..."), QStringLiteral("Сохранить счёт перед выходом из базы?"),
                                    Asker::Icon::Question, Asker::Buttons::OkCancel);
        // A document that could not be saved keeps the window open: closing would store it
        // without kind or number.
        if (*last == Asker::Answer::Ok && !m_billing->SchetSaveClick()) {
            e->ignore();
            return;
        }
    }
    if ((last && *last == Asker::Answer::Cancel) || !writeOnClose()) {
        e->ignore();
        return;
    }
    waitForBackup();
    m_session->LOGwrite(QStringLiteral("Выход из программы"));
    e->accept();
    if (m_browser->isVisible()) m_browser->close();
    Q_EMIT closed();
}

} // namespace mirav
