#pragma once
// The assembled program over a database of its own, for the window tests and the benchmarks: the
// database (empty as `miravdb create` makes it, or a demo of some clients), a clock and an asker
// the test controls, the program put together by Program::assemble as main() does, and the few
// helpers every window test uses. A test's own fixture derives from it and adds what is
// particular to its subject.

#include "asker.h"
#include "baza.h"
#include "clock.h"
#include "demo.h"
#include "program.h"
#include "reportoutput.h"
#include "testdb.h"

#include <QDialog>
#include <QTest>
#include <QToolButton>
#include <functional>

namespace mirav::test {

// "Now" of a window test unless it says otherwise: Friday 15 March 2024, 9:05.
inline const QDateTime kNow(QDate(2024, 3, 15), QTime(9, 5));

// Password records of test accounts take few iterations, so that every check is quick.
constexpr int kTestIterations = 1000;

// What would have gone to the screen or the printer; a print ends as `printResult` says, and only
// a finished one is kept.
class RecordingOutput : public report::ReportOutput {
public:
    void preview(const report::Document &doc) override { previews.append(doc); }
    report::RunResult print(const report::Document &doc) override
    {
        if (printResult == report::RunResult::Done) prints.append(doc);
        return printResult;
    }
    QVector<report::Document> previews, prints;
    report::RunResult printResult = report::RunResult::Done;
};

struct Setup {
    QDateTime now = kNow;   // null: the system clock runs, as for a benchmark
    int demoClients = 0;    // more than 0: a demo database of so many clients
    quint64 demoSeed = 7;
};

class ProgramFixture {
public:
    explicit ProgramFixture(const Setup &setup = {});
    virtual ~ProgramFixture();
    ProgramFixture(const ProgramFixture &) = delete;
    ProgramFixture &operator=(const ProgramFixture &) = delete;

    TestDb t;
    FixedClock clock;
    ScriptedAsker asker;
    DemoCounts demo;   // what the demo filled in
    std::unique_ptr<Program> program;
    TBaza *baza = nullptr;

    // The program assembled and its window activated, as at start-up.
    TBaza &open();
    // The program assembled; the window made but not yet activated.
    TBaza &assemble();
    // The program ended and started again on the same database.
    TBaza &restart();

    // Fields of the firm record.
    void firm(const QVariantMap &fields) { t.update(QStringLiteral("Фирма"), fields); }
    // A client numbered `number` with `fields`; returns the number.
    int client(int number, const QVariantMap &fields = {});
    // A device of `client` with `fields`, a working cash register unless they say otherwise;
    // returns its number.
    int device(int client, const QVariantMap &fields = {});
    // An account with a password record of `password`.
    void account(const QString &name, const QString &role, const QString &password);

    QStringList journal() { return t.journal(); }
    int count(const QString &table, const QString &where = {}, const QVariantList &binds = {}) { return t.count(table, where, binds); }
    QVariant scalar(const QString &sql, const QVariantList &binds = {}) { return t.scalar(sql, binds); }
    // Every text the asker was given to ask or tell, in order.
    QStringList told() const;

    // A control of the main window by its name.
    template <class W = QWidget> W *find(const QString &name) const { return baza->findChild<W *>(name); }
    QToolButton *button(const QString &name) const { return find<QToolButton>(name); }

    // From now on every dialog of type D is shown and played by `play`, and its result returned;
    // any other dialog is rejected.
    template <class D> void answer(std::function<void(D &)> play)
    {
        asker.onDialog = [play = std::move(play)](QDialog *dialog) {
            auto *d = qobject_cast<D *>(dialog);
            if (!d) return int(QDialog::Rejected);
            d->show();
            play(*d);
            return d->result();
        };
    }

protected:
    // Called once the program is assembled, before its window is activated: what a test sets
    // on the program's parts (outputs, random draws) goes here.
    virtual void assembled() {}
};

// A script for the login dialog: account `index` chosen and `password` typed; the dialog closes
// itself when the password is right. Returns the dialog's result, -1 when it stayed open.
std::function<int(QDialog *)> loginAs(int index, const QString &password);
// A script that cancels the login dialog.
std::function<int(QDialog *)> cancelLogin();

} // namespace mirav::test
