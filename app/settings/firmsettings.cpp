#include "firmsettings.h"

#include <QDir>
#include <QFile>
#include <QImage>

namespace mirav::settings {

namespace {
const QString kName = QStringLiteral("Наименование");
const QString kPrice = QStringLiteral("Цена");
const QString kCode = QStringLiteral("Код");
const QString kDefault = QStringLiteral("Поумолчанию");

// Sets the default mark of the current row of a list that writes at once.
Status markDefault(Dataset &list, bool byDefault)
{
    Status st = list.setValue(kDefault, byDefault);
    if (st) st = list.post();
    if (!st) list.cancel();
    return st;
}
} // namespace

bool isBlankService(const Dataset &list)
{
    return list.state() == Dataset::State::Insert && list.value(kName).toString().trimmed().isEmpty() &&
           list.value(kPrice).isNull();
}

Status storePriceList(DataModule &d)
{
    Dataset &list = d.ListUslugi;
    if (isBlankService(list)) list.cancel();
    return list.applyUpdates();
}

Status storeFirm(DataModule &d, BaseType base, bool monthly)
{
    Dataset &firm = d.Rekvesit;
    Status st = firm.setValue(QStringLiteral("БазаТИП"), int(base));
    if (st) st = firm.setValue(QStringLiteral("ЕжемесячнаяОплата"), monthly);
    if (st) st = firm.applyUpdates();
    return st;
}

void revertFirmAndPrices(DataModule &d)
{
    d.Rekvesit.cancelUpdates();
    d.ListUslugi.cancelUpdates();
}

std::optional<QString> taxRateError(const QString &caption, const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty()) return std::nullopt;
    bool whole = false;
    const int rate = t.toInt(&whole);
    if (whole && rate >= 0 && rate <= 100) return std::nullopt;
    return QStringLiteral("Значение «%1» не подходит для поля «%2». Ставка — целое число процентов от 0 до 100.")
        .arg(t.left(60), caption);
}

Status rereadServiceLists(DataModule &d)
{
    for (Dataset *ds : {&d.NewPusk, &d.SpisokUslug, &d.SpisokUslug1})
        if (Status st = ds->refresh(); !st) return st;
    return {};
}

Status addDefaultService(DataModule &d, const QVariant &code)
{
    Dataset &offered = d.SpisokUslug1;
    if (offered.isEmpty() || !offered.locate(kCode, code)) return {};
    if (Status st = markDefault(offered, true); !st) return st;
    return rereadServiceLists(d);
}

Status removeDefaultService(DataModule &d)
{
    Dataset &defaults = d.NewPusk;
    if (defaults.isEmpty()) return {};
    if (Status st = markDefault(defaults, false); !st) return st;
    return rereadServiceLists(d);
}

Status clearDefaultServices(DataModule &d)
{
    Dataset &defaults = d.NewPusk;
    // All of them or none: a half-cleared list would look like a choice nobody made.
    if (Status st = d.db.begin(); !st) return st;
    const int n = defaults.recordCount();
    for (int i = 1; i <= n; ++i) {
        defaults.setRecNo(i);
        if (Status st = markDefault(defaults, false); !st) {
            d.db.rollback();
            rereadServiceLists(d);
            return st;
        }
    }
    if (Status st = d.db.commit(); !st) {
        rereadServiceLists(d);
        return st;
    }
    if (Status st = rereadServiceLists(d); !st) return st;
    return storePriceList(d);
}

Result<QByteArray> readLogoFile(const QString &path)
{
    const QString shown = QDir::toNativeSeparators(path);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return Status::failure(QStringLiteral("Не удалось открыть файл «%1».").arg(shown), file.errorString());
    const QByteArray bytes = file.readAll();
    QImage image;
    if (bytes.isEmpty() || !image.loadFromData(bytes))
        return Status::failure(QStringLiteral("Файл «%1» не является рисунком или повреждён. Логотип не изменён.").arg(shown));
    return bytes;
}

QString logoFileFilter() { return QStringLiteral("Рисунки (*.bmp *.png *.jpg *.jpeg)"); }

} // namespace mirav::settings
