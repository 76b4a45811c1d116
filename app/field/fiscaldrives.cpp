/*
 * Holds the rules for fiscal drives and their reads and writes on the FN dataset. A drive's end is
 * its registration date plus its term in months, and its state compares the days left with the
 * firm's warning days. installDrive, replaceDrive and correctDrive each first re-read the device's
 * rows and check them against what the user saw. Then they stage their changes and pass them to
 * writeAll, which applies all of them or cancels all of them. writeAll reports a failure caused by
 * another desk as a conflict. The list and count functions read joined datasets and sort or tally
 * the drives that need attention.
 */
#include "fiscaldrives.h"

#include "dates.h"

#include <algorithm>

namespace mirav::field {

namespace {

const QString kCode = QStringLiteral("Код");
const QString kDevice = QStringLiteral("№Аппарата");
const QString kNumber = QStringLiteral("НомерФН");
const QString kTerm = QStringLiteral("СрокМесяцев");
const QString kRegistered = QStringLiteral("ДатаРегистрации");
const QString kReplaced = QStringLiteral("ДатаЗамены");
const QString kNote = QStringLiteral("Примечание");

// Message of the form "Поле «caption»: why".
Status badField(const QString &caption, const QString &why)
{
    return Status::failure(QStringLiteral("Поле «%1»: %2").arg(caption, why));
}

Status secondInstalled(const DriveRow &installed)
{
    return Status::failure(QStringLiteral("У аппарата уже установлен ФН №%1: поле «ДатаЗамены» у него пусто, а "
                                          "установленным может быть только один ФН. Новый ФН ставится кнопкой «Заменить...».")
                               .arg(installed.drive.number));
}

// The device's drives as the database holds them now.
Status reread(Dataset &fn, int device)
{
    // Resets the filter only when it differs; the refresh always runs, so the rows are current.
    if (fn.filter() != deviceFilter(device))
        if (Status st = fn.setFilter(deviceFilter(device)); !st) return st;
    return fn.refresh();
}

// Linear search by Код; returns a 0-based row, or -1 when no row has that code. Callers pass row +
// 1 to setRecNo.
int rowOf(const Dataset &fn, int code)
{
    const int ix = fn.fieldIndex(kCode);
    for (int r = 0; r < fn.recordCount(); ++r)
        if (fn.valueAt(r, ix).toInt() == code) return r;
    return -1;
}

// Stops at the first failed set and returns that status; an empty note is stored as null.
Status putDrive(Dataset &fn, const Drive &d)
{
    Status st = fn.setValue(kNumber, d.number);
    if (st) st = fn.setValue(kTerm, d.months);
    if (st) st = fn.setValue(kRegistered, d.registered);
    if (st) st = fn.setValue(kNote, d.note.isEmpty() ? QVariant() : QVariant(d.note));
    return st;
}

// What is pending goes as a whole, or nothing does and nothing stays pending. `shownCode` is the
// installed drive the user saw (0: none); when another desk's work explains the failure, that is
// what the message says.
Status writeAll(Dataset &fn, int device, int shownCode, Status st)
{
    if (st) st = fn.post();
    if (st) st = fn.applyUpdates();
    if (st) return st;
    if (fn.isEditing()) fn.cancel();
    fn.cancelUpdates();
    // A conflict from the dataset itself already describes another desk's work.
    if (Dataset::isConflict(st)) return st;
    const Status failed = st;
    // If the re-read fails too, the first failure is the one reported.
    if (!reread(fn, device)) return failed;
    const DeviceDrives now = devicesDrives(fn);
    const int installed = now.installed ? now.installed->code : 0;
    if (installed == shownCode) return failed;
    // The database keeps one installed drive per device: another desk's came first.
    if (shownCode == 0) return secondInstalled(*now.installed);
    return Dataset::conflict(failed.detail());
}

// Known ends by date; the rest keep the register's order after them.
void sortByEnd(QVector<ExpiringDrive> &list)
{
    // Entries with a known end come first, ordered by date; the rest follow in their original
    // order because the sort is stable.
    std::stable_sort(list.begin(), list.end(), [](const ExpiringDrive &a, const ExpiringDrive &b) {
        if (a.expiry.has_value() != b.expiry.has_value()) return a.expiry.has_value();
        return a.expiry && *a.expiry < *b.expiry;
    });
}

} // namespace

// 31 Jan plus 1 month gives the last day of February. An invalid date or a term of 0 or less gives
// an invalid date, which driveState turns into Unknown.
QDate driveExpiry(const QDate &registered, int months)
{
    // QDate moves to the month's last day when the day is missing there.
    if (!registered.isValid() || months <= 0) return {};
    return registered.addMonths(months);
}

// Positive while the end is ahead: from 1 Mar to 11 Mar gives 10; an end already passed gives a
// negative number.
int daysLeft(const QDate &expiry, const QDate &today) { return int(today.daysTo(expiry)); }

int warningDays(const QVariant &stored)
{
    bool ok = false;
    const int days = stored.toInt(&ok);
    if (stored.isNull() || !ok) return kDefaultWarningDays;
    return std::max(days, 0);
}

// With 30 warning days, 0 to 30 days left is Expiring, so a drive ending today counts as Expiring;
// 31 days is Good, and -1 is Expired.
DriveState driveState(const std::optional<QDate> &expiry, const QDate &today, int warningDays)
{
    if (!expiry) return DriveState::Missing;
    if (!expiry->isValid()) return DriveState::Unknown;
    const int left = daysLeft(*expiry, today);
    if (left < 0) return DriveState::Expired;
    return left <= warningDays ? DriveState::Expiring : DriveState::Good;
}

QString panelLine(DriveState state, const std::optional<QDate> &expiry)
{
    if (state == DriveState::Missing) return QStringLiteral("ФН не указан");
    if (state == DriveState::Unknown || !expiry) return QStringLiteral("ФН: срок не известен");
    return QStringLiteral("ФН до ") + formatDate(*expiry);
}

// Only Expiring and Expired get a colour; the invalid colour returned otherwise means no colour.
QColor driveColour(DriveState state)
{
    switch (state) {
    case DriveState::Expiring: return QColor(224, 112, 0);
    case DriveState::Expired: return QColor(200, 0, 0);
    default: return {};
    }
}

QString fnNoticeText(int expiring, int days, int expired)
{
    return QStringLiteral("У %1 аппаратов срок ФН истекает в ближайшие %2 дней, у %3 — истёк.").arg(expiring).arg(days).arg(expired);
}

QString numberCaption() { return QStringLiteral("Номер ФН"); }
QString termCaption() { return QStringLiteral("Срок, мес."); }
QString registeredCaption() { return QStringLiteral("Дата регистрации"); }

// Returns the first field that fails. Spaces are dropped from the number, which must then be
// exactly kDriveDigits ASCII digits. The term must be a whole number from kMinTerm to kMaxTerm.
// The date may not be before the device's manufacture date or the replaced drive's registration;
// an invalid `made` or `notBefore` skips its check.
Result<Drive> checkDrive(const DriveInput &in, const QDate &made, const QDate &notBefore)
{
    Drive d;
    d.number = in.number;
    d.number.remove(u' ');
    const bool digits = std::all_of(d.number.cbegin(), d.number.cend(), [](QChar c) { return c >= u'0' && c <= u'9'; });
    if (d.number.size() != kDriveDigits || !digits)
        return badField(numberCaption(), QStringLiteral("номер ФН — ровно %1 цифр, введено «%2».").arg(kDriveDigits).arg(in.number.trimmed()));

    bool whole = false;
    d.months = in.term.trimmed().toInt(&whole);
    if (!whole || d.months < kMinTerm || d.months > kMaxTerm)
        return badField(termCaption(), QStringLiteral("срок ФН — целое число месяцев от %1 до %2, введено «%3».")
                                           .arg(kMinTerm)
                                           .arg(kMaxTerm)
                                           .arg(in.term.trimmed()));

    const QString typed = in.registered.trimmed();
    const auto date = parseDate(typed);
    if (!date) {
        const QString missing = missingDateText(typed);
        // missingDateText gives a more specific message for some typed text; an empty result falls
        // back to the format hint.
        return badField(registeredCaption(), missing.isEmpty() ? QStringLiteral("дата пишется как дд.мм.гггг, введено «%1».").arg(typed)
                                                               : missing);
    }
    if (made.isValid() && *date < made)
        return badField(registeredCaption(), QStringLiteral("%1 — раньше даты изготовления аппарата %2.")
                                                 .arg(formatDate(*date), formatDate(made)));
    if (notBefore.isValid() && *date < notBefore)
        return badField(registeredCaption(), QStringLiteral("%1 — раньше регистрации заменяемого ФН %2.")
                                                 .arg(formatDate(*date), formatDate(notBefore)));
    d.registered = *date;
    d.note = in.note.trimmed();
    return d;
}

std::optional<QDate> DriveRow::expiry() const { return driveExpiry(drive.registered, drive.months); }

// Device 42 gives "[№Аппарата] = 42".
QString deviceFilter(int device) { return QStringLiteral("[№Аппарата] = ") + QString::number(device); }

DeviceDrives devicesDrives(const Dataset &fn)
{
    const int code = fn.fieldIndex(kCode), number = fn.fieldIndex(kNumber), term = fn.fieldIndex(kTerm),
              registered = fn.fieldIndex(kRegistered), replaced = fn.fieldIndex(kReplaced), note = fn.fieldIndex(kNote);
    DeviceDrives out;
    for (int r = 0; r < fn.recordCount(); ++r) {
        DriveRow row;
        row.code = fn.valueAt(r, code).toInt();
        row.drive.number = fn.valueAt(r, number).toString();
        row.drive.months = fn.valueAt(r, term).toInt();
        row.drive.registered = fn.valueAt(r, registered).toDate();
        row.drive.note = fn.valueAt(r, note).toString();
        row.replaced = fn.valueAt(r, replaced).toDate();
        // Only the first installed row becomes `installed`; any further installed rows go to the
        // history.
        if (row.installed() && !out.installed) out.installed = row;
        else out.history << row;
    }
    // The most recently replaced drives come first, and equal dates fall back to the higher code.
    std::stable_sort(out.history.begin(), out.history.end(), [](const DriveRow &a, const DriveRow &b) {
        return a.replaced != b.replaced ? a.replaced > b.replaced : a.code > b.code;
    });
    return out;
}

QVector<ExpiringDrive> expiringDrives(const Dataset &sroki, const QDate &today, int days)
{
    const int name = sroki.fieldIndex(QStringLiteral("Имя")), contacts = sroki.fieldIndex(QStringLiteral("Контакты")),
              device = sroki.fieldIndex(kDevice), model = sroki.fieldIndex(QStringLiteral("Модель")),
              regNo = sroki.fieldIndex(QStringLiteral("Рег№")), mechanic = sroki.fieldIndex(QStringLiteral("Механик")),
              code = sroki.fieldIndex(QStringLiteral("КодФН")), number = sroki.fieldIndex(kNumber),
              term = sroki.fieldIndex(kTerm), registered = sroki.fieldIndex(kRegistered);
    QVector<ExpiringDrive> out;
    const int rows = sroki.recordCount();
    for (int r = 0; r < rows; ++r) {
        std::optional<QDate> expiry;
        // A null КодФН means the device has no drive row, so the expiry stays empty and the state
        // is Missing.
        if (!sroki.valueAt(r, code).isNull())
            expiry = driveExpiry(sroki.valueAt(r, registered).toDate(), sroki.valueAt(r, term).toInt());
        const DriveState state = driveState(expiry, today, days);
        // Drives that are not ending soon are left out of the list.
        if (state == DriveState::Good) continue;
        ExpiringDrive e;
        e.state = state;
        e.client = sroki.valueAt(r, name).toString();
        e.contacts = sroki.valueAt(r, contacts).toString();
        e.device = sroki.valueAt(r, device).toInt();
        e.model = sroki.valueAt(r, model).toString();
        e.regNo = sroki.valueAt(r, regNo).toString();
        e.mechanic = sroki.valueAt(r, mechanic);
        e.number = sroki.valueAt(r, number).toString();
        if (expiry && expiry->isValid()) {
            e.expiry = *expiry;
            e.daysLeft = daysLeft(*expiry, today);
        }
        out << e;
    }
    sortByEnd(out);
    return out;
}

QDate lastRegistrationEndingBy(const QDate &limit, int months)
{
    // A month's 29th to 31st may end on the same last day as its 28th.
    return limit.addMonths(-months).addDays(3);
}

// Only positive terms in the first column of `terms` are used. For each term, installed rows with
// that term registered up to the loose bound are read, and each is counted as expiring or expired
// by its exact state. `installed` is left filtered by the last term.
Result<DriveCounts> countEndingDrives(Dataset &installed, Dataset &terms, const QDate &today, int days)
{
    if (Status st = terms.refresh(); !st) return st;
    QVector<int> months;
    for (int r = 0; r < terms.recordCount(); ++r)
        if (const int m = terms.valueAt(r, 0).toInt(); m > 0) months << m;
    const QDate limit = today.addDays(days);
    const int registered = installed.fieldIndex(kRegistered);
    DriveCounts out;
    for (int m : std::as_const(months)) {
        const QString filter = QStringLiteral("[СрокМесяцев] = %1 and [ДатаРегистрации] <= #%2#")
                                   .arg(m)
                                   .arg(formatDate(lastRegistrationEndingBy(limit, m)));
        if (Status st = installed.setFilter(filter); !st) return st;
        if (Status st = installed.refresh(); !st) return st;
        for (int r = 0; r < installed.recordCount(); ++r) {
            const DriveState state = driveState(driveExpiry(installed.valueAt(r, registered).toDate(), m), today, days);
            if (state == DriveState::Expiring) ++out.expiring;
            else if (state == DriveState::Expired) ++out.expired;
        }
    }
    return out;
}

DriveCounts countDrives(const QVector<ExpiringDrive> &list)
{
    DriveCounts c;
    for (const ExpiringDrive &e : list) {
        switch (e.state) {
        case DriveState::Expiring: ++c.expiring; break;
        case DriveState::Expired: ++c.expired; break;
        // Unknown terms are counted together with missing drives.
        case DriveState::Missing: case DriveState::Unknown: ++c.missing; break;
        case DriveState::Good: break;
        }
    }
    return c;
}

Status installDrive(Dataset &fn, int device, const Drive &drive)
{
    if (Status st = reread(fn, device); !st) return st;
    // Refuses while any drive is installed; a new drive on such a device goes through
    // replaceDrive.
    if (const DeviceDrives now = devicesDrives(fn); now.installed) return secondInstalled(*now.installed);
    Status st = fn.insert();
    if (st) st = fn.setValue(kDevice, device);
    if (st) st = putDrive(fn, drive);
    return writeAll(fn, device, 0, st);
}

Status replaceDrive(Dataset &fn, int device, int shownCode, const Drive &drive)
{
    if (Status st = reread(fn, device); !st) return st;
    const int row = rowOf(fn, shownCode);
    // The drive the user saw must still exist and still have an empty ДатаЗамены; otherwise
    // another desk has changed it.
    if (row < 0 || !fn.valueAt(row, fn.fieldIndex(kReplaced)).isNull())
        return Dataset::conflict(QStringLiteral("ФН, строка %1").arg(shownCode));
    fn.setRecNo(row + 1);
    // The old drive's replacement date is the new drive's registration date, and the old row is
    // posted before the new one is inserted.
    Status st = fn.setValue(kReplaced, drive.registered);
    if (st) st = fn.post();
    if (st) st = fn.insert();
    if (st) st = fn.setValue(kDevice, device);
    if (st) st = putDrive(fn, drive);
    return writeAll(fn, device, shownCode, st);
}

Status correctDrive(Dataset &fn, int device, int shownCode, const Drive &drive)
{
    if (Status st = reread(fn, device); !st) return st;
    const int row = rowOf(fn, shownCode);
    if (row < 0 || !fn.valueAt(row, fn.fieldIndex(kReplaced)).isNull())
        return Dataset::conflict(QStringLiteral("ФН, строка %1").arg(shownCode));
    fn.setRecNo(row + 1);
    // Edits the shown drive in place; its replacement date stays empty.
    return writeAll(fn, device, shownCode, putDrive(fn, drive));
}

} // namespace mirav::field
