#pragma once
// Printed documents on the main window: the contract and the application of the menu
// "Документы", the outgoing letters of the menu "Сервис", and preview and print of the billing
// document shown on the page "Счёт".
//
//     TDocuments Documents(Baza, Pechat);   // layouts into the container, letters dialog made
//     Documents.install();

#include "billingforms.h"
#include "components.h"
#include "contractforms.h"
#include "ishod.h"

#include <QObject>
#include <QPointer>
#include <optional>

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

    // The billing page's preview (ToolButton38) and print (ToolButton37) of the shown document: the
    // page is saved first, then the form of its kind prepared and produced. Only a document that
    // reached the printer is journalled.
    void ToolButton38Click() override;
    void ToolButton37Click() override;

    documents::ContractForms &forms() { return m_forms; }
    documents::BillingForms &billingForms() { return m_billing; }
    TIshodMail *ishodMail() const { return m_ishod; }

private:
    TBaza &m_baza;
    TPechat &m_pechat;
    // Saves the page and prepares the form of the shown document: the layout or composite to
    // produce, or nothing when there is no document or it could not be saved or prepared.
    std::optional<QString> AdventureReport();

    documents::ContractForms m_forms;
    documents::BillingForms m_billing;
    QPointer<TIshodMail> m_ishod;
};

} // namespace mirav
