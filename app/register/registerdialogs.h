#pragma once
// The register's own dialogs on the main window: "Удалить" with the delete/restore dialog and
// the archiving itself, and "Поиск" with the search pop-up. Both windows are created here, once,
// in start-up order (the dialog first).

#include "components.h"
#include "deletus.h"
#include "finds.h"

#include <QPointer>

namespace mirav {

class TBaza;
class Status;

class RegisterDialogsComponent : public component::RegisterDialogs {
public:
    // Creates the two windows and installs itself; destroy it before the window.
    explicit RegisterDialogsComponent(TBaza &baza);
    ~RegisterDialogsComponent() override;

    // "Удалить": the rights check, then the dialog; "Да" archives or restores.
    void UdalitClick() override;
    void showSearch() override { m_finds->btFindsClick(); }

    // Moves the current device, or every device of the client in the view, to the archive
    // (archive true) or back. A complete deletion archives the whole contract and removes the
    // client row; it is refused while the client has working devices it would not archive.
    // Everything is written before the views are reopened; the window then stays on the client
    // while the view lists it, else on the one that followed it.
    void inArhiv(bool wholeContract, bool archive, bool complete = false);

    TDeletus &deletus() const { return *m_deletus; }
    TFinds &finds() const { return *m_finds; }

private:
    // The registers where the client has working devices that archiving the contract in this
    // view leaves working, with their counts ("Весы: 2"); empty when there are none.
    QStringList workingElsewhere(const QVariant &client, bool archiveView, Status &error) const;
    void report(const Status &st) const;

    TBaza &m_baza;
    QPointer<TDeletus> m_deletus;
    QPointer<TFinds> m_finds;
};

} // namespace mirav
