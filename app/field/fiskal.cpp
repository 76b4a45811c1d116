/*
 * Shows one cash register's fiscal drives and writes changes to them through a single reused
 * typing dialog. FormShow narrows the shared `FN` dataset to the device and reads it. showDrives
 * then splits the rows with devicesDrives into the installed drive and the replaced ones, and
 * fills the labels and the grid. ReplaceClick and EditClick fill the editor and run it; the
 * editor's "ОК" calls save. save checks the typing, writes it, shows the database again, journals
 * a successful write and emits written(). FormShow has to run before the buttons, since `m_device`
 * and `m_drives` come from it.
 */
#include "fiskal.h"

#include "asker.h"
#include "busycursor.h"
#include "clock.h"
#include "datamodule.h"
#include "dates.h"
#include "fieldpictures.h"
#include "fiskaledit.h"
#include "journaltexts.h"
#include "registerlogic.h"
#include "session.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace mirav::field {

namespace {

const QString kTitle = QStringLiteral("Фискальный накопитель");

// The value labels can be selected with the mouse, so a drive number can be copied from them.
QLabel *value(const QString &name)
{
    auto *l = new QLabel;
    l->setObjectName(name);
    l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return l;
}

// A term of 0 or less (unknown) leaves the text empty; 15 gives "15 мес.".
QString monthsText(int months) { return months > 0 ? QString::number(months) + QStringLiteral(" мес.") : QString(); }

} // namespace

TFiskal::TFiskal(DataModule &data, Session &session, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint), m_data(data), m_session(session)
{
    setObjectName(QStringLiteral("Fiskal"));
    setWindowTitle(kTitle);
    setModal(true);
    resize(560, 420);

    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(10, 10, 10, 10);
    v->setSpacing(8);
    auto *head = new QHBoxLayout;
    auto *icon = new QLabel;
    icon->setPixmap(pictures::fiscalDrive());
    head->addWidget(icon, 0, Qt::AlignTop);
    LabelDevice = new QLabel;
    LabelDevice->setObjectName(QStringLiteral("LabelDevice"));
    LabelDevice->setWordWrap(true);
    head->addWidget(LabelDevice, 1);
    v->addLayout(head);

    auto *installed = new QGroupBox(QStringLiteral("Установленный ФН"));
    installed->setObjectName(QStringLiteral("GroupInstalled"));
    auto *form = new QFormLayout(installed);
    form->setHorizontalSpacing(12);
    form->setVerticalSpacing(4);
    LabelNumber = value(QStringLiteral("LabelNumber"));
    LabelTerm = value(QStringLiteral("LabelTerm"));
    LabelRegistered = value(QStringLiteral("LabelRegistered"));
    LabelExpiry = value(QStringLiteral("LabelExpiry"));
    LabelDaysLeft = value(QStringLiteral("LabelDaysLeft"));
    LabelNote = value(QStringLiteral("LabelNote"));
    form->addRow(numberCaption() + u':', LabelNumber);
    form->addRow(QStringLiteral("Срок:"), LabelTerm);
    form->addRow(registeredCaption() + u':', LabelRegistered);
    form->addRow(QStringLiteral("Действует до:"), LabelExpiry);
    form->addRow(QStringLiteral("Осталось дней:"), LabelDaysLeft);
    form->addRow(QStringLiteral("Примечание:"), LabelNote);
    v->addWidget(installed);

    auto *history = new QGroupBox(QStringLiteral("Заменённые ФН"));
    history->setObjectName(QStringLiteral("GroupHistory"));
    auto *hv = new QVBoxLayout(history);
    GridHistory = new QTableWidget(0, 5);
    GridHistory->setObjectName(QStringLiteral("GridHistory"));
    GridHistory->setHorizontalHeaderLabels({numberCaption(), QStringLiteral("Срок"), registeredCaption(),
                                            QStringLiteral("Дата замены"), QStringLiteral("Примечание")});
    GridHistory->setEditTriggers(QAbstractItemView::NoEditTriggers);
    GridHistory->setSelectionBehavior(QAbstractItemView::SelectRows);
    GridHistory->verticalHeader()->hide();
    GridHistory->horizontalHeader()->setStretchLastSection(true);
    GridHistory->setColumnWidth(0, 140);
    GridHistory->setColumnWidth(1, 60);
    GridHistory->setColumnWidth(2, 110);
    GridHistory->setColumnWidth(3, 90);
    hv->addWidget(GridHistory);
    v->addWidget(history, 1);

    auto *buttons = new QHBoxLayout;
    btnReplace = new QPushButton(QStringLiteral("Заменить..."));
    btnReplace->setObjectName(QStringLiteral("btnReplace"));
    btnEdit = new QPushButton(QStringLiteral("Изменить"));
    btnEdit->setObjectName(QStringLiteral("btnEdit"));
    btnClose = new QPushButton(QStringLiteral("Закрыть"));
    btnClose->setObjectName(QStringLiteral("btnClose"));
    buttons->addWidget(btnReplace);
    buttons->addWidget(btnEdit);
    buttons->addStretch(1);
    buttons->addWidget(btnClose);
    v->addLayout(buttons);
    connect(btnReplace, &QPushButton::clicked, this, &TFiskal::ReplaceClick);
    connect(btnEdit, &QPushButton::clicked, this, &TFiskal::EditClick);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);

    m_edit = new TFiskalEdit(this);
    // The editor stays open until save returns true; `m_edit` is parented to this dialog, so Qt
    // deletes it along with the dialog.
    m_edit->onOk = [this](const DriveInput &input) { return save(input); };
}

QString TFiskal::modelName() const
{
    // The tab's short name; a model typed without "№" or a blank is named as typed.
    const QString tab = deviceTabName(m_device.model);
    return tab.isEmpty() ? m_device.model.trimmed() : tab;
}

// `m_device` is set before anything can fail, and later writes and journal lines use it. If the
// filter or the read fails, the status is returned and the labels keep whatever they showed
// before.
Status TFiskal::FormShow(const DriveDevice &device)
{
    m_device = device;
    // The label renders rich text (`<b>`, `<br>`), so the model, number and client are
    // HTML-escaped; an empty registration number shows as "не указан".
    LabelDevice->setText(QStringLiteral("<b>%1</b>, рег. № %2<br>%3")
                             .arg(device.model.toHtmlEscaped(), device.regNo.isEmpty() ? QStringLiteral("не указан") : device.regNo.toHtmlEscaped(),
                                  device.client.toHtmlEscaped()));
    Dataset &fn = m_data.FN;
    // The filter stays on the shared dataset after this call, and the writes rely on `fn` already
    // being narrowed to this device.
    if (Status st = fn.setFilter(deviceFilter(device.number)); !st) return st;
    if (Status st = fn.refresh(); !st) return st;
    showDrives();
    return {};
}

void TFiskal::showDrives()
{
    // Reads `FN` as it stands now, so after a write it reflects that write. Warning days come from
    // `ДнейДоКонцаФН`, with the default used when the value is empty.
    m_drives = devicesDrives(m_data.FN);
    const QDate today = Clock::today();
    const int days = warningDays(m_data.Rekvesit.value(QStringLiteral("ДнейДоКонцаФН")));
    if (const auto &d = m_drives.installed) {
        const auto expiry = d->expiry();
        const DriveState state = driveState(expiry, today, days);
        LabelNumber->setText(d->drive.number);
        LabelTerm->setText(monthsText(d->drive.months));
        LabelRegistered->setText(formatDate(d->drive.registered));
        // With no term or no registration date there is no valid end, so the end shows "не
        // известно" and the days-left label stays empty.
        LabelExpiry->setText(expiry && expiry->isValid() ? formatDate(*expiry) : QStringLiteral("не известно"));
        QString left;
        if (expiry && expiry->isValid()) {
            const int n = daysLeft(*expiry, today);
            // Past the end, the count shows as negative: an end of 10.04 seen on 15.04 gives "-5
            // (срок истёк)".
            left = n < 0 ? QStringLiteral("%1 (срок истёк)").arg(n) : QString::number(n);
        }
        LabelDaysLeft->setText(left);
        LabelNote->setText(d->drive.note);
        const QColor c = driveColour(state);
        // Only the end and days-left labels are coloured. An invalid colour (Good or Unknown)
        // clears the style sheet.
        for (QLabel *l : {LabelExpiry, LabelDaysLeft})
            l->setStyleSheet(c.isValid() ? QStringLiteral("color: %1; font-weight: bold;").arg(c.name()) : QString());
    } else {
        LabelNumber->setText(QStringLiteral("ФН не указан"));
        for (QLabel *l : {LabelTerm, LabelRegistered, LabelExpiry, LabelDaysLeft, LabelNote}) l->clear();
        // Styles are reset so that a previous device's orange or red does not linger.
        for (QLabel *l : {LabelExpiry, LabelDaysLeft}) l->setStyleSheet({});
    }
    btnReplace->setText(m_drives.installed ? QStringLiteral("Заменить...") : QStringLiteral("Установить..."));
    // "Изменить" is only usable while a drive is installed, and EditClick checks this again.
    btnEdit->setEnabled(m_drives.installed.has_value());

    // The row count is set first so setItem has rows to write into; the grid takes ownership of
    // each new item and deletes the one it replaces.
    GridHistory->setRowCount(int(m_drives.history.size()));
    for (int r = 0; r < m_drives.history.size(); ++r) {
        const DriveRow &h = m_drives.history[r];
        const QString cells[] = {h.drive.number, monthsText(h.drive.months), formatDate(h.drive.registered), formatDate(h.replaced),
                                 h.drive.note};
        for (int c = 0; c < 5; ++c) GridHistory->setItem(r, c, new QTableWidgetItem(cells[c]));
    }
}

void TFiskal::ReplaceClick()
{
    DriveInput start;
    // Defaults for a new drive: a 15-month term and today as the registration day, with an empty
    // number.
    start.term = QString::number(kDriveTerms[1]);
    start.registered = formatDate(Clock::today());
    QString about;
    TFiskalEdit::Mode mode = TFiskalEdit::Mode::Install;
    if (const auto &d = m_drives.installed) {
        mode = TFiskalEdit::Mode::Replace;
        // A replacement keeps the old drive's term unless that term was unknown (0 or less).
        start.term = QString::number(d->drive.months > 0 ? d->drive.months : kDriveTerms[1]);
        about = QStringLiteral("Заменяется ФН №%1 от %2. Укажите новый ФН; дата его регистрации станет датой замены.")
                    .arg(d->drive.number, formatDate(d->drive.registered));
    } else {
        about = QStringLiteral("У аппарата нет ФН. Укажите установленный ФН.");
    }
    m_edit->FormShow(mode, about, start);
    Asker::current().exec(m_edit);
}

void TFiskal::EditClick()
{
    const auto &d = m_drives.installed;
    if (!d) return;
    // An unknown term is shown empty, so checkDrive will ask for one.
    DriveInput start{d->drive.number, d->drive.months > 0 ? QString::number(d->drive.months) : QString(),
                     formatDate(d->drive.registered), d->drive.note};
    m_edit->FormShow(TFiskalEdit::Mode::Correct, QStringLiteral("Исправление данных установленного ФН №%1.").arg(d->drive.number), start);
    Asker::current().exec(m_edit);
}

bool TFiskal::save(const DriveInput &input)
{
    const TFiskalEdit::Mode mode = m_edit->mode();
    // A copy is taken because showDrives below overwrites `m_drives`. The copy is what the write
    // checks against and what the journal names.
    const std::optional<DriveRow> shown = m_drives.installed;
    // If nothing was shown as installed, replacing or correcting has no target, so the editor
    // closes without writing.
    if (mode != TFiskalEdit::Mode::Install && !shown) return true;
    // A new drive cannot be registered before the one it replaces.
    const QDate notBefore = mode == TFiskalEdit::Mode::Replace ? shown->drive.registered : QDate();
    auto drive = checkDrive(input, m_device.made, notBefore);
    // A replacement that repeats the old drive's number is refused, using the same "Поле «…»"
    // wording as checkDrive.
    if (drive && mode == TFiskalEdit::Mode::Replace && drive->number == shown->drive.number)
        drive = Status::failure(QStringLiteral("Поле «%1»: это номер заменяемого ФН; укажите номер нового.").arg(numberCaption()));
    if (!drive) {
        Asker::current().ask(m_edit, kTitle, drive.status().message(), Asker::Icon::Warning, Asker::Buttons::Ok);
        // Returning false keeps the editor open with its typing.
        return false;
    }

    Status st;
    {
        // The busy cursor ends with this block, so it is gone before showDrives and any message
        // box.
        BusyCursor busy;
        switch (mode) {
        case TFiskalEdit::Mode::Install: st = installDrive(m_data.FN, m_device.number, *drive); break;
        case TFiskalEdit::Mode::Replace: st = replaceDrive(m_data.FN, m_device.number, shown->code, *drive); break;
        case TFiskalEdit::Mode::Correct: st = correctDrive(m_data.FN, m_device.number, shown->code, *drive); break;
        }
    }
    // Whatever happened, the dialog shows what the database holds now.
    showDrives();
    if (!st) {
        Asker::current().error(m_edit, kTitle, st.message());
        // Another desk's work: what was typed was meant for a drive that is no longer there.
        const bool stale = Dataset::isConflict(st) || devicesDrives(m_data.FN).installed.has_value() != shown.has_value();
        if (stale) Q_EMIT written();
        return stale;
    }
    const QString model = modelName();
    switch (mode) {
    case TFiskalEdit::Mode::Install: m_session.LOGwrite(journal::driveInstalled(model, m_device.regNo, drive->number)); break;
    case TFiskalEdit::Mode::Replace:
        // Replace and correct journal the old number from `shown` and the new one from the checked
        // drive.
        m_session.LOGwrite(journal::driveReplaced(model, m_device.regNo, shown->drive.number, drive->number));
        break;
    case TFiskalEdit::Mode::Correct:
        m_session.LOGwrite(journal::driveCorrected(model, m_device.regNo, shown->drive.number, drive->number));
        break;
    }
    // Lets the owner refresh the device panel's drive line.
    Q_EMIT written();
    return true;
}

} // namespace mirav::field
