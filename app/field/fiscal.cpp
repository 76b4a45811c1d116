/*
 * Connects the fiscal drive rules to the main window. The constructor makes the in-memory list
 * source SpisokFN and the drive dialog. install registers the source, the ReportFN layout and its
 * before-print step in TPechat, then registers the object as TBaza's fiscal drives component; the
 * destructor removes the registrations. reportFiscalDrives fills the list rows and the counts
 * m_listed, and the before-print step prints those counts, so the totals belong to the last fill.
 * deviceShown redraws the panel's drive line whenever a device is shown or the dialog writes.
 */
#include "fiscal.h"

#include "asker.h"
#include "baza.h"
#include "busycursor.h"
#include "clock.h"
#include "dates.h"
#include "field.h"
#include "fieldpictures.h"
#include "fieldreports.h"
#include "fiskal.h"
#include "msgpoverka.h"
#include "pechat.h"

#include <QLabel>

namespace mirav::field {

namespace {
const QString kTitle = QStringLiteral("Фискальный накопитель");
const QString kListSource = QStringLiteral("SpisokFN");
} // namespace

TFiscal::TFiscal(TBaza &baza, TPechat &pechat, TField &field)
    : m_baza(baza), m_pechat(pechat), m_field(field), m_list(std::make_unique<report::MemorySource>(kListSource, fnColumns()))
{
    // The dialog's parent is the window; the `written` signal redraws the panel line after every
    // save.
    m_dialog = new TFiskal(baza.data(), baza.session(), &baza);
    connect(m_dialog, &TFiskal::written, this, &TFiscal::deviceShown);
}

TFiscal::~TFiscal()
{
    // The cast picks the FiscalDrives overload for the null pointer. The source is detached before
    // m_list is destroyed, which happens after this body. Both members are QPointer, so one
    // already destroyed with the window yields null, and deleting null does nothing.
    m_baza.install(static_cast<component::FiscalDrives *>(nullptr));
    m_pechat.setSource(kListSource, nullptr);
    delete m_notice;
    delete m_dialog;
}

Status TFiscal::install()
{
    // The source must be set before the layout that reads it, and the layout added before its
    // before-print step is attached by the name "ReportFN".
    m_pechat.setSource(kListSource, m_list.get());
    if (Status st = m_pechat.addLayout(fnLayout()); !st) return st;
    if (Status st = m_pechat.setBeforePrint(QStringLiteral("ReportFN"), [this](report::Layout &l) {
            // Today's date and the warning days are read when printing, but the counts are those
            // fillList stored.
            prepareFn(l, Clock::today(), warningDays(), m_listed.expired, m_listed.expiring, m_listed.missing);
        });
        !st)
        return st;
    // The component is registered only after every report step has succeeded.
    m_baza.install(static_cast<component::FiscalDrives *>(this));
    return {};
}

// Reads the firm setting ДнейДоКонцаФН; field::warningDays falls back to the default when it is
// null or not a number, and turns a negative value into 0.
int TFiscal::warningDays() const { return field::warningDays(m_baza.data().Rekvesit.value(QStringLiteral("ДнейДоКонцаФН"))); }

Result<QVector<ExpiringDrive>> TFiscal::expiring()
{
    Dataset &registers = m_baza.data().SrokiFN;
    // An empty filter reads every row of SrokiFN before refreshing.
    if (Status st = registers.setFilter({}); !st) return st;
    if (Status st = registers.refresh(); !st) return st;
    return expiringDrives(registers, Clock::today(), warningDays());
}

Result<DriveCounts> TFiscal::startupCount()
{
    DataModule &d = m_baza.data();
    return countEndingDrives(d.FNKKM, d.SrokiMesFN, Clock::today(), warningDays());
}

void TFiscal::deviceShown()
{
    QLabel *line = m_baza.driveLine();
    DataModule &d = m_baza.data();
    // Only cash registers carry a drive.
    if (m_baza.registerKind() != BaseType::KKM || d.KKM.isEmpty()) {
        line->hide();
        return;
    }
    const QVariant device = d.KKM.value(QStringLiteral("№"));
    std::optional<QDate> expiry;
    DriveState state = DriveState::Missing;
    QString tip = QStringLiteral("Фискальный накопитель: Ctrl+K");
    // An unsaved device (null №) keeps the Missing state and the bare shortcut hint.
    if (!device.isNull()) {
        // Read again every time: another desk may have replaced it.
        if (Status st = d.FN.setFilter(deviceFilter(device.toInt())); !st) d.db.report(st);
        if (const auto installed = devicesDrives(d.FN).installed) {
            expiry = installed->expiry();
            state = driveState(expiry, Clock::today(), warningDays());
            tip = QStringLiteral("ФН №%1, срок %2 мес., зарегистрирован %3")
                      .arg(installed->drive.number)
                      .arg(installed->drive.months)
                      .arg(formatDate(installed->drive.registered));
            if (expiry && expiry->isValid()) {
                const int left = daysLeft(*expiry, Clock::today());
                // Expiry 10 days ago adds "; срок истёк 10 дн. назад"; 10 days ahead adds ";
                // осталось 10 дн.".
                tip += left < 0 ? QStringLiteral("; срок истёк %1 дн. назад").arg(-left) : QStringLiteral("; осталось %1 дн.").arg(left);
            }
            tip += QStringLiteral(" (Ctrl+K)");
        }
    }
    line->setText(panelLine(state, expiry));
    const QColor c = driveColour(state);
    // driveColour gives an invalid colour for good, missing and unknown drives; the stylesheet is
    // then cleared so an earlier colour does not stay.
    line->setStyleSheet(c.isValid() ? QStringLiteral("color: %1; font-weight: bold;").arg(c.name()) : QString());
    line->setToolTip(tip);
    line->show();
}

void TFiscal::fiscalNotice()
{
    DataModule &d = m_baza.data();
    // m_noticeShown is set only once there is something to show, so a failed read or a zero count
    // lets a later call try again.
    if (m_noticeShown || !d.Rekvesit.value(QStringLiteral("СообщениеФН")).toBool()) return;
    const auto found = startupCount();
    if (!found) {
        d.db.report(found.status());
        return;
    }
    const DriveCounts counts = *found;
    if (counts.expiring + counts.expired == 0) return;
    m_noticeShown = true;
    // One notice at a time, in the same place: this one follows the verification notice.
    TmsgPoverka *verification = m_field.msgPoverka();
    // If the verification notice is open, the single-shot connection shows this one when it
    // closes, and only that once.
    if (verification && verification->isVisible())
        connect(verification, &TmsgPoverka::closed, this, [this, counts]() { showNotice(counts.expiring, counts.expired); },
                Qt::SingleShotConnection);
    else
        showNotice(counts.expiring, counts.expired);
}

void TFiscal::showNotice(int expiring, int expired)
{
    if (!m_notice) {
        // Made on first use with the window as parent; its action opens the drive list.
        m_notice = new TmsgPoverka([this]() { reportFiscalDrives(); }, QStringLiteral("Фискальные накопители"),
                                   pictures::fiscalDrive(), &m_baza);
        m_notice->setObjectName(QStringLiteral("msgFN"));
    }
    // Placed 150 and 15 pixels from the window's position.
    m_notice->move(m_baza.pos() + QPoint(150, 15));
    m_notice->showMessage(fnNoticeText(expiring, warningDays(), expired));
    m_notice->show();
}

void TFiscal::fillList(const QVector<ExpiringDrive> &list)
{
    m_list->clearRows();
    // Stores the counts for the before-print step of ReportFN.
    m_listed = countDrives(list);
    for (const ExpiringDrive &e : list) {
        const bool known = e.expiry.has_value();
        const QString number = e.state == DriveState::Missing ? QStringLiteral("ФН не указан") : e.number;
        // The end is a date when known, "не известен" for an unknown term, and empty for a missing
        // drive; days left print only when the end is known.
        const QString end = known ? formatDate(*e.expiry) : e.state == DriveState::Unknown ? QStringLiteral("не известен") : QString();
        m_list->addRow({e.client, e.contacts, e.model, e.regNo, number, end, known ? QString::number(e.daysLeft) : QString(),
                        e.mechanic.isNull() ? QString() : QString::number(e.mechanic.toInt())});
    }
}

void TFiscal::reportFiscalDrives()
{
    {
        // The busy cursor lives in this block, so it ends before the preview opens and before any
        // error box is shown.
        BusyCursor busy;
        auto list = expiring();
        if (!list) {
            Asker::current().error(&m_baza, kTitle, list.status().message());
            return;
        }
        fillList(*list);
    }
    m_pechat.Preview(QStringLiteral("ReportFN"));
}

void TFiscal::showFiscalDrive()
{
    DataModule &d = m_baza.data();
    // The three checks run in order: wrong base, no client or device, device not yet saved.
    if (m_baza.registerKind() != BaseType::KKM) {
        Asker::current().inform(&m_baza, kTitle,
                                QStringLiteral("Фискальный накопитель есть только у ККМ. Выберите «ККМ» в меню кнопки «%1».")
                                    .arg(m_baza.registerCaption()));
        return;
    }
    if (d.Klient.isEmpty() || d.KKM.isEmpty()) {
        Asker::current().inform(&m_baza, kTitle, QStringLiteral("Нет аппарата, фискальный накопитель которого можно открыть."));
        return;
    }
    const QVariant number = d.KKM.value(QStringLiteral("№"));
    if (number.isNull()) {
        Asker::current().inform(&m_baza, kTitle, QStringLiteral("Аппарат ещё не сохранён. Сохраните его и откройте ФН снова."));
        return;
    }
    DriveDevice device;
    device.number = number.toInt();
    device.model = d.KKM.text(QStringLiteral("Модель"));
    device.regNo = d.KKM.text(QStringLiteral("Рег№"));
    device.made = d.KKM.value(QStringLiteral("ДатаИзготовления")).toDate();
    device.client = d.Klient.text(QStringLiteral("Имя"));
    if (Status st = m_dialog->FormShow(device); !st) {
        Asker::current().error(&m_baza, kTitle, st.message());
        return;
    }
    Asker::current().exec(m_dialog);
    // The drive may have changed in the dialog, so the panel line is redrawn.
    deviceShown();
}

} // namespace mirav::field
