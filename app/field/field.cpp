/*
 * Connects the field service to the main window and its report container. The constructor makes
 * the plan window, the service-call dialog and a PlanSource over the plan's rows. install
 * registers that source, three layouts and their before-print handlers, and only then installs the
 * object as the window's FieldService. The destructor removes both the component and the source.
 * The verification methods narrow PoverkaVesi at most once per run and drive the notice window.
 */
#include "field.h"

#include "asker.h"
#include "baza.h"
#include "clock.h"
#include "editplan.h"
#include "fieldreports.h"
#include "msgpoverka.h"
#include "pechat.h"
#include "session.h"
#include "verification.h"
#include "vizov.h"

#include <QAction>
#include <QMenu>

namespace mirav::field {

namespace {

// `EditMehanik` as the sheet walks it: in the plan's visiting order, without moving the grid's
// current row.
class PlanSource : public report::ReportSource {
public:
    // m_at counts positions in PlanRows' visiting order. value maps each position to its dataset
    // row through datasetRow, so the grid's current row never moves.
    explicit PlanSource(PlanRows &rows) : m_rows(rows) {}
    QString name() const override { return m_rows.dataset().name(); }
    void first() override { m_at = 0; }
    void next() override
    {
        // next stops at the row count, so once eof is true it stays true.
        if (m_at < m_rows.count()) ++m_at;
    }
    bool eof() const override { return m_at >= m_rows.count(); }
    int fieldIndex(QStringView field) const override { return m_rows.dataset().fieldIndex(field.toString()); }
    QString fieldName(int column) const override
    {
        const Dataset &ds = m_rows.dataset();
        // A column outside the dataset gives an empty name here, and nullopt in fieldType, instead
        // of indexing past the fields.
        return column >= 0 && column < ds.fieldCount() ? ds.def().fields[column].name : QString();
    }
    QVariant value(int column) const override { return m_rows.dataset().valueAt(m_rows.datasetRow(m_at), column); }
    std::optional<FieldType> fieldType(int column) const override
    {
        const Dataset &ds = m_rows.dataset();
        if (column < 0 || column >= ds.fieldCount()) return std::nullopt;
        return ds.def().fields[column].type;
    }

private:
    PlanRows &m_rows;
    int m_at = 0;
};

} // namespace

TField::TField(TBaza &baza, TPechat &pechat) : m_baza(baza), m_pechat(pechat)
{
    DataModule &d = baza.data();
    // The plan window is given the main window's "mnPlans" menu, found by its object name.
    m_editPlan = std::make_unique<TEditPlan>(d, baza.session(), pechat, baza.findChild<QMenu *>(QStringLiteral("mnPlans")));
    // The dialog is parented to the main window and held by a QPointer. Whichever owner goes first
    // deletes it, and the destructor's delete of a cleared QPointer does nothing.
    m_vizov = new TVizov(d, baza.session(), pechat, &baza);
    m_planSource = std::make_unique<PlanSource>(m_editPlan->rows());
}

TField::~TField()
{
    // The component is uninstalled and the source removed before m_planSource and the windows are
    // destroyed, so neither points at freed objects.
    m_baza.install(static_cast<component::FieldService *>(nullptr));
    m_pechat.setSource(QStringLiteral("EditMehanik"), nullptr);
    delete m_msgPoverka;
    delete m_vizov;
}

Status TField::install()
{
    TPechat &p = m_pechat;
    // The sheet walks the plan in its visiting order (the other forms read the window's datasets
    // as the program registered them).
    p.setSource(QStringLiteral("EditMehanik"), m_planSource.get());
    // Registration stops at the first layout that fails, and the layouts before it stay
    // registered.
    for (report::Layout layout : {planLayout(), vizovsLayout(), poverkaLayout()})
        if (Status st = p.addLayout(std::move(layout)); !st) return st;

    // Each handler is registered only after the previous step succeeded. The component is
    // installed only when all of them succeed.
    Status st = p.setBeforePrint(QStringLiteral("Plan"), [this](report::Layout &l) {
        // The mechanic and the date are read at print time, not at install time.
        preparePlan(l, m_editPlan->mechanic(), Clock::today());
    });
    if (st) st = p.setBandBeforePrint(QStringLiteral("Plan"), QStringLiteral("QRBand12"), [this](report::BandPrint &b) {
        // The firm's name is read from Rekvesit each time the band prints.
        b.element(QStringLiteral("QRLabelFirm")).setText(m_baza.data().Rekvesit.text(QStringLiteral("Название")));
    });
    if (st) st = p.setBeforePrint(QStringLiteral("Vizovs"), [this](report::Layout &l) { prepareVizovs(l, m_vizov->act()); });
    if (!st) return st;
    m_baza.install(static_cast<component::FieldService *>(this));
    return {};
}

bool TField::verificationCheck()
{
    Dataset &scales = m_baza.data().PoverkaVesi;
    if (!m_narrowed) {
        // The flag is set before the attempt, so the filter is tried at most once per run even
        // when setting it fails.
        m_narrowed = true;
        if (Status st = scales.setFilter(verificationFilter(Clock::today())); !st) {
            m_baza.data().db.report(st);
            return false;
        }
    }
    return scales.recordCount() > 0;
}

void TField::verificationNotice()
{
    // The list is of overdue scales whether or not the firm wants the notice.
    if (!verificationCheck()) return;
    DataModule &d = m_baza.data();
    if (auto *item = m_baza.findChild<QAction *>(QStringLiteral("NoPoverka"))) item->setEnabled(true);
    // The notice appears only when the firm's setting asks for it, and only once per run. The menu
    // item is enabled either way.
    if (!d.Rekvesit.value(QStringLiteral("СообщениеПоверки")).toBool() || m_noticeShown) return;
    m_noticeShown = true;
    // The notice is made on first use and parented to the main window. Its callback opens the
    // report of unverified scales.
    if (!m_msgPoverka) m_msgPoverka = new TmsgPoverka([this]() { reportNoVerification(); }, &m_baza);
    m_msgPoverka->move(m_baza.pos() + QPoint(150, 15));
    m_msgPoverka->FormShow(d.PoverkaVesi.recordCount());
    m_msgPoverka->show();
}

void TField::reportNoVerification() { m_pechat.Preview(QStringLiteral("ReportPoverka")); }

void TField::showPlan(int mechanic) { m_editPlan->showMechanic(mechanic); }

void TField::serviceCall()
{
    // Without the right the call silently does nothing.
    if (!m_baza.session().CheckPrava(rights::Vizov)) return;
    DataModule &d = m_baza.data();
    const QString title = QStringLiteral("Вызов электромеханика");
    if (d.KKM.isEmpty() || d.Klient.isEmpty()) {
        Asker::current().inform(&m_baza, title, QStringLiteral("Нет аппарата, к которому можно вызвать механика."));
        return;
    }
    // A device that has not yet been saved still has a null "№".
    if (d.KKM.value(QStringLiteral("№")).isNull()) {
        Asker::current().inform(&m_baza, title,
                                QStringLiteral("Аппарат ещё не сохранён. Сохраните его и повторите вызов механика."));
        return;
    }
    // FormShow runs before the dialog opens so that it reads the current device and client.
    m_vizov->FormShow();
    Asker::current().exec(m_vizov);
}

} // namespace mirav::field
