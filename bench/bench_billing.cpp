// Billing figures on demo databases of 1,000 and 10,000 clients, on the assembled program with the
// billing page shown: the refresh `updateStatus` of a client with three devices and billing
// documents, moving between a client's documents, and saving a new document of three lines
// (numbered, written with its lines), each as a median over many clients.

#include "billing.h"
#include "programfixture.h"

#include <QApplication>
#include "benchutil.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QTextStream>
#include <algorithm>

using namespace mirav;
using bench::median;
using bench::ms;

namespace {
QVector<int> clientsWhere(test::TestDb &db, const QString &sql)
{
    QVector<int> out;
    for (const QString &c : db.column(sql)) out << c.toInt();
    return out;
}

QString figures(const QVector<double> &v)
{
    if (v.isEmpty()) return QStringLiteral("no sample");
    return QStringLiteral("median %1 ms, slowest %2 ms over %3")
        .arg(median(v), 0, 'f', 3)
        .arg(*std::max_element(v.begin(), v.end()), 0, 'f', 2)
        .arg(v.size());
}
} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTextStream out(stdout);
    double refresh[2] = {0, 0}, moving[2] = {0, 0}, saving[2] = {0, 0};
    int k = 0;
    for (int clients : {1000, 10000}) {
        test::ProgramFixture f({.now = {}, .demoClients = clients});
        test::TestDb &db = f.t;
        out << QStringLiteral("demo %1 clients: %2 devices, %3 billing documents with %4 lines\n")
                   .arg(clients).arg(f.demo.devices).arg(f.demo.bills).arg(f.demo.lines);
        f.firm({{"Резервирование", 0}, {"БазаТИП", 0}, {"ЕжемесячнаяОплата", 1}});
        // Clients of the cash-register view with three working devices and billing documents.
        const QVector<int> three = clientsWhere(
            db, QStringLiteral("SELECT k.\"№Заказчика\" FROM \"KKM\" k GROUP BY k.\"№Заказчика\" HAVING count(*) = 3 AND "
                               "(SELECT count(*) FROM \"Счёт\" s WHERE s.\"№Заказчика\" = k.\"№Заказчика\") > 0"));
        const QVector<int> several = clientsWhere(
            db, QStringLiteral("SELECT s.\"№Заказчика\" FROM \"Счёт\" s JOIN \"Klient\" c ON c.\"№\" = s.\"№Заказчика\" "
                               "GROUP BY s.\"№Заказчика\" HAVING count(*) >= 2"));
        TBaza &baza = f.open();
        billing::TBilling &bill = f.program->billing();
        baza.btnSchetClick();
        DataModule &d = baza.data();
        billing::TSchetPage &page = *bill.page();

        QVector<double> status, move, save, all;
        QElapsedTimer t;
        for (int i = 0; i < std::min<int>(200, three.size()); ++i) {
            d.Klient.locate(QStringLiteral("№"), three[i]);
            t.start();
            baza.updateStatus();
            status << ms(t);
        }
        for (int i = 0; i < std::min<int>(200, several.size()); ++i) {
            d.Klient.locate(QStringLiteral("№"), several[i]);
            baza.updateStatus();
            baza.btnSchetClick();
            for (void (billing::TBilling::*step)() : {&billing::TBilling::ToolButton20Click, &billing::TBilling::ToolButton28Click,
                                                      &billing::TBilling::ToolButton31Click, &billing::TBilling::ToolButton23Click}) {
                t.start();
                (bill.*step)();
                move << ms(t);
            }
        }
        for (int i = 0; i < std::min<int>(100, three.size()); ++i) {
            d.Klient.locate(QStringLiteral("№"), three[i]);
            baza.updateStatus();
            QElapsedTimer w;
            w.start();
            if (!bill.NewShetClick()) break;
            page.VuborSchet->setCurrentIndex(i % 5);
            Dataset &lines = d.Uslugi;
            for (int l = 0; l < 3; ++l) {
                if (l > 0) {
                    lines.append();
                    bill.UslugiAfterInsert();
                }
                lines.setValue(QStringLiteral("Услуги"), QStringLiteral("Ремонт ККМ"));
                lines.setValue(QStringLiteral("Количество"), l + 1);
                lines.setValue(QStringLiteral("Цена"), QStringLiteral("150,5"));
                lines.post();
            }
            t.start();
            const bool saved = bill.SchetSaveClick();
            save << ms(t);
            all << ms(w);
            if (!saved) {
                out << "save refused\n";
                return 1;
            }
        }
        refresh[k] = median(status);
        moving[k] = median(move);
        saving[k] = median(save);
        out << QStringLiteral("  updateStatus, three devices with billing: %1\n").arg(figures(status));
        out << QStringLiteral("  document navigation: %1\n").arg(figures(move));
        out << QStringLiteral("  saving a new three-line document: %1\n").arg(figures(save));
        out << QStringLiteral("  new document, three lines and its save: %1\n").arg(figures(all));
        ++k;
    }
    auto ratio = [](const double *v) { return v[0] > 0 ? v[1] / v[0] : 0; };
    out << QStringLiteral("10,000 / 1,000 clients: updateStatus %1, navigation %2, save %3\n")
               .arg(ratio(refresh), 0, 'f', 2)
               .arg(ratio(moving), 0, 'f', 2)
               .arg(ratio(saving), 0, 'f', 2);
    return 0;
}
