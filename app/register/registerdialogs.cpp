/*
 * Drives the register's "Удалить" command. UdalitClick checks the user's rights and that the view
 * has a client with a device, shows the delete/restore dialog centred on the main window, and
 * hands the answer to inArhiv. inArhiv stores pending edits and, for a complete deletion, checks
 * the other registers through workingElsewhere. It then flips the Архив flag of one device or of
 * all of them, may remove the client row, journals the change and reopens the views on the same
 * client.
 */
#include "registerdialogs.h"

#include "asker.h"
#include "baza.h"
#include "busycursor.h"
#include "journaltexts.h"

namespace mirav {

namespace {
// Field name of the client number, read before archiving and used again to find the client after
// the views reopen.
const QString kClientNo = QStringLiteral("№");
} // namespace

// Both windows exist before install(this) hands the component to the main window.
RegisterDialogsComponent::RegisterDialogsComponent(TBaza &baza)
    : m_baza(baza), m_deletus(new TDeletus(&baza)), m_finds(new TFinds(baza))
{
    m_baza.install(this);
}

RegisterDialogsComponent::~RegisterDialogsComponent()
{
    // Uninstalling comes before the windows are deleted, so the main window holds no pointer to
    // this component while they go; the null is cast to this component's interface type.
    m_baza.install(static_cast<component::RegisterDialogs *>(nullptr));
    delete m_finds;
    delete m_deletus;
}

void RegisterDialogsComponent::report(const Status &st) const
{
    // A successful status shows nothing; a failed one becomes a single error box titled «Мирав».
    if (!st.ok()) Asker::current().error(&m_baza, QStringLiteral("Мирав"), st.message());
}

void RegisterDialogsComponent::UdalitClick()
{
    Session &session = m_baza.session();
    // CheckPrava alone decides; when it refuses, the command ends without a dialog.
    if (!session.CheckPrava(rights::Udalit)) return;
    DataModule &d = m_baza.data();
    const bool archiveView = m_baza.isArchive();
    // The dialog's wording follows the view: the working view archives and the archive view
    // restores.
    m_deletus->setArchiveView(archiveView);
    // There is nothing to act on when the view has no client or the client has no device in it;
    // the message tells the two cases apart for each view.
    if (d.Klient.isEmpty() || d.KKM.isEmpty()) {
        QString why;
        if (d.Klient.isEmpty())
            why = archiveView ? QStringLiteral("Архив пуст: восстанавливать нечего.")
                              : QStringLiteral("В базе нет ни одного договора: переносить в архив нечего.");
        else
            why = archiveView ? QStringLiteral("У заказчика нет аппаратов в архиве: восстанавливать нечего.")
                              : QStringLiteral("У заказчика нет аппаратов в работе: переносить в архив нечего.");
        Asker::current().inform(&m_baza, m_deletus->windowTitle(), why);
        return;
    }
    // The complete-deletion choice is offered only to a session allowed it.
    m_deletus->offerCompleteDeletion(session.mayDeleteCompletely());
    m_deletus->adjustSize();
    // adjustSize comes first so that the width and height used to centre the dialog on the main
    // window are the final ones.
    m_deletus->move(m_baza.frameGeometry().center() - QPoint(m_deletus->width() / 2, m_deletus->height() / 2));
    if (Asker::current().exec(m_deletus) != QDialog::Accepted) return;
    // The right is checked again, so a complete-deletion choice left checked by an earlier user
    // who had the right is not carried out for one who lacks it.
    const bool complete = m_deletus->completeDeletion() && session.mayDeleteCompletely();
    // archive is the opposite of the view: from the working view devices go to the archive, and
    // from the archive view they come back.
    inArhiv(m_deletus->wholeContract(), !archiveView, complete);
}

// Probes each of the three registers through a fresh dataset over its working devices, filtered by
// client number, and collects "caption: count" for every register with rows. A failed open or
// filter stops the scan, leaves the failure in error and returns an empty list, so callers must
// test error before trusting an empty result.
QStringList RegisterDialogsComponent::workingElsewhere(const QVariant &client, bool archiveView, Status &error) const
{
    QStringList found;
    const BaseType shown = m_baza.registerKind();
    for (BaseType base : {BaseType::KKM, BaseType::Vesy, BaseType::Schetchiki}) {
        // The working devices of the register shown are archived by the deletion itself.
        if (base == shown && !archiveView) continue;
        Dataset probe(m_baza.database(), QStringLiteral("probe"), registerViews(base, false).devices, Dataset::Writes::Batch);
        error = probe.open();
        if (error) error = probe.setFilter(QStringLiteral("№Заказчика = ") + QString::number(client.toLongLong()));
        if (!error) return {};
        if (const int n = probe.recordCount()) found << baseCaption(base) + QStringLiteral(": ") + QString::number(n);
    }
    return found;
}

void RegisterDialogsComponent::inArhiv(bool wholeContract, bool archive, bool complete)
{
    // The busy cursor stays for the whole method, early returns included.
    BusyCursor busy;
    DataModule &d = m_baza.data();
    // What was typed before goes first, so that a failure below drops only this change.
    for (Dataset *ds : {&d.Klient, &d.KKM}) {
        if (Status st = ds->applyUpdates(); !st) return report(st);
    }
    // The same emptiness guard as in UdalitClick, because inArhiv can also be called directly.
    if (d.Klient.isEmpty() || d.KKM.isEmpty()) return;
    const QString kind = m_baza.registerCaption();
    // The client number, name and row are captured before any write; the reopen at the end needs
    // them to find its place again.
    const QVariant client = d.Klient.value(kClientNo);
    const QString name = d.Klient.text(QStringLiteral("Имя"));
    const int position = d.Klient.recNo();
    if (complete) {
        // A contract deleted for good leaves its devices archived whichever view it went from.
        wholeContract = true;
        archive = true;
        Status error;
        // The check uses the view actually shown, not the forced archive flag, so from the archive
        // view the shown register's working devices count too.
        const QStringList elsewhere = workingElsewhere(client, m_baza.isArchive(), error);
        // A false error means the probe itself failed; its message is reported and nothing is
        // changed.
        if (!error) return report(error);
        if (!elsewhere.isEmpty()) {
            Asker::current().inform(&m_baza, m_deletus->windowTitle(),
                                    QStringLiteral("Договор заказчика «%1» нельзя удалить полностью: у заказчика есть "
                                                   "аппараты в работе (%2). Без заказчика они пропали бы из базы. "
                                                   "Сначала перенесите их в архив.")
                                        .arg(name, elsewhere.join(QStringLiteral(", "))));
            return;
        }
    }

    const int device = d.KKM.recNo();
    const QString model = d.KKM.text(QStringLiteral("Модель"));
    const int count = d.KKM.recordCount();   // the loop moves through the rows; they stay
    // Rows are 1-based: a whole contract of three devices runs n = 1, 2, 3, and a single device
    // runs only its own row.
    const int from = wholeContract ? 1 : device, to = wholeContract ? count : device;
    Status st;
    // The loop stops at the first failed setValue or post, and st keeps that failure.
    for (int n = from; st && n <= to; ++n) {
        d.KKM.setRecNo(n);
        st = d.KKM.setValue(QStringLiteral("Архив"), archive);
        if (st) st = d.KKM.post();
    }
    if (st) st = d.KKM.applyUpdates();
    if (!st) {
        // All posted but unapplied rows are dropped and the device row is reselected, so the
        // window shows what it showed before.
        d.KKM.cancelUpdates();
        d.KKM.setRecNo(device);
        return report(st);
    }
    if (complete) {
        // The client row is removed only after its devices are stored as archived. If the removal
        // fails it is reported but does not undo the archiving, and the journal entry and reopen
        // still follow.
        st = d.Klient.remove();
        if (st) st = d.Klient.applyUpdates();
        // The devices are archived all the same; the client stays listed with them.
        if (!st) {
            d.Klient.cancelUpdates();
            report(st);
        }
    }

    // The journal names the contract by client name or the device by model, with the register
    // caption in front.
    if (wholeContract)
        m_baza.session().LOGwrite(archive ? journal::contractArchived(kind, name) : journal::contractRestored(kind, name));
    else
        m_baza.session().LOGwrite(archive ? journal::deviceArchived(kind, model) : journal::deviceRestored(kind, model));

    // After reopening, the client is looked up by number. If the view no longer lists it, the row
    // at its old position, now the one that followed it, is taken; past the end, the last row is
    // taken.
    m_baza.reopenViews([client, position](Dataset &klient) {
        if (klient.locate(kClientNo, client)) return;
        if (!klient.setRecNo(position)) klient.last();
    });
}

} // namespace mirav
