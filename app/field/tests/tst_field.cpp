// The field service on the assembled program, offscreen: plans and their fill, the route sheet,
// service calls and their act, the verification at start-up and its notice.

#include "dates.h"
#include "editplan.h"
#include "field.h"
#include "fiscal.h"
#include "fiskal.h"
#include "fiskaledit.h"
#include "fieldreports.h"
#include "journaltexts.h"
#include "money.h"
#include "msgpoverka.h"
#include "paginator.h"
#include "payments.h"
#include "pechat.h"
#include "planmodel.h"
#include "programfixture.h"
#include "vizov.h"

#include <QAction>
#include <QComboBox>
#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableView>
#include <QTableWidget>
#include <QApplication>
#include <QTest>
#include <QTimer>
#include <QToolButton>

using namespace mirav;
using namespace mirav::field;
using report::Document;
using report::RunResult;

namespace {

using test::RecordingOutput;

// All text items of every page, page after page and in each page's item order; the tests slice
// this flat list by position.
QStringList texts(const Document &doc)
{
    QStringList out;
    for (const auto &page : doc.pages)
        for (const auto &item : page.items)
            if (item.kind == report::PageItem::Kind::Text) out << item.text();
    return out;
}

// The texts of one named element, one per occurrence, so a detail element yields one entry per
// printed row.
QStringList textsOf(const Document &doc, const QString &element)
{
    QStringList out;
    for (const auto &page : doc.pages)
        for (const auto *item : page.itemsOf(element)) out << item->text();
    return out;
}

// Texts of one detail row of the route sheet, left to right.
QStringList planLine(const Document &doc, int row)
{
    QStringList out;
    // The route sheet's detail band has 18 elements, QRDetail0 to QRDetail17. A row without one
    // gets an empty string from value(), so the list is always 18 long.
    for (int c = 0; c < 18; ++c) {
        const QString text = textsOf(doc, QStringLiteral("QRDetail%1").arg(c)).value(row - 1);
        // A cell too narrow for its text wraps it.
        out << (text.contains(u'\n') ? text.simplified() : text);
    }
    return out;
}

// Each test builds its own program over a fresh fixture database. The clock is fixed at 10:00 on
// the given day, 15.03.2024 unless a test passes another.
struct Fixture : test::ProgramFixture {
    RecordingOutput output;
    TField *field = nullptr;

    explicit Fixture(QDate today = QDate(2024, 3, 15)) : ProgramFixture({.now = QDateTime(today, QTime(10, 0, 0))})
    {
        // СообщениеПоверки is off by default, so the verification notice appears only in tests
        // that switch it on.
        firm({{"Резервирование", 0}, {"ЕжемесячнаяОплата", 1}, {"СообщениеПоверки", 0}});
    }
    void client(int number, const QString &name = {})
    {
        // Example: client(100) gives "Заказчик 100", contacts "тел. 100", contract №100 of
        // 01.06.2023 and a tariff of 150 roubles in Money::Scale units. The route sheet prints
        // these as "№100 01.06.2023" and "150".
        ProgramFixture::client(number, {{"Имя", name.isEmpty() ? QStringLiteral("Заказчик %1").arg(number) : name},
                                        {"Контакты", QStringLiteral("тел. %1").arg(number)}, {"Договор№", number % 1000},
                                        {"ДоговорДата", "2023-06-01"}, {"Тариф", 150 * Money::Scale}});
    }
    // kind: 0 cash register, 1 banknote counter, 2 scales.
    int device(int client, const QString &model, int mechanic, const QVariant &order = {}, int kind = 0,
               bool archived = false, const QVariant &made = {})
    {
        // Every device shares the same place, registration number, password, service date and
        // comment, so printed rows compare as fixed strings such as "1234  77" and "  у входа".
        return ProgramFixture::device(client, {{"Тип", kind}, {"Модель", model}, {"Механик", mechanic}, {"Порядок", order},
                                               {"Архив", archived ? 1 : 0}, {"Установка", "Баумана"}, {"ДатаИзготовления", made},
                                               {"Рег№", "1234"}, {"Пароль", "77"}, {"ДатаТО", "2023-07-01"}, {"Коментарии", "у входа"}});
    }
    void month(int device, const QString &label, const QVariant &roubles)
    {
        // Roubles become integer Money::Scale units. A null argument stores a null Оплата, which
        // counts as unpaid, unlike 0, which prints as 0.
        t.insert(QStringLiteral("Оплата"), {{"Код", device}, {"Месяц", label}, {"ДатаМ", monthLabelDate(label)->toString(Qt::ISODate)},
                                           {"Оплата", roubles.isNull() ? QVariant() : QVariant(qint64(roubles.toDouble() * Money::Scale))}});
    }
    QVariant deviceField(int device, const char *name)
    {
        // The column is read straight from the database, so it shows what was posted, not what a
        // grid displays.
        return t.scalar(QStringLiteral("SELECT \"%1\" FROM \"Аппараты\" WHERE \"№\" = ?").arg(QString::fromUtf8(name)), {device});
    }
    void assembled() override
    {
        field = &program->field();
        // The recorder replaces the printing output, so previews and prints become Documents the
        // tests can inspect.
        program->pechat().setOutput(&output);
        // Messages from printing go to the test asker, where lastText can see them.
        program->pechat().setMessenger([this](const QString &title, const QString &text) { asker.inform(nullptr, title, text); });
    }
    TEditPlan &plan(int mechanic)
    {
        // showPlan opens the plan window for the mechanic, and editPlan returns that window.
        field->showPlan(mechanic);
        return *field->editPlan();
    }
    // The devices of the plan window, in the grid's order, by model.
    QStringList planModels()
    {
        QStringList out;
        TEditPlan &p = *field->editPlan();
        // Column 4 of the grid is Модель.
        for (int r = 0; r < p.DBGrid1->model()->rowCount(); ++r) out << p.DBGrid1->model()->index(r, 4).data().toString();
        return out;
    }
    // A drive of `device`; replaced: its replacement date, or none while installed.
    void drive(int device, const QString &number, int months, const QString &registered, const QVariant &replaced = {})
    {
        // A null replaced date is bound as NULL, which marks the drive as still installed.
        t.exec("INSERT INTO \"ФН\" (\"№Аппарата\", \"НомерФН\", \"СрокМесяцев\", \"ДатаРегистрации\", \"ДатаЗамены\") "
               "VALUES (?, ?, ?, ?, ?)",
               {device, number, months, registered, replaced});
    }
    // The fiscal-drive notice is a TmsgPoverka found under the main window by its object name; the
    // result is null while none exists.
    TmsgPoverka *fnNotice() { return baza->findChild<TmsgPoverka *>(QStringLiteral("msgFN")); }
    Document producePlan()
    {
        auto doc = program->pechat().produce(QStringLiteral("Plan"));
        // qFatal stops the whole run, because a missing sheet leaves nothing to compare.
        if (!doc) qFatal("%s", qPrintable(doc.status().toString()));
        return doc.value();
    }
};

// Today is 15.03.2024 and drives are warned of 30 days ahead.
void fiscalDrivesFixture(Fixture &f)
{
    // Drive notices are on with 30 days' warning. The days noted on the following lines are
    // counted from 15.03.2024.
    f.t.exec("UPDATE \"Фирма\" SET \"СообщениеФН\" = 1, \"ДнейДоКонцаФН\" = 30, \"БазаТИП\" = 0");
    f.client(100, QStringLiteral("ООО «Весна»"));
    f.client(200, QStringLiteral("ИП Зимин"));
    f.drive(f.device(100, "Касби-02Ф №1", 1), "1000000000000001", 15, "2022-12-14");    // ended yesterday
    f.drive(f.device(100, "Касби-02Ф №2", 2), "1000000000000002", 13, "2023-02-15");    // ends today
    f.drive(f.device(200, "Касби-02Ф №3", 3), "1000000000000003", 36, "2021-04-14");    // in 30 days
    f.drive(f.device(200, "Касби-02Ф №4", 1), "1000000000000004", 15, "2023-01-15");    // in 31 days
    f.drive(f.device(200, "Касби-02Ф №5", 1), "1000000000000005", 13, "2023-01-31");    // 29.02.2024
    f.device(200, "Касби-02Ф №6", 4);                                                    // none
    f.drive(f.device(100, "Касби-02Ф №7", 1, {}, 0, true), "1000000000000007", 13, "2020-01-01");   // archived
    f.drive(f.device(100, "ВЛКТ-500 №8", 1, {}, 2), "1000000000000008", 13, "2020-01-01");          // scales
    // Device 9 has an old drive replaced in 2022 and a current one. Only the drive without
    // ДатаЗамены counts, so the report leaves device 9 out as far from its end.
    const int replaced = f.device(100, "Касби-02Ф №9", 1);
    f.drive(replaced, "1000000000000090", 13, "2020-01-01", "2022-06-01");
    f.drive(replaced, "1000000000000009", 36, "2022-06-01");                            // 01.06.2025
}

} // namespace

class TstField : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // ---------------------------------------------------------------------------------------
    // Plans

    void planHoldsTheMechanicsWorkingDevicesInVisitingOrder()
    {
        Fixture f;
        f.client(100);
        f.client(200);
        // Device 1 has Порядок 3, device 2 none, devices 3 and 7 have 1, device 4 is archived,
        // device 5 belongs to mechanic 2 and device 6 to mechanic 0.
        f.device(100, "Касби-02Ф №1", 1, 3);
        f.device(100, "Весы-2 №2", 1, {}, 2);
        f.device(200, "Счётчик №3", 1, 1, 1);
        f.device(200, "Касби-02Ф №4", 1, 1, 0, true);   // archived
        f.device(200, "Касби-02Ф №5", 2, 2);
        f.device(200, "Касби-02Ф №6", 0);
        f.device(100, "Касби-02Ф №7", 1, 1);
        f.open();

        TEditPlan &p = f.plan(1);
        QCOMPARE(p.windowTitle(), QStringLiteral("План Механика - 1"));
        QVERIFY(p.isVisible());
        // By Порядок, equal ones as inserted, without one last.
        QCOMPARE(f.planModels(), (QStringList{"Счётчик №3", "Касби-02Ф №7", "Касби-02Ф №1", "Весы-2 №2"}));
        // Panel 0 shows the row count, four: the counter and the scales count alongside cash
        // registers, the archived device does not.
        QCOMPARE(p.statusText(0), QStringLiteral("4"));
        QCOMPARE(f.journal().last(), QStringLiteral("Редактирование: План Механика - 1"));

        // N01 switches the same window to mechanic 0, the buffer, which holds only device 6.
        f.baza->findChild<QAction *>(QStringLiteral("N01"))->trigger();
        QCOMPARE(p.windowTitle(), QStringLiteral("Буфер планов Механиков"));
        QCOMPARE(f.planModels(), QStringList{"Касби-02Ф №6"});
        QCOMPARE(p.statusText(0), QStringLiteral("1"));
        QCOMPARE(f.journal().last(), QStringLiteral("Редактирование: Буфер планов Механиков"));
    }

    void gridEditsAreWrittenAtOnceAndSortedOnRefresh()
    {
        Fixture f;
        f.client(100);
        const int a = f.device(100, "Касби-02Ф №1", 1, 1);
        const int b = f.device(100, "Касби-02Ф №2", 1, 2);
        f.open();
        TEditPlan &p = f.plan(1);
        QAbstractItemModel *m = p.DBGrid1->model();

        // A later place in the route: written at once, the row stays where it is until a refresh.
        QVERIFY(m->setData(m->index(0, 1), QStringLiteral("5")));
        QCOMPARE(f.deviceField(a, "Порядок").toInt(), 5);
        QCOMPARE(f.planModels(), (QStringList{"Касби-02Ф №1", "Касби-02Ф №2"}));
        p.ToolButtonRefresh->click();
        // After the refresh, a (Порядок 5) follows b (Порядок 2).
        QCOMPARE(f.planModels(), (QStringList{"Касби-02Ф №2", "Касби-02Ф №1"}));

        // A mechanic out of range is refused; another mechanic moves the device.
        QVERIFY(!m->setData(m->index(0, 3), QStringLiteral("7")));
        QVERIFY(f.asker.lastText().contains(QStringLiteral("от 0 до 6")));
        QCOMPARE(f.deviceField(b, "Механик").toInt(), 1);
        // Row 0 is now b. Mechanic 3 is in range, so it is written, and after the refresh b has
        // left mechanic 1's plan.
        QVERIFY(m->setData(m->index(0, 3), QStringLiteral("3")));
        QCOMPARE(f.deviceField(b, "Механик").toInt(), 3);
        p.ToolButtonRefresh->click();
        QCOMPARE(f.planModels(), QStringList{"Касби-02Ф №1"});
        QCOMPARE(p.statusText(0), QStringLiteral("1"));
        // Panel 0 counts again on a click or a key in the grid.
        auto *panel = p.findChild<QLabel *>(QStringLiteral("StatusPanel0"));
        // The panel is emptied first so the comparisons prove that the click and the key each
        // rewrote it.
        panel->clear();
        QTest::mouseClick(p.DBGrid1->viewport(), Qt::LeftButton);
        QCOMPARE(p.statusText(0), QStringLiteral("1"));
        panel->clear();
        QTest::keyClick(p.DBGrid1, Qt::Key_Down);
        QCOMPARE(p.statusText(0), QStringLiteral("1"));
    }

    // The window goes with the program while a cell is being typed in; its grid must not ask
    // for rows that are already gone (AddressSanitizer tells).
    void programClosesWithAPlanCellBeingEdited()
    {
        Fixture f;
        f.client(100);
        f.device(100, "Касби-02Ф №1", 1, 1);
        f.open();
        TEditPlan &p = f.plan(1);
        QApplication::setActiveWindow(&p);
        QVERIFY(QTest::qWaitForWindowActive(&p));
        p.DBGrid1->setFocus();
        // Column 1 is Порядок. F2 opens its editor, and the typed "7" is still uncommitted when
        // the program is destroyed.
        p.DBGrid1->setCurrentIndex(p.DBGrid1->model()->index(0, 1));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F2);
        QWidget *editor = QApplication::focusWidget();
        QVERIFY(editor && editor != p.DBGrid1 && p.DBGrid1->isAncestorOf(editor));
        QTest::keyClicks(editor, "7");
        // Destroying the program here is the whole test: it passes when teardown neither crashes
        // nor reads freed rows.
        f.program.reset();
    }

    void fillTakesTheSixMonthsAndLeavesTheMainWindowAlone()
    {
        Fixture f;   // 15.03.2024: Декабрь-23 … Май-24
        f.client(100);
        const int a = f.device(100, "Касби-02Ф №1", 1, 1);
        const int b = f.device(100, "Касби-02Ф №2", 1, 2);
        // a: Декабрь-23 has no row, Январь-24 unpaid, Февраль-24 nothing owed, Март-24 paid; a
        // month outside the six is not read.
        f.month(a, "Январь-24", {});
        f.month(a, "Февраль-24", 0);
        f.month(a, "Март-24", 150.5);
        f.month(a, "Июнь-24", 99);
        // b has only Май-24, the last of the six, which lands in tM2.
        f.month(b, "Май-24", 300);
        TBaza &baza = f.open();

        // A payment document is being entered on the main window, with a month typed.
        auto &pay = f.program->payments();
        // The payment page is opened and a document is typed but not saved, so the fill can be
        // checked to neither save nor end it.
        baza.btnOlpataClick();
        pay.page()->ToolButton27->click();
        QTest::keyClicks(pay.page()->NomerPlata, "12");
        QTest::keyClicks(pay.page()->DataPlata, "14.03.2024");
        QTest::keyClicks(pay.grid()->Mans(9), "150");
        // The row counts are taken before the fill to compare against afterwards.
        const int monthRows = f.count("Оплата");
        const int paymentDocs = f.count("Платёжка");

        TEditPlan &p = f.plan(1);
        QVERIFY(p.CreateOplat());
        const QStringList fields = planMonthFields();
        // The order follows planMonthFields, tM-3 to tM2. Декабрь-23 has no row and Январь-24 a
        // null, so both are null; Февраль-24 stays 0; Март-24 is 150.5 roubles in Money::Scale
        // units; Апрель-24 and Май-24 have no rows.
        const QVariantList expectA = {QVariant(), QVariant(), 0, 150.5 * Money::Scale, QVariant(), QVariant()};
        for (int j = 0; j < 6; ++j) {
            const QVariant va = f.deviceField(a, fields[j].toUtf8().constData());
            // Null-ness is compared first because a null and a 0 both convert to 0.
            QCOMPARE(va.isNull(), expectA[j].isNull());
            if (!va.isNull()) QCOMPARE(va.toLongLong(), expectA[j].toLongLong());
        }
        QCOMPARE(f.deviceField(b, "tM2").toLongLong(), 300 * Money::Scale);
        QVERIFY(f.deviceField(b, "tM0").isNull());

        // Nothing of the payment being entered was written, stamped or ended.
        QCOMPARE(f.count("Оплата"), monthRows);
        QCOMPARE(f.count("Платёжка"), paymentDocs);
        // The unsaved document can still be saved, and its typed sum is untouched.
        QVERIFY(pay.savePlataEnabled());
        QCOMPARE(pay.grid()->Mans(9)->text(), QStringLiteral("150"));
        // No Оплата row was given a № during the fill.
        QCOMPARE(f.t.scalar("SELECT count(*) FROM \"Оплата\" WHERE \"№\" IS NOT NULL").toInt(), 0);

        // The sheet prints the values just filled: no row and unpaid empty, 0 as 0.
        p.PreviewClick();
        QCOMPARE(f.output.previews.size(), 1);
        const QStringList line = planLine(f.output.previews.first(), 1);
        // Columns 9 to 14 of the printed line are the six months; 150.5 prints with a decimal
        // comma, as "150,5".
        QCOMPARE(line.mid(9, 6), (QStringList{"", "", "0", "150,5", "", ""}));
    }

    // Another desk or a tool changes the plan columns after this desk read them.
    void fillWritesEveryMonthOverWhatOthersLeft()
    {
        Fixture f;   // 15.03.2024: Декабрь-23 … Май-24
        f.client(100);
        const int a = f.device(100, "Касби-02Ф №1", 1, 1);
        f.month(a, "Март-24", 150.5);
        f.month(a, "Май-24", {});
        f.open();
        TEditPlan &p = f.plan(1);
        QVERIFY(p.CreateOplat());
        // The same figure as read, a figure where the month is empty, and a month the fill changes.
        f.t.exec("UPDATE \"Аппараты\" SET \"tM0\" = 999, \"tM-3\" = 5, \"tM2\" = 7 WHERE \"№\" = ?", {a});
        // Май-24 now has 300 roubles, so the second fill must change tM2.
        f.t.exec("UPDATE \"Оплата\" SET \"Оплата\" = ? WHERE \"Код\" = ? AND \"Месяц\" = 'Май-24'", {300 * Money::Scale, a});
        // Because every month is written, the second fill restores tM0 to 150.5, clears tM-3,
        // which has no Оплата row, and takes 300 into tM2.
        QVERIFY(p.CreateOplat());
        QCOMPARE(f.deviceField(a, "tM0").toLongLong(), qint64(150.5 * Money::Scale));
        QVERIFY(f.deviceField(a, "tM-3").isNull());
        QCOMPARE(f.deviceField(a, "tM2").toLongLong(), 300 * Money::Scale);
        p.PreviewClick();
        QCOMPARE(planLine(f.output.previews.last(), 1).mid(9, 6), (QStringList{"", "", "", "150,5", "", "300"}));
        // No message was shown: overwriting the values left by others raised no conflict.
        QVERIFY(f.asker.lastText().isEmpty());
    }

    void cancelAfterOneRowKeepsItAndShowsNothing()
    {
        Fixture f;
        f.client(100);
        const int a = f.device(100, "Касби-02Ф №1", 1);
        const int b = f.device(100, "Касби-02Ф №2", 1);
        f.month(a, "Март-24", 100);
        f.month(b, "Март-24", 200);
        f.open();
        TEditPlan &p = f.plan(1);
        // "отмена" is pressed while the first row is being filled.
        QObject::connect(p.ProgressBar1, &QProgressBar::valueChanged, p.Cancel, [&p](int row) {
            QVERIFY(p.ProgressBar1->isVisible() && p.Cancel->isVisible() && p.LabelLoad->isVisible());
            if (row == 1) QTimer::singleShot(0, p.Cancel, &QPushButton::click);
        });
        p.PreviewClick();
        // A cancelled fill produces no preview.
        QVERIFY(f.output.previews.isEmpty());
        QCOMPARE(f.deviceField(a, "tM0").toLongLong(), 100 * Money::Scale);
        QVERIFY(f.deviceField(b, "tM0").isNull());
        // The progress bar, the cancel button and the label show only while filling, and they are
        // hidden again after the cancel.
        QVERIFY(!p.ProgressBar1->isVisible() && !p.Cancel->isVisible() && !p.LabelLoad->isVisible());
        QVERIFY(!p.isFilling());
    }

    void routeSheetPage()
    {
        // On 10.02.2024 the six months run from Ноябрь-23 to Апрель-24.
        Fixture f(QDate(2024, 2, 10));
        f.client(100, QStringLiteral("ООО «Весна»"));
        // Device a has Порядок 2 and the other device 1, so the other one prints first. a's street
        // is then made too long for its cell.
        const int a = f.device(100, "Касби-02Ф №1", 4, 2);
        f.device(100, "Касби-02Ф №2", 4, 1);
        f.month(a, "Апрель-24", 150);
        f.t.exec("UPDATE \"Аппараты\" SET \"Установка\" = 'ул. Машиностроителей-Революционная' WHERE \"№\" = ?", {a});
        f.open();
        TEditPlan &p = f.plan(4);
        QVERIFY(p.CreateOplat());
        const Document doc = f.producePlan();
        QCOMPARE(doc.pages.size(), 1);
        QVERIFY(doc.pages.first().landscape);
        const QStringList all = texts(doc);
        // The first texts are the title with the mechanic's number, the month title for the day,
        // and the firm's name from the fixture.
        QCOMPARE(all.mid(0, 3), (QStringList{"План Механика №4", "Февраль 2024 г.", "ООО «Техсервис-Казань»"}));
        const QStringList headings = {"№", "   Место установки", "Заказчик", "ИНН и тел.", "ККМ", "Р.№/Пар.", "Догог.",
                                      "Тариф", "Дата ТО", "месячные оплаты за ТО", "Ноябрь-23", "Декабрь-23",
                                      "Январь-24", "Февраль-24", "Март-24", "Апрель-24", "Заключение", "День", "Подпись"};
        QCOMPARE(all.mid(3, headings.size()), headings);
        // Row 1 is the device with Порядок 1: its number, place, client, contacts, model,
        // registration and password, contract, tariff and service date, then six empty months, the
        // comment and two empty cells.
        QCOMPARE(planLine(doc, 1), (QStringList{"1.", " Баумана", "ООО «Весна»", "тел. 100", "Касби-02Ф №2", "1234  77",
                                                 "№100 01.06.2023", "150", "01.07.2023", "", "", "", "", "", "",
                                                 "  у входа", "", ""}));
        QCOMPARE(planLine(doc, 2).mid(0, 1), QStringList{"2."});
        QCOMPARE(planLine(doc, 2).value(14), QStringLiteral("150"));   // Апрель-24, the last month
        // A street too long for its cell breaks after its hyphen, and its words stay whole.
        const QString street = textsOf(doc, "QRDetail1").value(1);
        QVERIFY(street.contains(u'\n'));
        QCOMPARE(QString(street).replace(QStringLiteral("-\n"), QStringLiteral("-")).replace(u'\n', u' '),
                 QStringLiteral(" ул. Машиностроителей-Революционная"));
        // The page ends with the mechanic's label, the date of the data and the page number.
        QCOMPARE(all.mid(all.size() - 3),
                 (QStringList{"Механик №4", "     Данные от 10.02.2024 г.", "Страница 1"}));
    }

    void emptyPlanPrintsItsNumberAndHeadingsOnly()
    {
        Fixture f;
        f.client(100);
        f.device(100, "Касби-02Ф №1", 1);
        f.open();
        // Mechanic 5 has no devices, so the grid is empty and the status shows 0.
        TEditPlan &p = f.plan(5);
        QCOMPARE(p.statusText(0), QStringLiteral("0"));
        p.PrintClick();
        QCOMPARE(f.output.prints.size(), 1);
        const Document &doc = f.output.prints.first();
        QCOMPARE(textsOf(doc, "QRLabelPlan"), QStringList{"План Механика №5"});
        QCOMPARE(textsOf(doc, "QRLabelMehanik"), QStringList{"Механик №5"});
        // No detail rows are printed, but the month headings are still filled; M2 is Май-24 for
        // 15.03.2024.
        QVERIFY(textsOf(doc, "QRDetail0").isEmpty());
        QCOMPARE(textsOf(doc, "M2"), QStringList{"Май-24"});
    }

    void planWindowTakesItsWidthAndClosesOnEsc()
    {
        Fixture f;
        f.client(100);
        f.device(100, "Касби-02Ф №1", 1, 1);
        f.open();
        TEditPlan &p = f.plan(1);
        p.showNormal();
        // The window is 1920 pixels wide. The first five columns take 197 + 50 + 224 + 50 + 150 =
        // 671 pixels, and column 5 gets the rest, well over 1000.
        p.setGeometry(0, 0, 1920, 1040);
        QVERIFY(QTest::qWaitForWindowActive(&p));
        // The other columns keep their widths; the comments take the rest of the window's width.
        const QHeaderView *header = p.DBGrid1->horizontalHeader();
        for (int c = 0; c < 5; ++c) QCOMPARE(header->sectionSize(c), PlanModel::columnWidth(c));
        QCOMPARE(header->length(), p.DBGrid1->viewport()->width());
        QVERIFY(header->sectionSize(5) > 1000);

        // Esc in a cell editor only leaves the cell; Esc on the grid closes the window.
        p.DBGrid1->setFocus();
        // Column 5 is Коментарии; its editor is a QLineEdit.
        p.DBGrid1->setCurrentIndex(p.DBGrid1->model()->index(0, 5));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F2);
        QVERIFY(qobject_cast<QLineEdit *>(QApplication::focusWidget()));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QVERIFY(p.isVisible());
        QCOMPARE(QApplication::focusWidget(), p.DBGrid1);
        // The second Esc reaches the grid itself and closes the window.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QVERIFY(!p.isVisible());

        // The tool bar's close command does the same.
        p.setGeometry(0, 0, 1920, 1040);
        // Opening plan 1 again shows the same window that the Esc above hid.
        f.plan(1);
        QVERIFY(p.isVisible() && p.ToolButtonClose->isVisible());
        QTest::mouseClick(p.ToolButtonClose, Qt::LeftButton);
        QVERIFY(!p.isVisible());
    }

    // The device panel's route place belongs to the current device, not to the plan's row.
    void orderEditFollowsTheCurrentDevice()
    {
        Fixture f;
        f.client(100);
        f.client(200);
        const int first = f.device(100, "Касби-02Ф №1", 1, 1);
        const int other = f.device(200, "Касби-02Ф №2", 1, 2);
        TBaza &baza = f.open();
        TEditPlan &p = f.plan(1);
        // Row 1 of the plan is the other client's device, with Порядок 2, while the main window's
        // current device stays the first one.
        p.DBGrid1->setCurrentIndex(p.DBGrid1->model()->index(1, 0));   // the plan stands on the other client's device
        QCOMPARE(baza.data().KKM.value(QStringLiteral("№")).toInt(), first);
        auto *order = baza.findChild<QLineEdit *>(QStringLiteral("Poriadok"));
        QVERIFY(order);
        QCOMPARE(order->text(), QStringLiteral("1"));
        // btEdit puts the panel into editing; 7 is typed into the cleared field and saved.
        baza.findChild<QToolButton *>(QStringLiteral("btEdit"))->click();
        order->clear();
        QTest::keyClicks(order, "7");
        QVERIFY(baza.btSaveClick());
        // The saved place goes to the main window's current device; the device on the plan's
        // current row keeps 2.
        QCOMPARE(f.deviceField(first, "Порядок").toInt(), 7);
        QCOMPARE(f.deviceField(other, "Порядок").toInt(), 2);
    }

    // ---------------------------------------------------------------------------------------
    // Service calls

    void callIsStoredAndJournalled()
    {
        Fixture f;
        f.client(100, QStringLiteral("ООО «Весна»"));
        f.device(100, "Касби-02Ф №1", 3);
        const int device = f.device(100, "Касби-02Ф №2", 2);
        TBaza &baza = f.open();
        // Tab 1 is selected and Tabs1MouseUp is run as after a click on it, before the call
        // command is used.
        f.baza->tabs()->setCurrentIndex(1);
        baza.Tabs1MouseUp();
        QStringList shown;
        // The dialog hook records what the call dialog was filled with, then changes the mechanic
        // and the reason and saves.
        f.asker.onDialog = [&](QDialog *d) {
            auto &v = static_cast<TVizov &>(*d);
            shown << v.windowTitle() << v.Meh->text() << v.TimeV->text() << v.DataV->text() << v.ComboBox1->currentText();
            v.Meh->setText(QStringLiteral("4"));
            v.ComboBox1->setCurrentText(QStringLiteral("Сбилась дата"));
            v.ToolButtonSave->click();
            return v.result();
        };
        QAction *call = baza.findChild<QAction *>(QStringLiteral("mnVizov"));
        // The call command is bound to Ctrl+Q.
        QCOMPARE(call->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));
        call->trigger();
        QCOMPARE(f.asker.dialogs, QStringList{"Vizov"});
        // The defaults are the current device's mechanic 2, the fixture clock's 10:00:00 and
        // 15.03.2024, and an empty reason.
        QCOMPARE(shown, (QStringList{"Вызов электромеханика", "2", "10:00:00", "15.03.2024", ""}));
        QCOMPARE(f.count("Вызов"), 1);
        QSqlQuery *q = nullptr;
        // The stored row holds the typed mechanic 4, client 100 and the current device, not the
        // first device.
        f.t.db().exec("SELECT \"Дата\", \"Время\", \"Механик\", \"КлиентКод\", \"ККМкод\", \"Пользователь\", \"Вызов\" FROM \"Вызов\"", {}, &q);
        QVERIFY(q->next());
        QCOMPARE(q->value(0).toString(), QStringLiteral("2024-03-15"));
        QCOMPARE(q->value(1).toString(), QStringLiteral("10:00:00"));
        QCOMPARE(q->value(2).toInt(), 4);
        QCOMPARE(q->value(3).toInt(), 100);
        QCOMPARE(q->value(4).toInt(), device);
        QCOMPARE(q->value(5).toString(), QString());
        QCOMPARE(q->value(6).toString(), QStringLiteral("Сбилась дата"));
        // finish releases the query before the database is used again.
        q->finish();
        QCOMPARE(f.journal().last(), QStringLiteral("Вызов механика 4"));
    }

    // The database refuses the first save; the operator saves again once it takes writes.
    void refusedCallIsNotWrittenTwice()
    {
        Fixture f;
        f.client(100);
        f.device(100, "Касби-02Ф №1", 3);
        f.open();
        // The trigger makes every insert into Вызов fail, as if the database refused writes.
        f.t.exec("CREATE TRIGGER refuse BEFORE INSERT ON \"Вызов\" BEGIN SELECT RAISE(ABORT, 'отказ'); END");
        bool keptOpen = false;
        f.asker.onDialog = [&](QDialog *d) {
            auto &v = static_cast<TVizov &>(*d);
            v.show();
            v.ToolButtonSave->click();
            // After the refused save, the dialog must still be visible and not accepted.
            keptOpen = v.isVisible() && v.result() == QDialog::Rejected;
            f.t.exec("DROP TRIGGER refuse");
            v.ToolButtonSave->click();
            return v.result();
        };
        f.field->serviceCall();
        QVERIFY(keptOpen);
        // One message for the refusal and none for the second save.
        QCOMPARE(f.asker.asked.size(), 1);   // the refusal, told once
        QCOMPARE(f.count("Вызов"), 1);
        // A single row and a single journal line: the refused attempt left neither behind.
        QCOMPARE(f.journal().filter(QStringLiteral("Вызов механика")).size(), 1);
    }

    void badCallInputStoresNothing_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("text");
        // A mechanic must be a number from 0 to 6, a time a real clock time and a date a real day;
        // 31.04.2024 does not exist.
        QTest::newRow("mechanic 9") << "Meh" << "9";
        QTest::newRow("mechanic text") << "Meh" << "Иванов";
        QTest::newRow("time") << "TimeV" << "25:10";
        QTest::newRow("date") << "DataV" << "31.04.2024";
    }
    void badCallInputStoresNothing()
    {
        QFETCH(QString, control);
        QFETCH(QString, text);
        Fixture f;
        f.client(100);
        f.device(100, "Касби-02Ф №1", 3);
        f.open();
        const int journalLines = f.journal().size();
        bool stillOpen = true;
        QString focused;
        f.asker.onDialog = [&](QDialog *d) {
            auto &v = static_cast<TVizov &>(*d);
            v.show();
            v.findChild<QLineEdit *>(control)->setText(text);
            // Save, preview and print must each refuse the bad input, keep the dialog open and put
            // the focus back on the bad field.
            for (QToolButton *b : {v.ToolButtonSave, v.ToolButtonPreview, v.ToolButtonPrint}) {
                b->click();
                stillOpen = stillOpen && v.result() == QDialog::Rejected && v.isVisible();
                focused += v.focusWidget() ? v.focusWidget()->objectName() + u' ' : QStringLiteral("? ");
            }
            v.reject();
            return v.result();
        };
        f.field->serviceCall();
        QVERIFY(stillOpen);
        // Three messages, one for each button.
        QCOMPARE(f.asker.asked.size(), 3);
        QCOMPARE(focused.trimmed(), (QStringList{control, control, control}.join(u' ')));
        QCOMPARE(f.count("Вызов"), 0);
        // Nothing was stored, journalled, previewed or printed.
        QCOMPARE(f.journal().size(), journalLines);
        QVERIFY(f.output.previews.isEmpty() && f.output.prints.isEmpty());
    }

    void printStoresOnlyWhenItPrinted_data()
    {
        QTest::addColumn<int>("result");
        QTest::addColumn<bool>("stored");
        // Only a finished print stores the call; a missing printer or a cancelled print leaves
        // nothing.
        QTest::newRow("printed") << int(RunResult::Done) << true;
        QTest::newRow("no printer") << int(RunResult::NoPrinter) << false;
        QTest::newRow("cancelled") << int(RunResult::Cancelled) << false;
    }
    void printStoresOnlyWhenItPrinted()
    {
        QFETCH(int, result);
        QFETCH(bool, stored);
        Fixture f;
        f.client(100);
        f.device(100, "Касби-02Ф №1", 3);
        f.open();
        f.output.printResult = RunResult(result);
        bool closed = false;
        f.asker.onDialog = [&](QDialog *d) {
            auto &v = static_cast<TVizov &>(*d);
            v.show();
            v.ToolButtonPreview->click();   // a preview alone stores nothing
            // If the preview already stored a row, the hook gives up early, and the later counts
            // disagree with every expectation.
            if (f.count("Вызов") != 0) return -1;
            v.ToolButtonPrint->click();
            // The print closes the dialog as accepted only when it printed; otherwise the hook
            // rejects the dialog itself.
            closed = v.result() == QDialog::Accepted;
            if (!closed) v.reject();
            return v.result();
        };
        f.field->serviceCall();
        QCOMPARE(f.output.previews.size(), 1);
        QCOMPARE(closed, stored);
        QCOMPARE(f.count("Вызов"), stored ? 1 : 0);
        QCOMPARE(f.journal().last() == QStringLiteral("Вызов механика 3"), stored);
    }

    void mechanicIsRefusedThenAnOperatorCalls()
    {
        Fixture f;
        f.account("Петров П.П.", "Механик", "m");
        f.account("Орлова О.О.", "Оператор", "o");
        f.client(100);
        f.device(100, "Касби-02Ф №1", 3);
        f.asker.onDialog = [](QDialog *) { return int(QDialog::Rejected); };   // start-up login left alone
        f.open();
        Session &s = f.baza->session();
        // The mechanic's account is made current and authenticated, so the call is refused to him
        // first.
        s.setCurrentAccount(1);
        s.setAuthenticated(true);
        QStringList dialogs;
        f.asker.onDialog = [&](QDialog *d) {
            dialogs << d->objectName();
            if (d->objectName() == QStringLiteral("Vizov")) {
                static_cast<TVizov *>(d)->ToolButtonSave->click();
                return d->result();
            }
            s.setCurrentAccount(2);   // the login offered on refusal: an operator logs in
            s.setAuthenticated(true);
            return int(QDialog::Accepted);
        };
        f.asker.dialogs.clear();
        f.field->serviceCall();
        // Two dialogs: the login offered on the refusal, then the call dialog.
        QCOMPARE(dialogs.size(), 2);
        QCOMPARE(dialogs.last(), QStringLiteral("Vizov"));
        // The stored user is the operator who logged in, not the refused mechanic.
        QCOMPARE(f.t.scalar("SELECT \"Пользователь\" FROM \"Вызов\"").toString(), QStringLiteral("Орлова О.О."));
    }

    void noDeviceNoDialog()
    {
        Fixture f;
        f.open();
        f.field->serviceCall();
        QVERIFY(f.asker.dialogs.isEmpty());
        // With no device there is nothing to call to: a message appears and no dialog opens.
        QCOMPARE(f.asker.lastText(), QStringLiteral("Нет аппарата, к которому можно вызвать механика."));
        QCOMPARE(f.count("Вызов"), 0);
    }

    void callActPage_data()
    {
        QTest::addColumn<QVariant>("price");   // roubles; null: no such row
        QTest::addColumn<QString>("printed");
        // 350 roubles prints as "350,00 р." and 350.5 as "350,50 р."; without the service row, the
        // price cell names the contract instead.
        QTest::newRow("whole") << QVariant(350) << "350,00 р.";
        QTest::newRow("kopecks") << QVariant(350.5) << "350,50 р.";
        QTest::newRow("no row") << QVariant() << "Договор ТО";
    }
    void callActPage()
    {
        QFETCH(QVariant, price);
        QFETCH(QString, printed);
        Fixture f;
        // The price is set, or the row removed, before the program opens, so the act reads this
        // state.
        if (price.isNull())
            f.t.exec("DELETE FROM \"Услуги\" WHERE \"Наименование\" = 'Вызов технического специалиста'");
        else
            f.t.exec("UPDATE \"Услуги\" SET \"Цена\" = ? WHERE \"Наименование\" = 'Вызов технического специалиста'",
                     {qint64(price.toDouble() * Money::Scale)});
        f.client(100, QStringLiteral("ООО «Весна»"));
        f.device(100, "Касби-02Ф №77", 3);
        f.open();
        f.asker.onDialog = [&](QDialog *d) {
            auto &v = static_cast<TVizov &>(*d);
            v.ComboBox1->setCurrentText(QStringLiteral("Провести ТО"));
            v.ToolButtonPrint->click();
            return v.result();
        };
        f.field->serviceCall();
        QCOMPARE(f.output.prints.size(), 1);
        const Document &doc = f.output.prints.first();
        QCOMPARE(textsOf(doc, "QRLabelAkt").size(), 2);   // two copies in one job
        QCOMPARE(textsOf(doc, "QRLabelPrice"), (QStringList{printed, printed}));
        QCOMPARE(textsOf(doc, "QRLabelSum"), (QStringList{printed, printed}));
        // The price list is whole again.
        QVERIFY(f.baza->data().ListUslugi.filter().isEmpty());

        // One copy, top to bottom (wrapped lines joined, empty cells left out).
        QStringList one;
        // Wrapped lines are joined with spaces and empty texts are dropped, giving one flat list
        // for the whole document.
        for (QString text : texts(doc)) {
            text.replace(u'\n', u' ');
            if (!text.isEmpty()) one << text;
        }
        // indexOf from 1 finds the second copy's АКТ, so the slice holds exactly the first copy.
        one = one.mid(0, one.indexOf(QStringLiteral("АКТ"), 1));
        const QStringList expected = {
            "АКТ", "вызов специалиста", "Мы, нижеподписавшиеся. Ответственное лицо Заказчика:", "ООО «Весна»",
            "с одной стороны и ответсвенное лицо Исполителя: ООО «Техсервис-Казань», с другой стороны, составили акт о "
            "нижеследующем:",
            "1. Исполнитель произвёл выезд по заявке отвественного лица Заказчика, по адресу: ", "Баумана",
            "2. Оператор (ответственное лицо Исполнителя) приявший вызов:",
            "3. Причина вызова:", "Провести ТО", "4. Номер механика отправленного на вызов:", "3",
            "5. Модель и заводской номер аппарата:", "Касби-02Ф №77", "6. Дата и время вызова:", "15.03.2024г. / 10:00:00",
            "7. Дата и время прибытия специалиста: \"___\" _____________ 20__ г.     __________________",
            "8. Проводимые работы:", "№", "Наименование работ", "Кол-во", "Цена", "Сумма",
            "1.", "  Выезд специалиста", "1", printed, printed, "2.", "3.", "4.", "5.",
            "Всего к оплате: _________ руб. ____ коп.  / _____________________________________________________ /",
            "сумма прописью",
            "в том числе НДС: ___________ руб. _____ коп.                     НсП: ___________ руб. ______ коп.",
            "Объём работ выполнен Исполнителем в полном объёме и в соответствии с договором: №100 от 01.06.2023",
            "Заказчик притензий к качеству работ не имеет.", "Ответственное лицо Исполнителя:",
            "Ответственное лицо Заказчика:", "__________________________", "__________________________", "М.П.", "М.П."};
        // The comparison is exact, so any change in the act's wording or order breaks it.
        QCOMPARE(one, expected);
    }

    // ---------------------------------------------------------------------------------------
    // Verification

    void startupVerification_data()
    {
        QTest::addColumn<bool>("setting");
        QTest::addColumn<bool>("overdue");
        QTest::addColumn<QString>("base");
        QTest::addColumn<bool>("menu");
        // The caption becomes Весы only when the setting is on and scales are overdue; the list
        // menu follows the overdue state alone.
        QTest::newRow("on, overdue") << true << true << "Весы" << true;
        QTest::newRow("on, none") << true << false << "ККМ" << false;
        QTest::newRow("off, overdue") << false << true << "ККМ" << true;
        QTest::newRow("off, none") << false << false << "ККМ" << false;
    }
    void startupVerification()
    {
        QFETCH(bool, setting);
        QFETCH(bool, overdue);
        QFETCH(QString, base);
        QFETCH(bool, menu);
        Fixture f;   // 15.03.2024: the cut-off is 15.02.2023
        f.t.exec("UPDATE \"Фирма\" SET \"СообщениеПоверки\" = ?, \"БазаТИП\" = 0", {setting ? 1 : 0});
        f.client(100);
        f.device(100, "Касби-02Ф №1", 1, {}, 0, false, QStringLiteral("2010-01-01"));
        // 14.02.2023 lies before the cut-off and is overdue; 15.02.2023 falls on it and is not.
        // The cash register's old date does not count, only scales do.
        f.device(100, "ВЛКТ-500 №2", 1, {}, 2, false, overdue ? QStringLiteral("2023-02-14") : QStringLiteral("2023-02-15"));
        TBaza &b = f.open();
        QCOMPARE(b.registerCaption(), base);
        QCOMPARE(b.findChild<QAction *>(QStringLiteral("NoPoverka"))->isEnabled(), menu);
        TmsgPoverka *notice = f.field->msgPoverka();
        const bool shown = setting && overdue;
        QCOMPARE(notice && notice->isVisible(), shown);
        if (!shown) return;
        QCOMPARE(notice->Label1->text(), noticeText(1));
        // The notice sits 150 pixels right of and 15 pixels below the main window's corner.
        QCOMPARE(notice->pos(), b.pos() + QPoint(150, 15));
        QCOMPARE(notice->opacity(), 230);
        QVERIFY(notice->Timer1->isActive());
        // The white surround is cut away, the panel stays.
        QVERIFY(!notice->mask().contains(QPoint(0, 0)) && !notice->mask().contains(QPoint(305, 70)));
        QVERIFY(notice->mask().contains(QPoint(150, 70)));
    }

    // With the setting off the list still holds only the overdue scales.
    void verificationListPage()
    {
        Fixture f;
        f.client(100, QStringLiteral("ООО «Весна»"));
        // Only №1 is listed: №2 falls on the cut-off, №3 is archived and №4 has no date.
        f.device(100, "ВЛКТ-500 №1", 1, {}, 2, false, QStringLiteral("2023-02-14"));
        f.device(100, "ВЛКТ-500 №2", 1, {}, 2, false, QStringLiteral("2023-02-15"));
        f.device(100, "ВЛКТ-500 №3", 1, {}, 2, true, QStringLiteral("2020-01-01"));   // archived
        f.device(100, "ВЛКТ-500 №4", 1, {}, 2, false, {});                            // never verified
        TBaza &b = f.open();
        QAction *item = b.findChild<QAction *>(QStringLiteral("NoPoverka"));
        QVERIFY(item->isEnabled());
        item->trigger();
        QCOMPARE(f.output.previews.size(), 1);
        const Document &doc = f.output.previews.first();
        // The list is the title, today's date and the headings, then one row with the place,
        // client, contacts, model, verification date and two empty cells.
        QCOMPARE(texts(doc), (QStringList{"Весы с истекающей поверкой.", "15.03.2024", "№", "   Место установки", "Заказчик",
                                          "Контакты", "ККМ", "Дата поверки", "День", "Подп. заказчика", "1.", " Баумана",
                                          "ООО «Весна»", "тел. 100", "ВЛКТ-500 №1", "14.02.2023", "", ""}));
    }

    // A big database lists thousands of scales: the row number stays on one line.
    void verificationNumbersFitTheirColumn()
    {
        report::Layout layout = poverkaLayout();
        const report::Element &number = layout.element(QStringLiteral("QRDetail0"));
        // elementText lays the text out in the element's width; "9999." must come back as a single
        // line.
        QCOMPARE(report::elementText(number, QStringLiteral("9999.")).lines, QStringList{QStringLiteral("9999.")});
    }

    void noticeFadesAway()
    {
        Fixture f;
        f.t.exec("UPDATE \"Фирма\" SET \"СообщениеПоверки\" = 1");
        f.client(100);
        f.device(100, "ВЛКТ-500 №1", 1, {}, 2, false, QStringLiteral("2020-01-01"));
        f.open();
        TmsgPoverka &n = *f.field->msgPoverka();
        QVERIFY(n.isVisible());
        // The ticks are called directly, so the test never waits on real time: five seconds leave
        // the fade unstarted, and the sixth starts Timer2.
        for (int tick = 1; tick <= 5; ++tick) n.Timer1Timer();
        QVERIFY(!n.Timer2->isActive());
        n.Timer1Timer();
        QVERIFY(n.Timer2->isActive());
        // After 113 fast steps the notice is still up at opacity 4; the 114th reports done, closes
        // it and stops both timers.
        for (int tick = 1; tick <= 113; ++tick) n.Timer2Timer();
        QVERIFY(n.isVisible());
        QCOMPARE(n.opacity(), 4);
        n.Timer2Timer();
        QVERIFY(!n.isVisible());
        QVERIFY(!n.Timer1->isActive() && !n.Timer2->isActive());
        // Shown once per run.
        f.field->verificationNotice();
        QVERIFY(!n.isVisible());
    }

    void noticeReportThenEsc()
    {
        Fixture f;
        f.t.exec("UPDATE \"Фирма\" SET \"СообщениеПоверки\" = 1");
        f.client(100);
        f.device(100, "ВЛКТ-500 №1", 1, {}, 2, false, QStringLiteral("2020-01-01"));
        f.open();
        TmsgPoverka &n = *f.field->msgPoverka();
        // Отчёт previews the verification list and leaves the notice open.
        n.ButtonReport->click();
        QCOMPARE(f.output.previews.size(), 1);
        QCOMPARE(textsOf(f.output.previews.first(), "QRLabelTitle"), QStringList{"Весы с истекающей поверкой."});
        n.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&n));
        // Esc closes the active notice, and its close stops the timers.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QVERIFY(!n.isVisible());
        QVERIFY(!n.Timer1->isActive());
    }

    // ---------------------------------------------------------------------------------------
    // Fiscal drives

    void fiscalNoticeCountsAndFollowsTheVerificationNotice_data()
    {
        QTest::addColumn<bool>("setting");
        QTest::addColumn<bool>("verification");
        // When the verification notice is also due, the drives' notice must wait for it.
        QTest::newRow("alone") << true << false;
        QTest::newRow("after the verification notice") << true << true;
        QTest::newRow("setting off") << false << false;
    }
    void fiscalNoticeCountsAndFollowsTheVerificationNotice()
    {
        QFETCH(bool, setting);
        QFETCH(bool, verification);
        Fixture f;
        fiscalDrivesFixture(f);
        f.t.exec("UPDATE \"Фирма\" SET \"СообщениеФН\" = ?, \"СообщениеПоверки\" = ?", {setting ? 1 : 0, verification ? 1 : 0});
        // An overdue scales device makes the verification notice due as well.
        if (verification) f.device(100, "ВЛКТ-500 №10", 1, {}, 2, false, QStringLiteral("2020-01-01"));
        TBaza &b = f.open();
        TmsgPoverka *notice = f.fnNotice();
        if (!setting) {
            QVERIFY(!notice || !notice->isVisible());
            return;
        }
        if (verification) {
            // One notice at a time: the drives wait until the scales' notice is gone.
            QVERIFY(f.field->msgPoverka()->isVisible());
            QVERIFY(!notice || !notice->isVisible());
            // Closing the scales notice lets the drive notice appear. The notice is looked up
            // again because it may only exist from now on.
            f.field->msgPoverka()->close();
            notice = f.fnNotice();
        }
        QVERIFY(notice && notice->isVisible());
        QCOMPARE(notice->windowTitle(), QStringLiteral("Фискальные накопители"));
        // From the fixture, №2 (today) and №3 (in 30 days) are expiring, and №1 (yesterday) and №5
        // (29.02.2024) have ended. №4 at 31 days and №6 without a drive are not counted.
        QCOMPARE(notice->Label1->text(), QStringLiteral("У 2 аппаратов срок ФН истекает в ближайшие 30 дней, у 2 — истёк."));
        QCOMPARE(notice->pos(), b.pos() + QPoint(150, 15));
        QVERIFY(notice->Timer1->isActive());
        notice->ButtonReport->click();
        QCOMPARE(f.output.previews.size(), 1);
        // This notice's Отчёт previews the drive list, not the verification list.
        QCOMPARE(textsOf(f.output.previews.first(), "QRLabelTitle"), QStringList{"ФН с истекающим сроком."});
    }

    void fiscalReportRowsAndOrder()
    {
        Fixture f;
        fiscalDrivesFixture(f);
        TBaza &b = f.open();
        b.findChild<QAction *>(QStringLiteral("mnFNReport"))->trigger();
        QCOMPARE(f.output.previews.size(), 1);
        const Document &doc = f.output.previews.first();
        // Ended first, then by the day it ends; without a drive last. Archived, scales and
        // drives far from their end are left out.
        QCOMPARE(textsOf(doc, "QRDetail3"), (QStringList{"Касби-02Ф №5", "Касби-02Ф №1", "Касби-02Ф №2", "Касби-02Ф №3", "Касби-02Ф №6"}));
        // Days left from 15.03.2024: 29.02 gives -15, 14.03 gives -1, today gives 0 and 14.04
        // gives 30; the device without a drive has no date.
        QCOMPARE(textsOf(doc, "QRDetail6"), (QStringList{"29.02.2024", "14.03.2024", "15.03.2024", "14.04.2024", ""}));
        QCOMPARE(textsOf(doc, "QRDetail7"), (QStringList{"-15", "-1", "0", "30", ""}));
        QCOMPARE(textsOf(doc, "QRDetail5"),
                 (QStringList{"1000000000000005", "1000000000000001", "1000000000000002", "1000000000000003", "ФН не указан"}));
        QCOMPARE(textsOf(doc, "QRDetail1"), (QStringList{"ИП Зимин", "ООО «Весна»", "ООО «Весна»", "ИП Зимин", "ИП Зимин"}));
        QCOMPARE(textsOf(doc, "QRDetail2"), (QStringList{"тел. 200", "тел. 100", "тел. 100", "тел. 200", "тел. 200"}));
        // QRDetail8 holds each device's mechanic: 1 and 1 for №5 and №1, then 2, 3 and 4.
        QCOMPARE(textsOf(doc, "QRDetail8"), (QStringList{"1", "1", "2", "3", "4"}));
        // Five devices: two ended, two expiring and one without a drive.
        QCOMPARE(textsOf(doc, "QRLabelTotal"),
                 QStringList{"Всего аппаратов: 5, из них срок ФН истёк — 2, истекает — 2, ФН не указан — 1."});
        QCOMPARE(textsOf(doc, "QRLabelToday"), QStringList{"на 15.03.2024"});

        // The same list goes to a PDF through the one engine.
        const QString pdf = f.t.folder() + QStringLiteral("/fn.pdf");
        QVERIFY(f.program->pechat().SavePdf(QStringLiteral("ReportFN"), pdf));
        QFile file(pdf);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Only the PDF signature at the start of the file is checked.
        QVERIFY(file.read(5) == "%PDF-");
    }

    void panelLineFollowsTheDevice()
    {
        Fixture f;
        fiscalDrivesFixture(f);
        TBaza &b = f.open();
        QLabel *line = b.driveLine();
        DataModule &d = b.data();
        auto lineOf = [&](const QString &model) {
            // Clients and their devices are walked record by record, refreshing the panel and the
            // drive line at each, until the model is found; "not found" makes the comparison fail.
            for (int r = 1; r <= d.Klient.recordCount(); ++r) {
                d.Klient.setRecNo(r);
                b.updateStatus();
                for (int k = 1; k <= d.KKM.recordCount(); ++k) {
                    d.KKM.setRecNo(k);
                    f.program->fiscal().deviceShown();
                    if (d.KKM.text(QStringLiteral("Модель")) == model) return line->text() + u'|' + line->styleSheet();
                }
            }
            return QStringLiteral("not found");
        };
        // An ended drive and one within the 30 days get two different colours; a drive 31 days
        // ahead and a missing drive get no style.
        QVERIFY(lineOf("Касби-02Ф №1").startsWith(QStringLiteral("ФН до 14.03.2024|color: #c80000")));
        QVERIFY(lineOf("Касби-02Ф №3").startsWith(QStringLiteral("ФН до 14.04.2024|color: #e07000")));
        QCOMPARE(lineOf("Касби-02Ф №4"), QStringLiteral("ФН до 15.04.2024|"));
        QCOMPARE(lineOf("Касби-02Ф №6"), QStringLiteral("ФН не указан|"));
        // The line is visible whenever the main window is.
        QVERIFY(line->isVisible() || !b.isVisible());
    }

    // Ctrl+K from the register, a first drive, its replacement and a correction, all typed.
    void driveDialogInstallsReplacesCorrects()
    {
        Fixture f;
        f.t.exec("UPDATE \"Фирма\" SET \"БазаТИП\" = 0");
        f.client(100);
        const int device = f.device(100, "Касби-02Ф №1", 1, {}, 0, false, QStringLiteral("2023-01-01"));
        TBaza &b = f.open();
        b.show();
        b.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&b));
        // A cash register with no drive yet shows "ФН не указан".
        QCOMPARE(b.driveLine()->text(), QStringLiteral("ФН не указан"));

        QStringList steps;   // what each typing dialog did
        int step = 0;
        TFiskal *dialog = nullptr;
        // Keys go where the focus is; a window just shown gets it a moment later.
        auto press = [&](Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
            if (!QTest::qWaitFor([] { return QApplication::focusWidget() != nullptr; }, 2000)) {
                steps << QStringLiteral("no focus for key %1").arg(key, 0, 16);
                return;
            }
            QTest::keyClick(QApplication::focusWidget(), key, mods);
        };
        auto type = [&](const QString &text) {
            // Ctrl+A selects what the field holds, so the typed text replaces it.
            press(Qt::Key_A, Qt::ControlModifier);
            // Key by key with its text: keyClicks knows only ASCII.
            for (QChar c : text) {
                QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
                QApplication::sendEvent(QApplication::focusWidget(), &press);
            }
        };
        f.asker.onDialog = [&](QDialog *d) -> int {
            d->show();
            d->activateWindow();
            // Each dialog is shown, activated and waited on for the focus. A failure is added to
            // steps rather than asserted, so the final comparison shows it.
            if (!QTest::qWaitFor([d] { return QApplication::focusWidget() && QApplication::focusWidget()->window() == d; }, 2000))
                steps << QStringLiteral("not active ") + d->objectName();
            if (auto *fiskal = qobject_cast<TFiskal *>(d)) {
                dialog = fiskal;
                // The first entry records the empty state and the button's text; the same button
                // installs the first drive and then replaces it.
                steps << fiskal->LabelNumber->text() + u'/' + fiskal->btnReplace->text();
                QTest::mouseClick(fiskal->btnReplace, Qt::LeftButton);   // install
                steps << fiskal->LabelNumber->text();
                QTest::mouseClick(fiskal->btnReplace, Qt::LeftButton);   // replace
                // After the replacement the history grid holds one row, the replaced drive.
                steps << fiskal->LabelNumber->text() + u'/' + QString::number(fiskal->GridHistory->rowCount());
                QTest::mouseClick(fiskal->btnEdit, Qt::LeftButton);      // correct
                steps << fiskal->LabelNote->text();
                // The typing dialog is closed; the offscreen platform gives no window the focus back.
                d->activateWindow();
                if (!QTest::qWaitFor([d] { return QApplication::focusWidget() && QApplication::focusWidget()->window() == d; }, 2000))
                    steps << QStringLiteral("focus not back");
                press(Qt::Key_Escape);
                return fiskal->result();
            }
            auto *edit = qobject_cast<TFiskalEdit *>(d);
            if (!edit) return QDialog::Rejected;
            // Typing starts at the number.
            if (QApplication::focusWidget() != edit->EditNumber) steps << QStringLiteral("focus elsewhere ") + (QApplication::focusWidget() ? QApplication::focusWidget()->objectName() + u' ' + QApplication::focusWidget()->window()->objectName() : QString());
            switch (step++) {
            case 0:
                // A wrong number is refused naming the field; the dialog keeps what was typed.
                type(QStringLiteral("12345"));
                press(Qt::Key_Return);
                steps << (edit->isVisible() ? QStringLiteral("kept ") : QStringLiteral("closed ")) + edit->EditNumber->text() + u' ' +
                             f.asker.lastText().section(u':', 0, 0);
                // A 16-digit number, a 13-month term and the registration date are typed field
                // after field.
                type(QStringLiteral("9961440300000001"));
                press(Qt::Key_Tab);
                type(QStringLiteral("13"));
                press(Qt::Key_Tab);
                type(QStringLiteral("10.02.2023"));
                break;
            case 1:
                // The replacement dialog names the drive being replaced, keeps its 13-month term
                // and proposes today as the date.
                steps << edit->LabelAbout->text() + u'|' + edit->ComboTerm->currentText() + u'|' + edit->EditDate->text();
                type(QStringLiteral("9961440300000002"));
                press(Qt::Key_Tab);
                type(QStringLiteral("36"));
                press(Qt::Key_Tab);
                type(QStringLiteral("01.03.2024"));
                break;
            case 2:
                // The correction starts from the current number; three tabs reach the note.
                steps << edit->EditNumber->text();
                for (int i = 0; i < 3; ++i) press(Qt::Key_Tab);
                type(QStringLiteral("после ремонта"));
                break;
            }
            press(Qt::Key_Return);
            return edit->result();
        };
        // Ctrl+K goes to the focused main window and opens the drive dialog, which the hook above
        // drives to the end.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_K, Qt::ControlModifier);
        QVERIFY(dialog);
        QCOMPARE(steps, (QStringList{"ФН не указан/Установить...", "kept 12345 Поле «Номер ФН»", "9961440300000001",
                                     "Заменяется ФН №9961440300000001 от 10.02.2023. Укажите новый ФН; дата его регистрации станет "
                                     "датой замены.|13|15.03.2024",
                                     "9961440300000002/1", "9961440300000002", "после ремонта"}));
        // The first drive's replacement date is the second drive's registration date, 01.03.2024;
        // the second drive has no replacement and carries the note.
        QCOMPARE(f.t.joined("SELECT \"НомерФН\" || ' ' || \"СрокМесяцев\" || ' ' || CAST(\"ДатаРегистрации\" AS TEXT) || ' ' || "
                            "COALESCE(CAST(\"ДатаЗамены\" AS TEXT), '-') || ' ' || COALESCE(\"Примечание\", '-') "
                            "FROM \"ФН\" WHERE \"№Аппарата\" = ? ORDER BY \"Код\"",
                            {device}),
                 QStringLiteral("9961440300000001 13 2023-02-10 2024-03-01 -,9961440300000002 36 2024-03-01 - после ремонта"));
        const QStringList log = f.journal().mid(f.journal().size() - 3);
        QCOMPARE(log, (QStringList{"Установка ФН аппарата Касби-02Ф №1234: 9961440300000001",
                                   "Замена ФН аппарата Касби-02Ф №1234: 9961440300000001 → 9961440300000002",
                                   "Изменение ФН аппарата Касби-02Ф №1234: 9961440300000002"}));
        // 01.03.2024 plus 36 months gives 01.03.2027.
        QCOMPARE(b.driveLine()->text(), QStringLiteral("ФН до 01.03.2027"));
    }

    void driveDialogOnlyForASavedCashRegister()
    {
        Fixture f;
        f.client(100);
        f.device(100, "ВЛКТ-500 №1", 1, {}, 2);
        f.t.exec("UPDATE \"Фирма\" SET \"БазаТИП\" = 1");
        TBaza &b = f.open();
        // The only device is scales, so the command answers with a message and opens no drive
        // dialog.
        b.findChild<QAction *>(QStringLiteral("mnFN"))->trigger();
        QVERIFY(f.asker.lastText().startsWith(QStringLiteral("Фискальный накопитель есть только у ККМ.")));
        QVERIFY(!f.asker.dialogs.contains(QStringLiteral("Fiskal")));
        QVERIFY(!b.driveLine()->isVisible());
    }

    // The write fails: a message, nothing written, and the typing dialog stays with what was typed.
    void failedDriveWriteKeepsTheTyping()
    {
        Fixture f;
        f.t.exec("UPDATE \"Фирма\" SET \"БазаТИП\" = 0");
        f.client(100);
        const int device = f.device(100, "Касби-02Ф №1", 1, {}, 0, false, QStringLiteral("2023-01-01"));
        f.drive(device, "9961440300000001", 15, "2023-02-10");
        // Inserts into ФН now fail, so the replacement cannot be written.
        f.t.exec("CREATE TRIGGER refuse BEFORE INSERT ON \"ФН\" BEGIN SELECT RAISE(ABORT, 'отказ'); END");
        TBaza &b = f.open();
        QStringList seen;
        f.asker.onDialog = [&](QDialog *d) -> int {
            if (auto *fiskal = qobject_cast<TFiskal *>(d)) {
                fiskal->btnReplace->click();
                seen << fiskal->LabelNumber->text();
                return QDialog::Rejected;
            }
            auto *edit = qobject_cast<TFiskalEdit *>(d);
            edit->show();
            edit->EditNumber->setText(QStringLiteral("9961440300000002"));
            edit->EditDate->setText(QStringLiteral("01.03.2024"));
            edit->btnOk->click();
            // The typing dialog stays visible with the number and the date as typed.
            seen << QString::number(edit->isVisible()) + u' ' + edit->EditNumber->text() + u' ' + edit->EditDate->text();
            return QDialog::Rejected;
        };
        b.findChild<QAction *>(QStringLiteral("mnFN"))->trigger();
        // The typing dialog runs inside the replace click, so its entry comes first, and the drive
        // dialog still shows the old number afterwards.
        QCOMPARE(seen, (QStringList{"1 9961440300000002 01.03.2024", "9961440300000001"}));
        QCOMPARE(f.asker.asked.last().title, QStringLiteral("Фискальный накопитель"));
        QVERIFY(f.asker.lastText().startsWith(QStringLiteral("Не удалось записать")));
        // The old drive is unchanged and has no replacement date.
        QCOMPARE(f.t.joined("SELECT \"НомерФН\" || ' ' || COALESCE(CAST(\"ДатаЗамены\" AS TEXT), '-') FROM \"ФН\""),
                 QStringLiteral("9961440300000001 -"));
        // No journal line mentions a drive.
        QVERIFY(!f.journal().join(u'\n').contains(QStringLiteral("ФН аппарата")));
    }
};

// QTEST_MAIN creates the application object and runs every private slot of TstField as a test.
QTEST_MAIN(TstField)
#include "tst_field.moc"
