/*
 * Maps the three register kinds to device kinds, captions and the names of the views a register is
 * read through, and builds every dataset the main window uses over one database. The constructor
 * creates each dataset with its row source and write regime, lists them all in m_all, and records
 * the filter each one starts with. openAll applies those filters, opens every dataset and points
 * the four register datasets at the working views; openRegister later repoints the same four. find
 * looks a dataset up by name.
 */
#include "datamodule.h"

namespace mirav {

using W = Dataset::Writes;

DeviceKind deviceKindOf(BaseType base)
{
    // Mapped case by case because the two enums number the kinds differently: Vesy is 1 as a
    // BaseType but 2 as a DeviceKind.
    switch (base) {
    case BaseType::KKM: return DeviceKind::KKM;
    case BaseType::Vesy: return DeviceKind::Vesy;
    case BaseType::Schetchiki: return DeviceKind::Schetchiki;
    }
    // A value outside the three enumerators falls back to KKM.
    return DeviceKind::KKM;
}

QString baseCaption(BaseType base)
{
    switch (base) {
    case BaseType::KKM: return QStringLiteral("ККМ");
    case BaseType::Vesy: return QStringLiteral("Весы");
    case BaseType::Schetchiki: return QStringLiteral("Счётчики");
    }
    return {};
}

std::optional<BaseType> baseFromCaption(const QString &caption)
{
    // Exact, case-sensitive comparison against each caption; a caption in another case or with
    // extra spaces gives nullopt.
    for (BaseType b : {BaseType::KKM, BaseType::Vesy, BaseType::Schetchiki})
        if (baseCaption(b) == caption) return b;
    return std::nullopt;
}

RegisterViews registerViews(BaseType base, bool archive)
{
    // The suffix follows DeviceKind, not BaseType: KKM gets none, Vesy (kind 2) gets "Klient2",
    // "Данные2", "KKM2", and with archive "Klientархив2", "ДанныеАрхив2", "ККМархив2".
    const int kind = static_cast<int>(deviceKindOf(base));
    const QString suffix = kind == 0 ? QString() : QString::number(kind);
    if (archive)
        return {QStringLiteral("Klientархив") + suffix, QStringLiteral("ДанныеАрхив") + suffix,
                QStringLiteral("ККМархив") + suffix};
    return {QStringLiteral("Klient") + suffix, QStringLiteral("Данные") + suffix, QStringLiteral("KKM") + suffix};
}

// Each dataset is parented to this module; an Immediate dataset writes every post at once, while a
// Batch one holds its changes until applyUpdates.
DataModule::DataModule(Database &database, QObject *parent)
    : QObject(parent), db(database),
      Klient(db, "Klient", "Klient", W::Batch, this),
      KKM(db, "KKM", "KKM", W::Batch, this),
      KKMcount(db, "KKMcount", "KKM", W::Batch, this),
      KKM1(db, "KKM1", "Данные", W::Batch, this),
      KlienFind(db, "KlienFind", "Klient", W::Batch, this),
      KKMfind(db, "KKMfind", "KKM", W::Batch, this),
      OplataSelect(db, "OplataSelect", "Оплата", W::Batch, this),
      Dolg(db, "Dolg", "Оплата", W::Batch, this),
      Plata(db, "Plata", "Платёжка", W::Batch, this),
      Schet(db, "Schet", "Счёт", W::Batch, this),
      SchetCount(db, "SchetCount", "Счёт", W::Batch, this),
      Uslugi(db, "Uslugi", "ДанныеСчётов", W::Batch, this),
      ReportSchet(db, "ReportSchet", "СчётАкт", W::Batch, this),
      ListUslugi(db, "ListUslugi", "Услуги", W::Batch, this),
      NewPusk(db, "NewPusk", "Услуги", W::Immediate, this),
      SpisokUslug(db, "SpisokUslug", "Услуги", W::Immediate, this),
      SpisokUslug1(db, "SpisokUslug1", "Услуги", W::Immediate, this),
      Rekvesit(db, "Rekvesit", "Фирма", W::Batch, this),
      expler(db, "expler", "Фирма", W::Batch, this),
      ZurnalLOG(db, "ZurnalLOG", "Журнал", W::Immediate, this),
      MonitorZ(db, "MonitorZ", "Монитор", W::Immediate, this),
      PasvordList(db, "PasvordList", "Пользователи", W::Batch, this),
      PasvordList1(db, "PasvordList1", "Пользователи", W::Batch, this),
      PoverkaVesi(db, "PoverkaVesi", "Поверка", W::Batch, this),
      visovM(db, "visovM", "Вызов", W::Batch, this),
      Ishodiashie(db, "Ishodiashie", "Исходящие", W::Batch, this),
      Ishodiashie1(db, "Ishodiashie1", "ИсходящиеКому", W::Batch, this),
      EditMehanik(db, "EditMehanik", "План", W::Immediate, this),
      Plans(db, "Plans", "План", W::Immediate, this),
      FN(db, "FN", "ФН", W::Batch, this),
      SrokiFN(db, "SrokiFN", "СрокиФН", W::Batch, this),
      SrokiMesFN(db, "SrokiMesFN", "СрокиМесяцевФН", W::Batch, this),
      FNKKM(db, "FNKKM", "ФНККМ", W::Batch, this)
{
    // The register's clients are seen one at a time: switching registers must not read them all.
    Klient.setReadOnDemand(true);
    // The order of m_all is the order in which openAll opens the datasets and find searches them.
    m_all = {&Klient, &KKM, &KKMcount, &KKM1, &KlienFind, &KKMfind};
    for (int i = 0; i < 20; ++i) {
        // Twenty payment datasets over the same source, named oplata0 to oplata19 so find can
        // reach each; each writes immediately.
        oplata[i] = new Dataset(db, QStringLiteral("oplata%1").arg(i), QStringLiteral("Оплата"), W::Immediate, this);
        m_all << oplata[i];
    }
    m_all << &OplataSelect << &Dolg << &Plata << &Schet << &SchetCount << &Uslugi << &ReportSchet << &ListUslugi
          << &NewPusk << &SpisokUslug << &SpisokUslug1 << &Rekvesit << &expler << &ZurnalLOG << &MonitorZ
          << &PasvordList << &PasvordList1 << &PoverkaVesi << &visovM << &Ishodiashie << &Ishodiashie1
          << &EditMehanik << &Plans << &FN << &SrokiFN << &SrokiMesFN << &FNKKM;
    // These texts are only stored here; openAll applies them before each dataset is opened.
    m_initialFilters.insert(&NewPusk, QStringLiteral("[Поумолчанию] = true"));
    m_initialFilters.insert(&SpisokUslug, QStringLiteral("[Поумолчанию] = false"));
    m_initialFilters.insert(&SpisokUslug1, QStringLiteral("[Поумолчанию] = false"));
    // Rows of one client, one device or one document: only ever read narrowed. Until the
    // refresh narrows them they select nothing (no client, device or document is numbered 0),
    // so that opening never reads a whole table of months, payments or billing lines.
    const QString none = QStringLiteral("[Код] = 0");
    const QString noClient = QStringLiteral("[№Заказчика] = 0");
    for (Dataset *d : oplata) m_initialFilters.insert(d, none);
    for (Dataset *d : {&OplataSelect, &Dolg, &Uslugi, &ReportSchet}) m_initialFilters.insert(d, none);
    // These three are narrowed by client number instead of by their own number.
    for (Dataset *d : {&KKM, &Plata, &Schet}) m_initialFilters.insert(d, noClient);
    m_initialFilters.insert(&FN, QStringLiteral("[№Аппарата] = 0"));
}

// The first failure stops the loop, so earlier datasets stay open and later ones stay closed.
Status DataModule::openAll(BaseType base)
{
    const RegisterViews v = registerViews(base, false);
    // KKM and KKMcount read the same devices view.
    const QHash<Dataset *, QString> views = {{&Klient, v.klient}, {&KKM1, v.data}, {&KKM, v.devices}, {&KKMcount, v.devices}};
    for (Dataset *d : std::as_const(m_all)) {
        // The filter goes first: an open dataset may be read at once by what is bound to it.
        const QString f = m_initialFilters.value(d);
        if (!f.isEmpty())
            if (Status st = d->setFilter(f); !st) return st;
        const QString view = views.value(d);
        // For BaseType::KKM the views are "Klient", "Данные" and "KKM", which are already the row
        // sources given in the constructor, so each of the four is merely opened; for another
        // register setRowSource closes the dataset and reopens it on the view.
        if (Status st = view.isEmpty() || view == d->rowSource() ? d->open() : d->setRowSource(view); !st) return st;
    }
    return {};
}

Status DataModule::openRegister(BaseType base, bool archive)
{
    const RegisterViews v = registerViews(base, archive);
    // All four are closed before any is repointed; closing discards their pending batch changes,
    // and a failure below leaves the remaining ones closed. Filters survive the close and open
    // parses them again against the new view.
    for (Dataset *d : {&Klient, &KKM1, &KKM, &KKMcount}) d->close();
    if (Status st = Klient.setRowSource(v.klient); !st) return st;
    if (Status st = KKM1.setRowSource(v.data); !st) return st;
    if (Status st = KKM.setRowSource(v.devices); !st) return st;
    return KKMcount.setRowSource(v.devices);
}

Dataset *DataModule::find(const QString &name) const
{
    // A linear search in m_all order: the first match wins, and nullptr is returned when none
    // matches.
    for (Dataset *d : m_all)
        if (d->name().compare(name, Qt::CaseInsensitive) == 0) return d;
    return nullptr;
}

} // namespace mirav
