// The texts of contracts and letters that users edit, with {expressions} in braces: a line is
// refused with a message, or prints; a contract text runs through the report engine like the
// contract form's, over rows with empty, huge and odd values.

#include "expression.h"
#include "fuzzsupport.h"
#include "layoutbuilder.h"
#include "paginator.h"

using namespace mirav;
using namespace mirav::report;

namespace {

std::unique_ptr<MemorySource> rows()
{
    auto s = std::make_unique<MemorySource>(
        QStringLiteral("Klient"),
        QVector<MemorySource::Column>{{QStringLiteral("Имя"), FieldType::Text},
                                      {QStringLiteral("Тариф"), FieldType::Money},
                                      {QStringLiteral("Договор№"), FieldType::Integer},
                                      {QStringLiteral("ДоговорДата"), FieldType::Date},
                                      {QStringLiteral("ЮРлицо"), FieldType::Boolean},
                                      {QStringLiteral("Время"), FieldType::Time},
                                      {QStringLiteral("Логотип"), FieldType::Picture},
                                      {QStringLiteral("Текст"), std::nullopt}});
    const QVariant nul;
    s->addRow({QStringLiteral("ООО «Ромашка» {[Имя]}"), QVariant::fromValue(*Money::parse(u"1500,50")), 17,
               QDate(2026, 3, 5), true, QTime(9, 30), QByteArray("\x89PNG"), QStringLiteral("150,5")});
    s->addRow({nul, nul, nul, nul, nul, nul, nul, nul});
    s->addRow({QString(300, u'Ж'), QVariant::fromValue(Money::fromTicks(INT64_MAX)), qint64(INT64_MAX), QDate(9999, 12, 31),
               false, QTime(23, 59, 59), QByteArray(), QStringLiteral("-922337203685477,5807")});
    s->addRow({QStringLiteral(""), QVariant::fromValue(Money::fromTicks(INT64_MIN + 1)), qint64(INT64_MIN), QDate(1, 1, 1),
               nul, nul, nul, QStringLiteral("текст")});
    return s;
}

class Scope : public FieldScope {
public:
    explicit Scope(const ReportSource &s) : m_s(s) {}
    Binding resolve(const QString &name) const override
    {
        const int c = m_s.fieldIndex(name);
        return c < 0 ? Binding{} : Binding{&m_s, c};
    }

private:
    const ReportSource &m_s;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::startApplication(true);
    static const std::unique_ptr<MemorySource> source = rows();
    const QString text = QString::fromUtf8(fuzz::bytes(data, size));
    const QStringList lines = text.split(u'\n');

    // Line by line, as the contract text's lines are read.
    const Scope scope(*source);
    for (const QString &line : lines) {
        const auto t = TemplateLine::parse(line);
        if (!t) {
            FUZZ_CHECK(!t.status().message().isEmpty(), line);
            continue;
        }
        const bool bound = t->bind(scope).ok();
        EvalContext ctx;
        ctx.today = QDate(2026, 3, 20);
        t->resetSums();
        for (source->first(); !source->eof(); source->next()) {
            t->accumulate(ctx);
            const QString out = t->evaluate(ctx);
            if (!line.contains(u'{')) FUZZ_CHECK(out == line, out);
        }
        // An unbound field is an error of the evaluation, never a crash.
        if (!bound) FUZZ_CHECK(!ctx.error.isEmpty(), line);
    }

    // The whole text as one expression.
    if (const auto e = Expression::parse(text)) {
        if (e->bind(scope)) {
            EvalContext ctx;
            for (source->first(); !source->eof(); source->next()) {
                e->accumulate(ctx);
                (void)e->evaluate(ctx).toText();
            }
        }
    } else {
        FUZZ_CHECK(!e.status().message().isEmpty(), text);
    }

    // Through the report engine as the contract prints it: the text wrapped once in the title,
    // then every line again after the rows, with the sums they have run up. Measuring text is
    // slow, so only short inputs go this far; long ones are read above.
    if (size > 512) return 0;
    LayoutBuilder b(QStringLiteral("Dogovor"));
    b.dataSource(QStringLiteral("Klient")).font(QStringLiteral("Arial"), 9);
    b.band(BandKind::Title, QStringLiteral("Head"), mm(5));
    b.templateBlock(QStringLiteral("TextKKM"), {0, 0, mm(185), mm(5)}, lines).wrap();
    b.band(BandKind::Detail, QStringLiteral("Body"), mm(5));
    b.band(BandKind::Summary, QStringLiteral("Total"), mm(5));
    b.templateBlock(QStringLiteral("Sums"), {0, 0, mm(60), mm(5)}, lines).fixed();
    Layout layout = b.build();
    Job job;
    job.members.append({&layout, nullptr});
    const auto doc = paginate(job, [](const QString &name) -> ReportSource * {
        return name.compare(QStringLiteral("Klient"), Qt::CaseInsensitive) == 0 ? source.get() : nullptr;
    }, QDate(2026, 3, 20));
    if (!doc) FUZZ_CHECK(!doc.status().message().isEmpty(), text);
    return 0;
}
