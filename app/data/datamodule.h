#pragma once
// Every dataset of the main window, by its name, row source and write regime.

#include "dataset.h"

#include <QObject>
#include <array>

namespace mirav {

// The register kinds: the order of `Фирма`.`БазаТИП` (BaseType) differs from the order of a
// device's `Тип` (DeviceKind), which also gives the register views' suffix.
enum class BaseType { KKM = 0, Vesy = 1, Schetchiki = 2 };
enum class DeviceKind { KKM = 0, Schetchiki = 1, Vesy = 2 };

DeviceKind deviceKindOf(BaseType base);
QString baseCaption(BaseType base);          // "ККМ", "Весы", "Счётчики"
std::optional<BaseType> baseFromCaption(const QString &caption);

struct RegisterViews {
    QString klient;   // `Klient`
    QString data;     // `KKM1`
    QString devices;  // `KKM` and `KKMcount`
};
RegisterViews registerViews(BaseType base, bool archive);

class DataModule : public QObject {
    Q_OBJECT
public:
    explicit DataModule(Database &db, QObject *parent = nullptr);

    // Opens every dataset, `Klient`, `KKM1`, `KKM` and `KKMcount` over the working register of
    // `base`; the first failure is returned (a missing table or view).
    Status openAll(BaseType base = BaseType::KKM);
    // Points `Klient`, `KKM1`, `KKM`, `KKMcount` at the views of a register and reopens them.
    Status openRegister(BaseType base, bool archive);

    Dataset *find(const QString &name) const;   // by dataset name, case-insensitive
    QList<Dataset *> all() const { return m_all; }

    Database &db;

    Dataset Klient, KKM, KKMcount, KKM1, KlienFind, KKMfind;
    std::array<Dataset *, 20> oplata{};
    Dataset OplataSelect, Dolg, Plata, Schet, SchetCount, Uslugi, ReportSchet;
    Dataset ListUslugi, NewPusk, SpisokUslug, SpisokUslug1, Rekvesit, expler;
    Dataset ZurnalLOG, MonitorZ, PasvordList, PasvordList1, PoverkaVesi, visovM;
    Dataset Ishodiashie, Ishodiashie1, EditMehanik, Plans;
    // The fiscal drives of one device (narrowed to it), every working cash register with its
    // installed drive, the terms drives have, and the installed drives of working cash registers.
    Dataset FN, SrokiFN, SrokiMesFN, FNKKM;

private:
    QList<Dataset *> m_all;
    QHash<const Dataset *, QString> m_initialFilters;
};

} // namespace mirav
