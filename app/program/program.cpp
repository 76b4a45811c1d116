/*
 * Puts the program together. assemble() builds the main window on an open database and gives the
 * report container every dataset of that window. It then installs the components in a fixed order
 * and calls FormCreate last. open() first upgrades the database, then opens its own connection,
 * assembles on it, and only then takes ownership of the connection.
 */
#include "program.h"

#include "baza.h"
#include "billing.h"
#include "busycursor.h"
#include "documents.h"
#include "dolzhniki.h"
#include "field.h"
#include "fiscal.h"
#include "logo.h"
#include "payments.h"
#include "pechat.h"
#include "registerdialogs.h"
#include "settings.h"
#include "upgrade.h"
#include "userscomponent.h"
#include "vypiska.h"

#include <QDir>
#include <QFileInfo>

namespace mirav {

// Default member destruction would destroy the report container before the window. This explicit
// order destroys the window first, and destroys the owned connection after everything that uses
// it.
Program::~Program()
{
    m_fiscal.reset();
    m_field.reset();
    m_settings.reset();
    m_documents.reset();
    m_billing.reset();
    m_payments.reset();
    m_vypiska.reset();
    m_dolzhniki.reset();
    m_registerDialogs.reset();
    m_users.reset();
    m_baza.reset();
    m_pechat.reset();
    m_ownDb.reset();
}

Result<std::unique_ptr<Program>> Program::assemble(Database &db, TLogo *logo)
{
    std::unique_ptr<Program> p(new Program);
    p->m_db = &db;
    p->m_baza = std::make_unique<TBaza>(db);
    TBaza &baza = *p->m_baza;
    baza.setLogo(logo);
    p->m_pechat = std::make_unique<TPechat>();
    // Layouts read the window's datasets by their own names.
    for (Dataset *ds : baza.data().all()) p->m_pechat->addDataset(*ds);

    // Components are installed before the window is created: creation already refreshes.
    p->m_users = std::make_unique<UsersComponent>(baza);
    baza.install(p->m_users.get());
    p->m_registerDialogs = std::make_unique<RegisterDialogsComponent>(baza);
    p->m_payments = std::make_unique<payments::TPayments>(baza);
    p->m_payments->install();
    p->m_vypiska = std::make_unique<payments::TVypiska>(baza);
    p->m_vypiska->install();
    p->m_dolzhniki = std::make_unique<payments::TDolzhniki>(baza, *p->m_pechat);
    p->m_dolzhniki->install();
    p->m_billing = std::make_unique<billing::TBilling>(baza);
    p->m_billing->install();
    p->m_documents = std::make_unique<TDocuments>(baza, *p->m_pechat);
    p->m_documents->install();
    p->m_settings = std::make_unique<settings::TSettings>(baza, p->m_users->ui());
    p->m_settings->install();
    p->m_field = std::make_unique<field::TField>(baza, *p->m_pechat);
    // The field is installed before the fiscal part, which is given it. A failed install returns
    // its status, and the partly built Program is destroyed when p leaves scope.
    if (Status st = p->m_field->install(); !st) return st;
    p->m_fiscal = std::make_unique<field::TFiscal>(baza, *p->m_pechat, *p->m_field);
    if (Status st = p->m_fiscal->install(); !st) return st;

    // Runs only after all components are installed, because creating the window already refreshes
    // them.
    if (Status st = baza.FormCreate(); !st) return st;
    return p;
}

Result<std::unique_ptr<Program>> Program::open(const QString &path, const ConnectionSettings &settings, TLogo *logo)
{
    // An older database is brought to this program's version before anything reads it; its
    // copy goes where the start-up copy goes.
    UpgradeOptions upgrade;
    // On SQLite the upgrade copy goes beside the database file; on a server it goes to the current
    // directory.
    upgrade.folder = settings.engine == Engine::SQLite ? QFileInfo(path).absolutePath() : QDir::currentPath();
    // The busy cursor lasts only for the upgrade.
    auto upgraded = [&] {
        BusyCursor busy;
        return upgradeDatabase(path, settings, upgrade);
    }();
    if (!upgraded) return upgraded.status();

    auto db = std::make_unique<Database>();
    if (Status st = db->open(path, settings); !st) return st;
    auto p = assemble(*db, logo);
    if (!p) return p.status();
    // Ownership is taken only after assemble succeeds. On any earlier return, db closes with this
    // function, while m_db still points at the same object.
    p.value()->m_ownDb = std::move(db);
    // An upgrade already left a copy, so the start-up copy is skipped.
    if (upgraded->upgraded()) p.value()->baza().skipStartupCopy();
    return std::move(p.value());
}

} // namespace mirav
