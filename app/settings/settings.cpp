/*
 * Owns the settings dialog and two text editors over `Rekvesit`, one for the contract text and one
 * for the debt reminder. `install` registers this object with the base as its settings component.
 */
#include "settings.h"

#include "baza.h"
#include "optius.h"
#include "txtdogovors.h"

namespace mirav::settings {

TSettings::TSettings(TBaza &baza, UsersUi &users) : m_baza(baza)
{
    m_txtDogovors = new TtxtDogovors(baza.data().Rekvesit, &baza);
    m_txtNapominania = new TtxtDogovors(baza.data().Rekvesit, &baza, QStringLiteral("ТекстНапоминания"),
                                        QStringLiteral("Текст напоминания о долге"), QStringLiteral("txtNapominania"));
    m_optius = new TOptius(baza, users, *m_txtDogovors, *m_txtNapominania);
}

TSettings::~TSettings()
{
    // Unregistering first means the base holds no pointer to this object while the dialog and
    // editors are deleted.
    m_baza.install(static_cast<component::Settings *>(nullptr));
    delete m_optius;
    delete m_txtDogovors;
    delete m_txtNapominania;
}

void TSettings::install() { m_baza.install(static_cast<component::Settings *>(this)); }

void TSettings::showSettings()
{
    // Without the `Optius` right, nothing is shown.
    if (!m_baza.session().CheckPrava(rights::Optius)) return;
    m_optius->showOptius();
}

} // namespace mirav::settings
