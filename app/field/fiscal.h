#pragma once
// Fiscal drives on the main window: the drive line of the device panel, the dialog
// "Фискальный накопитель...", the start-up notice about drives ending soon and the list
// "ФН с истекающим сроком". One object is the window's fiscal drives component and registers
// the list's layout in the program's report container:
//
//     field::TFiscal Fiscal(Baza, Pechat, Field);
//     Fiscal.install();

#include "components.h"
#include "fiscaldrives.h"
#include "fiskal.h"
#include "msgpoverka.h"

#include <QObject>
#include <QPointer>
#include <memory>

namespace mirav {
class TBaza;
class TPechat;
namespace report { class MemorySource; }
}

namespace mirav::field {

class TField;

class TFiscal : public QObject, public component::FiscalDrives {
    Q_OBJECT
public:
    // The verification notice of `field` goes first at start-up.
    TFiscal(TBaza &baza, TPechat &pechat, TField &field);
    // Uninstalls itself; destroy it before the window.
    ~TFiscal() override;
    Status install();

    void deviceShown() override;
    // Counts the drives ended or ending within the firm's warning days and, when there are any
    // and the firm asks for it, shows the notice once the verification notice has gone.
    void fiscalNotice() override;
    void showFiscalDrive() override;
    void reportFiscalDrives() override;

    // The list's registers, read afresh: every working one whose drive ends soon, has ended or
    // is missing.
    Result<QVector<ExpiringDrive>> expiring();
    // What the start-up notice counts, read afresh: drives ended or ending soon.
    Result<DriveCounts> startupCount();
    int warningDays() const;

    TFiskal *dialog() const { return m_dialog; }
    // Made at the first notice.
    TmsgPoverka *notice() const { return m_notice; }

private:
    void fillList(const QVector<ExpiringDrive> &list);
    void showNotice(int expiring, int expired);

    TBaza &m_baza;
    TPechat &m_pechat;
    TField &m_field;
    QPointer<TFiskal> m_dialog;
    QPointer<TmsgPoverka> m_notice;
    std::unique_ptr<report::MemorySource> m_list;
    DriveCounts m_listed;
    bool m_noticeShown = false;
};

} // namespace mirav::field
