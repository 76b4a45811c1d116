/*
 * Carries out the main window's contract, application, outgoing-letter and billing print commands.
 * Each command first checks a session right. A command journals its document only when the print
 * service reports Done. The contract and application commands keep a KeepCurrentRow guard over the
 * device dataset while the form is made. Billing preview and print share AdventureReport, which
 * refuses, saves the page, then prepares the billing form under a busy cursor.
 */
#include "documents.h"

#include "asker.h"
#include "baza.h"
#include "busycursor.h"
#include "dates.h"
#include "ishod.h"
#include "journaltexts.h"
#include "letterform.h"
#include "pechat.h"

namespace mirav {

using report::RunResult;

namespace {

// Producing a form walks the devices; the device the window shows is made current again
// afterwards, so that the next edit lands where the tab says.
class KeepCurrentRow {
public:
    explicit KeepCurrentRow(Dataset &ds) : m_ds(ds)
    {
        // An edit in progress is posted first and its status passed to the database's report, so
        // the remembered row is a saved one.
        if (m_ds.isEditing()) m_ds.database().report(m_ds.post());
        m_row = m_ds.recNo();
    }
    ~KeepCurrentRow()
    {
        // Row 0 means nothing was current and is left alone; otherwise the row is restored if it
        // moved or the dataset stands at eof.
        if (m_row > 0 && (m_ds.recNo() != m_row || m_ds.eof())) m_ds.setRecNo(m_row);
    }

private:
    Dataset &m_ds;
    int m_row = 0;
};

} // namespace

TDocuments::TDocuments(TBaza &baza, TPechat &pechat)
    : m_baza(baza), m_pechat(pechat), m_forms(baza.data(), pechat), m_billing(baza.data(), pechat)
{
    const Status st = pechat.addLayout(documents::buildIshodPismo());
    // The outgoing-letter layout must be accepted; a failure trips this assertion only in debug
    // builds.
    Q_ASSERT_X(st.ok(), "TDocuments", qPrintable(st.toString()));
    m_ishod = new TIshodMail(baza.data(), baza.session(), pechat, &baza);
}

TDocuments::~TDocuments()
{
    // A null component is installed so the window stops reaching this object once it is destroyed.
    m_baza.install(static_cast<component::Documents *>(nullptr));
    delete m_ishod;
}

void TDocuments::install() { m_baza.install(static_cast<component::Documents *>(this)); }

void TDocuments::N15Click()
{
    Session &session = m_baza.session();
    if (!session.CheckPrava(rights::PrintDogovor)) return;
    DataModule &d = m_baza.data();
    if (d.Klient.isEmpty()) return;
    RunResult shown;
    {
        // The guard is scoped to this block, so the shown row is restored before the journal is
        // written.
        KeepCurrentRow keep(d.KKM);
        auto composite = m_forms.prepareContract(m_baza.registerKind());
        if (!composite) {
            Asker::current().error(&m_baza, QStringLiteral("Договор"), composite.status().message());
            return;
        }
        shown = m_pechat.Preview(composite.value());
    }
    // Only a preview that reported Done is journalled; a cancelled or failed one leaves no entry.
    if (shown == RunResult::Done) session.LOGwrite(journal::contractPrinted());
}

void TDocuments::N18Click()
{
    Session &session = m_baza.session();
    if (!session.CheckPrava(rights::PrintZajavlenie)) return;
    DataModule &d = m_baza.data();
    if (d.Klient.isEmpty()) return;
    RunResult shown;
    {
        KeepCurrentRow keep(d.KKM);
        // The application is produced for the first device row, whichever row the window showed.
        d.KKM.first();
        shown = m_pechat.Preview(documents::ContractForms::zajavlenie());
    }
    if (shown == RunResult::Done) session.LOGwrite(journal::applicationPrinted());
}

void TDocuments::N16Click()
{
    Session &session = m_baza.session();
    if (!session.CheckPrava(rights::Ishodiashie)) return;
    // The opening is journalled before the dialog runs, whatever is then done in it.
    session.LOGwrite(journal::lettersOpened());
    Asker::current().exec(m_ishod);
}

std::optional<QString> TDocuments::AdventureReport()
{
    DataModule &d = m_baza.data();
    if (d.Klient.isEmpty() || d.Schet.isEmpty()) return std::nullopt;
    // Refused before the save, which would journal the document once more at every try.
    if (const auto why = m_baza.billPrintRefusal()) {
        Asker::current().error(&m_baza, QStringLiteral("Печать"), *why);
        return std::nullopt;
    }
    // A page that could not be written prints nothing; the page has said why.
    if (!m_baza.SchetSaveClick()) return std::nullopt;
    // The immediately called lambda holds the busy cursor only while preparing, so it is gone
    // before any error box appears.
    auto name = [this] {
        BusyCursor busy;
        return m_billing.prepare();
    }();
    if (!name) {
        Asker::current().error(&m_baza, QStringLiteral("Печать"), name.status().message());
        return std::nullopt;
    }
    return name.value();
}

void TDocuments::ToolButton38Click()
{
    if (m_baza.data().Schet.isEmpty()) return;
    if (!m_baza.session().CheckPrava(rights::PreviewSchet)) return;
    // A preview writes nothing to the journal; only the print button does.
    if (const auto name = AdventureReport()) m_pechat.Preview(*name);
}

void TDocuments::ToolButton37Click()
{
    if (m_baza.data().Schet.isEmpty()) return;
    Session &session = m_baza.session();
    if (!session.CheckPrava(rights::PrintSchet)) return;
    const auto name = AdventureReport();
    if (!name) return;
    // The document as the page shows it after the save.
    const Dataset &doc = m_baza.data().Schet;
    const QString line = journal::billPrinted(m_baza.vuborSchetText(), doc.text(QStringLiteral("Номер")),
                                              formatDate(doc.value(QStringLiteral("Дата")).toDate()));
    // The journal line is written only when the print run reports Done.
    if (m_pechat.Print(*name) == RunResult::Done) session.LOGwrite(line);
}

} // namespace mirav
