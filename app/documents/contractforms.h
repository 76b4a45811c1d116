#pragma once
// The contract with its appendix in three variants (cash registers, banknote counters, scales)
// and the client's application to the tax inspectorate: the texts the forms print, the layouts,
// and the fill-in that sets them from the client, the firm record and the price list.
//
//     ContractForms forms(data, pechat);   // layouts and handlers into the container
//     auto composite = forms.prepareContract(BaseType::KKM);
//     if (composite) pechat.Preview(composite.value());

#include "datamodule.h"
#include "layout.h"
#include "money.h"
#include "status.h"

#include <QDate>
#include <QString>
#include <optional>

namespace mirav {

class TPechat;

namespace documents {

// Two decimals and " р.": "150,00 р.", "150,50 р."; a missing price prints "0,00 р.".
QString priceText(std::optional<Money> price);
// The first line of the executor block.
QString executorLine(const QString &firmName, const QString &director);
// Footnotes of the price table: cash registers and banknote counters, and scales.
QString footnoteNsp(int nsp);
QString footnoteScales(int nsp);
// The line under the client's name, by legal status and registration certificate.
QString basisLine(bool legalEntity, const QString &certificate);

struct Inspectorate {
    QString nalogovaia;
    QString rajona;
};
// The tax office from the first four characters of the client's ИНН.
Inspectorate inspectorate(const QString &inn);
QString bankLine(const QString &bank, const QString &bik);
QString accountLine(const QString &account, const QString &correspondent);
QString contractLine(const QVariant &number, const QDate &date);

// The price-list rows the appendices print, by exact name.
struct ContractPrices {
    QString tarif, tarif1, tarif2;   // month, month, year (12 × tariff)
    QString cena[5];                 // start-up, inspection, hologram, training, tax office
    QString poverka;
};

// Layouts of the contracts and the application (names as the container knows them).
report::Layout buildDogovorReport();
report::Layout buildDogovorReport1();
report::Layout buildDogovorSch();
report::Layout buildDogovorSch1();
report::Layout buildDogovorVesi();
report::Layout buildDogovorVesi1();
report::Layout buildZajavlenie();

// The fixed two-column contract text of banknote counters (false) or scales (true): headings
// start with "# ".
QStringList fixedContractText(bool scales);

class ContractForms {
public:
    // Adds the seven layouts and their handlers to the container.
    ContractForms(DataModule &data, TPechat &pechat);

    // Sets every value the variant prints (body, executor line, footnote, prices, basis line) and
    // returns the composite to produce. A body line that does not parse is refused with a message
    // naming the line.
    Result<QString> prepareContract(BaseType kind);

    // The price of a service, looked up by exact name; nothing when the row is missing.
    std::optional<Money> servicePrice(const QString &name);
    ContractPrices prices();

    // ZajavlenieBeforePrint: bank, account and contract lines, the inspectorate, the device item.
    void ZajavlenieBeforePrint(report::Layout &layout);

    static QString zajavlenie() { return QStringLiteral("Zajavlenie"); }

private:
    void flowColumns(report::Layout &layout, bool scales);

    DataModule &m_data;
    TPechat &m_pechat;
};

} // namespace documents
} // namespace mirav
