/*
 * Sets up the program a window test runs: the constructor installs the fixed clock (only for a
 * valid time) and the scripted asker, and may fill a demo database; assemble builds the program
 * and calls the assembled() hook, which open follows with the window's first activation. The row
 * helpers write straight into the test database, and the login scripts play the password dialog
 * for the asker.
 */
#include "programfixture.h"

#include "enterpasvord.h"
#include "passwords.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

namespace mirav::test {

ProgramFixture::ProgramFixture(const Setup &setup) : clock(setup.now)
{
    if (setup.now.isValid()) Clock::set(&clock);
    Asker::set(&asker);
    if (setup.demoClients > 0) {
        const QDate today = setup.now.isValid() ? setup.now.date() : QDate::currentDate();
        // The demo is dated by the test's "now", so its rows match the clock the program reads.
        auto counts = fillDemo(t.db(), {setup.demoClients, setup.demoSeed, today});
        if (!counts) qFatal("demo database: %s", qPrintable(counts.status().toString()));
        demo = counts.value();
        // The program gets a connection of its own, as when it starts on the file.
        t.reopen();
    }
}

ProgramFixture::~ProgramFixture()
{
    // The program goes first, while the test's clock and asker are still installed.
    program.reset();
    // Undoes the iteration count that account() set.
    Passwords::setIterations(0);
    Asker::set(nullptr);
    Clock::set(nullptr);
}

TBaza &ProgramFixture::assemble()
{
    auto p = Program::assemble(t.db());
    if (!p) qFatal("%s", qPrintable(p.status().toString()));
    program = std::move(p.value());
    baza = &program->baza();
    assembled();
    return *baza;
}

TBaza &ProgramFixture::open()
{
    assemble();
    baza->FormActivate();
    return *baza;
}

TBaza &ProgramFixture::restart()
{
    // Cleared before the reset so no pointer to the destroyed window remains.
    baza = nullptr;
    program.reset();
    return open();
}

int ProgramFixture::client(int number, const QVariantMap &fields)
{
    QVariantMap row = fields;
    row.insert(QStringLiteral("№"), number);
    t.insert(QStringLiteral("Заказчики"), row);
    return number;
}

int ProgramFixture::device(int client, const QVariantMap &fields)
{
    QVariantMap row = fields;
    row.insert(QStringLiteral("№Заказчика"), client);
    if (!row.contains(QStringLiteral("Тип"))) row.insert(QStringLiteral("Тип"), 0);
    if (!row.contains(QStringLiteral("Архив"))) row.insert(QStringLiteral("Архив"), 0);
    t.insert(QStringLiteral("Аппараты"), row);
    // Taken as the highest device number, which holds while no inserted row passes the new one.
    return t.scalar(QStringLiteral("SELECT max(\"№\") FROM \"Аппараты\"")).toInt();
}

void ProgramFixture::account(const QString &name, const QString &role, const QString &password)
{
    // Set before makeRecord so the record is made with the quick test count.
    Passwords::setIterations(kTestIterations);
    t.insert(QStringLiteral("Пользователи"), {{QStringLiteral("Пользователь"), name},
                                               {QStringLiteral("Пароль"), Passwords::makeRecord(password)},
                                               {QStringLiteral("Права"), role}});
}

QStringList ProgramFixture::told() const
{
    QStringList out;
    for (const auto &a : asker.asked) out << a.text;
    return out;
}

std::function<int(QDialog *)> loginAs(int index, const QString &password)
{
    return [=](QDialog *dialog) {
        // Assumes the dialog is the login one; cancelLogin checks instead and rejects any other.
        auto &d = static_cast<TePasvord &>(*dialog);
        d.show();
        d.DBLookupComboBox1->setCurrentIndex(index);
        Q_EMIT d.DBLookupComboBox1->activated(index);
        QTest::keyClicks(d.Edit1, password);
        // Waits up to 5000 ms for a right password to close the dialog; a wrong one leaves it
        // open, giving -1.
        if (!QTest::qWaitFor([&] { return !d.isVisible(); }, 5000)) return -1;
        return d.result();
    };
}

std::function<int(QDialog *)> cancelLogin()
{
    return [](QDialog *dialog) {
        auto *d = qobject_cast<TePasvord *>(dialog);
        if (!d) return int(QDialog::Rejected);
        d->show();
        d->btnCancel->click();
        return d->result();
    };
}

} // namespace mirav::test
