#pragma once
// Fiscal drives of cash registers, without a window: when a drive's key ends, what the device
// panel and the start-up notice say about it, the checks of a drive typed in, the list of drives
// about to end, and the writes that install, replace and correct a drive.

#include "dataset.h"
#include "status.h"

#include <QColor>
#include <QDate>
#include <QString>
#include <QVariant>
#include <QVector>
#include <optional>

namespace mirav::field {

// The terms drives are sold with; any whole number of months in the range may be typed.
inline constexpr int kDriveTerms[] = {13, 15, 36};
inline constexpr int kMinTerm = 1, kMaxTerm = 60;
inline constexpr int kDriveDigits = 16;
// `Фирма`.`ДнейДоКонцаФН` when nothing is stored.
inline constexpr int kDefaultWarningDays = 30;

// The day a drive's key ends: the registration day `months` later, or that month's last day
// when it has no such day (31.01 + 13 months is 28.02 or, in a leap year, 29.02).
QDate driveExpiry(const QDate &registered, int months);
// Whole days from today to the end; negative once it has passed.
int daysLeft(const QDate &expiry, const QDate &today);

// A stored number of warning days as the rules read it: the default when empty, never below 0.
int warningDays(const QVariant &stored);

enum class DriveState {
    Missing,    // no drive installed
    Unknown,    // installed, its end cannot be worked out (no registration date or term)
    Good,
    Expiring,   // ends within the warning days, today included
    Expired,    // its last day has passed
};
DriveState driveState(const std::optional<QDate> &expiry, const QDate &today, int warningDays);

// The device panel's line: "ФН до 15.04.2026", or "ФН не указан".
QString panelLine(DriveState state, const std::optional<QDate> &expiry);
// Orange while ending, red once ended; invalid (the usual colour) otherwise.
QColor driveColour(DriveState state);

// "У N аппаратов срок ФН истекает в ближайшие D дней, у K — истёк."
QString fnNoticeText(int expiring, int days, int expired);

// A drive as typed into the dialog.
struct DriveInput {
    QString number;
    QString term;
    QString registered;   // dd.mm.yyyy
    QString note;
};

// A drive as it is stored.
struct Drive {
    QString number;
    int months = 0;
    QDate registered;
    QString note;
};

// Field captions of the dialog, as the messages name them.
QString numberCaption();       // "Номер ФН"
QString termCaption();         // "Срок, мес."
QString registeredCaption();   // "Дата регистрации"

// Checks what was typed: 16 digits (blanks between them are dropped), a whole number of months
// 1 … 60, a real date not before the device was made nor before `notBefore` (the registration
// of the drive being replaced). The message names the field.
Result<Drive> checkDrive(const DriveInput &input, const QDate &made, const QDate &notBefore = {});

// A row of `ФН`.
struct DriveRow {
    int code = 0;   // `Код`
    Drive drive;
    QDate replaced;   // `ДатаЗамены`; null while installed
    bool installed() const { return replaced.isNull(); }
    std::optional<QDate> expiry() const;
};

// The drives of one device as `FN` holds them once narrowed to it: the installed one (if any)
// and the replaced ones, newest first.
struct DeviceDrives {
    std::optional<DriveRow> installed;
    QVector<DriveRow> history;
};
DeviceDrives devicesDrives(const Dataset &fn);
// "[№Аппарата] = N".
QString deviceFilter(int device);

// One line of the list of drives about to end (or missing).
struct ExpiringDrive {
    QString client, contacts, model, regNo, number;
    int device = 0;
    QVariant mechanic;
    std::optional<QDate> expiry;   // none: no drive, or one whose end is unknown
    int daysLeft = 0;
    DriveState state = DriveState::Missing;
};

struct DriveCounts {
    int expiring = 0;
    int expired = 0;
    int missing = 0;   // no drive, or its end unknown
};

// Every working cash register of `SrokiFN` whose installed drive ends within `days` days or has
// ended, or that has none: ended first, then by the day it ends; those without a known end last.
QVector<ExpiringDrive> expiringDrives(const Dataset &sroki, const QDate &today, int days);

// The last registration day from which a drive of `months` can end by `limit`. Later days end
// later: 29.01 to 31.01 with 1 month all end on 28.02, so the bound may be a few days past the
// day `months` before.
QDate lastRegistrationEndingBy(const QDate &limit, int months);
// What the start-up notice counts: the drives of working cash registers (`installed`: FNKKM)
// that have ended or end within `days`, as expiringDrives() finds them. Read term by term
// (`terms`: SrokiMesFN), each narrowed in the database to the registrations that can end by
// then; `installed` keeps the last of these filters.
Result<DriveCounts> countEndingDrives(Dataset &installed, Dataset &terms, const QDate &today, int days);
DriveCounts countDrives(const QVector<ExpiringDrive> &list);

// The writes. `fn` is narrowed to the device; each write reads its drives again, refuses what
// another desk changed since `shown` was read, and writes all of it in one transaction or nothing.
Status installDrive(Dataset &fn, int device, const Drive &drive);
// `ДатаЗамены` of the installed drive `shownCode` becomes the new drive's registration day.
Status replaceDrive(Dataset &fn, int device, int shownCode, const Drive &drive);
Status correctDrive(Dataset &fn, int device, int shownCode, const Drive &drive);

} // namespace mirav::field
