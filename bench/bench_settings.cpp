// Settings dialog figures on demo databases of 1,000 and 10,000 clients: the first showing of
// "Настройки..." (journal line, firm record and lists read again, laid out and painted), a later
// showing, and "ОК" with one price of the price list changed (both stores and the reread lists),
// each a median over repeated runs of the assembled program.

#include "optius.h"
#include "pricegrid.h"
#include "programfixture.h"
#include "settings.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QApplication>
#include <QPushButton>
#include <QTableView>
#include <QTextStream>
#include "benchutil.h"

#include <algorithm>

using namespace mirav;
using bench::median;
using bench::ms;

namespace {
const int kRuns = 25;   // showings and "ОК" per program
const int kStarts = 5;  // programs started per database
}

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTextStream out(stdout);
    double first[2] = {0, 0}, later[2] = {0, 0}, ok[2] = {0, 0};
    int k = 0;
    for (int clients : {1000, 10000}) {
        test::ProgramFixture fx({.now = {}, .demoClients = clients});
        ScriptedAsker &asker = fx.asker;
        out << QStringLiteral("demo %1 clients: %2 devices\n").arg(clients).arg(fx.demo.devices);
        fx.firm({{"Резервирование", 0}});
        // The first showing happens once per run of the program: a median over fresh programs.
        QVector<double> firsts, shown, stored;
        QElapsedTimer t;
        for (int run = 0; run < kStarts; ++run) {
            // A fresh program each run, the last one ended first.
            fx.baza = nullptr;
            fx.program.reset();
            TBaza &baza = fx.assemble();
            baza.show();
            baza.FormActivate();
            QApplication::processEvents();
            TOptius *dlg = fx.program->settings().Optius();
            QAction *open = baza.findChild<QAction *>(QStringLiteral("Optiusm"));

            // Showing: from the menu item to the dialog painted.
            QVector<double> times;
            asker.onDialog = [&](QDialog *d) {
                d->show();
                d->repaint();
                QApplication::processEvents();
                times << ms(t);
                dlg->btnCancel->click();
                return d->result();
            };
            t.start();
            open->trigger();
            firsts << times.takeFirst();
            if (run > 0) continue;
            for (int i = 0; i < kRuns; ++i) {
                t.start();
                open->trigger();
            }
            shown = times;

            // "ОК" with one price changed.
            asker.onDialog = [&](QDialog *d) {
                d->show();
                QAbstractItemModel *m = dlg->DBGrid1->model();
                m->setData(m->index(0, 1), QString::number(150 + stored.size() % 2));
                t.start();
                dlg->btnOk->click();
                stored << ms(t);
                return d->result();
            };
            for (int i = 0; i < kRuns; ++i) open->trigger();
        }
        first[k] = median(firsts);
        later[k] = median(shown);
        ok[k] = median(stored);

        out << QStringLiteral("  first showing median %1 ms, later showing median %2 ms, \"ОК\" with one price median %3 ms (slowest %4 ms)\n")
                   .arg(first[k], 0, 'f', 1)
                   .arg(later[k], 0, 'f', 1)
                   .arg(ok[k], 0, 'f', 1)
                   .arg(*std::max_element(stored.begin(), stored.end()), 0, 'f', 1);
        ++k;
    }
    auto ratio = [](const double *v) { return v[0] > 0 ? v[1] / v[0] : 0; };
    out << QStringLiteral("10,000 / 1,000 clients: first showing %1, later showing %2, \"ОК\" %3\n")
               .arg(ratio(first), 0, 'f', 2)
               .arg(ratio(later), 0, 'f', 2)
               .arg(ratio(ok), 0, 'f', 2);
    return 0;
}
