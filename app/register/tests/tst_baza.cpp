// The main window driven offscreen against a temporary database.

#include "datasetmodel.h"
#include "explorer.h"
#include "logo.h"
#include "money.h"
#include "programfixture.h"
#include "registerlogic.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QStackedWidget>
#include <QTableView>
#include <QTabBar>
#include <QTest>
#include <QToolTip>
#include <QTimer>
#include <QToolButton>
#include <QWheelEvent>

using namespace mirav;

namespace {

// Components standing in for the subsystems that come later; they record what the window asks.
struct Grid : component::MonthGrid {
    // Call counters for the month grid. Tests compare them before and after an action to see
    // whether a refresh, selection or deselection of the month cells happened, and how often.
    int updates = 0, selects = 0, deselects = 0;
    // Each OplataWrite call appends its flag, so the order and value of the writes can be compared
    // as a list, e.g. {false} once the tab timer has fired.
    QList<bool> writes;
    void UpdateNameMans() override { ++updates; }
    void SelectMans() override { ++selects; }
    void DeSelectMans() override { ++deselects; }
    void OplataWrite(bool flag) override { writes << flag; }
};
struct Debts : component::Debts {
    // beginClient and endClient bracket a refresh and device runs once per device in between, so
    // equal begins and ends show that every refresh ran to completion.
    int begins = 0, devices = 0, ends = 0;
    void beginClient() override { ++begins; }
    void device() override { ++devices; }
    void endClient() override { ++ends; }
};
struct Payments : component::PaymentPage {
    // Stands for a payment being typed in: it is what savePlataEnabled reports, and SavePlataClick
    // sets it back to false as a save would.
    bool entering = false;
    // Returned as the payment document's name; the refusal message for a register switch and the
    // closing question are built around it.
    QString kind = QStringLiteral("Кассовый чек");
    // Counters for saving the months of a payment, opening the payment page, showing the payment
    // list and saving the payment itself.
    int savedMans = 0, pageClicks = 0, lists = 0, plataSaves = 0;
    QString caption;
    void SavePlataClick() override { ++plataSaves; entering = false; }
    bool savePlataEnabled() const override { return entering; }
    QString documentPlataText() const override { return kind; }
    void SavePlataMans() override { ++savedMans; }
    void btnOlpataClick() override { ++pageClicks; }
    void setPaymentListCaption(const QString &c) override { caption = c; }
    void showPaymentList() override { ++lists; }
};
struct Billing : component::BillingPage {
    // Stands for an unsaved bill: schetSaveEnabled reports it and SchetSaveClick clears it,
    // returning success.
    bool open = false;
    QString kind = QStringLiteral("Счёт - фактура");
    // Counters for bill saves, billing page opens, service-list refreshes and bill selections;
    // startUp expects at least two list refreshes.
    int saves = 0, pageClicks = 0, listUpdates = 0, selects = 0;
    bool schetSaveEnabled() const override { return open; }
    QString vuborSchetText() const override { return kind; }
    bool SchetSaveClick() override { ++saves; open = false; return true; }
    void btnSchetClick() override { ++pageClicks; }
    void UpdateListUslugs() override { ++listUpdates; }
    void SelectSchet() override { ++selects; }
};
struct Field : component::FieldService {
    // Answer given to the verification check; startUpRegister sets it to make overdue scales
    // decide the register shown at start.
    bool overdue = false;
    int notices = 0;
    bool verificationCheck() override { return overdue; }
    void verificationNotice() override { ++notices; }
};
struct Users : component::Users {
    // Counts login prompts at start; it stays 0 when the users table has no accounts and becomes 1
    // once an account is inserted.
    int logins = 0;
    void startupLogin() override { ++logins; }
};
struct Dialogs : component::RegisterDialogs {
    // Counts search dialogs opened, which Return does only outside the mode for creating a client.
    int searches = 0;
    void showSearch() override { ++searches; }
};

using test::kNow;

// The window alone with the recording components, not the assembled program.
struct Fixture : test::ProgramFixture {
    Grid grid;
    Debts debts;
    Payments payments;
    Billing billing;
    Field field;
    Users users;
    Dialogs dialogs;
    // Owns the window opened by open(); baza is a plain pointer to the same object for the helpers
    // of the base fixture.
    std::unique_ptr<TBaza> window_;

    // The firm's backup flag is off by default, so only tests that set it to 1 start the copy and
    // get its journal line.
    Fixture() { firm({{"Резервирование", 0}}); }
    ~Fixture() override
    {
        // The pointer is cleared before the window is destroyed, so it never refers to a destroyed
        // window while the window's destructor runs.
        baza = nullptr;
        window_.reset();
    }
    // A client straight into the tables, with devices of the given kinds (DeviceKind).
    void client(int number, const QString &name, QList<int> kinds, const QString &inn = {}, bool legal = false)
    {
        // The client row is written straight into the database with a tariff and a legal-entity
        // flag of 0 or 1; the window reads it only when it is opened afterwards.
        ProgramFixture::client(number, {{"Имя", name}, {"ИНН", inn}, {"ЮРлицо", legal ? 1 : 0}, {"Тариф", 1500000}});
        int i = 0;
        // Models are numbered from the client number and a running index starting at 1, so client
        // 100 with three devices gets "Касби-02Ф №1001" to "Касби-02Ф №1003".
        for (int kind : kinds) device(number, {{"Тип", kind}, {"Модель", QStringLiteral("Касби-02Ф №%1%2").arg(number).arg(++i)}});
    }
    // A window on `db` with the recording components; not created yet.
    std::unique_ptr<TBaza> window(Database &db)
    {
        // The components must be installed before FormCreate, since creation already calls them,
        // as startUp sees from a device refresh before activation.
        auto b = std::make_unique<TBaza>(db);
        b->install(&grid);
        b->install(&debts);
        b->install(&payments);
        b->install(&billing);
        b->install(&field);
        b->install(&users);
        b->install(&dialogs);
        return b;
    }
    // With activate false the test can attach a logo or watch state before FormActivate; a failed
    // FormCreate aborts the whole run with its status text.
    TBaza &open(bool activate = true)
    {
        window_ = window(t.db());
        baza = window_.get();
        const Status st = baza->FormCreate();
        if (!st) qFatal("%s", qPrintable(st.toString()));
        if (activate) baza->FormActivate();
        return *baza;
    }
    QStringList tabs()
    {
        // The texts of all device tabs in order; during creation it holds one empty text, and
        // after a save it holds each model up to its first space.
        QStringList out;
        for (int i = 0; i < baza->tabs()->count(); ++i) out << baza->tabs()->tabText(i);
        return out;
    }
    // A key as the window gets it: at the control that has the focus, else the window.
    void key(int k, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QWidget *focus = QApplication::focusWidget();
        // When the focus is in another window, or in none, the key goes to the window itself, so
        // its own key handling is still exercised.
        QTest::keyClick(focus && focus->window() == baza ? focus : baza, Qt::Key(k), mods);
    }
};

// Object names of the first toolbar's buttons; createClient checks that only NewKKM and btSave
// stay enabled while creating and that all of them come back after the save.
const char *kToolBar1[] = {"ToolButton1", "ToolButton2", "ToolButton3", "ToolButton4", "btFinds", "NewKlient",
                           "NewKKM", "btSave", "Udalit", "btBaza", "btArhiv", "Juredich", "btEdit"};

} // namespace

// Each slot builds its own Fixture and database, so no test depends on what an earlier one left
// behind; data slots feed their rows to the slot of the same name without the suffix.
class TstBaza : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void startUp()
    {
        Fixture f;
        // Backup is switched on here so activation starts the copy on its own thread.
        f.firm({{"Резервирование", 1}});
        f.client(100, "Первый", {0});
        TBaza &b = f.open(false);
        QCOMPARE(b.windowTitle(), QStringLiteral("Мирав"));
        QVERIFY(!b.firstActivationDone());
        QCOMPARE(f.debts.devices, 1);   // creation already refreshed

        // The logo is shown as the start-up splash before activation; FormActivate has to hide it.
        auto *logo = new TLogo;
        b.setLogo(logo);
        logo->show();
        QVERIFY(logo->isStartupSplash());
        b.FormActivate();
        QVERIFY(!logo->isVisible());
        // After activation the title carries the firm name read from the firm record.
        QCOMPARE(b.windowTitle(), QStringLiteral("Мирав ООО «Техсервис-Казань»"));
        // The copy is made on its own thread and journalled when it is done.
        QVERIFY(b.isBackupRunning());
        QCOMPARE(f.journal(), QStringList{"Запуск программы"});
        QSignalSpy copied(&b, &TBaza::backupFinished);
        // The journal line for the backup only appears once backupFinished has fired, so the test
        // waits up to 10 seconds for the signal before comparing.
        QVERIFY(copied.wait(10000));
        QCOMPARE(f.journal(), QStringList({"Запуск программы", "Резервирование базы данных"}));
        // The backup file name carries the test clock's date, 15.03.2024, and lies in the
        // database's folder.
        QVERIFY(QFile::exists(QDir(f.t.folder()).filePath(QStringLiteral("miravs_15.03.2024.bak"))));
        QVERIFY(f.billing.listUpdates >= 2);
        QCOMPARE(f.users.logins, 0);   // no accounts: no login
        QCOMPARE(f.field.notices, 1);
        const QList<QAction *> sys = b.systemMenu()->actions();
        QCOMPARE(sys.last()->text(), QStringLiteral("О программе..."));
        // The last system-menu entry carries the command value 1025 and sits after a separator, as
        // the two checks after it require.
        QCOMPARE(sys.last()->data().toInt(), 1025);
        QVERIFY(sys[sys.size() - 2]->isSeparator());

        // Later activations do nothing.
        b.FormActivate();
        // A second FormActivate adds nothing to the journal: it still holds the start and backup
        // lines only.
        QCOMPARE(f.journal().size(), 2);
        delete logo;
    }

    // Each row gives the firm's register type, whether scales are overdue and the caption expected
    // in the window; the last row shows the overdue check winning over type 2.
    void startUpRegister_data()
    {
        QTest::addColumn<int>("baseType");
        QTest::addColumn<bool>("overdueScales");
        QTest::addColumn<QString>("caption");
        QTest::newRow("ККМ") << 0 << false << "ККМ";
        QTest::newRow("1 opens the scales") << 1 << false << "Весы";
        QTest::newRow("2 opens the banknote counters") << 2 << false << "Счётчики";
        QTest::newRow("overdue scales win") << 2 << true << "Весы";
    }
    void startUpRegister()
    {
        QFETCH(int, baseType);
        QFETCH(bool, overdueScales);
        QFETCH(QString, caption);
        Fixture f;
        // СообщениеПоверки is set to 1 so the verification check runs at start and can decide the
        // register.
        f.firm({{"БазаТИП", baseType}, {"СообщениеПоверки", 1}});
        f.client(100, "Кассы", {0});
        f.client(200, "Весы", {2});
        f.client(300, "Счётчики", {1});
        f.field.overdue = overdueScales;
        // One account in the users table is enough to make start-up ask for a login.
        f.t.exec(QStringLiteral("INSERT INTO \"Пользователи\" (\"Пользователь\", \"Пароль\", \"Права\") VALUES ('Иванов', '', 'Оператор')"));
        TBaza &b = f.open();
        QCOMPARE(b.registerCaption(), caption);
        QCOMPARE(f.button("btnmBaza")->text(), caption);
        // Each register holds one client, named after the caption except in the register of kind
        // 0, whose client is named "Кассы", so the name shown proves which register was opened.
        QCOMPARE(b.data().Klient.text("Имя"), caption == u"ККМ" ? QStringLiteral("Кассы") : caption);
        QCOMPARE(b.windowTitle(), QStringLiteral("Мирав ООО «Техсервис-Казань»"));
        QCOMPARE(f.users.logins, 1);
    }

    // Register 0 holds devices of kind 0, register 1 of kind 2 and register 2 of kind 1; each row
    // also gives the expected tariff and whether a maintenance date is filled in on creation.
    void createClient_data()
    {
        QTest::addColumn<int>("base");
        QTest::addColumn<bool>("autoNumber");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("tariff");
        QTest::addColumn<bool>("maintenanceDate");
        QTest::addColumn<QString>("journal");
        QTest::newRow("ККМ, numbered") << 0 << true << 0 << "150" << false << "Создание договора ККМ";
        QTest::newRow("ККМ, not numbered") << 0 << false << 0 << "150" << false << "Создание договора ККМ";
        QTest::newRow("scales") << 1 << true << 2 << "100" << true << "Создание договора Весы";
        QTest::newRow("banknote counters") << 2 << false << 1 << "130" << true << "Создание договора Счётчики";
    }
    void createClient()
    {
        QFETCH(int, base);
        QFETCH(bool, autoNumber);
        QFETCH(int, kind);
        QFETCH(QString, tariff);
        QFETCH(bool, maintenanceDate);
        QFETCH(QString, journal);
        Fixture f;
        // The last contract number is 41, so an auto-numbered client gets 42 and the firm record
        // moves to 42; without auto-numbering the contract stays empty and the firm keeps 41.
        f.firm({{"БазаТИП", base}, {"АвтоДоговор", autoNumber ? 1 : 0}, {"Договор№", 41}});
        f.client(100, "Старый", {0, 1, 2});
        TBaza &b = f.open();
        b.ToolButton3Click();   // the filter is dropped and the new client shown regardless
        // The legal-entity filter is switched on before creating, to show that NewKlientClick
        // drops it and unchecks the button.
        f.button("Juredich")->setChecked(true);
        b.JuredichClick();

        b.NewKlientClick();
        DataModule &d = b.data();
        // The new client number is read back from the client dataset; the check after it compares
        // the number without its last digit.
        const int number = d.Klient.value("№").toInt();
        QCOMPARE(number / 10, 1503905);   // 15.03, 9 h, 05 min, one digit
        QVERIFY(!f.button("Juredich")->isChecked());
        QCOMPARE(d.Klient.filter(), QString());
        // Creation has already written the client and its first device, so the window is no longer
        // inserting.
        QVERIFY(!b.isInserting());
        QCOMPARE(f.journal().last(), journal);

        // Client and first device are in the database already.
        auto db = [&f, number](const char *sql) {
            return f.t.scalar(QString::fromUtf8(sql), {number});
        };
        QCOMPARE(db("SELECT \"ДоговорДата\" FROM \"Заказчики\" WHERE \"№\" = ?").toString(), QStringLiteral("2024-03-15"));
        // The legal-entity and call-out flags are both 0, so their sum is 0.
        QCOMPARE(db("SELECT \"ЮРлицо\" + \"ПоВызывам\" FROM \"Заказчики\" WHERE \"№\" = ?").toInt(), 0);
        // The tariff is stored in ticks and compared as short text, e.g. "150" for a ККМ client
        // and "100" for scales.
        QCOMPARE(Money::fromTicks(db("SELECT \"Тариф\" FROM \"Заказчики\" WHERE \"№\" = ?").toLongLong()).toShort(), tariff);
        QCOMPARE(db("SELECT \"Тип\" FROM \"Аппараты\" WHERE \"№Заказчика\" = ?").toInt(), kind);
        QCOMPARE(db("SELECT \"КвартальноеТО\" + \"Механик\" FROM \"Аппараты\" WHERE \"№Заказчика\" = ?").toInt(), 0);
        // Stored as false, not left empty.
        QCOMPARE(db("SELECT count(*) FROM \"Аппараты\" WHERE \"№Заказчика\" = ? AND \"КвартальноеТО\" = 0 AND "
                    "\"Механик\" = 0 AND \"Архив\" = 0").toInt(), 1);
        const QVariant contract = db("SELECT \"Договор№\" FROM \"Заказчики\" WHERE \"№\" = ?");
        // The contract number is null exactly when auto-numbering is off.
        QCOMPARE(contract.isNull(), !autoNumber);
        if (autoNumber) QCOMPARE(contract.toInt(), 42);
        QCOMPARE(f.t.scalar("SELECT \"Договор№\" FROM \"Фирма\"").toInt(), autoNumber ? 42 : 41);

        // Creating mode: only "Добавить аппарат" and save; no page buttons; fields open.
        for (const char *name : kToolBar1)
            QCOMPARE(f.button(name)->isEnabled(), QByteArray(name) == "NewKKM" || QByteArray(name) == "btSave");
        for (const char *name : {"btnDog", "btnSchet", "btnOlpata"}) QVERIFY(!f.button(name)->isEnabled());
        QVERIFY(f.button("btEdit")->isChecked());
        QVERIFY(!f.find<QLineEdit>("NameKlient")->isReadOnly());
        QVERIFY(f.button("btnDog")->isChecked());
        QCOMPARE(b.findChild<QStackedWidget *>("Notebook1")->currentIndex(), 0);
        // While creating, the tab bar holds one tab with no text, since the device has no model
        // yet.
        QCOMPARE(f.tabs(), QStringList({QString()}));
        // An empty date shows only the dots of its mask.
        QCOMPARE(f.find<QLineEdit>("DataTO")->text(), maintenanceDate ? QStringLiteral("15.03.2024") : QStringLiteral(".."));

        // Fill in and save.
        QVERIFY(d.Klient.setValue("Имя", QStringLiteral("Новый заказчик")).ok());
        QVERIFY(d.KKM.setValue("Модель", QStringLiteral("Касби-02Ф №01234")).ok());
        // Saving writes the name and model, and the tab then takes the model's first word,
        // "Касби-02Ф".
        QVERIFY(b.btSaveClick());
        QCOMPARE(db("SELECT \"Имя\" FROM \"Заказчики\" WHERE \"№\" = ?").toString(), QStringLiteral("Новый заказчик"));
        const QVariant due = db("SELECT \"ДатаТО\" FROM \"Аппараты\" WHERE \"№Заказчика\" = ?");
        QCOMPARE(due.isNull(), !maintenanceDate);
        if (maintenanceDate) QCOMPARE(due.toString(), QStringLiteral("2024-03-15"));
        QCOMPARE(f.tabs(), QStringList({"Касби-02Ф"}));
        // The new client becomes the last record of the view and stays selected after the save.
        QCOMPARE(d.Klient.recNo(), d.Klient.recordCount());
        QCOMPARE(f.find<QLineEdit>("Kod")->text(), QString::number(number));
        for (const char *name : kToolBar1) QVERIFY(f.button(name)->isEnabled());
        for (const char *name : {"btnDog", "btnSchet", "btnOlpata"}) QVERIFY(f.button(name)->isEnabled());
        // The whole creation and save passed without a single message to the operator.
        QVERIFY(f.asker.asked.isEmpty());
    }

    // A second device added while creating: after the save the fields still show the device of
    // the selected tab, so what is typed next lands on it.
    void createWithSecondDevice()
    {
        Fixture f;
        f.client(100, "Старый", {0});
        TBaza &b = f.open();
        DataModule &d = b.data();
        b.NewKlientClick();
        QVERIFY(d.KKM.setValue("Модель", QStringLiteral("Касби-02Ф №1")).ok());
        b.NewKKMClick();
        QVERIFY(d.KKM.setValue("Модель", QStringLiteral("Астра-100Ф №2")).ok());
        QVERIFY(b.btSaveClick());
        // The second tab stays selected after the save and the device dataset stays on record 2,
        // so the fields still belong to the second device.
        QCOMPARE(b.tabs()->currentIndex(), 1);
        QCOMPARE(d.KKM.recNo(), 2);
        QCOMPARE(f.find<QComboBox>("KKMmodel")->currentText(), QStringLiteral("Астра-100Ф №2"));
        // The device number shown is the one the database gave the second device.
        QCOMPARE(f.find<QLineEdit>("KodKKM")->text(),
                 f.t.scalar("SELECT \"№\" FROM \"Аппараты\" WHERE \"Модель\" = 'Астра-100Ф №2'").toString());
    }

    // The draw is repeated while the number exists, also in the archive and other registers.
    void clientNumberNeverTwice()
    {
        Fixture f;
        // Nine clients take the numbers drawn from the test clock with last digits 0 to 8; odd
        // digits get kind 2, even ones kind 0, so the taken numbers lie in two registers.
        for (int d = 0; d <= 8; ++d) f.client(clientNumber(kNow, d), QStringLiteral("Занят %1").arg(d), {d % 2 ? 2 : 0});
        TBaza &b = f.open();
        b.NewKlientClick();
        // The number drawn falls in the minute after the test clock; only the last digit is left
        // out of the comparison.
        QCOMPARE(b.data().Klient.value("№").toInt() / 10, clientNumber(kNow.addSecs(60), 0) / 10);
    }

    // Auto-numbering with no usable last number: a message, and nothing created.
    void autoNumberWithoutLastNumber()
    {
        Fixture f;
        // Auto-numbering is on but the firm has no last contract number.
        f.firm({{"АвтоДоговор", 1}, {"Договор№", QVariant()}});
        f.client(100, "Старый", {0});
        TBaza &b = f.open();
        const int journal = f.journal().size();
        b.NewKlientClick();
        // Exactly one message titled "Мирав" is shown, and it names the last contract number.
        QCOMPARE(f.asker.asked.size(), 1);
        QCOMPARE(f.asker.asked.first().title, QStringLiteral("Мирав"));
        QVERIFY(f.asker.lastText().contains(QStringLiteral("номер последнего договора")));
        // Neither a client nor a device was added, the dataset holds no pending row and nothing
        // was journalled.
        QCOMPARE(f.t.scalar("SELECT count(*) FROM \"Заказчики\"").toInt(), 1);
        QCOMPARE(f.t.scalar("SELECT count(*) FROM \"Аппараты\"").toInt(), 1);
        QCOMPARE(b.data().Klient.recordCount(), 1);
        QVERIFY(!b.data().Klient.hasPendingChanges());
        QCOMPARE(f.journal().size(), journal);
        // Navigation stays enabled and the one device tab of the existing client remains, so the
        // window is still in browse mode.
        QVERIFY(f.button("ToolButton1")->isEnabled());
        QCOMPARE(f.tabs().size(), 1);
    }

    // Two desks on one file, both started before either creates a client: each new contract
    // gets its own number.
    void twoDesksTwoContractNumbers()
    {
        Fixture f;
        f.firm({{"АвтоДоговор", 1}, {"Договор№", 41}});
        f.client(100, "Старый", {0});
        TBaza &first = f.open();
        // A second connection to the same database file stands for another desk.
        Database otherDb;
        QVERIFY(otherDb.open(f.t.path()).ok());
        const auto secondWindow = f.window(otherDb);
        TBaza &second = *secondWindow;
        // Both windows read the firm record at start while it still holds 41.
        QVERIFY(second.FormCreate().ok());
        second.FormActivate();

        first.NewKlientClick();
        QVERIFY(first.btSaveClick());
        second.NewKlientClick();
        QVERIFY(second.btSaveClick());
        QVERIFY(f.asker.asked.isEmpty());
        // The second desk gets 43, not a second 42, so the contract number is taken from the
        // database at creation and not from the firm record each desk read at start.
        QCOMPARE(first.data().Klient.value("Договор№").toInt(), 42);
        QCOMPARE(second.data().Klient.value("Договор№").toInt(), 43);
        QCOMPARE(f.t.scalar("SELECT group_concat(\"Договор№\") FROM \"Заказчики\" WHERE \"№\" <> 100").toString(),
                 QStringLiteral("42,43"));
        // The counter in the firm table ends at the number of the last contract given out.
        QCOMPARE(f.t.scalar("SELECT \"Договор№\" FROM \"Фирма\"").toInt(), 43);
        // The firm record each desk shows follows the counter.
        QCOMPARE(second.data().Rekvesit.value("Договор№").toInt(), 43);
    }

    // Two desks edit one client: the second save is refused with the reason and an offer to read
    // again; "Нет" keeps what was typed, "Да" shows the other desk's work.
    void lostUpdateOffersToReread()
    {
        Fixture f;
        f.client(100, "Первый", {0});
        TBaza &first = f.open();
        Database otherDb;
        QVERIFY(otherDb.open(f.t.path()).ok());
        const auto second = f.window(otherDb);
        QVERIFY(second->FormCreate().ok());
        second->FormActivate();

        // The first desk saves its change before the second desk saves its own edit of the same
        // client.
        QVERIFY(first.data().Klient.setValue("Имя", QStringLiteral("Первый, правка А")).ok());
        QVERIFY(first.btSaveClick());
        QVERIFY(second->data().Klient.setValue("Имя", QStringLiteral("Первый, правка Б")).ok());
        // "Нет" to the offer to read again leaves the second desk's typing in place and still
        // pending.
        f.asker.answers = {Asker::Answer::No};
        QVERIFY(!second->btSaveClick());
        QCOMPARE(f.asker.asked.size(), 1);
        QVERIFY(f.asker.lastText().startsWith(
            QStringLiteral("Запись изменена другим пользователем. Обновите данные и повторите ввод.")));
        // The refusal is a Yes/No question whose text starts with the reason.
        QCOMPARE(f.asker.asked.last().buttons, Asker::Buttons::YesNo);
        QCOMPARE(second->data().Klient.value("Имя").toString(), QStringLiteral("Первый, правка Б"));
        QVERIFY(second->data().Klient.hasPendingChanges());

        // "Да" rereads the client: the first desk's name appears, the pending change is dropped
        // and the save still reports failure.
        f.asker.answers = {Asker::Answer::Yes};
        QVERIFY(!second->btSaveClick());
        QCOMPARE(second->data().Klient.value("Имя").toString(), QStringLiteral("Первый, правка А"));
        QVERIFY(!second->data().Klient.hasPendingChanges());
        QCOMPARE(f.t.scalar("SELECT \"Имя\" FROM \"Заказчики\"").toString(), QStringLiteral("Первый, правка А"));
        // With nothing pending after the reread, the next save succeeds.
        QVERIFY(second->btSaveClick());
    }

    // No firm record, or a damaged one, or damaged client rows: the start-up ends with one
    // message that names the file, instead of a window without a firm or with part of the clients.
    void damagedOrMissingDataEndsStartUp_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QString>("says");
        // Each row gives a kind of damage and a fragment the failure message must contain.
        QTest::newRow("no firm record") << "no firm" << "нет записи реквизитов фирмы";
        QTest::newRow("firm page damaged") << "firm page" << "повреждена";
        QTest::newRow("client page damaged") << "client page" << "повреждена";
    }
    void damagedOrMissingDataEndsStartUp()
    {
        QFETCH(QString, damage);
        QFETCH(QString, says);
        Fixture f;
        // A thousand clients with names padded by 200 characters spread the client rows over many
        // database pages, so damaging one page hits rows the window reads.
        f.t.exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1000) "
                 "INSERT INTO \"Заказчики\" (\"№\", \"Имя\") SELECT i, printf('Заказчик %04d %.200c', i, 'x') FROM n");
        // Every client gets one device of kind 0 outside the archive.
        f.t.exec("INSERT INTO \"Аппараты\" (\"№Заказчика\", \"Тип\", \"Архив\") SELECT \"№\", 0, 0 FROM \"Заказчики\"");
        if (damage == u"no firm") f.t.exec("DELETE FROM \"Фирма\"");
        // The database is closed before a page is damaged and reopened afterwards, so the window
        // reads the damaged file.
        f.t.db().close();
        if (damage == u"firm page") test::damagePage(f.t.path(), QStringLiteral("Фирма"), true);
        if (damage == u"client page") test::damagePage(f.t.path(), QStringLiteral("Заказчики"));
        QVERIFY(f.t.db().open(f.t.path()).ok());
        const auto b = f.window(f.t.db());
        // The window is created but not activated; creation itself must fail.
        const Status st = b->FormCreate();
        QVERIFY(!st.ok());
        QVERIFY2(st.message().contains(says), qPrintable(st.message()));
        // The message also names the database file by its absolute path.
        QVERIFY(st.message().contains(QFileInfo(f.t.path()).absoluteFilePath()));
        // The failure comes back as a status only; no dialog is raised.
        QVERIFY2(f.asker.asked.isEmpty(), qPrintable(f.asker.lastText()));
    }

    // The last contract number corrected in the table browser is the one the next client counts
    // from, and is not overwritten from the firm record read at start.
    void firmCorrectedInTheBrowser()
    {
        Fixture f;
        f.firm({{"АвтоДоговор", 1}, {"Договор№", QVariant()}});
        f.client(100, "Старый", {0});
        TBaza &b = f.open();
        // The table browser is reached through the window, so its edits go through the same
        // database connection.
        TexploerMDB &x = *b.browser();
        QVERIFY(x.choose(QStringLiteral("Фирма")));
        auto *model = qobject_cast<DatasetModel *>(x.grid()->model());
        int column = 0;
        while (model->fieldAt(column) != QStringLiteral("Договор№")) ++column;
        QVERIFY(model->setData(model->index(0, column), QStringLiteral("500"), Qt::EditRole));
        // Choosing another table leaves the firm table; the new value must then count for the next
        // client.
        QVERIFY(x.choose(QStringLiteral("Услуги")));
        b.NewKlientClick();
        QVERIFY(f.asker.asked.isEmpty());
        // The next client counts from 500 typed in the browser, giving 501, and the firm table
        // holds 501 afterwards.
        QCOMPARE(b.data().Klient.value("Договор№").toInt(), 501);
        QCOMPARE(f.t.scalar("SELECT \"Договор№\" FROM \"Фирма\"").toInt(), 501);
    }

    // A date the field cannot take stops the save and the move to another client with a message
    // that names the label shown; the typing stays, nothing is written.
    void refusedDateKeepsTheTyping_data()
    {
        // Each row gives the edit typed into, the label the message must name, the table and
        // column that must stay untouched, and whether the client has scales.
        QTest::addColumn<QString>("edit");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("column");
        QTest::addColumn<bool>("scales");
        QTest::newRow("Дата зав.") << "DataIzgotovlenia" << "Дата зав." << "Аппараты.ДатаИзготовления" << false;
        // For scales the same edit is labelled "Дата пов.", and the message must use that label.
        QTest::newRow("Дата пов. of scales") << "DataIzgotovlenia" << "Дата пов." << "Аппараты.ДатаИзготовления" << true;
        QTest::newRow("ДатаТО") << "DataTO" << "ДатаТО" << "Аппараты.ДатаТО" << false;
        QTest::newRow("contract date") << "DataDogovor" << "Дата" << "Заказчики.ДоговорДата" << false;
    }
    void refusedDateKeepsTheTyping()
    {
        QFETCH(QString, edit);
        QFETCH(QString, label);
        QFETCH(QString, column);
        QFETCH(bool, scales);
        Fixture f;
        f.client(100, "А", {scales ? 2 : 0});
        f.client(200, "Б", {scales ? 2 : 0});
        TBaza &b = f.open();
        // Switches to the scales register before the window is shown.
        if (scales) b.mnVesuClick();
        b.show();
        // The window must be active so the click and the keys go to the edit with the focus.
        QApplication::setActiveWindow(&b);
        QVERIFY(QTest::qWaitForWindowActive(&b));
        f.button("btEdit")->click();
        auto *e = f.find<QLineEdit>(edit.toUtf8().constData());
        e->setFocus();
        // The edit takes 31.02.2024 as typed, although that date does not exist.
        QTest::keyClicks(e, "31.02.2024");
        const QString message =
            QStringLiteral("Значение «31.02.2024» не подходит для поля «%1». Даты 31.02.2024 нет в календаре.").arg(label);
        // Splits, for example, "Аппараты.ДатаТО" into the table "Аппараты" and the column "ДатаТО"
        // for the count query.
        const QString table = column.section(u'.', 0, 0), field = column.section(u'.', 1);
        auto stored = [&]() {
            return f.t.scalar(QStringLiteral("SELECT count(*) FROM \"%1\" WHERE \"%2\" IS NOT NULL").arg(table, field)).toInt();
        };
        // Rows of the column holding a date before the save, for comparison after the refusal.
        const int before = stored();

        f.button("btSave")->click();
        QCOMPARE(f.asker.lastText(), message);
        QCOMPARE(e->text(), QStringLiteral("31.02.2024"));
        // The refused edit keeps its text and the focus, and the column still holds as many dates
        // as before.
        QCOMPARE(QApplication::focusWidget(), e);
        QCOMPARE(stored(), before);

        const int asked = f.asker.asked.size();
        // Moving to the next client is refused too, with the same message; the window stays on
        // client А in edit mode.
        f.button("ToolButton3")->click();
        QCOMPARE(f.asker.asked.size(), asked + 1);
        QCOMPARE(f.asker.lastText(), message);
        QCOMPARE(b.data().Klient.text("Имя"), QStringLiteral("А"));
        QVERIFY(f.button("btEdit")->isChecked());
        QCOMPARE(e->text(), QStringLiteral("31.02.2024"));

        e->selectAll();
        e->del();
        // 29.02.2024 exists, since 2024 is a leap year, so the save goes through without a further
        // message.
        QTest::keyClicks(e, "29.02.2024");
        f.button("btSave")->click();
        QCOMPARE(f.asker.asked.size(), asked + 1);
        // After the valid date the column holds a date in exactly one row.
        QCOMPARE(stored(), 1);
    }

    // The mechanic's number is 0 to 6; nothing else can be typed.
    void mechanicNumberIsZeroToSix()
    {
        Fixture f;
        f.client(100, "А", {0});
        TBaza &b = f.open();
        f.button("btEdit")->click();
        auto *m = f.find<QLineEdit>("Mehanik");
        // Pairs of typed text and resulting text: 99, 7 and a are refused outright, 6 stays, and
        // of 06 only the 0 is kept since a second digit is not accepted.
        for (const auto &[typed, shown] : {std::pair{"99", ""}, std::pair{"7", ""}, std::pair{"a", ""}, std::pair{"6", "6"},
                                           std::pair{"06", "0"}}) {
            m->clear();
            QTest::keyClicks(m, QString::fromUtf8(typed));
            QCOMPARE(m->text(), QString::fromUtf8(shown));
        }
        m->clear();
        QTest::keyClicks(m, "4");
        // The save writes the mechanic's number 4 to the device row.
        QVERIFY(b.btSaveClick());
        QCOMPARE(f.t.scalar("SELECT \"Механик\" FROM \"Аппараты\"").toInt(), 4);
    }

    // Locked fields look locked; typing into one tells, once, where editing is opened.
    void lockedFieldsInBrowseMode()
    {
        Fixture f;
        f.client(100, "А", {0});
        TBaza &b = f.open();
        b.show();
        QApplication::setActiveWindow(&b);
        QVERIFY(QTest::qWaitForWindowActive(&b));
        auto *name = f.find<QLineEdit>("NameKlient");
        auto *hint = f.find<QLabel>("LockedHint");
        QVERIFY(name->isReadOnly());
        // A read-only field is painted with the window colour, so it looks locked.
        QCOMPARE(name->palette().color(QPalette::Base), name->palette().color(QPalette::Window));
        QVERIFY(hint->text().isEmpty());
        // Panel 1 is set to 250, its widest.
        b.setStatusWidth(1, 250);   // the district panel at its widest: no debt
        name->setFocus();
        // Typing into the locked name changes nothing but fills the hint that points to the pencil
        // button.
        QTest::keyClicks(name, "x");
        QCOMPARE(name->text(), QStringLiteral("А"));
        QCOMPARE(hint->text(), QStringLiteral("Правка — карандаш"));
        // The hint fits beside the four panels without squeezing them.
        QCoreApplication::processEvents();
        int left = 0;
        // Each of the four status panels keeps its maximum width and starts at or after the right
        // edge of the one before.
        for (int i = 0; i < 4; ++i) {
            auto *panel = b.findChild<QLabel *>(QStringLiteral("StatusPanel%1").arg(i));
            QCOMPARE(panel->width(), panel->maximumWidth());
            QVERIFY(panel->x() >= left);
            left = panel->geometry().right() + 1;
        }
        QVERIFY(hint->x() >= left);
        // The hint starts after the fourth panel and its text fits within the label.
        QVERIFY(hint->fontMetrics().horizontalAdvance(hint->text()) <= hint->contentsRect().width());
        // A tooltip naming the edit button appears within 2 seconds.
        QVERIFY(QTest::qWaitFor([] { return QToolTip::isVisible(); }, 2000));
        QVERIFY(QToolTip::text().contains(QStringLiteral("«Редактирование» (карандаш)")));
        hint->clear();
        QTest::keyClicks(name, "x");
        // After the hint is cleared, a second keystroke does not fill it again.
        QVERIFY(hint->text().isEmpty());   // once
        f.button("btEdit")->click();
        // In edit mode the name is writable and its background differs from the window colour.
        QVERIFY(!name->isReadOnly());
        QVERIFY(name->palette().color(QPalette::Base) != name->palette().color(QPalette::Window));
    }

    // After "Создать" the operator types the client's name first.
    void createPutsTheCursorIntoTheName()
    {
        Fixture f;
        f.client(100, "А", {0});
        TBaza &b = f.open();
        b.show();
        QApplication::setActiveWindow(&b);
        QVERIFY(QTest::qWaitForWindowActive(&b));
        f.button("NewKlient")->click();
        // "Создать" leaves the focus in the client name.
        QCOMPARE(QApplication::focusWidget(), f.find<QLineEdit>("NameKlient"));
    }

    // A cell being typed into in the table browser is written when the program closes.
    void browserEditWrittenAtExit()
    {
        Fixture f;
        f.client(100, "А", {0});
        TBaza &b = f.open();
        b.show();
        // Opens the table browser.
        b.N8Click();
        TexploerMDB &x = *b.browser();
        QVERIFY(x.choose(QStringLiteral("Услуги")));
        auto *model = qobject_cast<DatasetModel *>(x.grid()->model());
        int column = 0;
        while (model->fieldAt(column) != QStringLiteral("Наименование")) ++column;
        x.grid()->setCurrentIndex(model->index(0, column));
        // An editor is opened on the first service's name and text is typed but not committed, so
        // only closing can write it.
        x.grid()->edit(model->index(0, column));
        auto *editor = x.grid()->viewport()->findChild<QLineEdit *>();
        QVERIFY(editor);
        editor->setText(QStringLiteral("ТО ККМ на выходе"));
        // Closing the window succeeds, writes the open cell and journals the exit as the last
        // line.
        QVERIFY(b.close());
        QCOMPARE(f.t.scalar("SELECT \"Наименование\" FROM \"Услуги\" ORDER BY \"Код\" LIMIT 1").toString(),
                 QStringLiteral("ТО ККМ на выходе"));
        QCOMPARE(f.journal().last(), QStringLiteral("Выход из программы"));
    }

    void mechanicIsRefused()
    {
        Fixture f;
        f.client(100, "Старый", {0});
        // The only account has the rights of a mechanic.
        f.t.exec(QStringLiteral("INSERT INTO \"Пользователи\" (\"Пользователь\", \"Пароль\", \"Права\") VALUES ('Петров', '', 'Механик')"));
        TBaza &b = f.open();
        b.NewKlientClick();
        // Neither creating a client nor adding a device does anything: the client table and the
        // device dataset keep one row each.
        b.NewKKMClick();
        QCOMPARE(f.t.scalar("SELECT count(*) FROM \"Заказчики\"").toInt(), 1);
        QCOMPARE(b.data().KKM.recordCount(), 1);
        f.button("btEdit")->setChecked(true);
        // Edit mode is refused too: the button is unchecked again and the name stays read-only.
        b.btEditClick();
        QVERIFY(!f.button("btEdit")->isChecked());
        QVERIFY(f.find<QLineEdit>("NameKlient")->isReadOnly());
    }

    void navigationAndPositions()
    {
        Fixture f;
        // Client А has two devices and an INN, Б neither an INN nor a second device, В an INN, and
        // the scales client belongs to another register.
        f.client(100, "А", {0, 0}, "1655000001");
        f.client(200, "Б", {0});
        f.client(300, "В", {0}, "1660123456");
        f.client(400, "Весы", {2});
        TBaza &b = f.open();
        // Joins status panels 0 to 2 and the client name, e.g. "1/3|Вахитовский|2/4|А": panel 0
        // holds the position among the register's three clients, panel 1 a district for clients
        // with an INN and stays empty for Б.
        auto at = [&]() {
            return QStringList({b.statusText(0), b.statusText(1), b.statusText(2), b.data().Klient.text("Имя")}).join(u'|');
        };
        QCOMPARE(at(), QStringLiteral("1/3|Вахитовский|2/4|А"));
        QCOMPARE(f.tabs(), QStringList({"Касби-02Ф", "Касби-02Ф"}));
        // ToolButton3 moves to the next client, ToolButton4 to the last, ToolButton2 to the
        // previous and ToolButton1 to the first.
        b.ToolButton3Click();
        QCOMPARE(at(), QStringLiteral("2/3||1/4|Б"));
        b.ToolButton4Click();
        QCOMPARE(at(), QStringLiteral("3/3|Советский|1/4|В"));
        b.ToolButton3Click();   // past the end: stays
        QCOMPARE(at(), QStringLiteral("3/3|Советский|1/4|В"));
        b.ToolButton2Click();
        QCOMPARE(at(), QStringLiteral("2/3||1/4|Б"));
        b.ToolButton1Click();
        QCOMPARE(at(), QStringLiteral("1/3|Вахитовский|2/4|А"));
        // Back on client А, the first device is selected again.
        QCOMPARE(b.data().KKM.recNo(), 1);

        // The refresh leaves edit mode and writes what was changed on the client left.
        f.button("btEdit")->setChecked(true);
        b.btEditClick();
        QVERIFY(!f.find<QLineEdit>("NameKlient")->isReadOnly());
        // In edit mode the name is writable and the comment field enabled.
        QVERIFY(f.find<QLineEdit>("Komentarius")->isEnabled());
        QVERIFY(b.data().Klient.setValue("Имя", QStringLiteral("А исправленный")).ok());
        b.ToolButton3Click();
        QVERIFY(!f.button("btEdit")->isChecked());
        QVERIFY(f.find<QLineEdit>("NameKlient")->isReadOnly());
        // After leaving edit mode the comment field stays writable while the name is locked again.
        QVERIFY(!f.find<QLineEdit>("Komentarius")->isReadOnly());
        // The name changed before moving is in the database.
        QCOMPARE(f.t.scalar("SELECT \"Имя\" FROM \"Заказчики\" WHERE \"№\" = 100").toString(), QStringLiteral("А исправленный"));
        // Each refresh runs the debt steps per device and the month grid through the save.
        QCOMPARE(f.debts.begins, f.debts.ends);
    }

    // No legal entity in the view: nothing to show, the last client's positions stay.
    void legalEntityFilterWithNoLegalEntity()
    {
        Fixture f;
        f.client(100, "А", {0});
        f.client(200, "Б", {0}, "1655000001");
        TBaza &b = f.open();
        // Moves to client Б, then sets panel 3 by hand to see whether the filter touches it.
        b.ToolButton3Click();
        b.setStatusText(3, QStringLiteral("300р."));
        const int devicesBefore = f.debts.devices;
        f.button("Juredich")->setChecked(true);
        b.JuredichClick();
        // Client Б has an INN but its legal-entity flag is 0, so the filter leaves no client,
        // device, payment or bill.
        QCOMPARE(b.data().Klient.recordCount(), 0);
        QCOMPARE(b.data().KKM.recordCount(), 0);
        QCOMPARE(b.data().Plata.recordCount(), 0);
        QCOMPARE(b.data().Schet.recordCount(), 0);
        QCOMPARE(f.tabs(), QStringList());
        QCOMPARE(f.debts.devices, devicesBefore);
        // All status panels keep what they showed for client Б, and no device refresh runs.
        QCOMPARE(b.statusText(0), QStringLiteral("2/2"));
        QCOMPARE(b.statusText(1), QString());
        QCOMPARE(b.statusText(2), QStringLiteral("1/2"));
        QCOMPARE(b.statusText(3), QStringLiteral("300р."));
        f.button("Juredich")->setChecked(false);
        b.JuredichClick();
        // Switching the filter off again shows the first of the two clients.
        QCOMPARE(b.statusText(0), QStringLiteral("1/2"));
    }

    // A client whose devices have gone: no tabs, no debt, no register save.
    void clientWithoutDevices()
    {
        Fixture f;
        f.client(100, "А", {0});
        f.client(200, "Б", {0});
        TBaza &b = f.open();
        // The devices of client Б are deleted under the open window, so it learns of it only when
        // it moves there.
        f.t.exec(QStringLiteral("DELETE FROM \"Аппараты\" WHERE \"№Заказчика\" = 200"));
        QVERIFY(b.data().Klient.setValue("Имя", QStringLiteral("А2")).ok());
        // The edit of client А is posted to the dataset before the move.
        b.data().Klient.post();
        const int saves = f.grid.updates, devices = f.debts.devices;
        b.ToolButton3Click();
        QCOMPARE(b.data().Klient.text("Имя"), QStringLiteral("Б"));
        QCOMPARE(f.tabs(), QStringList());
        QCOMPARE(f.debts.devices, devices);
        // Moving to a client without devices runs neither a device refresh nor a month-grid
        // update.
        QCOMPARE(f.grid.updates, saves);
        // Client 100 still has its old name in the database.
        QCOMPARE(f.t.scalar("SELECT \"Имя\" FROM \"Заказчики\" WHERE \"№\" = 100").toString(), QStringLiteral("А"));
    }

    void addDeviceToExistingClient()
    {
        Fixture f;
        f.client(100, "А", {0});
        f.client(200, "Б", {0});
        TBaza &b = f.open();
        // Begins counted so far, to show that adding a device runs no refresh.
        const int refreshes = f.debts.begins;
        b.NewKKMClick();
        // The new device's tab is named "Новый аппарат" and is selected, while navigation stays
        // enabled and the window is in edit mode.
        QCOMPARE(f.tabs(), QStringList({"Касби-02Ф", "Новый аппарат"}));
        QCOMPARE(b.tabs()->currentIndex(), 1);
        QCOMPARE(f.debts.begins, refreshes);
        QVERIFY(f.button("ToolButton3")->isEnabled());
        QVERIFY(f.button("btEdit")->isChecked());
        DataModule &d = b.data();
        QCOMPARE(d.KKM.recordCount(), 2);
        // A new device starts with no maintenance date, kind 0 and outside the archive.
        QVERIFY(d.KKM.value("ДатаТО").isNull());
        QCOMPARE(d.KKM.value("Тип").toInt(), 0);
        QCOMPARE(d.KKM.value("Архив"), QVariant(false));
        d.KKM.setValue("Модель", QStringLiteral("Штрих 2000Ф"));
        QVERIFY(b.btSaveClick());
        QCOMPARE(f.t.scalar("SELECT count(*) FROM \"Аппараты\" WHERE \"№Заказчика\" = 100").toInt(), 2);
        // The tab keeps its placeholder text after the save.
        QCOMPARE(f.tabs(), QStringList({"Касби-02Ф", "Новый аппарат"}));
        b.ToolButton3Click();
        b.ToolButton1Click();
        // Only after moving away and back does the tab show the saved model's first word, and
        // panel 2 reads 2/3.
        QCOMPARE(f.tabs(), QStringList({"Касби-02Ф", "Штрих"}));
        QCOMPARE(b.statusText(2), QStringLiteral("2/3"));
    }

    void tabSwitching()
    {
        Fixture f;
        f.client(100, "А", {0, 0, 0});
        TBaza &b = f.open();
        DataModule &d = b.data();
        QTabBar *tabs = b.tabs();
        // A comment is typed on the first device before another tab is chosen.
        QVERIFY(d.KKM.setValue("Коментарии", QStringLiteral("у окна")).ok());
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(2).center());
        // Clicking the third tab moves the device dataset to record 3, fills the device fields and
        // renames the payment list after its model.
        QCOMPARE(d.KKM.recNo(), 3);
        QCOMPARE(f.find<QLineEdit>("KodKKM")->text(), d.KKM.text("№"));
        QCOMPARE(f.find<QComboBox>("KKMmodel")->currentText(), QStringLiteral("Касби-02Ф №1003"));
        QCOMPARE(f.payments.caption, QStringLiteral("Лист оплат на Касби-02Ф №1003"));
        // The comment typed on the first device was written when the tab changed.
        QCOMPARE(f.t.scalar("SELECT count(*) FROM \"Аппараты\" WHERE \"Коментарии\" = 'у окна'").toInt(), 1);
        // No payment was being entered, so no months were saved.
        QCOMPARE(f.payments.savedMans, 0);
        const int selects = f.grid.selects, updates = f.grid.updates;

        // On the payment page while a payment is entered: the months typed are kept, the cells
        // opened again a moment later.
        b.btnOlpataClick();
        // A payment is being entered while the tab changes.
        f.payments.entering = true;
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(0).center());
        QCOMPARE(d.KKM.recNo(), 1);
        QCOMPARE(f.payments.savedMans, 1);
        // The months are saved and the grid updated once without selecting, and TimerTab is
        // started.
        QCOMPARE(f.grid.updates, updates + 1);
        QCOMPARE(f.grid.selects, selects);
        QVERIFY(b.findChild<QTimer *>("TimerTab")->isActive());
        // When TimerTab fires, the cells are written with the flag false and the timer stops.
        QTRY_COMPARE(f.grid.writes, QList<bool>({false}));
        QVERIFY(!b.findChild<QTimer *>("TimerTab")->isActive());

        // A click on the tab already shown refreshes it once.
        f.payments.entering = false;
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(0).center());
        // A click on the selected tab adds one grid update and one selection.
        QTRY_COMPARE(f.grid.updates, updates + 2);
        QCOMPARE(f.grid.selects, selects + 1);
        QCOMPARE(f.payments.savedMans, 1);

        // The keys and the wheel change the device exactly as a click does.
        QTest::keyClick(tabs, Qt::Key_Right);
        QCOMPARE(tabs->currentIndex(), 1);
        QCOMPARE(d.KKM.recNo(), 2);
        QCOMPARE(f.payments.caption, QStringLiteral("Лист оплат на Касби-02Ф №1002"));
        QWheelEvent down(tabs->tabRect(1).center(), tabs->mapToGlobal(tabs->tabRect(1).center()), QPoint(), QPoint(0, -120),
                         Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(tabs, &down);
        QCOMPARE(tabs->currentIndex(), 2);
        QCOMPARE(d.KKM.recNo(), 3);
        // The key and the wheel each add one grid update to the two counted above, giving updates
        // + 4.
        QCOMPARE(f.grid.updates, updates + 4);
    }

    void registerSwitch()
    {
        Fixture f;
        f.client(100, "Кассы", {0});
        f.client(200, "Весы", {2, 2});
        f.client(300, "Счётчики", {1});
        TBaza &b = f.open();
        // Lists the enabled device controls and labels, then the text of the date label after "|",
        // so one string shows what the register allows.
        auto enabled = [&f]() {
            QStringList out;
            for (const char *n : {"Mehanik", "regNom", "RegistrNamber", "PasvordKKM"})
                if (f.find<QLineEdit>(n)->isEnabled()) out << QString::fromUtf8(n);
            if (f.find<QComboBox>("VersionKKM")->isEnabled()) out << QStringLiteral("VersionKKM");
            if (f.find<QCheckBox>("DBCheckKvartal")->isEnabled()) out << QStringLiteral("DBCheckKvartal");
            if (f.find<QLabel>("LabelRegN")->isEnabled()) out << QStringLiteral("LabelRegN");
            if (f.find<QLabel>("LabelPasvord")->isEnabled()) out << QStringLiteral("LabelPasvord");
            return out.join(u' ') + u'|' + f.find<QLabel>("DataZav")->text();
        };
        const QString all = QStringLiteral("Mehanik regNom RegistrNamber PasvordKKM VersionKKM DBCheckKvartal LabelRegN LabelPasvord|Дата зав.");
        QCOMPARE(enabled(), all);

        b.mnVesuClick();
        QCOMPARE(b.registerCaption(), QStringLiteral("Весы"));
        QCOMPARE(b.data().Klient.text("Имя"), QStringLiteral("Весы"));
        QCOMPARE(f.tabs().size(), 2);
        QCOMPARE(b.statusText(2), QStringLiteral("2/2"));
        // In the scales register every listed control is disabled and the date label reads "Дата
        // пов.".
        QCOMPARE(enabled(), QStringLiteral("|Дата пов."));
        // Locking and unlocking the fields does not bring them back.
        f.button("btEdit")->setChecked(true);
        b.btEditClick();
        // Entering edit mode does not enable the controls that the scales register disabled.
        QCOMPARE(enabled(), QStringLiteral("|Дата пов."));

        b.mnSchetchikClick();
        QCOMPARE(b.data().Klient.text("Имя"), QStringLiteral("Счётчики"));
        // The counters register enables only the mechanic's number and the quarterly check.
        QCOMPARE(enabled(), QStringLiteral("Mehanik DBCheckKvartal|Дата зав."));

        // The archive choice is kept across the switch.
        f.button("btArhiv")->setChecked(true);
        QVERIFY(b.btArhivClick());
        // The archive prefixes the title with "Архив"; it holds no client here, since all were
        // created outside it.
        QCOMPARE(b.windowTitle(), QStringLiteral("Архив Мирав ООО «Техсервис-Казань»"));
        QCOMPARE(b.data().Klient.recordCount(), 0);
        b.mnKKMClick();
        QVERIFY(b.isArchive());
        // Switching to the ККМ register keeps the archive, whose rows come from "Klientархив".
        QCOMPARE(b.data().Klient.rowSource(), QStringLiteral("Klientархив"));
        f.button("btBaza")->setChecked(true);
        b.btArhivClick();
        QCOMPARE(b.windowTitle(), QStringLiteral("Мирав ООО «Техсервис-Казань»"));
        QCOMPARE(b.data().Klient.text("Имя"), QStringLiteral("Кассы"));
        // Back in the working base, client Кассы and every control are there again.
        QCOMPARE(enabled(), all);
    }

    void registerSwitchRefused_data()
    {
        // Each row says whether a bill or a payment is open and gives the message expected.
        QTest::addColumn<bool>("bill");
        QTest::addColumn<bool>("payment");
        QTest::addColumn<QString>("text");
        QTest::newRow("billing document") << true << false << "Невозможен переход в другую базу пока не сохраните Счёт - фактура!";
        // The message joins the bill's name and " документ " with the payment's name; with no bill
        // the empty bill part leaves two spaces, as the expected text shows.
        QTest::newRow("payment document") << false << true << "Невозможен переход в другую базу пока не сохраните  документ Кассовый чек!";
        QTest::newRow("both") << true << true << "Невозможен переход в другую базу пока не сохраните Счёт - фактура документ Кассовый чек!";
    }
    void registerSwitchRefused()
    {
        QFETCH(bool, bill);
        QFETCH(bool, payment);
        QFETCH(QString, text);
        Fixture f;
        f.client(100, "Кассы", {0});
        f.client(200, "Весы", {2});
        TBaza &b = f.open();
        f.billing.open = bill;
        f.payments.entering = payment;
        // An open document blocks the switch: one information message titled "Смена базы", and the
        // register and client stay as they were.
        b.mnVesuClick();
        QCOMPARE(f.asker.asked.size(), 1);
        QCOMPARE(f.asker.asked.first().title, QStringLiteral("Смена базы"));
        QCOMPARE(f.asker.asked.first().icon, Asker::Icon::Information);
        QCOMPARE(f.asker.lastText(), text);
        QCOMPARE(b.registerCaption(), QStringLiteral("ККМ"));
        QCOMPARE(b.data().Klient.text("Имя"), QStringLiteral("Кассы"));
    }

    // Reopening the views writes what is pending first; when the database refuses, nothing is
    // reopened and the edit stays.
    void registerSwitchWritesFirst()
    {
        Fixture f;
        f.client(100, "Кассы", {0});
        f.client(200, "Весы", {2});
        TBaza &b = f.open();
        // A pending name change is written before the views are reopened for the scales register.
        QVERIFY(b.data().Klient.setValue("Имя", QStringLiteral("Кассы и К")).ok());
        b.mnVesuClick();
        QCOMPARE(f.t.scalar("SELECT \"Имя\" FROM \"Заказчики\" WHERE \"№\" = 100").toString(), QStringLiteral("Кассы и К"));

        // From here on the database refuses any update of a client row.
        f.t.exec(QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON \"Заказчики\" BEGIN SELECT RAISE(ABORT, 'no'); END"));
        QVERIFY(b.data().Klient.setValue("Имя", QStringLiteral("Весы и К")).ok());
        f.button("btArhiv")->setChecked(true);
        // The switch to the archive fails, and the base button stays checked.
        QVERIFY(!b.btArhivClick());
        QVERIFY(f.button("btBaza")->isChecked());
        // The switch to ККМ fails as well: the scales register stays, the edit is still shown and
        // still pending.
        b.mnKKMClick();
        QCOMPARE(b.registerCaption(), QStringLiteral("Весы"));
        QCOMPARE(b.data().Klient.text("Имя"), QStringLiteral("Весы и К"));
        QVERIFY(b.data().Klient.hasPendingChanges());
        // Two messages were shown, the first titled "Мирав".
        QCOMPARE(f.asker.asked.size(), 2);
        QCOMPARE(f.asker.asked.first().title, QStringLiteral("Мирав"));
    }

    void layouts()
    {
        Fixture f;
        // The firm starts without monthly payment.
        f.firm({{"ЕжемесячнаяОплата", 0}});
        f.client(100, "А", {0});
        TBaza &b = f.open();
        b.show();
        QVERIFY(QTest::qWaitForWindowExposed(&b));
        auto *listOplat = b.findChild<QAction *>("ListOplatTO");
        auto tabsTop = [&b]() { return b.tabs()->mapTo(&b, QPoint(0, 0)).y(); };
        QVERIFY(!b.isMonthly());
        // Without monthly payment the window with its frame is 363 high and the tab bar starts at
        // 244; the payment panel is hidden, panel 1 is 250 wide and the payment list is disabled.
        QCOMPARE(b.height() + TBaza::kFrameHeight, 363);
        QCOMPARE(tabsTop(), 244);
        QVERIFY(!b.panelPlata()->isVisible());
        QCOMPARE(b.statusWidth(1), 250);
        QVERIFY(!listOplat->isEnabled());
        QCOMPARE(b.width(), TBaza::kWidth);

        // Ctrl+F5 toggles and stores at once.
        f.key(Qt::Key_F5, Qt::ControlModifier);
        QVERIFY(b.isMonthly());
        // With monthly payment the window grows to 525 and the tab bar moves to 410; the payment
        // panel shows and the payment list is enabled.
        QCOMPARE(b.height() + TBaza::kFrameHeight, 525);
        QCOMPARE(tabsTop(), 410);
        QVERIFY(b.panelPlata()->isVisible());
        QVERIFY(listOplat->isEnabled());
        // Each toggle is stored in the firm table at once.
        QCOMPARE(f.t.scalar("SELECT \"ЕжемесячнаяОплата\" FROM \"Фирма\"").toInt(), 1);
        f.key(Qt::Key_F5, Qt::ControlModifier);
        QVERIFY(!b.isMonthly());
        QCOMPARE(f.t.scalar("SELECT \"ЕжемесячнаяОплата\" FROM \"Фирма\"").toInt(), 0);
    }

    void pageKeysAndEnter()
    {
        Fixture f;
        f.client(100, "А", {0});
        TBaza &b = f.open();
        auto *notebook = b.findChild<QStackedWidget *>("Notebook1");
        f.key(Qt::Key_F2);
        // F2 opens the billing page at index 2 and checks its button, F3 the payment page at index
        // 1.
        QCOMPARE(notebook->currentIndex(), 2);
        QVERIFY(f.button("btnSchet")->isChecked());
        QCOMPARE(f.billing.pageClicks, 1);
        f.key(Qt::Key_F3);
        QCOMPARE(notebook->currentIndex(), 1);
        QCOMPARE(f.payments.pageClicks, 1);
        const int deselects = f.grid.deselects;
        f.key(Qt::Key_F1);
        QCOMPARE(notebook->currentIndex(), 0);
        QVERIFY(f.button("btnDog")->isChecked());
        // F1 returns to the contract page and deselects the month grid.
        QCOMPARE(f.grid.deselects, deselects + 1);

        f.key(Qt::Key_Return);
        // Return in browse mode opens the search dialog.
        QCOMPARE(f.dialogs.searches, 1);
        // Creating a client: no search, and the page keys are locked with their buttons.
        b.NewKlientClick();
        f.key(Qt::Key_Return);
        f.key(Qt::Key_F2);
        QCOMPARE(f.dialogs.searches, 1);
        QCOMPARE(notebook->currentIndex(), 0);
        // While creating, Return opens no search and F2 neither changes the page nor opens
        // billing.
        QCOMPARE(f.billing.pageClicks, 1);
    }

    void closing_data()
    {
        QTest::addColumn<bool>("payment");
        QTest::addColumn<bool>("bill");
        // Answers are given in the order asked: the payment question comes first, then the bill
        // question.
        QTest::addColumn<QList<int>>("answers");   // Asker::Answer
        QTest::addColumn<int>("questions");
        QTest::addColumn<bool>("closes");
        const int ok = int(Asker::Answer::Ok), cancel = int(Asker::Answer::Cancel);
        QTest::newRow("nothing open") << false << false << QList<int>() << 0 << true;
        QTest::newRow("both, OK twice") << true << true << QList<int>({ok, ok}) << 2 << true;
        QTest::newRow("Cancel on the second keeps it open") << true << true << QList<int>({ok, cancel}) << 2 << false;
        // Cancel on the payment followed by OK on the bill still closes, so the answer to the last
        // question decides.
        QTest::newRow("the last answer counts") << true << true << QList<int>({cancel, ok}) << 2 << true;
        QTest::newRow("payment only, Cancel") << true << false << QList<int>({cancel}) << 1 << false;
    }
    void closing()
    {
        QFETCH(bool, payment);
        QFETCH(bool, bill);
        QFETCH(QList<int>, answers);
        QFETCH(int, questions);
        QFETCH(bool, closes);
        Fixture f;
        f.client(100, "А", {0});
        TBaza &b = f.open();
        f.payments.entering = payment;
        f.billing.open = bill;
        // Queued answers for the exit questions.
        for (int a : answers) f.asker.answers.push_back(Asker::Answer(a));
        // A pending client edit, written only when the window really closes.
        QVERIFY(b.data().Klient.setValue("Имя", QStringLiteral("А при выходе")).ok());
        QSignalSpy closed(&b, &TBaza::closed);
        QCOMPARE(b.close(), closes);
        QCOMPARE(f.asker.asked.size(), questions);
        for (const auto &q : f.asker.asked) {
            QCOMPARE(q.title, QStringLiteral("Выход..."));
            QCOMPARE(q.buttons, Asker::Buttons::OkCancel);
        }
        if (payment) QCOMPARE(f.asker.asked.first().text, QStringLiteral("Сохранить оплату перед выходом из базы?"));
        if (bill) QCOMPARE(f.asker.asked.last().text, QStringLiteral("Сохранить счёт перед выходом из базы?"));
        // The bill is saved only when a bill is open and the last answer is OK.
        QCOMPARE(f.billing.saves, bill && answers.last() == int(Asker::Answer::Ok) ? 1 : 0);
        QCOMPARE(closed.size(), closes ? 1 : 0);
        QCOMPARE(f.journal().last() == QStringLiteral("Выход из программы"), closes);
        // The payment is saved only when a payment is open and the first answer is OK.
        QCOMPARE(f.payments.plataSaves, payment && answers.first() == int(Asker::Answer::Ok) ? 1 : 0);
        // The pending name reaches the database exactly when the window closes.
        QCOMPARE(f.t.scalar("SELECT \"Имя\" FROM \"Заказчики\"").toString() == QStringLiteral("А при выходе"), closes);
    }

    // Closing right after the start waits for the copy: it is whole and journalled before the exit.
    void closingWaitsForTheCopy()
    {
        Fixture f;
        f.firm({{"Резервирование", 1}});
        f.client(100, "А", {0});
        // Backup is on and activation starts the copy just before the close.
        TBaza &b = f.open(false);
        b.FormActivate();
        QVERIFY(b.close());
        // After the close no copy is running, and the backup line comes before the exit line.
        QVERIFY(!b.isBackupRunning());
        QCOMPARE(f.journal(), QStringList({"Запуск программы", "Резервирование базы данных", "Выход из программы"}));
        Database copy;
        // The backup file opens read-only and holds client А.
        QVERIFY(copy.open(QDir(f.t.folder()).filePath(QStringLiteral("miravs_15.03.2024.bak")), {}, Database::Access::ReadOnly).ok());
        QSqlQuery *q = nullptr;
        QVERIFY(copy.exec(QStringLiteral("SELECT \"Имя\" FROM \"Заказчики\""), {}, &q).ok());
        QVERIFY(q->next());
        QCOMPARE(q->value(0).toString(), QStringLiteral("А"));
        // Releases the query's result before the copy connection goes out of scope.
        q->finish();
    }

    // Changes the database refuses at closing are not dropped silently.
    void closingWhenWritesFail()
    {
        Fixture f;
        f.client(100, "А", {0});
        TBaza &b = f.open();
        // The database refuses every update of a client row, so the pending name cannot be written
        // at closing.
        f.t.exec(QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON \"Заказчики\" BEGIN SELECT RAISE(ABORT, 'no'); END"));
        QVERIFY(b.data().Klient.setValue("Имя", QStringLiteral("Б")).ok());
        // The second question is a Yes/No titled "Выход..."; "Нет" keeps the window open and
        // journals no exit.
        f.asker.answers = {Asker::Answer::Ok, Asker::Answer::No};
        QVERIFY(!b.close());
        QCOMPARE(f.asker.asked.size(), 2);
        QCOMPARE(f.asker.asked.last().title, QStringLiteral("Выход..."));
        QCOMPARE(f.asker.asked.last().buttons, Asker::Buttons::YesNo);
        QVERIFY(!f.journal().contains(QStringLiteral("Выход из программы")));
        // With "Да" to the same question the window closes and the exit is journalled.
        f.asker.answers = {Asker::Answer::Ok, Asker::Answer::Yes};
        QVERIFY(b.close());
        QCOMPARE(f.journal().last(), QStringLiteral("Выход из программы"));
    }

    void aboutBox()
    {
        Fixture f;
        f.client(100, "А", {0});
        TBaza &b = f.open();
        QString label;
        bool gameStarted = false, wasSplash = true;
        // Replaces the modal run of a dialog: the logo's label and mode are read, the game is
        // started with a right press and stopped with a left one, and Rejected is returned.
        f.asker.onDialog = [&](QDialog *d) {
            auto *logo = qobject_cast<TLogo *>(d);
            label = logo->label()->text();
            wasSplash = logo->isStartupSplash();
            auto *hot = logo->findChild<QWidget *>("Click");
            QTest::mousePress(hot, Qt::RightButton);
            // The game counts as started when the timer runs, the label reads "Счёт = 0" and the
            // ball is visible.
            gameStarted = logo->timer()->isActive() && logo->label()->text() == QStringLiteral("Счёт = 0") &&
                          logo->game().ballVisible();
            QTest::mousePress(hot, Qt::LeftButton);
            return int(QDialog::Rejected);
        };
        b.systemMenu()->actions().last()->trigger();
        QCOMPARE(f.asker.dialogs, QStringList({"Logo"}));
        // The about box shows the version from the build constants and is not the start-up splash.
        QCOMPARE(label, QStringLiteral("Версия %1.%2").arg(MIRAV_VERSION_MAJOR).arg(MIRAV_VERSION_MINOR));
        QVERIFY(gameStarted);
        QVERIFY(!wasSplash);
        // Closing stops the game and puts the label back.
        QVERIFY(!b.logo()->timer()->isActive());
        QVERIFY(!b.logo()->game().ballVisible());
        QCOMPARE(b.logo()->label()->geometry().left(), 235);
        QCOMPARE(b.logo()->label()->width(), 119);

        // F1 on the contract page opens it too; on another page F1 goes back to the contract page.
        f.asker.onDialog = nullptr;
        // On the contract page F1 opens the about box a second time.
        f.key(Qt::Key_F1);
        QCOMPARE(f.asker.dialogs, QStringList({"Logo", "Logo"}));
        f.key(Qt::Key_F2);
        f.key(Qt::Key_F1);
        QCOMPARE(b.findChild<QStackedWidget *>("Notebook1")->currentIndex(), 0);
        // From the billing page F1 only returns to the contract page and opens no dialog.
        QCOMPARE(f.asker.dialogs.size(), 2);
    }

    void menus()
    {
        Fixture f;
        f.client(100, "А", {0});
        TBaza &b = f.open();
        auto action = [&b](const char *name) { return b.findChild<QAction *>(QString::fromUtf8(name)); };
        // These four menu items are hidden, and NoPoverka and both call entries are disabled.
        QVERIFY(!action("mnAbouts")->isVisible());
        QVERIFY(!action("mnOtchet")->isVisible());
        QVERIFY(!action("mnGruppyItem")->isVisible());
        QVERIFY(!action("mnExportItem")->isVisible());
        QVERIFY(!action("NoPoverka")->isEnabled());
        QVERIFY(!action("mnVizovZurnal")->isEnabled() && !action("mnVizovEdit")->isEnabled());
        QCOMPARE(action("mnVizov")->shortcut(), QKeySequence(QStringLiteral("Ctrl+Q")));
        QCOMPARE(action("ListOplatTO")->shortcut(), QKeySequence(QStringLiteral("Ctrl+I")));
        QCOMPARE(action("SmenaPolzovatela")->shortcut(), QKeySequence(QStringLiteral("Ctrl+P")));
        QVERIFY(!b.isSystemMenuVisible());
        QCOMPARE(f.find<QLabel>("Polzovatel")->toolTip(), QStringLiteral("Дважды кликните для смены"));
        // The user label is empty when nobody has logged in and tells in its tooltip how to change
        // user.
        QCOMPARE(f.find<QLabel>("Polzovatel")->text(), QString());
        // "Завершение работы" only asks the window to close.
        QSignalSpy closed(&b, &TBaza::closed);
        action("mnExit")->trigger();
        // "Завершение работы" emits closed once, as a close does.
        QCOMPARE(closed.size(), 1);
    }
};

// Creates the application object the widgets need and runs every private slot of TstBaza as a
// test.
QTEST_MAIN(TstBaza)
#include "tst_baza.moc"
