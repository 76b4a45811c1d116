#include "clock.h"
#include "journaltexts.h"
#include "monitorcolours.h"
#include "usersfixture.h"

#include <QHeaderView>
#include <QTableView>

using namespace mirav;
using namespace mirav::test;

namespace {
const QColor grey(238, 238, 238), settings(206, 255, 219), print(206, 231, 255), entry(223, 223, 255),
    deletion(255, 100, 177), creation(197, 255, 138), backup(255, 255, 128), call(159, 80, 0);

void journalAt(UsersFixture &f, const QDateTime &when, const QString &text)
{
    f.t.exec(QStringLiteral("INSERT INTO \"Журнал\" (\"Дата\", \"Время\", \"Действие\", \"Пользователь\") VALUES (?, ?, ?, ?)"),
             {when.date().toString(Qt::ISODate), when.time().toString(QStringLiteral("HH:mm:ss")), text, QStringLiteral("Сидоров")});
}

QStringList column(TMonitorReport &m, int c)
{
    QStringList out;
    QAbstractItemModel *model = m.DBGrid1->model();
    for (int r = 0; r < model->rowCount(); ++r) out << model->data(model->index(r, c), Qt::DisplayRole).toString();
    return out;
}
} // namespace

class TstMonitor : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void colourRules_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QColor>("colour");   // invalid: the grid's default
        QTest::newRow("start") << journal::programStarted() << grey;
        QTest::newRow("exit") << journal::programExited() << grey;
        QTest::newRow("start, not the whole text") << journal::programStarted() + u' ' << QColor();
        QTest::newRow("settings") << journal::settingsOpened() << settings;
        QTest::newRow("contract printed") << journal::contractPrinted() << print;
        QTest::newRow("bill printed") << journal::billPrinted(QStringLiteral("Акт работ"), "7", "15.03.2024") << print;
        QTest::newRow("payment saved") << journal::paymentSaved("12", "15.03.2024") << entry;
        QTest::newRow("payment deleted") << journal::paymentDeleted("12", "15.03.2024") << deletion;
        QTest::newRow("letter deleted") << journal::letterDeleted() << deletion;
        QTest::newRow("contract created") << journal::contractCreated(QStringLiteral("Счётчики")) << creation;
        QTest::newRow("letters opened") << journal::lettersOpened() << creation;
        QTest::newRow("backup") << journal::databaseBackedUp() << backup;
        QTest::newRow("mechanic called") << journal::mechanicCalled("3") << call;
        QTest::newRow("contract restored") << journal::contractRestored(QStringLiteral("ККМ"), QStringLiteral("ООО Ромашка")) << QColor();
        QTest::newRow("device restored") << journal::deviceRestored(QStringLiteral("Весы"), QStringLiteral("ВР-4900")) << QColor();
        QTest::newRow("payment list viewed") << journal::paymentListViewed(QStringLiteral("Лист оплат на Касби-02Ф №1")) << QColor();
        QTest::newRow("plan shown") << journal::planShown(QStringLiteral("Механик 1")) << QColor();
        QTest::newRow("case matters") << QStringLiteral("удаление") << QColor();
        // Every matching rule sets the colour in turn: the later rule wins.
        QTest::newRow("deletion of a client named Печать")
            << journal::contractArchived(QStringLiteral("ККМ"), QStringLiteral("Печать-Сервис")) << deletion;
        QTest::newRow("print of a kind naming Ввод") << QStringLiteral("Печать Ввод №1 от 01.01.2024") << entry;
        QTest::newRow("saved bill of a client called Вызов механика")
            << QStringLiteral("Ввод оплаты №1 от 01.01.2024 Вызов механика") << call;
    }
    void colourRules()
    {
        QFETCH(QString, action);
        QFETCH(QColor, colour);
        const auto got = monitorColour(action);
        QCOMPARE(got.has_value(), colour.isValid());
        if (got) QCOMPARE(*got, colour);
    }

    void restoringTextsKeepTheDoubledBlank()
    {
        QCOMPARE(journal::contractRestored(QStringLiteral("ККМ"), QStringLiteral("Ромашка")),
                 QStringLiteral("Востановление  договора ККМ заказчика: Ромашка"));
        QCOMPARE(journal::deviceRestored(QStringLiteral("ККМ"), QStringLiteral("Касби")), QStringLiteral("Востановление  ККМ Касби"));
        QCOMPARE(journal::deviceArchived(QStringLiteral("ККМ"), QStringLiteral("Касби")), QStringLiteral("Удаление ККМ Касби"));
    }

    void gridRereadsAndColours()
    {
        UsersFixture f;
        FixedClock clock(QDateTime(QDate(2024, 3, 15), QTime(9, 5, 30)));
        Clock::set(&clock);
        f.start();
        f.session.LOGwrite(journal::programStarted());
        f.session.LOGwrite(journal::contractRestored(QStringLiteral("ККМ"), QStringLiteral("Ромашка")));
        TMonitorReport &m = *f.ui->MonitorReport();
        QCOMPARE(m.windowTitle(), QStringLiteral("Монитор событий"));
        QCOMPARE(m.ComboBox1->currentText(), QStringLiteral("Все"));

        f.N7->trigger();   // "Монитор событий"
        QCOMPARE(f.asker.dialogs, QStringList{QStringLiteral("MonitorReport")});
        QAbstractItemModel *model = m.DBGrid1->model();
        QCOMPARE(model->columnCount(), 4);
        const QStringList titles = {QStringLiteral("Дата"), QStringLiteral("Время"), QStringLiteral(" Действие"), QStringLiteral("Пользователь")};
        const int widths[] = {70, 60, 280, 110};
        for (int c = 0; c < 4; ++c) {
            QCOMPARE(model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString(), titles[c]);
            QVERIFY(m.DBGrid1->columnWidth(c) >= widths[c]);
            const int align = model->headerData(c, Qt::Horizontal, Qt::TextAlignmentRole).toInt();
            QCOMPARE(bool(align & Qt::AlignHCenter), c != 2);
            QVERIFY(model->headerData(c, Qt::Horizontal, Qt::FontRole).value<QFont>().bold());
        }
        QCOMPARE(column(m, 0), QStringList(2, QStringLiteral("15.03.2024")));
        QVERIFY(m.DBGrid1->fontMetrics().horizontalAdvance(QStringLiteral("15.03.2024")) < m.DBGrid1->columnWidth(0));
        QCOMPARE(column(m, 1), QStringList(2, QStringLiteral("09:05")));
        QCOMPARE(column(m, 3), QStringList(2, QString()));   // no accounts
        QCOMPARE(model->data(model->index(0, 2), Qt::BackgroundRole).value<QBrush>().color(), grey);
        QVERIFY(!model->data(model->index(1, 3), Qt::BackgroundRole).isValid());

        // Written since the last showing: there at the next.
        f.session.LOGwrite(journal::mechanicCalled(QStringLiteral("2")));
        QCOMPARE(model->rowCount(), 2);
        f.ui->showMonitor();
        QCOMPARE(model->rowCount(), 3);
        QCOMPARE(model->data(model->index(2, 1), Qt::BackgroundRole).value<QBrush>().color(), call);
        Clock::set(nullptr);
    }

    void focusedColouredRowIsDrawnInTheFocusColour()
    {
        UsersFixture f;
        f.start();
        f.session.LOGwrite(journal::databaseBackedUp());
        f.session.LOGwrite(journal::contractRestored(QStringLiteral("ККМ"), QStringLiteral("Ромашка")));
        f.session.LOGwrite(journal::databaseBackedUp());
        TMonitorReport &m = *f.ui->MonitorReport();
        m.reread();
        m.show();
        QVERIFY(QTest::qWaitForWindowExposed(&m));
        auto pixel = [&](int row) {
            const QImage img = m.DBGrid1->viewport()->grab().toImage();
            const QRect cell = m.DBGrid1->visualRect(m.DBGrid1->model()->index(row, 0));
            return img.pixelColor(cell.topLeft() * img.devicePixelRatio() + QPoint(2, 2));
        };
        m.DBGrid1->selectRow(2);
        QCOMPARE(pixel(2), monitorFocusedColour());
        QCOMPARE(pixel(0), backup);
        m.DBGrid1->selectRow(0);
        QCOMPARE(pixel(0), monitorFocusedColour());
        QCOMPARE(pixel(2), backup);
        // A focused line that no rule matches shows the grid's own selection colour.
        m.DBGrid1->selectRow(1);
        QVERIFY(pixel(1) != monitorFocusedColour());
        QCOMPARE(pixel(0), backup);
        QTest::keyClick(m.DBGrid1, Qt::Key_Escape);
        QVERIFY(!m.isVisible());
    }

    void todayFilterHoldsTheDayOfChoosing()
    {
        UsersFixture f;
        f.start();
        const QDate day(2024, 3, 15);
        journalAt(f, QDateTime(day.addDays(-1), QTime(23, 59, 59)), QStringLiteral("вчера"));
        journalAt(f, QDateTime(day, QTime(0, 0, 0)), QStringLiteral("сегодня 1"));
        journalAt(f, QDateTime(day, QTime(23, 59, 59)), QStringLiteral("сегодня 2"));
        journalAt(f, QDateTime(day.addDays(1), QTime(0, 0, 1)), QStringLiteral("завтра"));
        FixedClock clock(QDateTime(day, QTime(23, 50)));
        Clock::set(&clock);
        TMonitorReport &m = *f.ui->MonitorReport();
        m.reread();
        QCOMPARE(column(m, 2).size(), 4);

        m.choose(1);
        QCOMPARE(f.data.MonitorZ.filter(), QStringLiteral("[Дата] =#15.03.2024#"));
        QCOMPARE(column(m, 2), (QStringList{QStringLiteral("сегодня 1"), QStringLiteral("сегодня 2")}));
        // After midnight the chosen day stays until it is chosen again.
        clock.setNow(QDateTime(day.addDays(1), QTime(0, 10)));
        m.reread();
        QCOMPARE(column(m, 2), (QStringList{QStringLiteral("сегодня 1"), QStringLiteral("сегодня 2")}));
        QCOMPARE(m.ComboBox1->currentText(), QStringLiteral("За текущий день"));
        m.choose(1);
        QCOMPARE(column(m, 2), QStringList{QStringLiteral("завтра")});
        m.choose(0);
        QCOMPARE(column(m, 2).size(), 4);
        QCOMPARE(f.data.MonitorZ.filter(), QString());
        Clock::set(nullptr);
    }

    // Years of journal: a showing reads the newest lines (or the day's), the grid reads the
    // earlier ones as the keyboard takes it up, in the journal's order.
    void longJournalIsReadAsItIsScrolled()
    {
        UsersFixture f;
        f.start();
        const QDate day(2024, 3, 15);
        const int lines = 2000;
        f.t.db().begin();
        for (int i = 0; i < lines; ++i)
            journalAt(f, QDateTime(i % 700 == 5 ? day : day.addDays(-1), QTime(8, 0)), QStringLiteral("строка %1").arg(i));
        f.t.db().commit();
        QStringList all;
        for (int i = 0; i < lines; ++i) all << QStringLiteral("строка %1").arg(i);

        TMonitorReport &m = *f.ui->MonitorReport();
        Dataset &ds = f.data.MonitorZ;
        qint64 before = ds.rowsRead();
        m.reread();
        m.show();
        QVERIFY(QTest::qWaitForWindowExposed(&m));
        QVERIFY(ds.rowsRead() - before <= 101);
        const int first = column(m, 2).size();
        QVERIFY(first < lines);
        QCOMPARE(column(m, 2), all.mid(lines - first));
        QCOMPARE(m.DBGrid1->currentIndex().row(), first - 1);   // the newest line is current

        m.DBGrid1->setFocus();
        QVERIFY(QTest::qWaitForWindowActive(&m));
        for (int k = 0; k < 100 && column(m, 2).size() < lines; ++k) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Home, Qt::ControlModifier);
            QCoreApplication::processEvents();
        }
        QCOMPARE(column(m, 2), all);
        QVERIFY(ds.rowsRead() - before <= lines + 100);

        // The day's lines only, however far apart they lie.
        FixedClock clock(QDateTime(day, QTime(12, 0)));
        Clock::set(&clock);
        before = ds.rowsRead();
        m.choose(1);
        QCOMPARE(column(m, 2), (QStringList{all[5], all[705], all[1405]}));
        QCOMPARE(ds.rowsRead() - before, 3);
        Clock::set(nullptr);
    }
};

QTEST_MAIN(TstMonitor)
#include "tst_monitor.moc"
