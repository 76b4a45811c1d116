#pragma once
// The expression language of report layouts:
//   [Field]            a field (dates print dd.mm.yyyy, money and numbers in their shortest form)
//   'text'             fixed text ('' inside stands for one quote)
//   12, 1.5            numbers
//   a + b              numbers add; anything joined with text becomes text
//   sum(expr)          running sum of expr over the detail rows produced so far
//   DATE               today
//   ( … )              grouping
// Names are matched without regard to case. An expression is parsed once; fields are bound to
// their sources at the start of every run.

#include "money.h"
#include "reportsource.h"
#include "status.h"

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QTime>
#include <QVariant>
#include <QVector>
#include <functional>
#include <memory>

namespace mirav::report {

class Value {
public:
    enum class Type { Null, Text, Integer, Money, Date, Time, Bool, Bytes };

    Value() = default;
    static Value text(QString s) { Value v; v.m_type = Type::Text; v.m_text = std::move(s); return v; }
    static Value integer(qint64 n) { Value v; v.m_type = Type::Integer; v.m_int = n; return v; }
    // A sum beyond the range stays out of range and prints so, never as a wrapped number.
    static Value money(Money m) { Value v; v.m_type = Type::Money; v.m_int = m.ticks(); v.m_outOfRange = m.isOutOfRange(); return v; }
    static Value date(QDate d) { Value v; v.m_type = d.isValid() ? Type::Date : Type::Null; v.m_int = d.toJulianDay(); return v; }
    static Value time(QTime t);
    static Value boolean(bool b) { Value v; v.m_type = Type::Bool; v.m_int = b; return v; }
    static Value bytes(QByteArray b) { Value v; v.m_type = Type::Bytes; v.m_bytes = std::move(b); return v; }
    static Value fromVariant(const QVariant &v, std::optional<FieldType> type = std::nullopt);

    Type type() const { return m_type; }
    bool isNull() const { return m_type == Type::Null; }
    bool isNumber() const { return m_type == Type::Integer || m_type == Type::Money; }
    qint64 toInteger() const { return m_int; }
    Money toMoney() const
    {
        if (m_outOfRange) return Money::outOfRange();
        return m_type == Type::Money ? Money::fromTicks(m_int) : Money::fromRoubles(m_int);
    }
    QDate toDate() const { return m_type == Type::Date ? QDate::fromJulianDay(m_int) : QDate(); }
    const QByteArray &toBytes() const { return m_bytes; }
    // How a report prints the value.
    QString toText() const;

private:
    Type m_type = Type::Null;
    qint64 m_int = 0;
    bool m_outOfRange = false;   // Money only
    QString m_text;
    QByteArray m_bytes;
};

// Where the fields of a run come from: the layout's data source first, then the other datasets
// the layout reads. "Set.Field" names a field of a named source when no source has the name whole.
class FieldScope {
public:
    struct Binding {
        const ReportSource *source = nullptr;
        int column = -1;
    };
    virtual ~FieldScope() = default;
    virtual Binding resolve(const QString &name) const = 0;
};

// What evaluation may ask for besides the fields.
struct EvalContext {
    QDate today;
    QString error;   // the first error of the evaluation, empty when none
};

struct Node;

// Copies share the parsed tree, its field bindings and its running sums. That is safe because
// runs never overlap and every run binds and resets the sums of its layout first.
class Expression {
public:
    Expression() = default;
    // An empty or blank text is a parse error.
    static Result<Expression> parse(const QString &text);

    bool isValid() const { return m_root != nullptr; }
    const QString &text() const { return m_text; }

    // Binds every field to a column of the scope. On failure names the missing field.
    Status bind(const FieldScope &scope) const;
    Value evaluate(EvalContext &ctx) const;

    bool hasSums() const { return !m_sums.empty(); }
    void resetSums() const;
    // Adds the current row to every sum of the expression.
    void accumulate(EvalContext &ctx) const;

private:
    QString m_text;
    std::shared_ptr<Node> m_root;
    std::vector<Node *> m_sums;   // innermost first
    std::vector<Node *> m_fields;
};

// A line of text with {expressions} in it.
class TemplateLine {
public:
    static Result<TemplateLine> parse(const QString &line);
    Status bind(const FieldScope &scope) const;
    // Numbers, texts and dates print; anything else prints as nothing.
    QString evaluate(EvalContext &ctx) const;
    bool hasSums() const;
    void resetSums() const;
    void accumulate(EvalContext &ctx) const;

private:
    struct Part {
        QString text;
        Expression expr;   // valid for an {expression} part
    };
    QVector<Part> m_parts;
};

} // namespace mirav::report
