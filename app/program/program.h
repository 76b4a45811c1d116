#pragma once
// The one place that puts Мирав together: the connection, the main window and the component of
// every subsystem, in start-up order. main(), the window tests and the benchmarks all build the
// program here, so that none of them runs or measures a program users never start.

#include "database.h"
#include "status.h"

#include <memory>

namespace mirav {

class TBaza;
class TPechat;
class TDocuments;
class TLogo;
class UsersComponent;
class RegisterDialogsComponent;
namespace payments { class TPayments; class TVypiska; class TDolzhniki; }
namespace billing { class TBilling; }
namespace settings { class TSettings; }
namespace field { class TField; class TFiscal; }

class Program {
public:
    Program(const Program &) = delete;
    Program &operator=(const Program &) = delete;
    // Components go first, then the window, then a connection the program opened itself.
    ~Program();

    Database &db() { return *m_db; }
    TBaza &baza() { return *m_baza; }
    // The program's one report container; every subsystem registers its layouts here.
    TPechat &pechat() { return *m_pechat; }
    UsersComponent &users() { return *m_users; }
    RegisterDialogsComponent &registerDialogs() { return *m_registerDialogs; }
    payments::TPayments &payments() { return *m_payments; }
    payments::TVypiska &vypiska() { return *m_vypiska; }
    payments::TDolzhniki &dolzhniki() { return *m_dolzhniki; }
    billing::TBilling &billing() { return *m_billing; }
    settings::TSettings &settings() { return *m_settings; }
    TDocuments &documents() { return *m_documents; }
    field::TField &field() { return *m_field; }
    field::TFiscal &fiscal() { return *m_fiscal; }

    // Builds the window on an open database, installs every component and creates the window
    // (datasets opened, layout applied, first refresh). The first activation runs when the
    // window is first shown, or by a call of TBaza::FormActivate().
    static Result<std::unique_ptr<Program>> assemble(Database &db, TLogo *logo = nullptr);
    // Opens the database file first; the program owns the connection.
    static Result<std::unique_ptr<Program>> open(const QString &path, const ConnectionSettings &settings, TLogo *logo = nullptr);

private:
    Program() = default;

    std::unique_ptr<Database> m_ownDb;
    Database *m_db = nullptr;
    std::unique_ptr<TBaza> m_baza;
    std::unique_ptr<TPechat> m_pechat;
    std::unique_ptr<UsersComponent> m_users;
    std::unique_ptr<RegisterDialogsComponent> m_registerDialogs;
    std::unique_ptr<payments::TPayments> m_payments;
    std::unique_ptr<payments::TVypiska> m_vypiska;
    std::unique_ptr<payments::TDolzhniki> m_dolzhniki;
    std::unique_ptr<billing::TBilling> m_billing;
    std::unique_ptr<settings::TSettings> m_settings;
    std::unique_ptr<TDocuments> m_documents;
    std::unique_ptr<field::TField> m_field;
    std::unique_ptr<field::TFiscal> m_fiscal;
};

} // namespace mirav
