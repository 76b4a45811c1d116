#pragma once
// The settings on the main window: "Настройки..." and the three items of "Группы " open the
// dialog after the rights check. One object is the window's settings component:
//
//     TBaza Baza(db);
//     settings::TSettings Settings(Baza, users);
//     Settings.install();

#include "components.h"
#include "optius.h"
#include "txtdogovors.h"

#include <QPointer>

namespace mirav {

class TBaza;
class UsersUi;

namespace settings {

class TSettings : public component::Settings {
public:
    // Creates the contract text editor and the dialog, hidden, on the main window.
    TSettings(TBaza &baza, UsersUi &users);
    // Uninstalls itself and deletes its windows; destroy it before the main window.
    ~TSettings() override;
    TSettings(const TSettings &) = delete;
    TSettings &operator=(const TSettings &) = delete;

    void install();

    // `CheckPrava` for "Администратор", "Бухгалтер", "Программист", then the dialog.
    void showSettings() override;

    TOptius *Optius() const { return m_optius; }
    TtxtDogovors *txtDogovors() const { return m_txtDogovors; }
    TtxtDogovors *txtNapominania() const { return m_txtNapominania; }

private:
    TBaza &m_baza;
    QPointer<TtxtDogovors> m_txtDogovors;
    QPointer<TtxtDogovors> m_txtNapominania;
    QPointer<TOptius> m_optius;
};

} // namespace settings
} // namespace mirav
