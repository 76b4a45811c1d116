#pragma once
// The assembled program over a temporary database, with a fixed today, a scripted asker and the
// report output recorded instead of shown: for the window tests of contracts and letters.

#include "asker.h"
#include "baza.h"
#include "clock.h"
#include "documents.h"
#include "pechat.h"
#include "program.h"
#include "testdb.h"

#include <QSqlQuery>
#include <QTest>

namespace mirav::test {

class RecordingOutput : public report::ReportOutput {
public:
    void preview(const report::Document &doc) override { previews.append(doc); }
    report::RunResult print(const report::Document &doc) override
    {
        prints.append(doc);
        return report::RunResult::Done;
    }
    QVector<report::Document> previews;
    QVector<report::Document> prints;
};

inline const QDate kToday(2024, 3, 15);

struct FormsFixture {
    TestDb t;
    FixedClock clock{QDateTime(kToday, QTime(9, 5))};
    ScriptedAsker asker;
    RecordingOutput out;
    std::unique_ptr<Program> program;
    TBaza *baza = nullptr;

    FormsFixture()
    {
        Clock::set(&clock);
        Asker::set(&asker);
        t.exec(QStringLiteral("UPDATE \"Фирма\" SET \"Резервирование\" = 0, \"БазаТИП\" = 0, \"Договор№\" = 999"));
    }
    ~FormsFixture()
    {
        program.reset();
        Asker::set(nullptr);
        Clock::set(nullptr);
    }

    // A client with the given fields (names of the client record); returns its №.
    int client(int number, const QVariantMap &fields)
    {
        QStringList cols{QStringLiteral("\"№\"")}, marks{QStringLiteral("?")};
        QVariantList values{number};
        for (auto it = fields.cbegin(); it != fields.cend(); ++it) {
            cols << u'"' + it.key() + u'"';
            marks << QStringLiteral("?");
            values << it.value();
        }
        t.exec(QStringLiteral("INSERT INTO \"Заказчики\" (%1) VALUES (%2)").arg(cols.join(u','), marks.join(u',')), values);
        return number;
    }
    // A working device: kind 0 ККМ, 1 Счётчики, 2 Весы.
    void device(int client, int kind, const QString &model, const QVariantMap &fields = {})
    {
        QStringList cols{QStringLiteral("\"№Заказчика\""), QStringLiteral("\"Тип\""), QStringLiteral("\"Модель\""),
                         QStringLiteral("\"Архив\""), QStringLiteral("\"Механик\"")};
        QStringList marks{QStringLiteral("?"), QStringLiteral("?"), QStringLiteral("?"), QStringLiteral("0"), QStringLiteral("0")};
        QVariantList values{client, kind, model};
        for (auto it = fields.cbegin(); it != fields.cend(); ++it) {
            cols << u'"' + it.key() + u'"';
            marks << QStringLiteral("?");
            values << it.value();
        }
        t.exec(QStringLiteral("INSERT INTO \"Аппараты\" (%1) VALUES (%2)").arg(cols.join(u','), marks.join(u',')), values);
    }
    void firm(const QString &field, const QVariant &value)
    {
        t.exec(QStringLiteral("UPDATE \"Фирма\" SET \"%1\" = ?").arg(field), {value});
    }

    TBaza &open(BaseType kind = BaseType::KKM)
    {
        auto p = Program::assemble(t.db());
        if (!p) qFatal("%s", qPrintable(p.status().toString()));
        program = std::move(p.value());
        baza = &program->baza();
        program->pechat().setOutput(&out);
        baza->FormActivate();
        if (kind == BaseType::Vesy) baza->mnVesuClick();
        if (kind == BaseType::Schetchiki) baza->mnSchetchikClick();
        return *baza;
    }
    TDocuments &docs() { return program->documents(); }
    DataModule &data() { return baza->data(); }

    QStringList journal()
    {
        QStringList lines;
        QSqlQuery *q = nullptr;
        t.db().exec(QStringLiteral("SELECT \"Действие\" FROM \"Журнал\" ORDER BY \"_rid\""), {}, &q);
        while (q->next()) lines << q->value(0).toString();
        q->finish();
        return lines;
    }
};

// The texts of an element in page order; copy 0 only unless every copy is asked for.
inline QStringList textsOf(const report::Document &doc, const QString &element, bool allCopies = false)
{
    QStringList out;
    for (const report::Page &p : doc.pages)
        if (allCopies || p.copy == 0)
            for (const report::PageItem *i : p.itemsOf(element)) out << i->text();
    return out;
}

inline QString textOf(const report::Document &doc, const QString &element)
{
    const QStringList all = textsOf(doc, element);
    return all.size() == 1 ? all.first() : QStringLiteral("<%1 items>").arg(all.size());
}

} // namespace mirav::test
