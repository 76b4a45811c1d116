// Bank statement figures on the 10,000-client demo, on the assembled program: a statement of 200
// and one of 2,000 payments written from the demo's clients, then the window's preparation (file
// read, parsed, every payment matched and spread) and "Загрузить" (every checked payment written
// in one transaction, the main window refreshed), with the ratios of the two.
//
//     bench_bankstatement                         the figures
//     bench_bankstatement --write DIR [N]         a demo database DIR/miravs.mdb of 300 clients and
//                                                 a statement DIR/vypiska.txt of N payments (50)
//     bench_bankstatement --show DIR [PNG]        the window on them; with PNG, a picture of it

#include "baza.h"
#include "benchutil.h"
#include "dates.h"
#include "demo.h"
#include "program.h"
#include "programfixture.h"
#include "statementreview.h"
#include "vypiska.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QStringEncoder>
#include <QTableView>
#include <QTextStream>
#include <QTimer>

using namespace mirav;
using bench::ms;
using bench::cpuMs;

namespace {

struct Payer {
    int number;
    QString name, inn;
    int contract;
    Money tariff;
};

// A statement of the firm's account from the demo's working clients: most payers known, paying
// one to three months (some with a remainder, some naming their contract); some payers unknown;
// a transfer to another account; the first client paying a second time; and the first document
// repeated by the bank.
Result<QByteArray> demoStatement(Database &db, int payments, quint64 seed, const QDate &today)
{
    QSqlQuery *q = nullptr;
    if (Status st = db.exec(QStringLiteral("SELECT \"РасС\" FROM \"Фирма\""), {}, &q); !st) return st;
    const QString account = q->next() ? q->value(0).toString() : QString();
    q->finish();
    QVector<Payer> payers;
    if (Status st = db.exec(QStringLiteral("SELECT c.\"№\", c.\"Имя\", c.\"ИНН\", c.\"Договор№\", c.\"Тариф\" FROM \"Заказчики\" c "
                                           "WHERE c.\"ИНН\" <> '' AND COALESCE(c.\"ПоВызывам\", 0) = 0 AND EXISTS (SELECT 1 FROM "
                                           "\"Аппараты\" d WHERE d.\"№Заказчика\" = c.\"№\" AND COALESCE(d.\"Архив\", 0) = 0) "
                                           "ORDER BY c.\"№\""),
                            {}, &q);
        !st)
        return st;
    while (q->next())
        payers << Payer{q->value(0).toInt(), q->value(1).toString(), q->value(2).toString(), q->value(3).toInt(),
                        Money::fromTicks(q->value(4).toLongLong())};
    q->finish();
    if (payers.size() < payments) return Status::failure(QStringLiteral("too few clients for %1 payments").arg(payments));

    QRandomGenerator rng(seed);
    for (int i = payers.size() - 1; i > 0; --i) std::swap(payers[i], payers[int(rng.bounded(i + 1))]);
    const QDate first(today.year(), today.month(), 1);
    QStringList l{QStringLiteral("1CClientBankExchange"), QStringLiteral("ВерсияФормата=1.03"), QStringLiteral("Кодировка=Windows"),
                  QStringLiteral("Отправитель=Бухгалтерия"), QStringLiteral("Получатель=Мирав"),
                  QStringLiteral("ДатаСоздания=") + formatDate(today), QStringLiteral("ДатаНачала=") + formatDate(first),
                  QStringLiteral("ДатаКонца=") + formatDate(today), QStringLiteral("РасчСчет=") + account,
                  QStringLiteral("СекцияРасчСчет"), QStringLiteral("ДатаНачала=") + formatDate(first),
                  QStringLiteral("РасчСчет=") + account, QStringLiteral("НачальныйОстаток=125400.00"), QStringLiteral("КонецРасчСчет")};
    QStringList firstDocument;
    auto document = [&](int number, const QString &payer, const QString &inn, const QString &to, Money sum, const QString &purpose) {
        const QDate date = first.addDays(int(rng.bounded(first.daysTo(today) + 1)));
        if (firstDocument.isEmpty()) firstDocument = QStringList{QString::number(number), formatDate(date), sum.toFixed2()};
        l << QStringLiteral("СекцияДокумент=Платежное поручение") << QStringLiteral("Номер=%1").arg(number)
          << QStringLiteral("Дата=") + formatDate(date) << QStringLiteral("Сумма=") + sum.toFixed2().replace(u',', u'.')
          << QStringLiteral("ПлательщикСчет=40702810%1").arg(rng.bounded(100000000, 999999999)) << QStringLiteral("ПлательщикИНН=") + inn
          << QStringLiteral("Плательщик1=") + payer << QStringLiteral("ПолучательСчет=") + to
          << QStringLiteral("ПолучательИНН=1655048712") << QStringLiteral("НазначениеПлатежа=") + purpose
          << QStringLiteral("ДатаПоступило=") + formatDate(date) << QStringLiteral("КонецДокумента");
    };
    int number = 1000;
    for (int i = 0; i < payments; ++i) {
        ++number;
        const int roll = int(rng.bounded(100));
        if (i == payments - 2 && payments > 3) {
            // The first payer once more, for the next month.
            const Payer &p = payers[0];
            document(number, p.name, p.inn, account, p.tariff, QStringLiteral("Оплата ТО ККМ за следующий месяц"));
        } else if (i == payments - 1 && payments > 3) {
            // The bank repeats the first document: loaded once.
            const Payer &p = payers[0];
            l << QStringLiteral("СекцияДокумент=Платежное поручение") << QStringLiteral("Номер=") + firstDocument[0]
              << QStringLiteral("Дата=") + firstDocument[1] << QStringLiteral("Сумма=") + QString(firstDocument[2]).replace(u',', u'.')
              << QStringLiteral("ПлательщикИНН=") + p.inn << QStringLiteral("Плательщик1=") + p.name
              << QStringLiteral("ПолучательСчет=") + account << QStringLiteral("НазначениеПлатежа=Оплата ТО ККМ (повторно)")
              << QStringLiteral("КонецДокумента");
        } else if (i > 0 && roll < 8) {
            document(number, QStringLiteral("ООО «Новый плательщик %1»").arg(i), QStringLiteral("16990%1").arg(rng.bounded(10000, 99999)),
                     account, Money::fromRoubles(150), QStringLiteral("Оплата по счёту"));
        } else if (i > 0 && roll < 10) {
            document(number, QStringLiteral("ООО «Техсервис-Казань»"), QStringLiteral("1655048712"), QStringLiteral("40702810900000004321"),
                     Money::fromRoubles(5000), QStringLiteral("Перевод собственных средств"));
        } else {
            const Payer &p = payers[i];
            const int months = 1 + int(rng.bounded(3));
            Money sum = p.tariff * months;
            if (roll < 20) sum += Money::fromRoubles(50);
            document(number, p.name, p.inn, account, sum,
                     roll < 50 ? QStringLiteral("Оплата ТО ККМ по дог. № %1, НДС не облагается").arg(p.contract)
                               : QStringLiteral("Оплата за техническое обслуживание ККМ"));
        }
    }
    l << QStringLiteral("КонецФайла");
    QStringEncoder e("windows-1251");
    return QByteArray(e(l.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")));
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

int writeDemo(QTextStream &out, const QString &folder, int payments)
{
    QDir().mkpath(folder);
    const QString db = folder + QStringLiteral("/miravs.mdb");
    QFile::remove(db);
    auto counts = createDemoDatabase(db, {300, 7, QDate::currentDate()});
    if (!counts) {
        out << counts.status().toString() << '\n';
        return 1;
    }
    Database d;
    if (Status st = d.open(db); !st) return 1;
    d.exec(QStringLiteral("UPDATE \"Фирма\" SET \"Резервирование\" = 0"));
    auto bytes = demoStatement(d, payments, 3, QDate::currentDate());
    if (!bytes || !writeFile(folder + QStringLiteral("/vypiska.txt"), *bytes)) {
        out << (bytes ? QStringLiteral("cannot write the statement") : bytes.status().toString()) << '\n';
        return 1;
    }
    out << QStringLiteral("%1: demo of 300 clients and vypiska.txt of %2 payments\n").arg(folder).arg(payments);
    return 0;
}

int show(QApplication &app, QTextStream &out, const QString &folder, const QString &png)
{
    auto program = Program::open(folder + QStringLiteral("/miravs.mdb"), ConnectionSettings());
    if (!program) {
        out << program.status().toString() << '\n';
        return 1;
    }
    TBaza &baza = program.value()->baza();
    baza.show();
    baza.FormActivate();
    payments::TVypiska &w = program.value()->vypiska();
    if (!w.openFile(folder + QStringLiteral("/vypiska.txt"))) return 1;
    w.show();
    QTimer::singleShot(png.isEmpty() ? 600000 : 1500, &app, [&]() {
        if (!png.isEmpty()) w.grab().save(png);
        app.quit();
    });
    return app.exec();
}

} // namespace

int main(int argc, char **argv)
{
    const QStringList args = [&] {
        QStringList a;
        for (int i = 1; i < argc; ++i) a << QString::fromLocal8Bit(argv[i]);
        return a;
    }();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && !args.contains(QStringLiteral("--show"))) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTextStream out(stdout);
    if (args.value(0) == QStringLiteral("--write")) return writeDemo(out, args.value(1), args.value(2, QStringLiteral("50")).toInt());
    if (args.value(0) == QStringLiteral("--show")) return show(app, out, args.value(1), args.value(2));

    const QDate today = QDate::currentDate();
    double prepare[2] = {0, 0}, load[2] = {0, 0};
    int k = 0;
    for (int payments : {200, 2000}) {
        // Each statement on a demo of its own, so that the second finds nothing loaded.
        QElapsedTimer made;
        made.start();
        test::ProgramFixture fx({.now = {}, .demoClients = 10000});
        out << QStringLiteral("demo 10000 clients: %1 devices, %2 month rows, %3 payment documents (%4 s)\n")
                   .arg(fx.demo.devices).arg(fx.demo.months).arg(fx.demo.payments).arg(made.elapsed() / 1000.0, 0, 'f', 1);
        fx.firm({{"Резервирование", 0}, {"БазаТИП", 0}, {"ЕжемесячнаяОплата", 1}});
        Database &db = fx.t.db();
        auto bytes = demoStatement(db, payments, 11, today);
        const QString file = fx.t.folder() + QStringLiteral("/vypiska%1.txt").arg(payments);
        if (!bytes || !writeFile(file, *bytes)) {
            out << (bytes ? QStringLiteral("cannot write the statement") : bytes.status().toString()) << '\n';
            return 1;
        }
        fx.open();
        payments::TVypiska &w = fx.program->vypiska();

        QElapsedTimer t;
        t.start();
        const auto parsed = payments::parseBankStatement(*bytes);
        const double parseOnly = ms(t);
        // The preview three times (it reads everything again each time): the median.
        QVector<double> wall, cpu;
        for (int run = 0; run < 3; ++run) {
            const double c0 = cpuMs();
            t.start();
            if (!w.openFile(file)) return 1;
            wall << ms(t);
            cpu << cpuMs() - c0;
        }
        prepare[k] = bench::median(wall);
        const payments::StatementTotals totals = w.review().totals();
        int unmatched = 0, months = 0;
        for (const payments::StatementLine &l : w.review().lines()) {
            if (l.state == payments::LineState::Unmatched) ++unmatched;
            months += int(l.spread.months.size());
        }
        auto journalled = [&fx] { return fx.count(QStringLiteral("Журнал"), QStringLiteral("\"Действие\" LIKE 'Ввод оплаты%'")); };
        const int before = journalled();
        const double c0 = cpuMs();
        t.start();
        w.btnZagruzitClick();
        load[k] = ms(t);
        const double loadCpu = cpuMs() - c0;
        out << QStringLiteral("%1 payments (%2 KB, %3 documents parsed in %4 ms): %5 to load, %6 without a client, %7 months\n")
                   .arg(payments)
                   .arg(bytes->size() / 1024)
                   .arg(parsed ? parsed->documents.size() : -1)
                   .arg(parseOnly, 0, 'f', 1)
                   .arg(totals.count)
                   .arg(unmatched)
                   .arg(months);
        out << QStringLiteral("  read, parse, match and spread (the window's preview): median %1 ms (cpu %2 ms) of 3\n")
                   .arg(prepare[k], 0, 'f', 1)
                   .arg(bench::median(cpu), 0, 'f', 1);
        out << QStringLiteral("  \"Загрузить\" (one transaction, journal, main window refreshed): %1 ms (cpu %2 ms), %3 documents written\n")
                   .arg(load[k], 0, 'f', 1)
                   .arg(loadCpu, 0, 'f', 1)
                   .arg(journalled() - before);
        ++k;
    }
    out << QStringLiteral("2,000 / 200 payments: preview %1, \"Загрузить\" %2\n")
               .arg(prepare[0] > 0 ? prepare[1] / prepare[0] : 0, 0, 'f', 2)
               .arg(load[0] > 0 ? load[1] / load[0] : 0, 0, 'f', 2);
    return 0;
}
