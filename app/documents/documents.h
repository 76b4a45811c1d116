#pragma once
// Printed documents on the main window: the contract and the application of the menu
// "Документы" and the outgoing letters of the menu "Сервис".
//
//     TDocuments Documents(Baza, Pechat);   // layouts into the container, letters dialog made
//     Documents.install();

#include "components.h"
#include "contractforms.h"
#include "ishod.h"

#include <QObject>
#include <QPointer>

namespace mirav {

class TBaza;
class TIshodMail;
class TPechat;

class TDocuments : public QObject, public component::Documents {
    Q_OBJECT
public:
    TDocuments(TBaza &baza, TPechat &pechat);
    // Uninstalls itself; destroy it before the window.
    ~TDocuments() override;
    void install();

    void printContract() override { N15Click(); }
    void printApplication() override { N18Click(); }
    void showLetters() override { N16Click(); }

    // "Договор": the contract of the register shown, previewed; journalled once the preview closed.
    void N15Click();
    // "Заявление": the application for the current client's first device.
    void N18Click();
    // "Исходящие письма...".
    void N16Click();

    documents::ContractForms &forms() { return m_forms; }
    TIshodMail *ishodMail() const { return m_ishod; }

private:
    TBaza &m_baza;
    TPechat &m_pechat;
    documents::ContractForms m_forms;
    QPointer<TIshodMail> m_ishod;
};

} // namespace mirav
