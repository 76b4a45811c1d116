/*
 * Tests the report expression language and the template lines built on it. An expression is
 * parsed, then bound to field names through a FieldScope, then evaluated with an EvalContext that
 * carries the date returned by DATE and an error string. Sums go through accumulate on each row,
 * then evaluate; resetSums clears them. Here TwoSources puts one MemorySource row of mixed types
 * in front of a firm source, so names resolve first against the row and then against the firm.
 */
#include "expression.h"

#include <QTest>

using namespace mirav;
using namespace mirav::report;

namespace {

// Fields of one source, then of a second one, as a layout reading two datasets sees them.
class TwoSources : public FieldScope {
public:
    // The scope keeps references only, so both sources must outlive it.
    TwoSources(const ReportSource &a, const ReportSource &b) : m_a(a), m_b(b) {}
    Binding resolve(const QString &name) const override
    {
        // The first source wins when both define a name. An empty Binding marks the name as
        // unknown, which bind turns into an error.
        if (const int c = m_a.fieldIndex(name); c >= 0) return {&m_a, c};
        if (const int c = m_b.fieldIndex(name); c >= 0) return {&m_b, c};
        return {};
    }

private:
    const ReportSource &m_a;
    const ReportSource &m_b;
};

MemorySource rowsSource()
{
    MemorySource s(QStringLiteral("Rows"),
                   QVector<MemorySource::Column>{{QStringLiteral("Имя"), FieldType::Text},
                                                 {QStringLiteral("Дата"), FieldType::Date},
                                                 {QStringLiteral("Сумма"), FieldType::Money},
                                                 {QStringLiteral("Кол"), FieldType::Integer},
                                                 {QStringLiteral("Пусто"), FieldType::Text},
                                                 {QStringLiteral("Юрлицо"), FieldType::Boolean}});
    // The single row holds text, a date, money 150,5, an integer, a null text value and a boolean.
    s.addRow({QStringLiteral("Ромашка"), QDate(2026, 3, 5), QVariant::fromValue(*Money::parse(u"150,5")), 3, QVariant(), true});
    return s;
}

MemorySource firmSource()
{
    MemorySource s(QStringLiteral("Firm"), QStringList{QStringLiteral("Название"), QStringLiteral("ИНН")});
    s.addRow({QStringLiteral("ЦТО «Мирав»"), QStringLiteral("1655000001")});
    return s;
}

} // namespace

class TestExpressions : public QObject {
    Q_OBJECT
private slots:
    void evaluate_data();
    void evaluate();
    void parseErrors_data();
    void parseErrors();
    void tooLong();
    void unknownField();
    void runningSums();
    void sumOfTextIsAnError();
    void templates_data();
    void templates();
    void templateErrors();
};

// Field names are matched without regard to case or surrounding spaces. A doubled quote is a
// literal quote. + adds two numbers but concatenates once either side is text, working left to
// right: [Кол]+[Кол]+'%' gives 6%, while '%'+[Кол]+[Кол] gives %33 and brackets restore 6. DATE in
// any case is the context date.
void TestExpressions::evaluate_data()
{
    QTest::addColumn<QString>("expression");
    QTest::addColumn<QString>("expected");
    const auto row = [](const char *expr, const char *text) {
        QTest::newRow(expr) << QString::fromUtf8(expr) << QString::fromUtf8(text);
    };
    row("[Имя]", "Ромашка");
    row("[имя]", "Ромашка");
    row("[ ИМЯ ]", "Ромашка");
    row("[Дата]", "05.03.2026");
    row("[Сумма]", "150,5");
    row("[Кол]", "3");
    row("[Пусто]", "");
    row("[Юрлицо]", "True");
    row("'Текст'", "Текст");
    row("'it''s'", "it's");
    row("''", "");
    row("'a' + 'b' + 'c'", "abc");
    row("[Кол] + '.'", "3.");
    row("'Дата: ' + [Дата]", "Дата: 05.03.2026");
    row("[Имя] + '  адрес: ' + [Пусто]", "Ромашка  адрес: ");
    row("[Пусто] + 'x'", "x");
    row("[Кол] + [Кол]", "6");
    row("[Сумма] + 1", "151,5");
    row("[Сумма] + 0.25", "150,75");
    row("[Кол] + [Кол] + '%'", "6%");
    row("'%' + [Кол] + [Кол]", "%33");
    row("('%' + ([Кол] + [Кол]))", "%6");
    row("DATE", "15.01.2024");
    row("date + ' г.'", "15.01.2024 г.");
    row("Date", "15.01.2024");
    row("[Название]", "ЦТО «Мирав»");
    row("'ИНН ' + [инн] + '  ' + [Имя]", "ИНН 1655000001  Ромашка");
    // Without any accumulate call, a running sum is 0.
    row("sum(1)", "0");
    // Beyond the range a sum says so; it never wraps round to a wrong number.
    row("9223372036854775807 + 1", "вне диапазона");
    row("9223372036854775806 + 1", "9223372036854775807");
    row("[Сумма] + 922337203685477", "вне диапазона");
    row("'Итого: ' + (922337203685477.5 + 0.1)", "Итого: вне диапазона");
}

void TestExpressions::evaluate()
{
    QFETCH(QString, expression);
    QFETCH(QString, expected);
    const MemorySource rows = rowsSource();
    const MemorySource firm = firmSource();
    const TwoSources scope(rows, firm);
    auto e = Expression::parse(expression);
    QVERIFY2(e.ok(), qPrintable(e.status().toString()));
    QVERIFY2(e->bind(scope).ok(), qPrintable(e->bind(scope).toString()));
    // The context date, 15.01.2024, is what DATE evaluates to; the error string starts empty and
    // must stay so.
    EvalContext ctx{QDate(2024, 1, 15), {}};
    QCOMPARE(e->evaluate(ctx).toText(), expected);
    QVERIFY(ctx.error.isEmpty());
}

void TestExpressions::parseErrors_data()
{
    QTest::addColumn<QString>("expression");
    // Rejected forms include a bare name without brackets, a missing operand, two operands with no
    // operator, unbalanced brackets, and minus, which the grammar does not have.
    for (const char *bad : {"", "   ", "[Имя", "[]", "'abc", "sum 1", "sum(1", "sum()", "Имя", "'a' +", "'a' 'b'",
                            "+ 'a'", "'a' # 'b'", "(1", "1)", "[Кол] - 1"})
        QTest::newRow(bad) << QString::fromUtf8(bad);
}

void TestExpressions::parseErrors()
{
    QFETCH(QString, expression);
    const auto e = Expression::parse(expression);
    QVERIFY(!e.ok());
    QVERIFY(!e.status().message().isEmpty());
    // The status detail carries the whole rejected input.
    QCOMPARE(e.status().detail(), expression);
}

void TestExpressions::tooLong()
{
    // Deep brackets or a long chain of sums, pasted into a contract text: refused, where walking
    // the tree ran the stack out.
    const int n = 60000;
    for (const QString &text : {QString(n, u'(') + u'1' + QString(n, u')'), QStringLiteral("1+").repeated(n) + u'1',
                                QStringLiteral("sum(").repeated(n) + u'1' + QString(n, u')')}) {
        const auto e = Expression::parse(text);
        QVERIFY(!e.ok());
        QVERIFY2(e.status().message().contains(QStringLiteral("слишком длинное")), qPrintable(e.status().message()));
        QVERIFY(!TemplateLine::parse(u'{' + text + u'}').ok());
    }
    // 999 chained sums still parse, so the limit sits between this and 60000.
    QVERIFY(Expression::parse(QStringLiteral("1+").repeated(999) + u'1').ok());
}

void TestExpressions::unknownField()
{
    const MemorySource rows = rowsSource();
    const MemorySource firm = firmSource();
    // Parsing does not check names; the unknown field is reported only by bind, and the message
    // names it.
    auto e = Expression::parse(QStringLiteral("'Тел. ' + [Телефон]"));
    QVERIFY(e.ok());
    const Status st = e->bind(TwoSources(rows, firm));
    QVERIFY(!st.ok());
    QVERIFY2(st.message().contains(QStringLiteral("Телефон")), qPrintable(st.message()));
}

void TestExpressions::runningSums()
{
    MemorySource rows(QStringLiteral("Rows"), QVector<MemorySource::Column>{{QStringLiteral("Итог"), FieldType::Money}});
    // 0.1 ten times is exactly 1 in money, whatever a binary float would make of it.
    for (int i = 0; i < 10; ++i) rows.addRow({QVariant::fromValue(*Money::parse(u"0,1"))});
    // The eleven rows are ten of 0,1 plus one null.
    rows.addRow({QVariant()});   // an empty value adds nothing
    const MemorySource none(QStringLiteral("None"), QStringList{});
    const TwoSources scope(rows, none);

    auto number = Expression::parse(QStringLiteral("sum(1) + '.'"));
    auto total = Expression::parse(QStringLiteral("sum([итог])"));
    auto both = Expression::parse(QStringLiteral("sum([Итог]) + sum(2)"));
    QVERIFY(number.ok() && total.ok() && both.ok());
    for (const Expression *e : {&number.value(), &total.value(), &both.value()}) QVERIFY(e->bind(scope).ok());

    EvalContext ctx{QDate(2024, 1, 1), {}};
    QStringList numbers;
    for (rows.first(); !rows.eof(); rows.next()) {
        for (const Expression *e : {&number.value(), &total.value(), &both.value()}) e->accumulate(ctx);
        numbers << number->evaluate(ctx).toText();
    }
    // sum(1) counts every row, the null one included, so it reaches 11.
    QCOMPARE(numbers.join(u' '), QStringLiteral("1. 2. 3. 4. 5. 6. 7. 8. 9. 10. 11."));
    const Value t = total->evaluate(ctx);
    QCOMPARE(t.type(), Value::Type::Money);
    // Ten times 0,1 in Money is exactly 1 rouble.
    QCOMPARE(t.toMoney(), Money::fromRoubles(1));
    // sum([Итог]) + sum(2) gives 1 + 2×11 = 23.
    QCOMPARE(both->evaluate(ctx).toText(), QStringLiteral("23"));
    QVERIFY(ctx.error.isEmpty());

    // resetSums clears only this expression's sums back to 0.
    total->resetSums();
    QCOMPARE(total->evaluate(ctx).toText(), QStringLiteral("0"));
}

void TestExpressions::sumOfTextIsAnError()
{
    const MemorySource rows = rowsSource();
    const MemorySource firm = firmSource();
    auto e = Expression::parse(QStringLiteral("sum([Имя])"));
    QVERIFY(e.ok() && e->bind(TwoSources(rows, firm)).ok());
    EvalContext ctx{QDate(2024, 1, 1), {}};
    e->accumulate(ctx);
    // Summing a text field records an error in the context that quotes the offending value.
    QVERIFY(ctx.error.contains(QStringLiteral("Ромашка")));
}

// Text outside braces is copied as is. Each {…} is evaluated as an expression, and a brace inside
// a quoted string does not close it.
void TestExpressions::templates_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("expected");
    const auto row = [](const char *line, const char *text) {
        QTest::newRow(line) << QString::fromUtf8(line) << QString::fromUtf8(text);
    };
    row("Без выражений", "Без выражений");
    row("", "");
    row("Заказчик {[Имя]}, тариф {[Сумма]} р.", "Заказчик Ромашка, тариф 150,5 р.");
    row("{[Кол]}{'-'}{[Кол] + 1}", "3-4");
    row("Договор от {[Дата]} г.", "Договор от 05.03.2026 г.");
    row("Флаг [{[Юрлицо]}] пусто [{[Пусто]}]", "Флаг [] пусто []");
    row("Скобка '}' в тексте: {'}'}", "Скобка '}' в тексте: }");
    row("{[Название]} в лице директора", "ЦТО «Мирав» в лице директора");
}

void TestExpressions::templates()
{
    QFETCH(QString, line);
    QFETCH(QString, expected);
    const MemorySource rows = rowsSource();
    const MemorySource firm = firmSource();
    auto t = TemplateLine::parse(line);
    QVERIFY2(t.ok(), qPrintable(t.status().toString()));
    QVERIFY(t->bind(TwoSources(rows, firm)).ok());
    EvalContext ctx{QDate(2024, 1, 1), {}};
    QCOMPARE(t->evaluate(ctx), expected);
}

// Rejected: an unclosed brace, empty braces, and a malformed expression inside braces.
void TestExpressions::templateErrors()
{
    QVERIFY(!TemplateLine::parse(QStringLiteral("Открыта { и не закрыта")).ok());
    QVERIFY(!TemplateLine::parse(QStringLiteral("Пустая {} скобка")).ok());
    QVERIFY(!TemplateLine::parse(QStringLiteral("Плохое {[Имя} выражение")).ok());
}

// The test uses no widgets, so it runs without a GUI application object.
QTEST_GUILESS_MAIN(TestExpressions)
#include "tst_expressions.moc"
