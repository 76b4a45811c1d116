#include "importjet.h"

#include "dates.h"
#include "delivered.h"
#include "jetfile.h"
#include "money.h"
#include "passwords.h"
#include "bulkwriter.h"
#include "tablewriter.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <cmath>
#include <cstdio>
#include <optional>

namespace mirav {

namespace {

// Where a long run of one kind of remark stops listing rows.
constexpr int kExamples = 20;
constexpr qint64 kProgressEvery = 5000;

QString textOf(const QVariant &v)
{
    if (v.metaType() == QMetaType::fromType<Money>()) return v.value<Money>().toShort();
    if (v.metaType() == QMetaType::fromType<QDateTime>()) {
        const QDateTime d = v.toDateTime();
        return d.time() == QTime(0, 0) ? formatDate(d.date()) : formatDate(d.date()) + u' ' + d.time().toString(QStringLiteral("HH:mm:ss"));
    }
    if (v.metaType() == QMetaType::fromType<bool>()) return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    if (v.metaType() == QMetaType::fromType<double>()) return QString::number(v.toDouble(), 'g', 15);
    return v.toString();
}

QString shown(const QVariant &v)
{
    if (v.metaType() == QMetaType::fromType<QByteArray>()) return QStringLiteral("%1 байт").arg(v.toByteArray().size());
    QString t = textOf(v);
    if (t.size() > 40) t = t.left(40) + QStringLiteral("…");
    return QStringLiteral("«") + t + QStringLiteral("»");
}

// The old file's value in the memory form of our field, or a reason why it cannot be.
Result<QVariant> convert(const FieldDef &f, const QVariant &v)
{
    if (v.isNull()) return f.type == FieldType::Boolean ? QVariant(false) : QVariant();
    const QMetaType t = v.metaType();
    if (t == QMetaType::fromType<QDateTime>() && !v.toDateTime().isValid()) return Status::failure(QStringLiteral("не дата"));
    switch (f.type) {
    case FieldType::Text:
    case FieldType::Memo: {
        if (t == QMetaType::fromType<QByteArray>()) return Status::failure(QStringLiteral("двоичные данные вместо текста"));
        // An empty text is a value of its own, apart from null (which a null QString would bind).
        const QString s = textOf(v);
        return QVariant(s.isNull() ? QStringLiteral("") : s);
    }
    case FieldType::Integer:
    case FieldType::SmallInt:
    case FieldType::Word:
        if (t == QMetaType::fromType<double>()) {
            const double d = v.toDouble();
            if (d != std::floor(d)) return Status::failure(QStringLiteral("не целое число"));
            if (std::fabs(d) > 9e15) return Status::failure(QStringLiteral("слишком большое число"));
            return coerceValue(f, QVariant(qint64(d)));
        }
        break;
    case FieldType::Picture:
        if (t != QMetaType::fromType<QByteArray>()) return Status::failure(QStringLiteral("не рисунок"));
        return QVariant(v.toByteArray());
    default: break;
    }
    auto r = coerceValue(f, v);
    if (!r) return Status::failure(QStringLiteral("не подходит для поля этого типа"));
    return r;
}

// Names are matched as the program matches field names: without regard to case.
QString folded(const QString &s) { return foldName(s); }

int matchScore(const jet::Table &t, const RowSourceDef &def)
{
    QSet<QString> cols;
    for (const auto &c : t.columns) cols.insert(folded(c.name));
    int n = 0;
    for (const auto &f : def.fields)
        if (cols.contains(folded(f.name))) ++n;
    return n;
}

struct Remarks {
    QStringList &notes;
    QHash<QString, int> counts;
    void add(const QString &kind, const QString &text)
    {
        if (++counts[kind] <= kExamples) notes << text;
    }
    void finish()
    {
        for (auto it = counts.cbegin(); it != counts.cend(); ++it)
            if (it.value() > kExamples) notes << QStringLiteral("  … и ещё %1 таких же (%2)").arg(it.value() - kExamples).arg(it.key());
    }
};

} // namespace

bool ImportReport::everyRowWritten() const
{
    for (const auto &t : tables)
        if (t.written != t.read) return false;
    return true;
}

QString ImportReport::text() const
{
    QString out = QStringLiteral("Таблицы:\n");
    for (const auto &t : tables) {
        out += QStringLiteral("  %1").arg(t.table);
        if (t.source.isEmpty()) {
            out += QStringLiteral(": в старой базе нет, оставлена пустой\n");
            continue;
        }
        if (folded(t.source) != folded(t.table)) out += QStringLiteral(" (из «%1»)").arg(t.source);
        out += QStringLiteral(": прочитано %1, записано %2").arg(t.read).arg(t.written);
        if (t.merged) out += QStringLiteral(", объединено повторов %1").arg(t.merged);
        out += u'\n';
    }
    if (!notes.isEmpty()) out += QStringLiteral("Замечания:\n") + notes.join(u'\n') + u'\n';
    qint64 rowsLeft = 0;
    for (const auto &t : tables) rowsLeft += t.read - t.written;
    if (complete()) out += QStringLiteral("Перенесены все строки и все значения.\n");
    else
        out += QStringLiteral("Перенесено не всё: строк не записано %1, значений не перенесено %2, таблиц нет в старой базе %3, "
                              "таблиц старой базы не перенесено %4 (см. выше).\n")
                   .arg(rowsLeft)
                   .arg(valuesLost)
                   .arg(tablesMissing)
                   .arg(oldTablesLeft);
    return out;
}

QByteArray imageFromOle(const QByteArray &ole)
{
    // JPEG: from its start marker to its last end marker.
    const qsizetype jpeg = ole.indexOf(QByteArray("\xFF\xD8\xFF", 3));
    // BMP: "BM" and a file size that fits, then the pixel data offset inside it.
    for (qsizetype at = ole.indexOf("BM"); at >= 0; at = ole.indexOf("BM", at + 1)) {
        if (jpeg >= 0 && jpeg < at) break;
        if (at + 14 > ole.size()) break;
        const auto *p = reinterpret_cast<const unsigned char *>(ole.constData() + at);
        const quint32 size = p[2] | (p[3] << 8) | (p[4] << 16) | (quint32(p[5]) << 24);
        const quint32 offset = p[10] | (p[11] << 8) | (p[12] << 16) | (quint32(p[13]) << 24);
        if (size >= 26 && offset >= 26 && offset < size && at + qsizetype(size) <= ole.size()) return ole.mid(at, size);
    }
    if (jpeg >= 0) {
        const qsizetype end = ole.lastIndexOf(QByteArray("\xFF\xD9", 2));
        if (end > jpeg) return ole.mid(jpeg, end + 2 - jpeg);
    }
    return {};
}

Result<ImportReport> importJet(const QString &oldPath, const QString &newPath, const ImportOptions &o)
{
    const QFileInfo target(newPath);
    const bool toServer = o.server.has_value();
    // The new database is written under a temporary name beside the target; what a killed import
    // left there (part of the clients' data) goes before anything else happens.
    const QString temp = target.absolutePath() + QStringLiteral("/.") + target.fileName() + QStringLiteral(".import");
    auto cleanup = [&temp, toServer] {
        if (toServer) return;
        for (const char *suffix : {"", "-wal", "-shm", "-journal"}) QFile::remove(temp + QString::fromLatin1(suffix));
    };
    if (!toServer) {
        const QString old = QFileInfo(oldPath).canonicalFilePath();
        for (const char *suffix : {"", "-wal", "-shm", "-journal"})
            if (!old.isEmpty() && old == QFileInfo(temp + QString::fromLatin1(suffix)).canonicalFilePath())
                return Status::failure(QStringLiteral("Старая база лежит под временным именем новой («%1»): переименуйте её.").arg(oldPath));
    }
    cleanup();
    if (!toServer)
        if (Status st = Database::checkNewFileTarget(newPath, o.force); !st) return st;
    if (!toServer && target.exists() && QFileInfo(oldPath).canonicalFilePath() == target.canonicalFilePath())
        return Status::failure(QStringLiteral("Старая и новая база — один и тот же файл «%1».").arg(newPath));
    auto file = jet::File::open(oldPath, o.password);
    if (!file) return file.status();
    jet::File &jetFile = *file.value();
    const QVector<jet::Table> &jetTables = jetFile.tables();

    ImportReport report;
    Remarks remarks{report.notes, {}};
    const Catalogue &cat = Catalogue::instance();

    // Our tables by name; the two behind the client and device views by their columns.
    QHash<QString, int> byName;   // our table → index into jetTables
    QSet<int> used;
    for (const QString &table : cat.tableNames())
        for (int i = 0; i < jetTables.size(); ++i)
            if (!used.contains(i) && folded(jetTables[i].name) == folded(table)) {
                byName.insert(table, i);
                used.insert(i);
                break;
            }
    for (const QString &table : {Catalogue::clientTable(), Catalogue::deviceTable()}) {
        if (byName.contains(table)) continue;
        const RowSourceDef &def = *cat.find(table);
        int best = -1, bestScore = 0;
        for (int i = 0; i < jetTables.size(); ++i) {
            if (used.contains(i)) continue;
            const int s = matchScore(jetTables[i], def);
            if (s > bestScore) {
                best = i;
                bestScore = s;
            }
        }
        // Most of the record's fields, and the key, must be there.
        bool keyThere = false;
        if (best >= 0)
            for (const auto &c : jetTables[best].columns) keyThere = keyThere || folded(c.name) == folded(def.fields[0].name);
        if (best >= 0 && keyThere && bestScore * 4 >= def.fields.size() * 3) {
            byName.insert(table, best);
            used.insert(best);
            report.notes << QStringLiteral("Таблица «%1» взята из «%2» (совпало полей: %3 из %4).")
                                .arg(table, jetTables[best].name)
                                .arg(bestScore)
                                .arg(def.fields.size());
        }
    }
    if (byName.isEmpty())
        return Status::failure(QStringLiteral("В файле «%1» нет ни одной таблицы программы: это не её база данных.").arg(oldPath));
    for (int i = 0; i < jetTables.size(); ++i)
        if (!used.contains(i)) {
            ++report.oldTablesLeft;
            report.notes << QStringLiteral("Таблица «%1» старой базы (строк: %2) не перенесена: в новой базе такой нет.")
                                .arg(jetTables[i].name)
                                .arg(jetTables[i].rows);
        }
    Status failed;
    {
        Database db;
        Status st;
        if (toServer) {
            st = db.createInTransaction(QString(), o.force, *o.server);
            if (!st) return st;
        } else {
            if (Status c = db.create(temp, true); !c) return c;
            st = db.setBulkLoad(true);
            if (st) st = db.begin();
        }
        if (!st) {
            db.close();
            cleanup();
            return st;
        }
        for (const QString &table : cat.tableNames()) {
            ImportedTable it;
            it.table = table;
            const int ji = byName.value(table, -1);
            if (ji < 0) {
                report.tables << it;
                // A table of a later version is new here, not lost.
                if (cat.find(table)->since == 1) ++report.tablesMissing;
                continue;
            }
            const jet::Table &jt = jetTables[ji];
            it.source = jt.name;
            const RowSourceDef &def = *cat.find(table);

            // Columns: ours in catalogue order, each from the old column of that name.
            QStringList fields;
            QVector<int> from;   // old column per field
            QVector<const FieldDef *> defs;
            QSet<int> taken;
            QHash<int, QVariant> ours;   // fields the old base cannot have, given our default
            for (const FieldDef &f : def.fields) {
                int c = -1;
                for (int k = 0; k < jt.columns.size(); ++k)
                    if (folded(jt.columns[k].name) == folded(f.name)) { c = k; break; }
                if (c < 0 && table == QStringLiteral("Фирма") && f.name == QStringLiteral("ТекстНапоминания")) {
                    ours.insert(int(fields.size()), defaultReminderText());
                    report.notes << QStringLiteral("%1: поля «%2» в старой базе нет, в нём наш текст напоминания о долге.").arg(table, f.name);
                } else if (c < 0 && f.byDefault) {
                    // The database fills it in as in a new file.
                    report.notes << QStringLiteral("%1: поля «%2» в старой базе нет, оно оставлено равным %3.")
                                        .arg(table, f.name,
                                             f.type == FieldType::Boolean ? (*f.byDefault ? QStringLiteral("True") : QStringLiteral("False"))
                                                                          : QString::number(*f.byDefault));
                    continue;
                } else if (c < 0) {
                    report.notes << QStringLiteral("%1: поля «%2» в старой базе нет, оно оставлено %3.")
                                        .arg(table, f.name, f.type == FieldType::Boolean ? QStringLiteral("равным False") : QStringLiteral("пустым"));
                    if (f.type != FieldType::Boolean) continue;
                }
                fields << f.name;
                from << c;
                defs << &f;
                if (c >= 0) taken.insert(c);
            }
            QVector<int> leftOver;   // old columns with no field of ours: their values are lost
            for (int k = 0; k < jt.columns.size(); ++k)
                if (!taken.contains(k)) leftOver << k;
            QVector<qint64> leftOverValues(leftOver.size());

            TableWriter writer(db, table, fields);
            const QVector<int> keyIx = writer.uniqueKeyIndexes();
            // On a server the rows stream in; a key met again is known here, and that row takes
            // the row-by-row way once the rows before it are sent.
            std::optional<BulkWriter> stream;
            if (toServer) stream.emplace(db, table, fields);
            QSet<QString> keysSent;
            // The key as the server compares it; null when a part is empty, which never clashes.
            auto keyText = [&](const QVector<QVariant> &row) {
                if (keyIx.isEmpty()) return QString();
                QStringList parts;
                for (int ix : keyIx) {
                    const QVariant v = db.dialect().toStorage(defs[ix]->type, row.value(ix));
                    if (v.isNull()) return QString();
                    parts << v.toString();
                }
                return parts.join(QChar(0x1f));
            };
            const int paidIx = table == QStringLiteral("Оплата") ? fields.indexOf(QStringLiteral("Оплата")) : -1;
            const bool passwords = table == QStringLiteral("Пользователи");
            const int passwordIx = passwords ? fields.indexOf(QStringLiteral("Пароль")) : -1;
            const bool logo = table == QStringLiteral("Фирма");
            QVector<QVariant> values(fields.size());
            auto rowKey = [&](qint64 row) {
                QStringList parts;
                for (int ix : keyIx) parts << fields[ix] + QStringLiteral(" = ") + textOf(values[ix]);
                return parts.isEmpty() ? QStringLiteral("строка %1").arg(row) : QStringLiteral("строка %1 (%2)").arg(row).arg(parts.join(QStringLiteral(", ")));
            };

            const Status st = jetFile.readRows(jt.name, [&](const QVector<QVariant> &row) {
                ++it.read;
                for (int i = 0; i < leftOver.size(); ++i) {
                    const QVariant &v = row.value(leftOver[i]);
                    if (!v.isNull() && v != QVariant(false)) ++leftOverValues[i];
                }
                for (int i = 0; i < fields.size(); ++i) {
                    const FieldDef &f = *defs[i];
                    const QVariant raw = from[i] < 0 ? ours.value(i) : row.value(from[i]);
                    if (logo && f.type == FieldType::Picture && !raw.isNull()) {
                        const QByteArray image = imageFromOle(raw.toByteArray());
                        if (image.isEmpty() && !raw.toByteArray().isEmpty()) {
                            ++report.valuesLost;
                            report.notes << QStringLiteral("Фирма: в поле «%1» не найден рисунок BMP или JPEG (%2 байт): логотип оставлен пустым.")
                                                .arg(f.name)
                                                .arg(raw.toByteArray().size());
                        }
                        values[i] = image.isEmpty() ? QVariant() : QVariant(image);
                        continue;
                    }
                    auto v = convert(f, raw);
                    if (!v) {
                        ++report.valuesLost;
                        values[i] = QVariant();
                        remarks.add(table + u'.' + f.name,
                                    QStringLiteral("%1, %2, поле «%3»: значение %4 %5 — оставлено пустым.")
                                        .arg(table, QStringLiteral("строка %1").arg(it.read), f.name, shown(raw), v.status().message()));
                        continue;
                    }
                    values[i] = *v;
                    if (f.size > 0 && f.type == FieldType::Text && values[i].toString().size() > f.size)
                        remarks.add(table + u'.' + f.name + QStringLiteral(" width"),
                                    QStringLiteral("%1, %2, поле «%3»: текст длиннее %4 знаков, перенесён полностью.")
                                        .arg(table, QStringLiteral("строка %1").arg(it.read), f.name)
                                        .arg(f.size));
                }
                // Old passwords are plain text; ours are records.
                if (passwordIx >= 0) {
                    const QString plain = values[passwordIx].toString();
                    if (!Passwords::isRecord(plain)) {
                        const QString record = Passwords::makeRecord(plain);
                        if (record.isEmpty()) {
                            failed = Status::failure(QStringLiteral("Не удалось зашифровать пароль пользователя: библиотека шифрования не ответила."));
                            return false;
                        }
                        values[passwordIx] = record;
                    }
                }
                bool written = false;
                if (stream) {
                    const QString key = keyText(values);
                    if (key.isNull() || !keysSent.contains(key)) {
                        if (!key.isNull()) keysSent.insert(key);
                        if (Status a = stream->add(values); !a) {
                            failed = a;
                            return false;
                        }
                        written = true;
                    } else if (Status f = stream->flush(); !f) {
                        failed = f;
                        return false;
                    }
                } else {
                    auto rid = writer.insert(values);
                    if (!rid) {
                        failed = rid.status();
                        return false;
                    }
                    written = rid->has_value();
                }
                if (written) {
                    ++it.written;
                } else {
                    // The key is taken: keep the row with a payment, else the later one.
                    QVector<QVariant> stored;
                    auto existing = writer.find(values, &stored);
                    if (!existing) {
                        failed = existing.status();
                        return false;
                    }
                    if (!existing->has_value()) {
                        failed = Status::failure(QStringLiteral("%1, %2: строка не записана, хотя строки с её ключом в новой базе нет.")
                                                     .arg(table, rowKey(it.read)));
                        return false;
                    }
                    const bool storedPaid = paidIx >= 0 && !stored.value(paidIx).isNull();
                    const bool newPaid = paidIx >= 0 && !values.value(paidIx).isNull();
                    const bool replace = !(storedPaid && !newPaid);
                    if (replace)
                        if (Status u = writer.update(**existing, values); !u) {
                            failed = u;
                            return false;
                        }
                    ++it.merged;
                    remarks.add(table + QStringLiteral(" duplicates"),
                                QStringLiteral("%1, %2: повтор ключа — %3.")
                                    .arg(table, rowKey(it.read),
                                         paidIx < 0 ? QStringLiteral("оставлена последняя строка")
                                         : replace   ? (newPaid ? QStringLiteral("оставлена строка с оплатой (последняя)")
                                                                : QStringLiteral("оставлена последняя строка"))
                                                     : QStringLiteral("оставлена прежняя строка с оплатой")));
                }
                if (o.progress && it.read % kProgressEvery == 0)
                    o.progress(QStringLiteral("%1: %2 из %3").arg(table).arg(it.read).arg(jt.rows));
                return true;
            });
            for (int i = 0; i < leftOver.size(); ++i) {
                report.valuesLost += leftOverValues[i];
                report.notes << QStringLiteral("%1: столбец «%2» старой базы не перенесён: в новой базе такого поля нет%3.")
                                    .arg(table, jt.columns[leftOver[i]].name,
                                         leftOverValues[i] ? QStringLiteral(" (значений: %1)").arg(leftOverValues[i]) : QString());
            }
            report.tables << it;
            if (!st) failed = st;
            if (failed && stream) failed = stream->flush();
            if (failed) continue;
            db.rollback();
            db.close();
            cleanup();
            return failed;
        }
        // Old auto-numbers were kept: the next new row must come after them.
        if (Status st = db.advanceAutoNumbers(); !st) {
            db.rollback();
            db.close();
            cleanup();
            return st;
        }
        if (Status st = db.commit(); !st || !(st = db.setBulkLoad(false)) || !(st = db.gatherStatistics())) {
            db.close();
            cleanup();
            return st;
        }
        db.close();
    }
    remarks.finish();
    if (toServer) return report;
    // Replaces the target in one step; a reader never sees half a file. What took the target's
    // name during the import is not replaced, and a log left beside an old file would be played
    // into the new one.
    if (Status st = Database::checkNewFileTarget(newPath, o.force); !st) {
        cleanup();
        return st;
    }
    for (const char *suffix : {"-wal", "-shm"}) QFile::remove(target.absoluteFilePath() + QLatin1String(suffix));
    if (std::rename(QFile::encodeName(temp).constData(), QFile::encodeName(target.absoluteFilePath()).constData()) != 0) {
        cleanup();
        return Status::failure(QStringLiteral("Не удаётся записать файл «%1».").arg(newPath));
    }
    return report;
}

} // namespace mirav
