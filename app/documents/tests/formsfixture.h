#pragma once
// The program fixture with the report output recorded instead of shown: for the window tests of
// contracts, letters and printed bills.

#include "documents.h"
#include "pechat.h"
#include "programfixture.h"

namespace mirav::test {

inline const QDate kToday = kNow.date();

struct FormsFixture : ProgramFixture {
    RecordingOutput out;

    FormsFixture() { ProgramFixture::firm({{"Резервирование", 0}, {"БазаТИП", 0}, {"Договор№", 999}}); }

    // A working device: kind 0 ККМ, 1 Счётчики, 2 Весы.
    void device(int client, int kind, const QString &model, QVariantMap fields = {})
    {
        fields.insert(QStringLiteral("Тип"), kind);
        fields.insert(QStringLiteral("Модель"), model);
        fields.insert(QStringLiteral("Механик"), 0);
        ProgramFixture::device(client, fields);
    }
    void firm(const QString &field, const QVariant &value) { ProgramFixture::firm({{field, value}}); }

    TBaza &open(BaseType kind = BaseType::KKM)
    {
        ProgramFixture::open();
        if (kind == BaseType::Vesy) baza->mnVesuClick();
        if (kind == BaseType::Schetchiki) baza->mnSchetchikClick();
        return *baza;
    }
    TDocuments &docs() { return program->documents(); }
    DataModule &data() { return baza->data(); }

protected:
    void assembled() override { program->pechat().setOutput(&out); }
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
