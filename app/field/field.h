#pragma once
// The field service on the main window: mechanics' plans, service calls and the scale
// verification at start-up. One object is the window's field service component and registers
// its three forms in the program's report container:
//
//     field::TField Field(Baza, Pechat);
//     Field.install();

#include "components.h"
#include "msgpoverka.h"
#include "status.h"
#include "vizov.h"

#include <QObject>
#include <QPointer>
#include <memory>

namespace mirav {
class TBaza;
class TPechat;
namespace report { class ReportSource; }
}

namespace mirav::field {

class TEditPlan;

class TField : public QObject, public component::FieldService {
    Q_OBJECT
public:
    TField(TBaza &baza, TPechat &pechat);
    // Uninstalls itself; destroy it before the window.
    ~TField() override;
    // Registers the three forms with their sources and handlers, then installs the component.
    Status install();

    // Narrows PoverkaVesi to the scales verified before the cut-off, once per run; true when
    // there are any.
    bool verificationCheck() override;
    // Enables "Весы без поверки" when PoverkaVesi has rows, narrowed by the cut-off whatever the
    // setting, and shows the notice once when the firm asks for it.
    void verificationNotice() override;
    void reportNoVerification() override;
    void showPlan(int mechanic) override;
    void serviceCall() override;

    TEditPlan *editPlan() const { return m_editPlan.get(); }
    TVizov *vizov() const { return m_vizov; }
    // Made at the first notice.
    TmsgPoverka *msgPoverka() const { return m_msgPoverka; }

private:
    void registerReports();

    TBaza &m_baza;
    TPechat &m_pechat;
    std::unique_ptr<TEditPlan> m_editPlan;
    QPointer<TVizov> m_vizov;
    QPointer<TmsgPoverka> m_msgPoverka;
    std::unique_ptr<report::ReportSource> m_planSource;
    bool m_narrowed = false;
    bool m_noticeShown = false;
};

} // namespace mirav::field
