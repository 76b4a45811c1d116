// Payments figures on demo databases of 1,000 and 10,000 clients: rebuilding the month grid of
// one device (`UpdateNameMans`) and the whole refresh `updateStatus` of a client with three
// devices (debts, grid and marks included), each as a median over many devices and clients.

#include "payments.h"
#include "programfixture.h"

#include <QApplication>
#include "benchutil.h"

#include <QElapsedTimer>
#include <QTextStream>
#include <algorithm>

using namespace mirav;
using bench::median;
using bench::ms;


int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTextStream out(stdout);
    double grid[2] = {0, 0}, refresh[2] = {0, 0};
    int k = 0;
    for (int clients : {1000, 10000}) {
        test::ProgramFixture f({.now = {}, .demoClients = clients});
        out << QStringLiteral("demo %1 clients: %2 devices, %3 month rows, %4 payment documents\n")
                   .arg(clients).arg(f.demo.devices).arg(f.demo.months).arg(f.demo.payments);
        f.firm({{"Резервирование", 0}, {"БазаТИП", 0}, {"ЕжемесячнаяОплата", 1}});
        // Clients of the cash-register view with three working devices.
        QVector<int> three;
        for (const QString &c : f.t.column(QStringLiteral("SELECT \"№Заказчика\" FROM \"KKM\" GROUP BY \"№Заказчика\" HAVING count(*) = 3")))
            three << c.toInt();
        TBaza &baza = f.open();
        payments::TPayments &pay = f.program->payments();
        baza.btnOlpataClick();   // marks of the shown document are part of the refresh
        DataModule &d = baza.data();

        QVector<double> rebuild, status;
        QElapsedTimer t;
        const int clientsShown = std::min(300, d.Klient.recordCount());
        for (int c = 1; c <= clientsShown; ++c) {
            d.Klient.setRecNo(c * (d.Klient.recordCount() / clientsShown));
            baza.updateStatus();
            for (int n = 1; n <= d.KKM.recordCount(); ++n) {
                d.KKM.setRecNo(n);
                t.start();
                pay.UpdateNameMans();
                rebuild << ms(t);
            }
        }
        for (int i = 0; i < std::min<int>(200, three.size()); ++i) {
            d.Klient.locate(QStringLiteral("№"), three[i]);
            t.start();
            baza.updateStatus();
            status << ms(t);
        }
        grid[k] = median(rebuild);
        refresh[k] = median(status);
        out << QStringLiteral("  UpdateNameMans over %1 devices: median %2 ms, slowest %3 ms\n")
                   .arg(rebuild.size())
                   .arg(grid[k], 0, 'f', 3)
                   .arg(*std::max_element(rebuild.begin(), rebuild.end()), 0, 'f', 2);
        out << QStringLiteral("  updateStatus of %1 clients with three devices: median %2 ms, slowest %3 ms\n")
                   .arg(status.size())
                   .arg(refresh[k], 0, 'f', 2)
                   .arg(status.isEmpty() ? 0 : *std::max_element(status.begin(), status.end()), 0, 'f', 2);
        ++k;
    }
    out << QStringLiteral("10,000 / 1,000 clients: UpdateNameMans %1, updateStatus %2\n")
               .arg(grid[0] > 0 ? grid[1] / grid[0] : 0, 0, 'f', 2)
               .arg(refresh[0] > 0 ? refresh[1] / refresh[0] : 0, 0, 'f', 2);
    return 0;
}
