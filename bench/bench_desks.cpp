// Many desks at once on one database made by `miravdb demo`: each desk a process of its own
// running the program users run (Program::assemble, offscreen, its own connection), logged in,
// driven through the windows' own commands for a fixed time with a seed of its own. The desks
// share a small set of clients, so that they meet each other's writes.
//
//     bench_desks [--server] [--desks N] [--seconds S] [--clients C] [--shared K] [--pause MS] [--keep DIR]
//
// Defaults: 20 desks on the server (PostgreSQL named by mirav.ini and libpq's variables, a
// database of its own made for the run and dropped after it), 4 on a SQLite file; 60 s; 10,000
// clients; 16 shared clients; no pause between actions (--pause MS: a pause of 0 to 2 MS between
// one action and the next, as an operator's reading and typing, not counted in any figure). Printed: actions per second, per kind of action the median, 95th
// and 99th percentile and the longest, the conflicts met and how each desk went on, busy waits,
// the messages the desks were shown, and the verdict: no billing number or contract number
// twice, every payment document a desk saw saved is stored with its months, no month claimed
// by two documents, `miravdb check` passes, no desk crashed or hung.

#include "asker.h"
#include "baza.h"
#include "benchserver.h"
#include "billing.h"
#include "dates.h"
#include "deletus.h"
#include "enterpasvord.h"
#include "finds.h"
#include "linesgrid.h"
#include "monthgrid.h"
#include "paymentpage.h"
#include "payments.h"
#include "program.h"
#include "registerdialogs.h"
#include "schetpage.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <cstdio>
#include <iostream>
#include <map>
#include <sqlite3.h>

using namespace mirav;
using namespace mirav::billing;
using namespace mirav::payments;

namespace {

// The login dialog is answered by finding this entry by text in the login combo, then typing
// kAdminPassword.
const QString kAdmin = QStringLiteral("Сафина Гульнара Рашидовна");
const QString kAdminPassword = QStringLiteral("1111");
// A message counts as a conflict when its text contains this substring; both lookAtMessages and
// conflictSince match it with contains.
const QString kConflictText = QStringLiteral("изменена другим пользователем");

// number is the client's "№"; name is the marked name main writes into the database, unique as a
// prefix so a search lands on exactly that client.
struct PoolClient {
    int number = 0;
    QString name;
};

// ---------------------------------------------------------------------------------------------
// One desk

// Letters as the keyboard gives them, Cyrillic ones included.
void type(QWidget *w, const QString &text)
{
    // Each character goes as its own key click carrying the letter as text, so any per-keystroke
    // handling in the widget runs once per letter, as it does for a typing user.
    for (QChar c : text) QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

// Waits for the write lock the way SQLite's own busy timeout does, counting each wait.
struct BusyWaits {
    // Counts busy episodes rather than retries: only the first call of an episode adds to waits.
    int waits = 0;
    double ms = 0;
    // Replaced in runDesk by the connection's waitSeconds times 1000.
    int timeoutMs = 10000;
};

// SQLite calls this with the number of earlier calls for the same lock; returning 0 gives up and
// the statement fails busy, returning 1 retries. For attempt 3 the time already waited is 1 + 2 +
// 5 = 8 ms and the next delay 10 ms; from the twelfth attempt on each delay is 100 ms.
int busyHandler(void *context, int attempt)
{
    static const int delays[] = {1, 2, 5, 10, 15, 20, 25, 25, 25, 50, 50, 100};
    auto *b = static_cast<BusyWaits *>(context);
    if (attempt == 0) ++b->waits;
    int waited = 0;
    // The time already waited is summed again on every call rather than kept, so it stays right
    // for each new episode.
    for (int i = 0; i < attempt; ++i) waited += delays[std::min(i, 11)];
    const int delay = delays[std::min(attempt, 11)];
    // Giving up before sleeping keeps the total at or under timeoutMs.
    if (waited + delay > b->timeoutMs) return 0;
    sqlite3_sleep(delay);
    b->ms += delay;
    return 1;
}

// One operator in one process: it drives the assembled program's windows through their buttons
// found by object name, times each command by kind, counts the messages and conflicts it was
// shown, and keeps the payment and billing documents it saw saved, all handed to main as JSON by
// results.
class Desk {
public:
    // The seed fixes the desk's random draws; the pool is the shared clients read from main's
    // file.
    Desk(Program &program, ScriptedAsker &asker, int id, quint64 seed, QList<PoolClient> pool)
        : m_p(program), m_baza(program.baza()), m_asker(asker), m_id(id), m_rng(seed), m_pool(std::move(pool))
    {
    }

    // An action that has begun is not cut off at the deadline, so a run may last one action longer
    // than seconds. The roll gives next 30 %, search 18 %, payment 15 %, bill 15 %, contacts 12 %
    // and archive 10 %.
    void run(double seconds, int pauseMs)
    {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < seconds * 1000) {
            // A pause of 0 to 2 × pauseMs ms, spent in the event loop; it lies outside every timed
            // call and so in no figure.
            if (pauseMs > 0) QTest::qWait(below(2 * pauseMs + 1));
            const int roll = below(100);
            if (roll < 30) next();
            else if (roll < 48) search(pick());
            else if (roll < 63) payment();
            else if (roll < 78) bill();
            else if (roll < 90) contacts();
            else archive();
            settle();
        }
        // Picks up messages brought after the last timed command.
        lookBetween();
    }

    // The shape main reads back: actions maps a kind to its samples in ms, messages maps kind and
    // first line to a count, then the counters, the payments and bills seen saved, and the skip
    // reasons with their counts.
    QJsonObject results() const
    {
        QJsonObject out;
        QJsonObject actions;
        for (const auto &[kind, samples] : m_samples) {
            QJsonArray a;
            for (double v : samples) a << v;
            actions[kind] = a;
        }
        out[QStringLiteral("actions")] = actions;
        QJsonObject messages;
        for (const auto &[text, n] : m_messages) messages[text] = n;
        out[QStringLiteral("messages")] = messages;
        out[QStringLiteral("conflicts")] = m_conflicts;
        out[QStringLiteral("reread")] = m_reread;
        out[QStringLiteral("retried")] = m_retried;
        out[QStringLiteral("retriedSaved")] = m_retriedSaved;
        out[QStringLiteral("payments")] = m_payments;
        out[QStringLiteral("bills")] = m_bills;
        out[QStringLiteral("skipped")] = m_skipped;
        return out;
    }

private:
    // Returns 0 for n of zero or less, so bounded is never asked for an empty range.
    int below(int n) { return n <= 0 ? 0 : int(m_rng.bounded(n)); }
    // main refuses to start with an empty pool, so index 0 always exists here.
    const PoolClient &pick() { return m_pool[below(m_pool.size())]; }
    // Looks the button up among the main window's children by object name on each call.
    QToolButton *button(const char *name) const { return m_baza.findChild<QToolButton *>(QString::fromUtf8(name)); }
    DataModule &data() { return m_baza.data(); }

    // Lets timers and posted events run, as the event loop does between a user's actions.
    void settle()
    {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents();
    }

    // One user command, timed; the messages it brought are looked at afterwards.
    template <class F> auto timed(const QString &kind, F &&f)
    {
        lookBetween();
        const int before = m_asker.asked.size();
        QElapsedTimer t;
        t.start();
        if constexpr (std::is_void_v<decltype(f())>) {
            f();
            m_samples[kind].push_back(t.nsecsElapsed() / 1e6);
            lookAtMessages(kind, before);
            m_seen = m_asker.asked.size();
        } else {
            auto r = f();
            m_samples[kind].push_back(t.nsecsElapsed() / 1e6);
            lookAtMessages(kind, before);
            m_seen = m_asker.asked.size();
            return r;
        }
    }

    // Counts the messages shown since `from`, by the action that brought them; true when one of
    // them was a conflict.
    bool lookAtMessages(const QString &kind, int from)
    {
        bool conflict = false;
        for (int i = from; i < m_asker.asked.size(); ++i) {
            const QString text = m_asker.asked[i].text;
            if (text.contains(kConflictText)) {
                conflict = true;
                ++m_conflicts;
                // The desk answered "Да" to reading the data again.
                if (text.contains(QStringLiteral("Обновить данные сейчас"))) ++m_reread;
            }
            // Keyed by kind plus the first line, cut to 160 characters, so messages differing only
            // in later lines are counted together.
            ++m_messages[kind + QStringLiteral(": ") + text.section(u'\n', 0, 0).left(160)];
        }
        m_lastConflict = conflict;
        return conflict;
    }
    // Messages brought by the steps between timed commands (typing, a tab chosen).
    void lookBetween()
    {
        // Scans only when the asker has recorded messages beyond m_seen.
        if (m_asker.asked.size() > m_seen) lookAtMessages(QStringLiteral("between actions"), m_seen);
        m_seen = m_asker.asked.size();
    }
    // Looks only, counting nothing, for callers that need to know whether one particular step met
    // a conflict.
    bool conflictSince(int from)
    {
        for (int i = from; i < m_asker.asked.size(); ++i)
            if (m_asker.asked[i].text.contains(kConflictText)) return true;
        return false;
    }

    void toContractPage()
    {
        // Timed only when a click is needed, so a desk already on the page adds no sample.
        if (!button("btnDog")->isChecked()) timed(QStringLiteral("page: contract (F1)"), [&] { button("btnDog")->click(); });
    }

    void next()
    {
        toContractPage();
        Dataset &k = data().Klient;
        // Once recNo reaches recordCount the desk goes back to the first record instead of
        // forward.
        if (k.recNo() >= k.recordCount()) timed(QStringLiteral("\"Первый\""), [&] { button("ToolButton1")->click(); });
        else timed(QStringLiteral("\"Вперёд\""), [&] { button("ToolButton3")->click(); });
    }

    // "Поиск", the name typed, Enter: the client shown.
    bool search(const PoolClient &c)
    {
        toContractPage();
        TFinds &finds = m_p.registerDialogs().finds();
        const bool found = timed(QStringLiteral("search by name"), [&] {
            button("btFinds")->click();
            // The box the search button leaves focused takes the name; FindStr is used when
            // nothing has focus.
            QWidget *box = QApplication::focusWidget();
            if (!box) box = finds.FindStr;
            type(box, c.name);
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : box, Qt::Key_Return);
            if (finds.isVisible()) finds.close();
            // Found means the client record now shown carries exactly the typed name.
            return data().Klient.text(QStringLiteral("Имя")) == c.name;
        });
        // With BENCH_DESKS_TRACE set, a failed search prints what the list and the client dataset
        // held; stderr goes to the desk's log file.
        if (!found && qEnvironmentVariableIsSet("BENCH_DESKS_TRACE")) {
            const int row = finds.list().firstWithPrefix(c.name);
            std::fprintf(stderr, "  mismatch: list row %d (%s), Klient recNo %d of %d, name there «%s», state %d, busy %d, timer %d\n", row,
                         qPrintable(finds.list().name(row)), data().Klient.recNo(), data().Klient.recordCount(),
                         qPrintable(data().Klient.valueAt(row, data().Klient.fieldIndex(QStringLiteral("Имя"))).toString()),
                         int(data().Klient.state()), m_baza.isBusy(), finds.TimerFind->isActive());
        }
        // With tracing on, every search also reports the box text, the name shown and the enabled
        // state of the buttons that can block the next step.
        if (qEnvironmentVariableIsSet("BENCH_DESKS_TRACE"))
            std::fprintf(stderr, "search «%s»: box «%s», shown «%s», btFinds %d, archive %d, savePlata %d, schetSave %d, btnDog %d\n", qPrintable(c.name), qPrintable(finds.FindStr->currentText()),
                         qPrintable(data().Klient.text(QStringLiteral("Имя"))), button("btFinds")->isEnabled(), m_baza.isArchive(),
                         m_p.payments().page()->SavePlata->isEnabled(), m_p.billing().page()->SchetSave->isEnabled(), button("btnDog")->isEnabled());
        return found;
    }

    // The payment page, "Создать", number and date, two free months paid, "Сохранить".
    void payment()
    {
        const PoolClient &c = pick();
        if (!search(c)) return skip(QStringLiteral("payment: client not found"));
        auto &pay = m_p.payments();
        TPaymentPage &page = *pay.page();
        TMonthGrid &grid = *pay.grid();
        if (data().KKM.isEmpty()) return skip(QStringLiteral("payment: no device"));
        timed(QStringLiteral("page: payments (F3)"), [&] { button("btnOlpata")->click(); });
        // Messages from here on cover creation through saving, for conflictSince.
        const int from = m_asker.asked.size();
        // The number field takes seven digits: a desk's numbers stay below 100,000 of its own.
        const QString number = QString::number(m_id * 100000 + ++m_paymentNo);
        const QString date = formatDate(QDate::currentDate());
        timed(QStringLiteral("payment: \"Создать\""), [&] { page.ToolButton27->click(); });
        QTest::keyClicks(page.NomerPlata, number);
        QTest::keyClicks(page.DataPlata, date);
        settle();
        QList<int> months;
        // Takes the first two of the 20 cells that are editable and empty; there may be fewer, and
        // typed records how many.
        for (int i = 0; i < 20 && months.size() < 2; ++i)
            if (grid.isEditable(i) && grid.isEmpty(i)) months << i;
        const QString tariff = QStringLiteral("150");
        for (int i : months) QTest::keyClicks(grid.Mans(i), tariff);
        // Kind and device are read before the save, so the record holds what was on screen when
        // saving.
        const QString kind = page.DocumentPlata->currentText();
        const QVariant device = data().KKM.value(QStringLiteral("№"));
        timed(QStringLiteral("payment: save"), [&] { page.SavePlata->click(); });
        settle();
        // What the desk sees as saved: the document shown, its months marked.
        QJsonArray saved;
        // Bold cells are the months the shown document marks as paid; their label texts are what
        // main looks up in "Оплата".
        for (int i = 0; i < 20; ++i)
            if (grid.isBold(i)) saved << grid.MansLabel(i)->text();
        // The document counts as stored when its save button is disabled afterwards.
        const bool stored = !page.SavePlata->isEnabled();
        if (stored) {
            QJsonObject doc;
            doc[QStringLiteral("client")] = c.number;
            doc[QStringLiteral("device")] = device.toInt();
            doc[QStringLiteral("kind")] = kind;
            doc[QStringLiteral("number")] = page.NomerPlata->text().toLongLong();
            doc[QStringLiteral("date")] = QDate::currentDate().toString(Qt::ISODate);
            doc[QStringLiteral("typed")] = int(months.size());
            doc[QStringLiteral("months")] = saved;
            doc[QStringLiteral("conflict")] = conflictSince(from);
            m_payments << doc;
        } else {
            // Counted straight into m_skipped, so unlike skip it prints no trace line.
            m_skipped[QStringLiteral("payment: still open after save")] = m_skipped.value(QStringLiteral("payment: still open after save")).toInt() + 1;
        }
        // Every action ends on the contract page, where the next one expects to start.
        toContractPage();
    }

    // The billing page, "Создать", a kind, three lines from the price list, "Сохранить".
    void bill()
    {
        const PoolClient &c = pick();
        if (!search(c)) return skip(QStringLiteral("bill: client not found"));
        auto &billing = m_p.billing();
        TSchetPage &page = *billing.page();
        timed(QStringLiteral("page: billing (F2)"), [&] { button("btnSchet")->click(); });
        // NewShetClick's result tells whether a new document began; if not, the desk goes back and
        // skips.
        const bool opened = timed(QStringLiteral("bill: \"Создать\""), [&] { return billing.NewShetClick(); });
        if (!opened) {
            toContractPage();
            return skip(QStringLiteral("bill: not started"));
        }
        // The combo index is stored as the bill's kind; main compares it with "Тип" in "Счёт".
        const int kind = below(5);
        page.VuborSchet->setCurrentIndex(kind);
        static const QStringList services = {QStringLiteral("Ремонт ККМ"), QStringLiteral("Пуск"), QStringLiteral("Обучение"),
                                             QStringLiteral("Голограмма"), QStringLiteral("ТО ККМ")};
        TLinesGrid *grid = page.GridSchet;
        for (int row = 0; row < 3; ++row) {
            // From the second line on, Down is pressed in the previous line's editor, as a user
            // moves to the next line, before the new line is chosen.
            if (row > 0) {
                grid->openCurrentEditor();
                if (QWidget *e = grid->openEditor()) QTest::keyClick(e, Qt::Key_Down);
            }
            grid->setCurrentIndex(grid->model()->index(row, TLinesGrid::kName));
            grid->openCurrentEditor();
            QWidget *editor = grid->openEditor();
            // Without an editor the bill keeps the lines made so far; lines records the count the
            // dataset then holds.
            if (!editor) break;
            if (auto *box = qobject_cast<QComboBox *>(editor)) box->setEditText(services[below(services.size())]);
            else static_cast<QLineEdit *>(editor)->setText(services[below(services.size())]);
            QTest::keyClick(editor, Qt::Key_Return);
        }
        // A bill saved is recorded with its "Код", kind and number; main requires exactly one
        // stored row matching all three.
        const bool saved = timed(QStringLiteral("bill: save"), [&] { return billing.SchetSaveClick(); });
        if (saved) {
            QJsonObject b;
            b[QStringLiteral("kind")] = kind;
            b[QStringLiteral("number")] = page.NamberSchet->text().toInt();
            b[QStringLiteral("key")] = data().Schet.value(QStringLiteral("Код")).toInt();
            b[QStringLiteral("client")] = c.number;
            b[QStringLiteral("lines")] = data().Uslugi.recordCount();
            m_bills << b;
        } else {
            skip(QStringLiteral("bill: save refused"));
            // Left open, the document would hold the desk; it is taken back.
            if (page.DeleteSchet->isEnabled()) page.DeleteSchet->click();
        }
        toContractPage();
    }

    // Editing on, the contacts retyped, "Сохранить", editing off. A conflict is read again and
    // the edit made once more.
    void contacts()
    {
        const PoolClient &c = pick();
        if (!search(c)) return skip(QStringLiteral("contacts: client not found"));
        for (int attempt = 0; attempt < 2; ++attempt) {
            auto *edit = m_baza.findChild<QLineEdit *>(QStringLiteral("Kontakti"));
            if (!button("btEdit")->isChecked()) timed(QStringLiteral("editing on"), [&] { button("btEdit")->click(); });
            edit->setFocus();
            edit->selectAll();
            // For example desk 7's third edit types "тел. 8-917-007-3"; the counter keeps every
            // text new.
            type(edit, QStringLiteral("тел. 8-917-%1-%2").arg(m_id, 3, 10, QLatin1Char('0')).arg(++m_edits));
            const int from = m_asker.asked.size();
            timed(QStringLiteral("contacts: save"), [&] { button("btSave")->click(); });
            const bool conflict = conflictSince(from);
            // Editing is switched off even after a conflict, so the next attempt switches it on
            // again from freshly read data.
            if (button("btEdit")->isChecked()) timed(QStringLiteral("editing off"), [&] { button("btEdit")->click(); });
            if (!conflict) {
                // retriedSaved counts only saves that went through on the second attempt.
                if (attempt > 0) ++m_retriedSaved;
                return;
            }
            ++m_retried;
        }
    }

    // "Удалить" on a device: to the archive; "Архив", the client, "Удалить": back; "База данных".
    void archive()
    {
        const PoolClient &c = pick();
        if (!search(c)) return skip(QStringLiteral("archive: client not found"));
        if (data().KKM.isEmpty()) return skip(QStringLiteral("archive: no device"));
        QTabBar *tabs = m_baza.tabs();
        // One of the client's device tabs at random; with no tabs the index is still 0.
        const int tab = below(std::max(1, tabs->count()));
        tabs->setCurrentIndex(tab);
        // Called directly, as the mouse release on a tab would call it, so the device datasets
        // follow the chosen tab.
        m_baza.Tabs1MouseUp();
        const QVariant device = data().KKM.value(QStringLiteral("№"));
        // answerDialog reads this when the delete dialog opens and clicks the matching radio
        // button.
        m_deletusChoice = 1;
        timed(QStringLiteral("device to archive"), [&] { button("Udalit")->click(); });
        // Gone from the working register: the client shown has it no more (or, with no other
        // device in work, the client itself went).
        const bool archived = data().Klient.value(QStringLiteral("№")).toInt() != c.number || !data().KKM.locate(QStringLiteral("№"), device);
        if (!archived) return skip(QStringLiteral("archive: device not archived"));
        timed(QStringLiteral("\"Архив\""), [&] { button("btArhiv")->click(); });
        if (search(c)) {
            bool restored = false;
            // Stops at the first tab whose device matches the one archived.
            for (int i = 0; i < tabs->count() && !restored; ++i) {
                tabs->setCurrentIndex(i);
                m_baza.Tabs1MouseUp();
                if (data().KKM.value(QStringLiteral("№")) != device) continue;
                timed(QStringLiteral("device from archive"), [&] { button("Udalit")->click(); });
                restored = true;
            }
            if (!restored) skip(QStringLiteral("archive: device not found in the archive"));
        } else {
            skip(QStringLiteral("archive: client not found in the archive"));
        }
        // Always back to the working register, whatever happened in the archive.
        timed(QStringLiteral("\"База данных\""), [&] { button("btBaza")->click(); });
    }

    // Counts the reason in m_skipped and, with tracing on, prints it to the desk's log.
    void skip(const QString &why)
    {
        m_skipped[why] = m_skipped.value(why).toInt() + 1;
        if (qEnvironmentVariableIsSet("BENCH_DESKS_TRACE")) std::fprintf(stderr, "skipped: %s\n", qPrintable(why));
    }

public:
    // Public so answerDialog can read it; the choice is clamped there to 1 to 3.
    int m_deletusChoice = 1;

private:
    Program &m_p;
    TBaza &m_baza;
    ScriptedAsker &m_asker;
    int m_id;
    QRandomGenerator m_rng;
    QList<PoolClient> m_pool;
    std::map<QString, std::vector<double>> m_samples;
    std::map<QString, int> m_messages;
    int m_conflicts = 0, m_reread = 0, m_retried = 0, m_retriedSaved = 0;
    bool m_lastConflict = false;
    int m_paymentNo = 0, m_edits = 0;
    int m_seen = 0;   // messages counted so far
    QJsonArray m_payments, m_bills;
    QJsonObject m_skipped;
};

// The login at start-up, and the delete/restore dialog with the desk's choice.
int answerDialog(QDialog *dialog, Desk *desk)
{
    if (auto *login = qobject_cast<TePasvord *>(dialog)) {
        login->show();
        const int index = login->DBLookupComboBox1->findText(kAdmin);
        login->DBLookupComboBox1->setCurrentIndex(index);
        Q_EMIT login->DBLookupComboBox1->activated(index);
        type(login->Edit1, kAdminPassword);
        if (!QTest::qWaitFor([&] { return !login->isVisible(); }, 10000)) return QDialog::Rejected;
        return login->result();
    }
    if (auto *d = qobject_cast<TDeletus *>(dialog)) {
        d->show();
        QRadioButton *radios[] = {d->RadioButton1, d->RadioButton2, d->RadioButton3};
        // Before the Desk exists desk is null and the first choice is used.
        radios[std::clamp(desk ? desk->m_deletusChoice : 1, 1, 3) - 1]->click();
        d->btYes->click();
        return d->result();
    }
    return QDialog::Rejected;
}

int runDesk(const QStringList &args)
{
    // The value after a flag, or empty when the flag is absent or comes last.
    auto arg = [&](const char *name) {
        const int i = args.indexOf(QString::fromLatin1(name));
        return i >= 0 && i + 1 < args.size() ? args[i + 1] : QString();
    };
    const int id = arg("--desk").toInt();
    const double seconds = arg("--seconds").toDouble();
    ConnectionSettings settings;
    QString path = arg("--file");
    // The value of --server is the database name; the path is cleared so the program opens the
    // server the settings name.
    if (!arg("--server").isEmpty()) {
        settings = ConnectionSettings::server(ConnectionSettings::defaultIniPath());
        settings.engine = Engine::PostgreSQL;
        settings.databaseName = arg("--server");
        path.clear();
    }
    QList<PoolClient> pool;
    {
        QFile f(arg("--pool"));
        // Exit codes tell the controller where a desk stopped: 2 pool file, 3 opening, 4 start-up,
        // 5 results file.
        if (!f.open(QIODevice::ReadOnly)) return 2;
        for (const QJsonValue v : QJsonDocument::fromJson(f.readAll()).array())
            pool << PoolClient{v[QStringLiteral("number")].toInt(), v[QStringLiteral("name")].toString()};
    }

    ScriptedAsker asker;
    Desk *desk = nullptr;
    // desk is captured by reference, so dialogs after the Desk is made see its choice and earlier
    // ones get null.
    asker.onDialog = [&desk](QDialog *d) { return answerDialog(d, desk); };
    // Installed before Program::open so the login at start-up is answered by the script.
    Asker::set(&asker);
    auto program = Program::open(path, settings);
    if (!program) {
        std::fprintf(stderr, "desk %d: %s\n", id, qPrintable(program.status().toString()));
        return 3;
    }
    Database &db = program.value()->db();
    BusyWaits busy;
    busy.timeoutMs = settings.waitSeconds * 1000;
    // Only on SQLite: Qt's driver hands back the connection as a QVariant holding a sqlite3
    // pointer, and the type name is checked before the cast. Setting a busy handler clears any
    // busy timeout set before on that connection.
    if (db.engine() == Engine::SQLite) {
        const QVariant h = db.sql().driver()->handle();
        if (h.isValid() && qstrcmp(h.typeName(), "sqlite3*") == 0)
            if (sqlite3 *s = *static_cast<sqlite3 *const *>(h.constData())) sqlite3_busy_handler(s, busyHandler, &busy);
    }
    TBaza &baza = program.value()->baza();
    baza.show();
    // Waits up to 60 s for the first activation to finish and the window to be unveiled.
    if (!QTest::qWaitFor([&] { return baza.firstActivationDone() && !baza.isVeiled(); }, 60000)) {
        std::fprintf(stderr, "desk %d: the start-up did not end\n", id);
        return 4;
    }
    Desk d(*program.value(), asker, id, arg("--seed").toULongLong(), pool);
    desk = &d;
    // Start-up messages are dropped, so the Desk's count of seen messages, starting at 0, matches
    // the asker's list.
    asker.asked.clear();
    // Ready; the run begins when every desk is.
    std::cout << "ready" << std::endl;
    std::string line;
    // Blocks until the controller writes its go line, so all desks start their runs together.
    std::getline(std::cin, line);
    d.run(seconds, arg("--pause").toInt());

    QJsonObject out = d.results();
    out[QStringLiteral("desk")] = id;
    out[QStringLiteral("busyWaits")] = busy.waits;
    out[QStringLiteral("busyMs")] = busy.ms;
    QFile f(arg("--out"));
    if (!f.open(QIODevice::WriteOnly)) return 5;
    f.write(QJsonDocument(out).toJson(QJsonDocument::Compact));
    f.close();
    // The window is closed as a user closes it: whatever is pending is written.
    asker.answers.clear();
    baza.close();
    // The program goes before the asker is uninstalled, so questions asked while it is torn down
    // still find the script.
    program.value().reset();
    Asker::set(nullptr);
    return 0;
}

// ---------------------------------------------------------------------------------------------
// The run

double percentile(const std::vector<double> &sorted, double p)
{
    // Nearest rank: the index is ceil(p × n) − 1. With 7 samples and p 0.95, ceil(6.65) = 7 gives
    // index 6, the largest; with 20 samples and p 0.5 it gives index 9.
    if (sorted.empty()) return 0;
    const size_t i = size_t(std::ceil(p * sorted.size())) - 1;
    return sorted[std::min(i, sorted.size() - 1)];
}

// desks stays 0 unless given, and is then set to 20 on the server or 4 on SQLite.
struct Options {
    bool server = false;
    int desks = 0;
    double seconds = 60;
    int clients = 10000;
    int shared = 16;
    int pause = 0;
    QString keep;
};

}   // namespace

int main(int argc, char **argv)
{
    // The same program runs as a desk when its first argument is --desk; a desk needs widgets,
    // offscreen unless a platform is already set, while the controller needs only the core
    // application.
    if (argc > 1 && qstrcmp(argv[1], "--desk") == 0) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        QApplication app(argc, argv);
        return runDesk(app.arguments());
    }
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    Options o;
    const QStringList args = app.arguments();
    // Options taking a value skip past it; a value flag given last reads an empty value, which
    // gives 0. Anything unknown prints the usage and exits with 2.
    for (int i = 1; i < args.size(); ++i) {
        const QString a = args[i];
        const QString v = i + 1 < args.size() ? args[i + 1] : QString();
        if (a == u"--server") o.server = true;
        else if (a == u"--desks") o.desks = v.toInt(), ++i;
        else if (a == u"--seconds") o.seconds = v.toDouble(), ++i;
        else if (a == u"--clients") o.clients = v.toInt(), ++i;
        else if (a == u"--shared") o.shared = v.toInt(), ++i;
        else if (a == u"--pause") o.pause = v.toInt(), ++i;
        else if (a == u"--keep") o.keep = v, ++i;
        else {
            out << "usage: bench_desks [--server] [--desks N] [--seconds S] [--clients C] [--shared K] [--pause MS] [--keep DIR]\n";
            return 2;
        }
    }
    if (o.desks <= 0) o.desks = o.server ? 20 : 4;
    // The database tool is expected next to this program.
    const QString miravdb = QCoreApplication::applicationDirPath() + QStringLiteral("/miravdb");

    QTemporaryDir temp;
    // With --keep the desks' logs and figures stay in the named folder; otherwise the temporary
    // folder goes when main returns.
    const QString folder = o.keep.isEmpty() ? temp.path() : o.keep;
    QDir().mkpath(folder);
    std::unique_ptr<bench::ServerDatabases> servers;
    ConnectionSettings settings;
    QString file;
    // Every child gets the offscreen platform whatever the environment says.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));

    // The database, made by the tool a centre uses.
    QElapsedTimer made;
    made.start();
    QProcess demo;
    demo.setProcessChannelMode(QProcess::MergedChannels);
    if (o.server) {
        servers = std::make_unique<bench::ServerDatabases>();
        if (!servers->error().isEmpty()) {
            out << servers->error() << '\n';
            return 1;
        }
        settings = servers->make(QStringLiteral("desks"));
        settings.engine = Engine::PostgreSQL;
        if (!servers->error().isEmpty()) {
            out << servers->error() << '\n';
            return 1;
        }
        QProcessEnvironment e = env;
        // PGDATABASE points the demo tool at the database just made for the run.
        e.insert(QStringLiteral("PGDATABASE"), settings.databaseName);
        demo.setProcessEnvironment(e);
        demo.start(miravdb, {QStringLiteral("demo"), QStringLiteral("--server"), QStringLiteral("--force"), QStringLiteral("--clients"),
                             QString::number(o.clients)});
    } else {
        file = folder + QStringLiteral("/miravs.mdb");
        // An old file is removed so the demo is made afresh.
        QFile::remove(file);
        demo.start(miravdb, {QStringLiteral("demo"), file, QStringLiteral("--clients"), QString::number(o.clients)});
    }
    // Waits with no limit; a nonzero exit prints the tool's merged output and stops.
    demo.waitForFinished(-1);
    if (demo.exitCode() != 0) {
        out << QString::fromUtf8(demo.readAll());
        return 1;
    }
    out << QStringLiteral("%1 desks on %2, %3 clients (made in %4 s), %5 shared, %6 s%7\n")
               .arg(o.desks)
               .arg(o.server ? QStringLiteral("the PostgreSQL server") : QStringLiteral("a SQLite file"))
               .arg(o.clients)
               .arg(made.elapsed() / 1000.0, 0, 'f', 1)
               .arg(o.shared)
               .arg(o.seconds)
               .arg(o.pause > 0 ? QStringLiteral(", a pause of 0–%1 ms between actions").arg(2 * o.pause) : QString());
    out.flush();

    // The firm: no start-up copy (twenty desks copying one database at once is a test of the
    // disk, not of the program), the month grid, cash registers, no verification notice.
    Database db;
    // The controller's own connection for preparing the firm and for the verdict; the file is
    // empty on the server.
    if (Status st = db.open(file, settings); !st) {
        out << st.toString() << '\n';
        return 1;
    }
    db.exec(QStringLiteral("UPDATE \"Фирма\" SET \"Резервирование\" = 0, \"ЕжемесячнаяОплата\" = 1, \"БазаТИП\" = 0, "
                           "\"СообщениеПоверки\" = 0"));
    // The shared clients: working cash-register contracts with a device. The demo's names repeat,
    // so each gets a mark of its own that no other name begins with: a search finds that client.
    QJsonArray pool;
    {
        QSqlQuery *q = nullptr;
        // The first o.shared clients by number; each name gets a two-digit mark, so the third
        // becomes "name (03)".
        db.exec(QStringLiteral("SELECT c.\"№\", c.\"Имя\" FROM \"Klient\" c ORDER BY c.\"№\""), {}, &q);
        while (q->next() && pool.size() < o.shared) {
            QJsonObject c;
            c[QStringLiteral("number")] = q->value(0).toInt();
            c[QStringLiteral("name")] = QStringLiteral("%1 (%2)").arg(q->value(1).toString()).arg(pool.size() + 1, 2, 10, QLatin1Char('0'));
            pool << c;
        }
        // The query is finished before the updates run on the same connection.
        q->finish();
        for (const QJsonValue c : std::as_const(pool))
            if (Status st = db.exec(QStringLiteral("UPDATE \"Заказчики\" SET \"Имя\" = ? WHERE \"№\" = ?"),
                                    {c[QStringLiteral("name")].toString(), c[QStringLiteral("number")].toInt()});
                !st) {
                out << st.toString() << '\n';
                return 1;
            }
    }
    // Desks pick from the pool, so an empty one ends the run here.
    if (pool.isEmpty()) {
        out << "no clients to share\n";
        return 1;
    }
    const QString poolFile = folder + QStringLiteral("/pool.json");
    {
        QFile f(poolFile);
        f.open(QIODevice::WriteOnly);
        f.write(QJsonDocument(pool).toJson());
    }

    // The desks: each starts and logs in; the run begins when all are ready.
    std::vector<std::unique_ptr<QProcess>> desks;
    // Desk i + 1 runs with seed 1000 + i, writes stderr to deskN.log and its figures to deskN.json
    // in the folder.
    for (int i = 0; i < o.desks; ++i) {
        auto p = std::make_unique<QProcess>();
        p->setProcessEnvironment(env);
        p->setStandardErrorFile(QStringLiteral("%1/desk%2.log").arg(folder).arg(i + 1));
        QStringList a{QStringLiteral("--desk"), QString::number(i + 1), QStringLiteral("--seed"), QString::number(1000 + i),
                      QStringLiteral("--seconds"), QString::number(o.seconds), QStringLiteral("--pause"), QString::number(o.pause),
                      QStringLiteral("--pool"), poolFile,
                      QStringLiteral("--out"), QStringLiteral("%1/desk%2.json").arg(folder).arg(i + 1)};
        if (o.server) a << QStringLiteral("--server") << settings.databaseName;
        else a << QStringLiteral("--file") << file;
        p->start(QCoreApplication::applicationFilePath(), a);
        // Desks are started one after another, each waited for only until it has started.
        p->waitForStarted();
        desks.push_back(std::move(p));
    }
    QElapsedTimer startup;
    startup.start();
    int ready = 0;
    for (auto &p : desks) {
        while (!p->canReadLine() && p->state() == QProcess::Running && startup.elapsed() < 300000) p->waitForReadyRead(100);
        if (p->canReadLine() && p->readLine().startsWith("ready")) ++ready;
    }
    out << QStringLiteral("desks ready: %1 of %2 after %3 s\n").arg(ready).arg(o.desks).arg(startup.elapsed() / 1000.0, 0, 'f', 1);
    QStringList failures;
    if (ready < o.desks) failures << QStringLiteral("%1 desks did not start").arg(o.desks - ready);
    out.flush();
    // Every running desk is released at about the same moment, once all are ready or the deadline
    // passed.
    for (auto &p : desks)
        if (p->state() == QProcess::Running) {
            p->write("go\n");
            p->waitForBytesWritten(5000);
        }

    // While they work: on the server, the statements seen waiting for a lock.
    QSet<QString> lockWaits;
    QSqlDatabase watcher;
    // A separate named connection, so sampling the server never shares the controller's own.
    if (o.server) {
        watcher = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("bench-watch"));
        server::configure(watcher, settings);
        watcher.open();
    }
    QElapsedTimer run;
    run.start();
    // The run's seconds plus 120 s of grace; desks still running then are counted as hung and
    // killed.
    const qint64 limit = qint64(o.seconds * 1000) + 120000;
    for (;;) {
        bool running = false;
        for (auto &p : desks) running = running || p->state() == QProcess::Running;
        if (!running || run.elapsed() > limit) break;
        if (watcher.isOpen()) {
            QSqlQuery q(watcher);
            // Keyed by pid and query start, so a statement seen waiting in many samples counts
            // once.
            if (q.exec(QStringLiteral("SELECT pid, query_start FROM pg_stat_activity WHERE datname = current_database() AND "
                                      "wait_event_type = 'Lock'")))
                while (q.next()) lockWaits.insert(q.value(0).toString() + u'/' + q.value(1).toString());
        }
        QThread::msleep(20);
        // The desks' ends are noticed by the event loop.
        QCoreApplication::processEvents();
    }
    const double elapsed = run.elapsed() / 1000.0;
    for (size_t i = 0; i < desks.size(); ++i) {
        QProcess &p = *desks[i];
        if (p.state() == QProcess::Running) {
            failures << QStringLiteral("desk %1 hung").arg(i + 1);
            p.kill();
            p.waitForFinished(5000);
        } else if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
            failures << QStringLiteral("desk %1 ended with %2 %3").arg(i + 1).arg(p.exitStatus() == QProcess::CrashExit ? QStringLiteral("a crash") : QStringLiteral("code")).arg(p.exitCode());
        }
    }
    if (watcher.isOpen()) watcher.close();
    // The handle is dropped before removeDatabase, so no connection to the name is still held.
    watcher = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("bench-watch"));

    // Figures.
    std::map<QString, std::vector<double>> samples;
    std::map<QString, int> messages;
    std::map<QString, int> skipped;
    int conflicts = 0, reread = 0, retried = 0, retriedSaved = 0, busyWaits = 0;
    double busyMs = 0;
    QList<QJsonObject> payments, bills;
    for (int i = 0; i < o.desks; ++i) {
        QFile f(QStringLiteral("%1/desk%2.json").arg(folder).arg(i + 1));
        // A desk with no figures file is a failure, and the others are still summed.
        if (!f.open(QIODevice::ReadOnly)) {
            failures << QStringLiteral("desk %1 left no figures").arg(i + 1);
            continue;
        }
        const QJsonObject r = QJsonDocument::fromJson(f.readAll()).object();
        const QJsonObject actions = r[QStringLiteral("actions")].toObject();
        for (auto it = actions.begin(); it != actions.end(); ++it)
            for (const QJsonValue v : it.value().toArray()) samples[it.key()].push_back(v.toDouble());
        const QJsonObject m = r[QStringLiteral("messages")].toObject();
        for (auto it = m.begin(); it != m.end(); ++it) messages[it.key()] += it.value().toInt();
        const QJsonObject s = r[QStringLiteral("skipped")].toObject();
        for (auto it = s.begin(); it != s.end(); ++it) skipped[it.key()] += it.value().toInt();
        conflicts += r[QStringLiteral("conflicts")].toInt();
        reread += r[QStringLiteral("reread")].toInt();
        retried += r[QStringLiteral("retried")].toInt();
        retriedSaved += r[QStringLiteral("retriedSaved")].toInt();
        busyWaits += r[QStringLiteral("busyWaits")].toInt();
        busyMs += r[QStringLiteral("busyMs")].toDouble();
        for (const QJsonValue v : r[QStringLiteral("payments")].toArray()) payments << v.toObject();
        for (const QJsonValue v : r[QStringLiteral("bills")].toArray()) bills << v.toObject();
    }
    qint64 total = 0;
    for (const auto &[k, v] : samples) total += qint64(v.size());
    // The rate is divided by the requested seconds, not by the measured run.
    out << QStringLiteral("actions: %1 in %2 s, %3 per second in all\n").arg(total).arg(o.seconds).arg(total / o.seconds, 0, 'f', 1);
    out << QStringLiteral("%1 %2 %3 %4 %5 %6\n")
               .arg(QStringLiteral("action"), -28)
               .arg(QStringLiteral("count"), 7)
               .arg(QStringLiteral("p50 ms"), 8)
               .arg(QStringLiteral("p95 ms"), 8)
               .arg(QStringLiteral("p99 ms"), 8)
               .arg(QStringLiteral("max ms"), 8);
    // Kinds whose 95th percentile is at or over the goal are listed as slow; this does not change
    // the verdict.
    const double goal = o.server ? 50 : 100;
    QStringList slow;
    for (auto &[kind, v] : samples) {
        // Sorted in place because percentile expects sorted samples; back then gives the longest.
        std::sort(v.begin(), v.end());
        const double p95 = percentile(v, 0.95);
        if (p95 >= goal) slow << kind;
        out << QStringLiteral("%1 %2 %3 %4 %5 %6\n")
                   .arg(kind, -28)
                   .arg(v.size(), 7)
                   .arg(percentile(v, 0.5), 8, 'f', 1)
                   .arg(p95, 8, 'f', 1)
                   .arg(percentile(v, 0.99), 8, 'f', 1)
                   .arg(v.back(), 8, 'f', 1);
    }
    out << QStringLiteral("conflicts met: %1 (\"Запись изменена другим пользователем…\"); read again at the question: %2; "
                          "contacts typed again after one: %3, saved then: %4\n")
               .arg(conflicts)
               .arg(reread)
               .arg(retried)
               .arg(retriedSaved);
    // The server figure counts distinct statements seen waiting; the SQLite figure sums what the
    // desks' busy handlers counted.
    if (o.server) out << QStringLiteral("busy waits: %1 statements seen waiting for a lock (sampled every 20 ms)\n").arg(lockWaits.size());
    else out << QStringLiteral("busy waits: %1 waits for the write lock, %2 ms waited in all\n").arg(busyWaits).arg(busyMs, 0, 'f', 0);
    if (!messages.empty()) {
        out << "messages the desks were shown:\n";
        for (const auto &[text, n] : messages) out << QStringLiteral("  %1 × %2\n").arg(n, 5).arg(text);
    }
    if (!skipped.empty()) {
        out << "actions not completed:\n";
        for (const auto &[text, n] : skipped) out << QStringLiteral("  %1 × %2\n").arg(n, 5).arg(text);
    }

    // The verdict.
    db.close();
    if (Status st = db.open(file, settings); !st) {
        out << st.toString() << '\n';
        return 1;
    }
    // The first column of the first row, or an invalid value when the statement fails or returns
    // nothing, which reads as a count of 0.
    auto scalar = [&](const QString &sql, const QVariantList &binds = {}) {
        QSqlQuery *q = nullptr;
        QVariant v;
        if (db.exec(sql, binds, &q) && q->next()) v = q->value(0);
        if (q) q->finish();
        return v;
    };
    // Kind and number pairs that occur more than once.
    const int billTwice = scalar(QStringLiteral("SELECT count(*) FROM (SELECT \"Тип\", \"Номер\" FROM \"Счёт\" GROUP BY \"Тип\", \"Номер\" "
                                                "HAVING count(*) > 1) d")).toInt();
    if (billTwice) failures << QStringLiteral("%1 billing numbers held by two documents of one kind").arg(billTwice);
    int billsMissing = 0;
    // Each bill a desk saw saved must match exactly one row by "Код", kind and number.
    for (const QJsonObject &b : std::as_const(bills))
        if (scalar(QStringLiteral("SELECT count(*) FROM \"Счёт\" WHERE \"Код\" = ? AND \"Тип\" = ? AND \"Номер\" = ?"),
                   {b[QStringLiteral("key")].toInt(), b[QStringLiteral("kind")].toInt(), b[QStringLiteral("number")].toInt()})
                .toInt() != 1)
            ++billsMissing;
    if (billsMissing) failures << QStringLiteral("%1 billing documents saved by a desk are not stored as it saw them").arg(billsMissing);
    const int contractsTwice = scalar(QStringLiteral("SELECT count(*) FROM (SELECT \"Договор№\" FROM \"Заказчики\" WHERE \"Договор№\" IS NOT "
                                                     "NULL GROUP BY \"Договор№\" HAVING count(*) > 1) d")).toInt();
    if (contractsTwice) failures << QStringLiteral("%1 contract numbers held by two contracts").arg(contractsTwice);
    int docsMissing = 0, monthsMissing = 0, monthsTwice = 0, monthsShown = 0;
    QHash<QString, qint64> claimed;
    for (const QJsonObject &p : std::as_const(payments)) {
        // The date is turned into the engine's stored form so the comparison matches what the
        // program wrote.
        const QVariant date = toStorage(FieldType::Date, QDate::fromString(p[QStringLiteral("date")].toString(), Qt::ISODate), db.engine());
        const qint64 number = p[QStringLiteral("number")].toVariant().toLongLong();
        if (scalar(QStringLiteral("SELECT count(*) FROM \"Платёжка\" WHERE \"№Заказчика\" = ? AND \"Номер\" = ? AND \"Дата\" = ? AND \"Документ\" = ?"),
                   {p[QStringLiteral("client")].toInt(), number, date, p[QStringLiteral("kind")].toString()})
                .toInt() != 1) {
            // The first few are shown with what the database holds under the number.
            if (++docsMissing <= 3) {
                QSqlQuery *q = nullptr;
                QStringList held;
                if (db.exec(QStringLiteral("SELECT \"№Заказчика\", \"Номер\", \"Дата\", \"Документ\" FROM \"Платёжка\" WHERE \"Номер\" = ?"), {number}, &q))
                    while (q->next())
                        held << QStringLiteral("%1/%2/%3/%4").arg(q->value(0).toString(), q->value(1).toString(), q->value(2).toString(), q->value(3).toString());
                if (q) q->finish();
                out << QStringLiteral("  not stored: client %1, number %2, %3, «%4»; held under the number: %5\n")
                           .arg(p[QStringLiteral("client")].toInt())
                           .arg(number)
                           .arg(p[QStringLiteral("date")].toString(), p[QStringLiteral("kind")].toString(),
                                held.isEmpty() ? QStringLiteral("nothing") : held.join(QStringLiteral("; ")));
            }
        }
        // A month is keyed by device and month label; seeing it again under another number counts
        // it as claimed twice, and the later number then replaces the earlier one in the map.
        for (const QJsonValue m : p[QStringLiteral("months")].toArray()) {
            ++monthsShown;
            const QString key = QString::number(p[QStringLiteral("device")].toInt()) + u'/' + m.toString();
            if (claimed.contains(key) && claimed.value(key) != number) ++monthsTwice;
            claimed.insert(key, number);
            // The month row must carry this device, month, number, date and kind, and a payment
            // that is not null.
            if (scalar(QStringLiteral("SELECT count(*) FROM \"Оплата\" WHERE \"Код\" = ? AND \"Месяц\" = ? AND \"№\" = ? AND \"Дата\" = ? AND "
                                      "\"Документ\" = ? AND \"Оплата\" IS NOT NULL"),
                       {p[QStringLiteral("device")].toInt(), m.toString(), number, date, p[QStringLiteral("kind")].toString()})
                    .toInt() != 1)
                ++monthsMissing;
        }
    }
    if (docsMissing) failures << QStringLiteral("%1 payment documents a desk saw saved are not stored").arg(docsMissing);
    if (monthsMissing) failures << QStringLiteral("%1 months a desk saw paid by its document are not stamped with it").arg(monthsMissing);
    if (monthsTwice) failures << QStringLiteral("%1 months claimed by two documents").arg(monthsTwice);
    db.close();
    // Run after the controller closed its own connection.
    QProcess check;
    check.setProcessChannelMode(QProcess::MergedChannels);
    if (o.server) {
        QProcessEnvironment e = env;
        e.insert(QStringLiteral("PGDATABASE"), settings.databaseName);
        check.setProcessEnvironment(e);
        check.start(miravdb, {QStringLiteral("check"), QStringLiteral("--server")});
    } else {
        check.start(miravdb, {QStringLiteral("check"), file});
    }
    check.waitForFinished(-1);
    if (check.exitCode() != 0) failures << QStringLiteral("miravdb check: ") + QString::fromUtf8(check.readAll()).trimmed();
    int typed = 0;
    for (const QJsonObject &p : std::as_const(payments)) typed += p[QStringLiteral("typed")].toInt();
    out << QStringLiteral("saved and checked: %1 payment documents (%2 months typed, %3 shown paid by them), %4 billing documents\n")
               .arg(payments.size())
               .arg(typed)
               .arg(monthsShown)
               .arg(bills.size());
    if (!slow.isEmpty())
        out << QStringLiteral("goal missed: p95 at or over %1 ms for %2\n").arg(goal).arg(slow.join(QStringLiteral(", ")));
    else
        out << QStringLiteral("goal met: p95 under %1 ms for every action\n").arg(goal);
    out << (failures.isEmpty() ? QStringLiteral("verdict: passed (no lost or doubled write, check passed, every desk ended)\n")
                               : QStringLiteral("verdict: FAILED\n  ") + failures.join(QStringLiteral("\n  ")) + u'\n');
    out << QStringLiteral("(run %1 s; desk logs in %2)\n").arg(elapsed, 0, 'f', 1).arg(o.keep.isEmpty() ? QStringLiteral("a temporary folder") : folder);
    out.flush();
    // Exit 3 for a failed verdict, apart from 1 for setup errors and 2 for usage.
    return failures.isEmpty() ? 0 : 3;
}
