// Bank statements without a window: reading the file, the contract numbers of a purpose, the
// spreading rule, matching against the clients of a database and the all-or-nothing write.

#include "bankstatement.h"
#include "months.h"
#include "statementreview.h"
#include "statementfixture.h"

#include <QTest>

using namespace mirav;
using namespace mirav::payments;
using namespace mirav::test;

// Registers ClientMonths with Qt's meta-type system so that spreading_data can use it as a QTest
// column and spreading can QFETCH it.
Q_DECLARE_METATYPE(mirav::payments::ClientMonths)

namespace {

// The smallest statement with one document, line by line (numbers in the comments).
QStringList baseLines()
{
    return {QStringLiteral("1CClientBankExchange"),                         // 1
            QStringLiteral("ВерсияФормата=1.03"),                          // 2
            QStringLiteral("Кодировка=Windows"),                           // 3
            QStringLiteral("ДатаНачала=01.03.2026"),                       // 4
            QStringLiteral("ДатаКонца=20.03.2026"),                        // 5
            QStringLiteral("РасчСчет=") + kFirmAccount,                    // 6
            QStringLiteral("СекцияДокумент=Платежное поручение"),          // 7
            QStringLiteral("Номер=17"),                                    // 8
            QStringLiteral("Дата=05.03.2026"),                             // 9
            QStringLiteral("Сумма=300.00"),                                // 10
            QStringLiteral("ПлательщикИНН=1655000001"),                    // 11
            QStringLiteral("ПолучательСчет=") + kFirmAccount,              // 12
            QStringLiteral("КонецДокумента"),                              // 13
            QStringLiteral("КонецФайла")};                                 // 14
}

// Builds one device's month list. Open labels get the third MonthRow field true and closed labels
// get it false, and the rows are then sorted on their first member.
DeviceMonths device(const QString &model, const QDate &dateTO, const QStringList &open, const QStringList &closed = {})
{
    DeviceMonths d;
    d.model = model;
    d.dateTO = dateTO;
    // Each label must be one that monthLabelDate reads, because its optional result is
    // dereferenced without a check.
    for (const QString &l : open) d.months << MonthRow{l, *monthLabelDate(l), true, true};
    for (const QString &l : closed) d.months << MonthRow{l, *monthLabelDate(l), false, true};
    // Sorting puts closed and open months into one order whatever order they were passed in, so a
    // closed month given apart still sits among the open ones.
    std::sort(d.months.begin(), d.months.end(), [](const MonthRow &a, const MonthRow &b) { return a.first < b.first; });
    return d;
}

} // namespace

class TstBankStatement : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each row pairs the codec that encodes the bytes with the name the encoding line declares.
    // The parser must pick its decoder from that declared name.
    void readsBothEncodings_data()
    {
        QTest::addColumn<QByteArray>("codec");
        QTest::addColumn<QString>("declared");
        QTest::newRow("windows-1251") << QByteArray("windows-1251") << "Windows";
        QTest::newRow("cp866") << QByteArray("IBM866") << "DOS";
    }
    void readsBothEncodings()
    {
        QFETCH(QByteArray, codec);
        QFETCH(QString, declared);
        QStringList l = baseLines();
        l[2] = QStringLiteral("Кодировка=") + declared;
        l.insert(6, QStringLiteral("СекцияРасчСчет"));
        l.insert(7, QStringLiteral("РасчСчет=") + kFirmAccount);
        l.insert(8, QStringLiteral("НачальныйОстаток=1000.50"));
        l.insert(9, QStringLiteral("ВсегоПоступило=300"));
        l.insert(10, QStringLiteral("КонецРасчСчет"));
        // Плательщик stands in for Плательщик1; an unknown key is passed over.
        l.insert(16, QStringLiteral("Плательщик=ООО \"Ромашка\" ёлки"));
        // The purpose holds a second '=', and the expected purpose keeps it. So only the first '='
        // separates the key from the value.
        l.insert(17, QStringLiteral("НазначениеПлатежа=Оплата по дог. № 17 = март"));
        l.insert(18, QStringLiteral("ВидОплаты=01"));
        l.insert(19, QStringLiteral("ДатаПоступило=06.03.2026"));
        // These lines are joined with CRLF while the other tests use '\n', so both line endings
        // are exercised.
        const auto st = parseBankStatement(encoded(l.join(QStringLiteral("\r\n")), codec.constData()));
        QVERIFY2(st.ok(), qPrintable(st.status().message()));
        QCOMPARE(st->encoding, declared);
        QCOMPARE(st->accounts, QStringList{kFirmAccount});
        QCOMPARE(statementPeriod(*st), QStringLiteral("01.03.2026–20.03.2026"));
        QCOMPARE(st->balances.size(), 1);
        // toFixed2 writes a comma. 1000.50 in the file reads back as "1000,50", and the bare 300
        // of ВсегоПоступило reads as "300,00".
        QCOMPARE(st->balances[0].opening->toFixed2(), QStringLiteral("1000,50"));
        QCOMPARE(st->balances[0].incoming->toFixed2(), QStringLiteral("300,00"));
        // No closing-balance line was given, so closing stays empty instead of becoming zero.
        QVERIFY(!st->balances[0].closing);
        QCOMPARE(st->documents.size(), 1);
        const BankDocument &d = st->documents[0];
        QCOMPARE(d.line, 12);
        QCOMPARE(d.kind, QStringLiteral("Платежное поручение"));
        QCOMPARE(d.number, 17);
        QCOMPARE(d.date, QDate(2026, 3, 5));
        QCOMPARE(d.sum, Money::fromRoubles(300));
        QCOMPARE(d.payer, QStringLiteral("ООО \"Ромашка\" ёлки"));
        QCOMPARE(d.purpose, QStringLiteral("Оплата по дог. № 17 = март"));
        QCOMPARE(d.received, QDate(2026, 3, 6));
        QCOMPARE(d.recipientAccount, kFirmAccount);
    }

    // Only the header, encoding and end lines are present. No date or account lines are required,
    // and the result has no documents and no accounts.
    void smallestFileHasNoDocuments()
    {
        const auto st = parseBankStatement(encoded(QStringLiteral("1CClientBankExchange\nКодировка=Windows\nКонецФайла\n"), "windows-1251"));
        QVERIFY2(st.ok(), qPrintable(st.status().message()));
        QVERIFY(st->documents.isEmpty());
        QVERIFY(st->accounts.isEmpty());
    }

    // Each row breaks a single line of baseLines. The message is matched with contains, so some
    // rows give only the part of the text that must appear.
    void refusesWhole_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("codec");
        QTest::addColumn<QString>("message");
        const QByteArray w("windows-1251");
        // with replaces the given 1-based line. without removes that line, which moves every later
        // line up by one. upTo keeps the first `line` lines.
        auto with = [](int line, const QString &text) {
            QStringList l = baseLines();
            l[line - 1] = text;
            return l.join(u'\n');
        };
        auto without = [](int line) {
            QStringList l = baseLines();
            l.removeAt(line - 1);
            return l.join(u'\n');
        };
        auto upTo = [](int line) { return baseLines().mid(0, line).join(u'\n'); };
        QTest::newRow("not a statement") << with(1, QStringLiteral("Hello")) << w << "строка 1 не «1CClientBankExchange»";
        // An empty string encodes to no bytes, and it fails the same header check as a wrong first
        // line.
        QTest::newRow("empty file") << QString() << w << "строка 1 не «1CClientBankExchange»";
        QTest::newRow("no end of file") << without(14) << w << "нет строки «КонецФайла» (последняя строка — 13)";
        QTest::newRow("cut inside a document") << upTo(10) << w << "Документ, начатый в строке 7, не закончен строкой «КонецДокумента»: файл выписки обрезан";
        QTest::newRow("document without its end") << without(13) << w << "начатый в строке 7, не закончен строкой «КонецДокумента»: в строке 13 уже «КонецФайла»";
        QTest::newRow("end without a document") << with(7, QStringLiteral("ДатаСоздания=20.03.2026")) << w
                                                << "Строка 13: «КонецДокумента» без начала документа";
        QTest::newRow("unknown encoding") << with(3, QStringLiteral("Кодировка=UTF-8")) << w << "Кодировка «UTF-8» в строке 3 не поддерживается";
        // The bytes are windows-1251 but the file declares DOS. The expected message shows the
        // mismatch is reported at the encoding line.
        QTest::newRow("encoding not the one named") << with(3, QStringLiteral("Кодировка=DOS")) << w
                                                    << "Строка 3: текст выписки записан не в кодировке «DOS»";
        QTest::newRow("no encoding") << without(3) << w << "нет строки «Кодировка=»";
        QTest::newRow("sum with a comma") << with(10, QStringLiteral("Сумма=300,00")) << w << "Сумма «300,00» в строке 10 не читается";
        QTest::newRow("sum of three decimals") << with(10, QStringLiteral("Сумма=300.001")) << w << "в строке 10 не читается";
        QTest::newRow("zero sum") << with(10, QStringLiteral("Сумма=0.00")) << w << "Сумма документа в строке 10 равна нулю";
        QTest::newRow("no sum") << with(10, QStringLiteral("Сумма=")) << w << "В документе, начатом в строке 7, нет суммы";
        // Dates must be dd.MM.yyyy and must name a real day. Both 31.02 and the ISO form in the
        // header are refused.
        QTest::newRow("no such day") << with(9, QStringLiteral("Дата=31.02.2026")) << w << "Дата «31.02.2026» в строке 9 не читается";
        QTest::newRow("header date") << with(4, QStringLiteral("ДатаНачала=2026-03-01")) << w << "в строке 4 не читается";
        QTest::newRow("number with a letter") << with(8, QStringLiteral("Номер=А17")) << w << "Номер документа «А17» в строке 8";
        // This line has no '=', so it cannot be split into a key and a value.
        QTest::newRow("no key and value") << with(11, QStringLiteral("ПлательщикИНН 1655000001")) << w << "Строка 11 не читается";
    }
    // One bad line fails the whole parse; the test only checks that the status is not ok.
    void refusesWhole()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, codec);
        QFETCH(QString, message);
        const auto st = parseBankStatement(encoded(text, codec.constData()));
        QVERIFY(!st.ok());
        QVERIFY2(st.status().message().contains(message), qPrintable(st.status().message()));
    }

    // Contract numbers are found after full and short forms of the word, with or without № or N,
    // and also when a date stands between the word and the №. In the "two contracts" row, 17, 18
    // and 17 give {17, 18}: a repeat is kept once, in the order first seen.
    void contractNumbers_data()
    {
        QTest::addColumn<QString>("purpose");
        QTest::addColumn<QList<int>>("numbers");
        QTest::newRow("дог. № 17") << "Оплата по дог. № 17 за март" << QList<int>{17};
        QTest::newRow("договор №17") << "Договор №17, НДС не облагается" << QList<int>{17};
        QTest::newRow("по дог.17") << "ТО ККМ по дог.17" << QList<int>{17};
        QTest::newRow("договору № 17 от") << "по договору № 17 от 01.02.2025" << QList<int>{17};
        QTest::newRow("договору от … №") << "по договору от 01.02.2025г. № 17" << QList<int>{17};
        QTest::newRow("Дог.№17") << "Дог.№17" << QList<int>{17};
        QTest::newRow("ДОГОВОР N 17") << "ДОГОВОР N 17" << QList<int>{17};
        QTest::newRow("two contracts") << "дог. 17 и договор 18, дог.17" << QList<int>{17, 18};
        // A date right after the word yields no number, and neither does a number followed by '/'.
        // The word must also stand alone: the same letters inside "подоговорились" or "Идогма"
        // count for nothing.
        QTest::newRow("a date is no number") << "по договору 01.02.2025" << QList<int>{};
        QTest::newRow("a fraction is no number") << "договор 17/2" << QList<int>{};
        QTest::newRow("another word") << "подоговорились 17, Идогма 5" << QList<int>{};
        QTest::newRow("no contract") << "Оплата ТО за март 2026" << QList<int>{};
    }
    void contractNumbers()
    {
        QFETCH(QString, purpose);
        QFETCH(QList<int>, numbers);
        QCOMPARE(contractNumbersIn(purpose), numbers);
    }

    // The client's tariff is 100 roubles per device-month. roubles is the payment, months is the
    // spreadText result, and rest is what no whole month takes.
    void spreading_data()
    {
        QTest::addColumn<ClientMonths>("client");
        QTest::addColumn<int>("roubles");
        QTest::addColumn<QString>("months");
        QTest::addColumn<int>("rest");
        // With ДатаТО at 31.12.2025, due holds three owed months and later holds two more open
        // months after them.
        const QDate to(2025, 12, 31);
        const QStringList due{"Январь-26", "Февраль-26", "Март-26"};
        const QStringList later{"Апрель-26", "Май-26"};
        auto one = [&](const DeviceMonths &d, bool onCall = false) {
            ClientMonths h;
            h.tariff = Money::fromRoubles(100);
            h.onCall = onCall;
            h.devices << d;
            return h;
        };
        const DeviceMonths kasbi = device("Касби-03Ф №1", to, due + later);
        // 300 / 100 buys exactly three months with rest 0. 250 buys two with 50 left. 450 buys
        // four with 50 left. 900 buys all five months and leaves 400, because no month takes more
        // than one tariff. The label shows only the model text before " №".
        QTest::newRow("exact months") << one(kasbi) << 300 << "Январь-26, Февраль-26, Март-26 (Касби-03Ф)" << 0;
        QTest::newRow("a remainder") << one(kasbi) << 250 << "Январь-26, Февраль-26 (Касби-03Ф)" << 50;
        QTest::newRow("on to the later months") << one(kasbi) << 450 << "Январь-26, Февраль-26, Март-26, Апрель-26 (Касби-03Ф)" << 50;
        QTest::newRow("more than all months") << one(kasbi) << 900 << "Январь-26, Февраль-26, Март-26, Апрель-26, Май-26 (Касби-03Ф)" << 400;
        // 99 is less than one tariff, so nothing is spread and the whole payment stays as rest.
        QTest::newRow("less than a tariff") << one(kasbi) << 99 << "" << 99;
        // Февраль-26 is passed as closed and Январь-26 falls before ДатаТО 15.01.2026, so neither
        // takes the 100 and Март-26 does.
        QTest::newRow("paid, zero and before ДатаТО skipped")
            << one(device("Касби-03Ф", QDate(2026, 1, 15), {"Январь-26", "Март-26", "Апрель-26"}, {"Февраль-26"})) << 100
            << "Март-26 (Касби-03Ф)" << 0;
        // Январь-25 is passed second yet takes the payment, so the oldest open month is paid
        // first.
        QTest::newRow("an old month first") << one(device("Касби-03Ф", QDate(2024, 12, 31), {"Март-26", "Январь-25"})) << 100
                                            << "Январь-25 (Касби-03Ф)" << 0;
        // Months fill across devices month by month: January of both devices, then February of
        // both, then March of the first. That uses 500. Filling one device first would instead
        // have reached the first device's April and May.
        ClientMonths two = one(kasbi);
        two.devices << device("Меркурий-115Ф №7", to, due);
        QTest::newRow("two devices by month") << two << 500 << "Январь-26, Февраль-26, Март-26 (Касби-03Ф); Январь-26, Февраль-26 (Меркурий-115Ф)" << 0;
        // A device with a null ДатаТО gets nothing, so the whole 300 goes to the other device's
        // three months.
        ClientMonths noTO = one(device("Касби-02Ф", QDate(), due));
        noTO.devices << device("Меркурий-115Ф", to, due);
        QTest::newRow("a device without ДатаТО") << noTO << 300 << "Январь-26, Февраль-26, Март-26 (Меркурий-115Ф)" << 0;
        // A client flagged onCall, or one with monthly off, gets no months, and the full payment
        // stays as rest.
        QTest::newRow("on call") << one(kasbi, true) << 300 << "" << 300;
        ClientMonths plain = one(kasbi);
        plain.monthly = false;
        QTest::newRow("no monthly payments") << plain << 300 << "" << 300;
    }
    // The last comparison checks that spread plus rest always equals the payment, so no part of
    // the sum is lost.
    void spreading()
    {
        QFETCH(ClientMonths, client);
        QFETCH(int, roubles);
        QFETCH(QString, months);
        QFETCH(int, rest);
        const Spread s = spreadPayment(client, Money::fromRoubles(roubles));
        QCOMPARE(spreadText(client, s), months);
        QCOMPARE(s.rest, Money::fromRoubles(rest));
        QCOMPARE(s.spread + s.rest, Money::fromRoubles(roubles));
    }

    // The TakenMonths passed to both calls keeps the months already given out. The second 200
    // therefore finds only Март-26 still free.
    void secondPaymentTakesTheNextMonths()
    {
        ClientMonths c;
        c.tariff = Money::fromRoubles(100);
        c.devices << device("Касби-03Ф", QDate(2025, 12, 31), {"Январь-26", "Февраль-26", "Март-26"});
        TakenMonths taken;
        QCOMPARE(spreadText(c, spreadPayment(c, Money::fromRoubles(200), &taken)), QStringLiteral("Январь-26, Февраль-26 (Касби-03Ф)"));
        QCOMPARE(spreadText(c, spreadPayment(c, Money::fromRoubles(200), &taken)), QStringLiteral("Март-26 (Касби-03Ф)"));
    }

    // The rows cover the three Russian plural forms. 1 and 21 share one form, 2 and 1004 a second,
    // and 5, 11 and 112 the third, where the teen endings override the last digit.
    void journalCounts_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("text");
        // Each row's tag is the expected text itself: the same const char* is used as the tag and,
        // read as UTF-8, as the expected string.
        for (const auto &[n, t] : {std::pair{1, "1 платёж"}, {2, "2 платежа"}, {5, "5 платежей"}, {11, "11 платежей"},
                                   {21, "21 платёж"}, {112, "112 платежей"}, {1004, "1004 платежа"}})
            QTest::newRow(t) << n << QString::fromUtf8(t);
    }
    void journalCounts()
    {
        QFETCH(int, count);
        QFETCH(QString, text);
        QCOMPARE(paymentsCountText(count), text);
    }

    // line indexes the lines of matchingStatement. client is the expected client name, empty when
    // none is chosen, and checked tells whether the line will be written.
    void matching_data()
    {
        QTest::addColumn<int>("line");
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("client");
        QTest::addColumn<bool>("checked");
        QTest::addColumn<QString>("months");
        QTest::newRow("one client") << 0 << "к загрузке" << "ООО «Ромашка»" << true << "Январь-26, Февраль-26 (Касби-03Ф)";
        // When one payer has two clients, the contract number in the purpose picks one of them.
        // Without such a number the line stays unmatched.
        QTest::newRow("two clients, the contract named") << 1 << "к загрузке" << "ИП Сафин (магазин)" << true << "Январь-26 (Меркурий-115Ф)";
        QTest::newRow("two clients, none named") << 2 << "не сопоставлен" << "" << false << "";
        QTest::newRow("unknown payer") << 3 << "не сопоставлен" << "" << false << "";
        // A payment already in the database and a repeat of an earlier line in the same file both
        // show as already loaded and unchecked.
        QTest::newRow("loaded before") << 4 << "уже загружен" << "ООО «Загружено»" << false << "";
        QTest::newRow("another account") << 5 << "не наш счёт" << "" << false << "";
        QTest::newRow("twice in the file") << 6 << "уже загружен" << "ООО «Ромашка»" << false << "";
        QTest::newRow("the client's second payment") << 7 << "к загрузке" << "ООО «Ромашка»" << true << "Март-26 (Касби-03Ф)";
        // A payer whose devices are all archived is left unmatched.
        QTest::newRow("only archived devices") << 8 << "не сопоставлен" << "" << false << "";
    }
    void matching()
    {
        QFETCH(int, line);
        QFETCH(QString, state);
        QFETCH(QString, client);
        QFETCH(bool, checked);
        QFETCH(QString, months);
        Clients f;
        // A fresh fixture and review for each row keeps the months taken in one case from reaching
        // another.
        StatementReview r(f.t.db());
        const auto st = parseBankStatement(matchingStatement());
        QVERIFY(st.ok());
        QVERIFY(r.open(*st).ok());
        QVERIFY(r.accountWarning().isEmpty());
        const StatementLine &l = r.lines()[line];
        QCOMPARE(lineStateText(l.state), state);
        // l.client indexes r.clients() and is negative when no client was chosen.
        QCOMPARE(l.client < 0 ? QString() : r.clients()[l.client].name, client);
        QCOMPARE(l.checked, checked);
        QCOMPARE(l.months, months);
    }

    void aChosenClientIsLoadedAndMovesTheMonths()
    {
        Clients f;
        StatementReview r(f.t.db());
        QVERIFY(r.open(*parseBankStatement(matchingStatement())).ok());
        QCOMPARE(r.totals().count, 3);
        int romashka = -1;
        for (int c = 0; c < r.clients().size(); ++c)
            if (r.clients()[c].name == QStringLiteral("ООО «Ромашка»")) romashka = c;
        // The unknown payer was Ромашка's: its 150 takes the next month, and so on for the later line.
        QVERIFY(r.chooseClient(3, romashka).ok());
        QCOMPARE(lineStateText(r.lines()[3].state), QStringLiteral("к загрузке"));
        QVERIFY(r.lines()[3].checked);
        QCOMPARE(r.lines()[3].months, QStringLiteral("Март-26 (Касби-03Ф)"));
        QCOMPARE(r.lines()[7].months, QStringLiteral("Апрель-26 (Касби-03Ф)"));
        // Leaving it out gives the month back.
        QVERIFY(r.setChecked(3, false).ok());
        QCOMPARE(r.lines()[7].months, QStringLiteral("Март-26 (Касби-03Ф)"));
        QCOMPARE(r.totals().count, 3);
        QCOMPARE(r.totals().sum, Money::fromRoubles(600));
        QVERIFY(!r.setChecked(4, true).ok());
        QVERIFY(!r.chooseClient(5, romashka).ok());
    }

    void devicesNumberedApart()
    {
        // 201's devices hold 202's between them; 203's second device came much later.
        Clients f;
        auto client = [&](int number, const QString &inn) { f.client(number, QStringLiteral("Заказчик %1").arg(number), inn, number); };
        client(201, QStringLiteral("1655000201"));
        client(202, QStringLiteral("1655000202"));
        client(203, QStringLiteral("1655000203"));
        const QDate to(2025, 12, 31);
        f.device(201, QStringLiteral("Касби-03Ф №1"), to);
        const int other = f.device(202, QStringLiteral("Меркурий-115Ф №2"), to);
        f.device(201, QStringLiteral("Меркурий-180Ф №3"), to);
        f.device(203, QStringLiteral("Атол-91Ф №4"), to);
        for (int i = 0; i < 10; ++i) f.device(202, QStringLiteral("Весы-%1").arg(i), to);
        f.device(203, QStringLiteral("Атол-30Ф №5"), to);
        f.month(other, QStringLiteral("Январь-26"), 150);
        StatementReview r(f.t.db());
        QVERIFY(r.open(*parseBankStatement(statementOf({{1, "05.03.2026", "450.00", "1655000201"}, {2, "05.03.2026", "450.00", "1655000203"}})))
                    .ok());
        // A client's devices are grouped together whatever their numbers. For each of the two
        // payers, 450 pays January of both devices and February of the first, three months in all.
        QCOMPARE(r.lines()[0].months, QStringLiteral("Январь-26, Февраль-26 (Касби-03Ф); Январь-26 (Меркурий-180Ф)"));
        QCOMPARE(r.lines()[1].months, QStringLiteral("Январь-26, Февраль-26 (Атол-91Ф); Январь-26 (Атол-30Ф)"));
    }

    // Opening a statement for a foreign account succeeds but gives a warning. Every line is marked
    // as not ours, and nothing counts toward the totals.
    void anotherAccountLoadsNothing()
    {
        Clients f;
        StatementReview r(f.t.db());
        QVERIFY(r.open(*parseBankStatement(statementOf({{1, "05.03.2026", "300.00", "1655000001"}}, QStringLiteral("40702810000000000001"))))
                    .ok());
        QVERIFY(r.accountWarning().contains(QStringLiteral("Выписка по счёту 40702810000000000001")));
        QCOMPARE(lineStateText(r.lines()[0].state), QStringLiteral("не наш счёт"));
        QCOMPARE(r.totals().count, 0);
    }

    void writesAllAndLoadingTwiceChangesNothing()
    {
        Clients f;
        // deviceOf returns the device number of clients 101 and 102 for the later month checks.
        const int kasbi = f.deviceOf(101), safin = f.deviceOf(102);
        const int monthsBefore = f.count(QStringLiteral("Оплата"));
        {
            StatementReview r(f.t.db());
            QVERIFY(r.open(*parseBankStatement(matchingStatement())).ok());
            const Status st = r.write(QStringLiteral("Петрова Е. В."));
            QVERIFY2(st.ok(), qPrintable(st.toString()));
        }
        // Сумма is stored as fixed-point ticks: 300 roubles appears as 3000000, and 150 roubles as
        // 1500000.
        QCOMPARE(f.t.joined(QStringLiteral("SELECT \"№Заказчика\" || ':' || \"Номер\" || ':' || \"Документ\" || ':' || \"Сумма\" FROM \"Платёжка\" "
                                           "WHERE \"Номер\" <> 5 ORDER BY \"Номер\"")),
                 QStringLiteral("101:1:Платёжное поручение:3000000,102:2:Платёжное поручение:1500000,101:8:Платёжное поручение:1500000"));
        // The stored date is the document's own date from the statement, 12.03.2026 for payment 8.
        QCOMPARE(f.t.scalar(QStringLiteral("SELECT \"Дата\" FROM \"Платёжка\" WHERE \"Номер\" = 8")).toString().left(10), QStringLiteral("2026-03-12"));
        QCOMPARE(f.paid(kasbi), QStringLiteral("Январь-26:1,Февраль-26:1,Март-26:8"));
        QCOMPARE(f.paid(safin), QStringLiteral("Январь-26:2"));
        // A month is stamped as a typed one is; one the device had no row for got its row.
        QCOMPARE(f.t.joined(QStringLiteral("SELECT \"Оплата\" || ':' || \"Документ\" || ':' || \"Механик\" || ':' || "
                                           "CAST(\"Дата\" AS TEXT) || ':' || CAST(\"ДатаВвода\" AS TEXT) || ':' || CAST(\"ДатаМ\" AS TEXT) "
                                           "FROM \"Оплата\" WHERE \"Код\" = ? AND \"Месяц\" = 'Февраль-26'"),
                            {kasbi}),
                 QStringLiteral("1500000:Платёжное поручение:3:2026-03-05:2026-03-20:2026-02-01"));
        // Four months were paid but only three rows were added, so one of the paid months already
        // had its row.
        QCOMPARE(f.count(QStringLiteral("Оплата")), monthsBefore + 3);
        // There is one journal line per written payment, with its number and date, then one
        // summary line. The summary carries the statement period, the plural from
        // paymentsCountText and the total.
        QCOMPARE(f.journal(), (QStringList{QStringLiteral("Ввод оплаты №1 от 05.03.2026"), QStringLiteral("Ввод оплаты №2 от 06.03.2026"),
                                           QStringLiteral("Ввод оплаты №8 от 12.03.2026"),
                                           QStringLiteral("Загрузка выписки банка за 01.03.2026–20.03.2026: 3 платежа на сумму 600,00 р.")}));

        // The same file again: every payment is there already.
        const int documents = f.count(QStringLiteral("Платёжка")), months = f.count(QStringLiteral("Оплата"));
        StatementReview again(f.t.db());
        QVERIFY(again.open(*parseBankStatement(matchingStatement())).ok());
        // These are the three lines just written plus the two that were already loaded before.
        for (int line : {0, 1, 4, 6, 7}) QCOMPARE(lineStateText(again.lines()[line].state), QStringLiteral("уже загружен"));
        QCOMPARE(again.totals().count, 0);
        // With nothing checked, write refuses, and the counts and the journal stay exactly as they
        // were.
        QVERIFY(!again.write(QString()).ok());
        QCOMPARE(f.count(QStringLiteral("Платёжка")), documents);
        QCOMPARE(f.count(QStringLiteral("Оплата")), months);
        QCOMPARE(f.journal().size(), 4);
    }

    // refusal picks what strikes between open and write. message is a fragment the error must
    // contain.
    void aRefusedWriteLeavesNothing_data()
    {
        QTest::addColumn<QString>("refusal");
        QTest::addColumn<QString>("message");
        QTest::newRow("another desk paid a month") << "month" << "Месяц Март-26 аппарата Касби-03Ф заказчика «ООО «Ромашка»» уже оплачен";
        QTest::newRow("another desk loaded a payment") << "document" << "Платёж №8 от 12.03.2026 заказчика «ООО «Ромашка»» уже загружен";
        // An empty message is contained in any text, so this row checks only the failure and what
        // it leaves behind.
        QTest::newRow("the database refuses the journal") << "journal" << "";
    }
    void aRefusedWriteLeavesNothing()
    {
        QFETCH(QString, refusal);
        QFETCH(QString, message);
        Clients f;
        const int kasbi = f.deviceOf(101);
        StatementReview r(f.t.db());
        QVERIFY(r.open(*parseBankStatement(matchingStatement())).ok());
        // What another desk or the database does between the look and the write; each strikes
        // after the first payment's months are written.
        Database other;
        // A second connection to the same database writes rows behind r's back.
        QVERIFY(other.open(f.t.path(), f.t.settings()).ok());
        if (refusal == QStringLiteral("month")) {
            QVERIFY(other.exec(QStringLiteral("INSERT INTO \"Оплата\" (\"Код\", \"Месяц\", \"ДатаМ\", \"Оплата\") VALUES (?, 'Март-26', ?, 1500000)"),
                               {kasbi, f.dateValue(QDate(2026, 3, 1))})
                        .ok());
        } else if (refusal == QStringLiteral("document")) {
            QVERIFY(other.exec(QStringLiteral("INSERT INTO \"Платёжка\" (\"№Заказчика\", \"Номер\", \"Дата\", \"Сумма\") VALUES (101, 8, ?, 1500000)"),
                               {f.dateValue(QDate(2026, 3, 12))})
                        .ok());
        } else if (test::onServer()) {
            QVERIFY(other.exec(QStringLiteral("CREATE FUNCTION refuse_journal() RETURNS trigger AS $$ BEGIN RAISE EXCEPTION 'journal refused'; "
                                              "END $$ LANGUAGE plpgsql"))
                        .ok());
            QVERIFY(other.exec(QStringLiteral("CREATE TRIGGER refuse_journal BEFORE INSERT ON \"Журнал\" FOR EACH ROW EXECUTE FUNCTION "
                                              "refuse_journal()"))
                        .ok());
        } else {
            QVERIFY(other.exec(QStringLiteral("CREATE TRIGGER refuse_journal BEFORE INSERT ON \"Журнал\" BEGIN SELECT RAISE(ABORT, "
                                              "'journal refused'); END"))
                        .ok());
        }
        other.close();
        // The counts are taken after the other connection's rows, so the comparisons below measure
        // only what the failed write leaves.
        const int documents = f.count(QStringLiteral("Платёжка")), months = f.count(QStringLiteral("Оплата"));
        const QString paidBefore = f.paid(kasbi);

        const Status st = r.write(QStringLiteral("Петрова Е. В."));
        QVERIFY(!st.ok());
        QVERIFY2(st.message().contains(message), qPrintable(st.toString()));
        // The first payment's rows were written before the refusal, yet none remain, so the whole
        // write is undone.
        QCOMPARE(f.count(QStringLiteral("Платёжка")), documents);
        QCOMPARE(f.count(QStringLiteral("Оплата")), months);
        QCOMPARE(f.paid(kasbi), paidBefore);
        QVERIFY(f.journal().isEmpty());

        // The choices stay; read again, the lines see what the other desk wrote.
        QVERIFY(r.reread().ok());
        QVERIFY(r.lines()[0].checked);
        if (refusal == QStringLiteral("month")) QCOMPARE(r.lines()[7].months, QStringLiteral("Апрель-26 (Касби-03Ф)"));
        if (refusal == QStringLiteral("document")) QCOMPARE(lineStateText(r.lines()[7].state), QStringLiteral("уже загружен"));
    }
};

MIRAV_TEST_GUILESS_MAIN(TstBankStatement)
#include "tst_bankstatement.moc"
