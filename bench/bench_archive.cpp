// Figures of the archive and the search on the assembled program, on demo databases of 1,000 and
// 10,000 clients: the database/archive switch with its refresh, archiving one device from
// "Удалить" to the refreshed window, a keystroke in the search text to the refreshed window (the
// 50 ms timer left out) in both modes, the first showing of the pop-up and a mode switch.

#include "benchutil.h"
#include "deletus.h"
#include "programfixture.h"
#include "registerdialogs.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRandomGenerator>
#include <QTest>
#include <QTextStream>
#include <QTimer>
#include <QToolButton>

using namespace mirav;
using bench::median;
using bench::ms;

namespace {

struct Figures {
    double toArchive = 0, toBase = 0, archiveOne = 0, keyClient = 0, keyDevice = 0, firstShow = 0, toDevices = 0,
           toClients = 0;
};

// Median time of a keystroke and the refresh it leads to, typing the first letters of names.
double keystrokes(TFinds &finds, const QStringList &names, QTextStream &out, const QString &mode)
{
    QVector<double> samples;
    QElapsedTimer t;
    QLineEdit *edit = finds.FindStr->lineEdit();
    for (const QString &name : names) {
        QTest::keyClick(edit, Qt::Key_Delete, Qt::ShiftModifier);
        for (int i = 0; i < std::min<qsizetype>(3, name.size()); ++i) {
            t.start();
            QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, QString(name[i]), Qt::NoModifier);
            double sample = ms(t);
            if (finds.TimerFind->isActive()) {
                t.start();
                finds.TimerFindTimer();
                sample += ms(t);
            }
            samples << sample;
        }
    }
    const double m = median(samples);
    out << QStringLiteral("  keystroke to refreshed window, %1: median %2 ms, slowest %3 ms (%4 keys)\n")
               .arg(mode)
               .arg(m, 0, 'f', 2)
               .arg(*std::max_element(samples.begin(), samples.end()), 0, 'f', 2)
               .arg(samples.size());
    return m;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTextStream out(stdout);
    Figures fig[2];
    int k = 0;
    for (int clients : {1000, 10000}) {
        test::ProgramFixture fx({.now = {}, .demoClients = clients});
        out << QStringLiteral("demo %1 clients: %2 devices\n").arg(clients).arg(fx.demo.devices);
        fx.firm({{"Резервирование", 0}, {"БазаТИП", 0}});
        TBaza &baza = fx.open();
        RegisterDialogsComponent &dialogs = fx.program->registerDialogs();
        Figures &f = fig[k++];
        QElapsedTimer t;

        // Database ↔ archive.
        QToolButton *btBaza = fx.button(QStringLiteral("btBaza"));
        QToolButton *btArhiv = fx.button(QStringLiteral("btArhiv"));
        QVector<double> toArchive, toBase;
        for (int i = 0; i < 15; ++i) {
            t.start();
            btArhiv->click();
            toArchive << ms(t);
            t.start();
            btBaza->click();
            toBase << ms(t);
        }
        f.toArchive = median(toArchive);
        f.toBase = median(toBase);
        out << QStringLiteral("  to the archive: median %1 ms; back to the database: median %2 ms\n")
                   .arg(f.toArchive, 0, 'f', 1)
                   .arg(f.toBase, 0, 'f', 1);

        // "Удалить", "Выбраный аппарат", "Да": the second device of clients spread over the view.
        fx.asker.onDialog = [](QDialog *d) {
            auto *deletus = static_cast<TDeletus *>(d);
            deletus->RadioButton1->setChecked(true);
            deletus->btYes->click();
            return deletus->result();
        };
        QVector<double> archiving;
        QToolButton *udalit = fx.button(QStringLiteral("Udalit"));
        DataModule &d = baza.data();
        for (int i = 0; i < 20; ++i) {
            d.Klient.setRecNo(1 + i * d.Klient.recordCount() / 20);
            baza.updateStatus();
            if (d.KKM.recordCount() < 2) continue;
            baza.tabs()->setCurrentIndex(1);
            baza.Tabs1MouseUp();
            t.start();
            udalit->click();
            archiving << ms(t);
        }
        f.archiveOne = median(archiving);
        out << QStringLiteral("  archiving one device end to end: median %1 ms, slowest %2 ms (%3 devices)\n")
                   .arg(f.archiveOne, 0, 'f', 1)
                   .arg(*std::max_element(archiving.begin(), archiving.end()), 0, 'f', 1)
                   .arg(archiving.size());

        // The pop-up.
        TFinds &finds = dialogs.finds();
        t.start();
        fx.button(QStringLiteral("btFinds"))->click();
        f.firstShow = ms(t);
        // Names and models to type, picked at random (the device rows are first read by the switch).
        auto pick = [](Dataset &ds, const QString &field) {
            QStringList out;
            for (int i = 0; i < 40; ++i)
                out << ds.valueAt(int(QRandomGenerator::global()->bounded(ds.recordCount())), ds.fieldIndex(field)).toString();
            return out;
        };
        f.keyClient = keystrokes(finds, pick(d.Klient, QStringLiteral("Имя")), out, QStringLiteral("clients"));
        t.start();
        finds.FindKKMClick();
        f.toDevices = ms(t);
        const QStringList models = pick(d.KKM1, QStringLiteral("Модель"));
        f.keyDevice = keystrokes(finds, models, out, QStringLiteral("devices"));
        t.start();
        finds.FindNameClick();
        f.toClients = ms(t);
        out << QStringLiteral("  first showing of the pop-up: %1 ms; mode switch to devices %2 ms, back to clients %3 ms\n")
                   .arg(f.firstShow, 0, 'f', 1)
                   .arg(f.toDevices, 0, 'f', 1)
                   .arg(f.toClients, 0, 'f', 1);
        finds.close();
    }
    auto ratio = [](double a, double b) { return a > 0 ? b / a : 0; };
    out << QStringLiteral("10,000 / 1,000 clients: switch to the archive %1, back %2, archiving %3, keystroke (clients) %4, "
                          "keystroke (devices) %5, first showing %6, switch to devices %7\n")
               .arg(ratio(fig[0].toArchive, fig[1].toArchive), 0, 'f', 2)
               .arg(ratio(fig[0].toBase, fig[1].toBase), 0, 'f', 2)
               .arg(ratio(fig[0].archiveOne, fig[1].archiveOne), 0, 'f', 2)
               .arg(ratio(fig[0].keyClient, fig[1].keyClient), 0, 'f', 2)
               .arg(ratio(fig[0].keyDevice, fig[1].keyDevice), 0, 'f', 2)
               .arg(ratio(fig[0].firstShow, fig[1].firstShow), 0, 'f', 2)
               .arg(ratio(fig[0].toDevices, fig[1].toDevices), 0, 'f', 2);
    return 0;
}
