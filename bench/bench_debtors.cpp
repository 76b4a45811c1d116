// "Должники..." on demo databases of 1,000 and 10,000 clients, through the assembled program:
// the list over all registers from the menu to the window painted (its reading apart), the
// preview of 100 reminder letters from the button to the preview painted, and the month rows the
// list gives every device first (none missing; a new month that every device lacks; nine). With --server the databases are made on the PostgreSQL server named by
// mirav.ini and libpq.

#include "benchutil.h"
#include "dates.h"
#include "monthrows.h"
#include "dolzhniki.h"
#include "previewwindow.h"
#include "programfixture.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QPushButton>
#include <QTableView>
#include <QTextStream>

using namespace mirav;
using bench::median;
using bench::ms;

namespace {

struct Figures {
    double list = 0, read = 0, rowsNone = 0, rowsMonth = 0, rowsAll = 0, preview = 0, previewRead = 0;
    int debtors = 0, rowsMade = 0, rowsAllMade = 0, pages = 0;
};

// Shown and drawn: what the user sees once the event loop has run.
void painted(QWidget *w)
{
    QCoreApplication::processEvents();
    (void)w->grab();
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTextStream out(stdout);
    const bool onServer = app.arguments().contains(QStringLiteral("--server"));
    if (onServer) {
        // Demo databases of their own on the server mirav.ini and libpq name, dropped after the run.
        if (const QString why = test::useServer(ConnectionSettings::server(ConnectionSettings::defaultIniPath())); !why.isEmpty()) {
            out << why << '\n';
            return 1;
        }
        out << "PostgreSQL server\n";
    }
    const QDate today = QDate::currentDate();
    QVector<Figures> all;
    for (int clients : {1000, 10000}) {
        Figures f;
        test::ProgramFixture fx({.now = {}, .demoClients = clients});
        ScriptedAsker &asker = fx.asker;
        out << QStringLiteral("demo %1 clients: %2 devices, %3 month rows\n").arg(clients).arg(fx.demo.devices).arg(fx.demo.months);
        fx.firm({{"Резервирование", 0}, {"БазаТИП", 0}, {"ЕжемесячнаяОплата", 1}});
        Database &db = fx.t.db();
        fx.open();
        payments::TDolzhniki &w = fx.program->dolzhniki();
        QAction *item = fx.find<QAction>(QStringLiteral("mnDolzhniki"));

        // The first opening gives the demo's devices the rows they lack (none: the demo made
        // them); all registers are chosen once and kept.
        item->trigger();
        w.setRegister(std::nullopt);
        w.close();
        QVector<double> list, read;
        for (int run = 0; run < 3; ++run) {
            QElapsedTimer t;
            t.start();
            item->trigger();
            painted(&w);
            list << ms(t);
            read << w.readMilliseconds();
            w.close();
        }
        f.list = median(list);
        f.read = median(read);
        f.debtors = w.view()->rowCount();

        // 100 reminder letters: the largest debts.
        item->trigger();
        for (int r = 0; r < 100 && r < w.view()->rowCount(); ++r)
            w.model()->setChecked(w.view()->mapToSource(w.view()->index(r, 0)).row(), true);
        QVector<double> preview, previewRead;
        for (int run = 0; run < 3; ++run) {
            QElapsedTimer t;
            asker.onDialog = [&](QDialog *d) {
                auto *p = qobject_cast<report::PreviewWindow *>(d);
                if (!p) return int(QDialog::Rejected);
                p->show();
                painted(p);
                preview << ms(t);
                f.pages = p->pageCount();
                return int(QDialog::Rejected);
            };
            t.start();
            w.btnNapominania->click();
            previewRead << w.readMilliseconds();
        }
        f.preview = median(preview);
        f.previewRead = median(previewRead);
        w.close();
        fx.baza = nullptr;
        fx.program.reset();

        // The month rows alone: none missing; a year on, when every device lacks that month; two
        // years on, when it lacks all nine.
        const auto rowsAt = [&](int monthsLater, double &time, int *made) {
            QVector<MonthKey> keys;
            const QDate first = QDate(today.year(), today.month(), 1).addMonths(monthsLater);
            for (int i = -8; i <= 0; ++i) {
                const QDate m = first.addMonths(i);
                keys << MonthKey{monthLabel(m.year(), m.month()), m};
            }
            QElapsedTimer t;
            t.start();
            const auto r = addMissingMonthRows(db, keys);
            time = ms(t);
            if (made) *made = r ? *r : -1;
        };
        rowsAt(0, f.rowsNone, nullptr);
        rowsAt(12, f.rowsMonth, &f.rowsMade);
        rowsAt(24, f.rowsAll, &f.rowsAllMade);
        all << f;

        out << QStringLiteral("%1 clients: %2 debtors over all registers\n").arg(clients).arg(f.debtors);
        out << QStringLiteral("  list, menu to window painted (median of 3): %1 ms, of which reading %2 ms\n")
                   .arg(f.list, 0, 'f', 0).arg(f.read, 0, 'f', 0);
        out << QStringLiteral("  month rows given first: none missing %1 ms; a new month (%2 rows) %3 ms; nine months (%4 rows) %5 ms\n")
                   .arg(f.rowsNone, 0, 'f', 0).arg(f.rowsMade).arg(f.rowsMonth, 0, 'f', 0).arg(f.rowsAllMade).arg(f.rowsAll, 0, 'f', 0);
        out << QStringLiteral("  100 reminders, button to preview painted (median of 3): %1 ms (%2 pages), of which reading %3 ms\n")
                   .arg(f.preview, 0, 'f', 0).arg(f.pages).arg(f.previewRead, 0, 'f', 0);
        out.flush();
    }
    out << QStringLiteral("ratio 10,000 / 1,000: list %1, reading %2, a month's rows %3, 100 reminders %4\n")
               .arg(all[1].list / all[0].list, 0, 'f', 1)
               .arg(all[1].read / all[0].read, 0, 'f', 1)
               .arg(all[1].rowsMonth / all[0].rowsMonth, 0, 'f', 1)
               .arg(all[1].preview / all[0].preview, 0, 'f', 1);
    return 0;
}
