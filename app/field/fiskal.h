#pragma once
// `Fiskal`, "Фискальный накопитель": the installed drive of the current cash register (number,
// term, registration, end, days left) and the drives it had before, newest first. "Установить..."
// (while there is none) or "Заменить..." and "Изменить" open the drive's typing dialog; every
// write is journalled.

#include "fiscaldrives.h"

#include <QDialog>

class QLabel;
class QPushButton;
class QTableWidget;

namespace mirav {
class DataModule;
class Session;
}

namespace mirav::field {

class TFiskalEdit;

// The device the dialog is about, as the main window shows it.
struct DriveDevice {
    int number = 0;   // `№`
    QString model;    // `Модель`
    QString regNo;    // `Рег№`
    QDate made;       // `ДатаИзготовления`
    QString client;   // the client's `Имя`
};

class TFiskal : public QDialog {
    Q_OBJECT
public:
    TFiskal(DataModule &data, Session &session, QWidget *parent = nullptr);

    // Reads the device's drives and shows them.
    Status FormShow(const DriveDevice &device);
    void ReplaceClick();   // "Установить..." or "Заменить..."
    void EditClick();      // "Изменить"

    const DeviceDrives &drives() const { return m_drives; }
    TFiskalEdit *editor() const { return m_edit; }

    QLabel *LabelDevice, *LabelNumber, *LabelTerm, *LabelRegistered, *LabelExpiry, *LabelDaysLeft, *LabelNote;
    QTableWidget *GridHistory;
    QPushButton *btnReplace, *btnEdit, *btnClose;

Q_SIGNALS:
    // A drive was written: the device panel's line may change.
    void written();

private:
    void showDrives();
    // Checks and writes what the typing dialog holds; true when it may close.
    bool save(const DriveInput &input);
    QString modelName() const;

    DataModule &m_data;
    Session &m_session;
    TFiskalEdit *m_edit;
    DriveDevice m_device;
    DeviceDrives m_drives;
};

} // namespace mirav::field
