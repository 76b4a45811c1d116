/*
 * Parses and evaluates the expression language of report templates. A tokenizer and
 * recursive-descent parser turn text with [field] names, quoted strings, numbers, +, parentheses,
 * date and sum(...) into a tree of Nodes. Expression holds that tree with lists of its field and
 * sum nodes: bind resolves fields against a scope and stores them in the nodes, accumulate adds
 * each sum's argument for the current record, and evaluate reads fields and running totals.
 * TemplateLine splits a line into literal text and {expression} parts and joins their printed
 * values. Calls run parse, bind, then accumulate and evaluate per record, with resetSums starting
 * totals over.
 */
#include "expression.h"

#include "dates.h"

#include <QMetaType>
#include <cmath>

namespace mirav::report {

// ---- Value ----------------------------------------------------------------------------------

Value Value::time(QTime t)
{
    // An invalid time gives Null; a valid one is stored as milliseconds since midnight, so
    // 01:00:00 becomes 3600000.
    Value v;
    if (t.isValid()) {
        v.m_type = Type::Time;
        v.m_int = t.msecsSinceStartOfDay();
    }
    return v;
}

Value Value::fromVariant(const QVariant &v, std::optional<FieldType> type)
{
    // An invalid or null variant is Null whatever the field type.
    if (!v.isValid() || v.isNull()) return {};
    const int id = v.metaType().id();
    // Money is matched by metatype before the switch because it is not one of the built-in ids
    // below.
    if (v.metaType() == QMetaType::fromType<Money>()) return money(v.value<Money>());
    switch (id) {
    case QMetaType::QString: {
        const QString s = v.toString();
        // With a known field type a blank string is Null except for Text and Memo, so an empty
        // number or date field adds as nothing.
        if (type && s.trimmed().isEmpty() && *type != FieldType::Text && *type != FieldType::Memo) return {};
        // Strings are converted by field type: money and dates are parsed, and numeric types are
        // read as a trimmed integer, so " 12 " becomes Integer 12. When parsing fails the string
        // stays Text.
        if (type == FieldType::Money) {
            if (const auto m = Money::parse(s)) return money(*m);
        } else if (type == FieldType::Date) {
            if (const auto d = parseDate(s)) return date(*d);
        } else if (type && isNumeric(*type)) {
            bool ok = false;
            const qint64 n = s.trimmed().toLongLong(&ok);
            if (ok) return integer(n);
        }
        return text(s);
    }
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::Long: case QMetaType::ULong:
    case QMetaType::LongLong: case QMetaType::ULongLong: case QMetaType::Short: case QMetaType::UShort:
    case QMetaType::Char: case QMetaType::SChar: case QMetaType::UChar:
        // An integer in a money field counts as whole roubles, not as ticks.
        if (type == FieldType::Money) return money(Money::fromRoubles(v.toLongLong()));
        return integer(v.toLongLong());
    case QMetaType::Double: case QMetaType::Float:
        // Any double, whatever the field type, becomes Money rounded to the nearest tick.
        return money(Money::fromTicks(std::llround(v.toDouble() * Money::Scale)));
    case QMetaType::QDate: return date(v.toDate());
    case QMetaType::QDateTime: return date(v.toDateTime().date());
    case QMetaType::QTime: return time(v.toTime());
    case QMetaType::Bool: return boolean(v.toBool());
    case QMetaType::QByteArray: return bytes(v.toByteArray());
    default: return text(v.toString());
    }
}

QString Value::toText() const
{
    switch (m_type) {
    case Type::Null: return {};
    case Type::Text: return m_text;
    case Type::Integer: return QString::number(m_int);
    case Type::Money: return toMoney().toShort();
    // Dates hold a Julian day number in m_int.
    case Type::Date: return formatDate(QDate::fromJulianDay(m_int));
    case Type::Time: return QTime::fromMSecsSinceStartOfDay(static_cast<int>(m_int)).toString(QStringLiteral("HH:mm:ss"));
    case Type::Bool: return m_int ? QStringLiteral("True") : QStringLiteral("False");
    // Bytes have no text form and print as empty.
    case Type::Bytes: return {};
    }
    return {};
}

// ---- Tree -----------------------------------------------------------------------------------

struct Node {
    enum class Kind { Literal, Field, Add, Sum, Today };
    Kind kind = Kind::Literal;
    Value literal;
    QString name;                       // field name as written
    std::unique_ptr<Node> a, b;         // Add: a + b; Sum: a
    // binding, type and acc are mutable so that bind and accumulate, which are const, can store
    // results in the tree.
    mutable FieldScope::Binding binding;
    mutable std::optional<FieldType> type;
    mutable Value acc;                  // Sum: the running total
};

namespace {

// Two integers stay Integer unless the sum overflows qint64, when both go through Money; any other
// pair of numbers adds as Money. Null beside a number gives the number. Every other mix joins
// text, so 'No ' + 5 gives "No 5" and two Nulls give empty Text.
Value add(const Value &a, const Value &b)
{
    if (a.isNumber() && b.isNumber()) {
        qint64 n = 0;
        if (a.type() == Value::Type::Integer && b.type() == Value::Type::Integer &&
            !__builtin_add_overflow(a.toInteger(), b.toInteger(), &n))
            return Value::integer(n);
        return Value::money(a.toMoney() + b.toMoney());
    }
    if (a.isNull() && b.isNumber()) return b;
    if (b.isNull() && a.isNumber()) return a;
    return Value::text(a.toText() + b.toText());
}

Value eval(const Node &n, EvalContext &ctx)
{
    switch (n.kind) {
    case Node::Kind::Literal: return n.literal;
    case Node::Kind::Field:
        // An unbound field yields Null and keeps only the first error in the context, so later
        // failures don't overwrite it.
        if (!n.binding.source) {
            if (ctx.error.isEmpty()) ctx.error = QStringLiteral("поле «%1» не связано с источником данных").arg(n.name);
            return {};
        }
        return Value::fromVariant(n.binding.source->value(n.binding.column), n.type);
    case Node::Kind::Add: return add(eval(*n.a, ctx), eval(*n.b, ctx));
    // A Sum node returns the total accumulate has built so far; evaluating it never adds to it.
    case Node::Kind::Sum: return n.acc;
    case Node::Kind::Today: return Value::date(ctx.today);
    }
    return {};
}

// ---- Parser ---------------------------------------------------------------------------------

struct Token {
    enum class Kind { End, Field, String, Number, Ident, Plus, LParen, RParen };
    Kind kind = Kind::End;
    QString text;
    Value number;
    int pos = 0;
};

class Parser {
public:
    // The limit counts tokens before the End marker, which is appended after the check.
    static constexpr int kMaxTokens = 2000;

    explicit Parser(const QString &text) : m_s(text) {}

    Result<std::unique_ptr<Node>> run()
    {
        if (!lex()) return fail();
        // A single token is only End, so the text was blank.
        if (m_tokens.size() == 1) { m_error = QStringLiteral("пустое выражение"); return fail(); }
        auto root = expr();
        if (!root) return fail();
        // A whole expression followed by more tokens, as in "[a] [b]", is rejected, quoting the
        // rest of the text and its 1-based position.
        if (peek().kind != Token::Kind::End) {
            m_error = QStringLiteral("лишний текст «%1» (знак %2)").arg(m_s.mid(peek().pos).trimmed()).arg(peek().pos + 1);
            return fail();
        }
        return root;
    }

private:
    Status fail() const { return Status::failure(m_error, m_s); }

    bool lex()
    {
        int i = 0;
        const int n = static_cast<int>(m_s.size());
        while (i < n) {
            const QChar c = m_s[i];
            if (c.isSpace()) { ++i; continue; }
            Token t;
            t.pos = i;
            // A field name runs to the first ']' with no escape, so it can't contain ']'; spaces
            // around it are trimmed.
            if (c == u'[') {
                const int close = static_cast<int>(m_s.indexOf(u']', i + 1));
                if (close < 0) { m_error = QStringLiteral("нет закрывающей «]» после знака %1").arg(i + 1); return false; }
                t.kind = Token::Kind::Field;
                t.text = m_s.mid(i + 1, close - i - 1).trimmed();
                if (t.text.isEmpty()) { m_error = QStringLiteral("пустое имя поля (знак %1)").arg(i + 1); return false; }
                i = close + 1;
            } else if (c == u'\'') {
                t.kind = Token::Kind::String;
                int j = i + 1;
                bool closed = false;
                while (j < n) {
                    if (m_s[j] == u'\'') {
                        // A doubled quote inside a string stands for one quote, so 'it''s' reads
                        // as it's.
                        if (j + 1 < n && m_s[j + 1] == u'\'') { t.text += u'\''; j += 2; continue; }
                        closed = true;
                        break;
                    }
                    t.text += m_s[j++];
                }
                if (!closed) { m_error = QStringLiteral("нет закрывающей кавычки после знака %1").arg(i + 1); return false; }
                i = j + 1;
            } else if (c.isDigit() && c.unicode() < 128) {
                int j = i;
                while (j < n && m_s[j].isDigit() && m_s[j].unicode() < 128) ++j;
                bool fraction = false;
                // A dot is a decimal point only when an ASCII digit follows, so "5." lexes 5 and
                // then fails on the dot as an unknown sign.
                if (j + 1 < n && m_s[j] == u'.' && m_s[j + 1].isDigit() && m_s[j + 1].unicode() < 128) {
                    fraction = true;
                    ++j;
                    while (j < n && m_s[j].isDigit() && m_s[j].unicode() < 128) ++j;
                }
                const QString digits = m_s.mid(i, j - i);
                t.kind = Token::Kind::Number;
                // A number with a fraction becomes Money and a whole number Integer; a whole
                // number too big for qint64 is an error rather than Money.
                if (fraction) {
                    const auto m = Money::parse(digits);
                    if (!m) { m_error = QStringLiteral("неверное число «%1»").arg(digits); return false; }
                    t.number = Value::money(*m);
                } else {
                    bool ok = false;
                    const qint64 v = digits.toLongLong(&ok);
                    if (!ok) { m_error = QStringLiteral("слишком большое число «%1»").arg(digits); return false; }
                    t.number = Value::integer(v);
                }
                i = j;
            } else if (c.isLetter() || c == u'_') {
                int j = i;
                while (j < n && (m_s[j].isLetterOrNumber() || m_s[j] == u'_')) ++j;
                t.kind = Token::Kind::Ident;
                t.text = m_s.mid(i, j - i);
                i = j;
            } else if (c == u'+') { t.kind = Token::Kind::Plus; ++i; }
            else if (c == u'(') { t.kind = Token::Kind::LParen; ++i; }
            else if (c == u')') { t.kind = Token::Kind::RParen; ++i; }
            else {
                m_error = QStringLiteral("непонятный знак «%1» (знак %2)").arg(c).arg(i + 1);
                return false;
            }
            m_tokens.append(std::move(t));
            // The tree is walked recursively; a text pasted by mistake must not run the stack out.
            if (m_tokens.size() > kMaxTokens) {
                m_error = QStringLiteral("выражение слишком длинное: больше %1 частей").arg(kMaxTokens);
                return false;
            }
        }
        Token end;
        end.pos = n;
        m_tokens.append(end);
        return true;
    }

    const Token &peek() const { return m_tokens[m_at]; }
    const Token &take() { return m_tokens[m_at++]; }

    // '+' is the only operator and folds left, so a + b + c becomes (a + b) + c.
    std::unique_ptr<Node> expr()
    {
        auto left = primary();
        while (left && peek().kind == Token::Kind::Plus) {
            take();
            auto right = primary();
            if (!right) return nullptr;
            auto n = std::make_unique<Node>();
            n->kind = Node::Kind::Add;
            n->a = std::move(left);
            n->b = std::move(right);
            left = std::move(n);
        }
        return left;
    }

    std::unique_ptr<Node> primary()
    {
        const Token &t = take();
        auto n = std::make_unique<Node>();
        switch (t.kind) {
        case Token::Kind::Field:
            n->kind = Node::Kind::Field;
            n->name = t.text;
            return n;
        case Token::Kind::String:
            n->literal = Value::text(t.text);
            return n;
        case Token::Kind::Number:
            n->literal = t.number;
            return n;
        case Token::Kind::LParen: {
            auto inner = expr();
            if (!inner) return nullptr;
            if (!expectClose()) return nullptr;
            return inner;
        }
        case Token::Kind::Ident: {
            // Names are case-folded, so DATE and Sum are recognised as well.
            const QString word = t.text.toCaseFolded();
            // date takes no parentheses: "date()" parses date and then fails on '(' as extra text.
            if (word == u"date") {
                n->kind = Node::Kind::Today;
                return n;
            }
            if (word == u"sum") {
                if (peek().kind != Token::Kind::LParen) {
                    m_error = QStringLiteral("после «%1» ожидается «(»").arg(t.text);
                    return nullptr;
                }
                take();
                auto arg = expr();
                if (!arg || !expectClose()) return nullptr;
                n->kind = Node::Kind::Sum;
                n->a = std::move(arg);
                return n;
            }
            m_error = QStringLiteral("неизвестное имя «%1»; поле пишется в квадратных скобках: [%1]").arg(t.text);
            return nullptr;
        }
        case Token::Kind::End:
            m_error = QStringLiteral("выражение оборвано: ожидается значение");
            return nullptr;
        default:
            m_error = QStringLiteral("ожидается значение на месте знака %1").arg(t.pos + 1);
            return nullptr;
        }
    }

    bool expectClose()
    {
        if (peek().kind == Token::Kind::RParen) { take(); return true; }
        m_error = QStringLiteral("ожидается «)» на месте знака %1").arg(peek().pos + 1);
        return false;
    }

    const QString &m_s;
    QVector<Token> m_tokens;
    int m_at = 0;
    QString m_error;
};

void collect(Node *n, std::vector<Node *> &sums, std::vector<Node *> &fields)
{
    // Fields inside a sum's argument are collected too, so bind resolves them like any other
    // field.
    if (!n) return;
    collect(n->a.get(), sums, fields);
    collect(n->b.get(), sums, fields);
    if (n->kind == Node::Kind::Sum) sums.push_back(n);   // children first: inner sums come earlier
    if (n->kind == Node::Kind::Field) fields.push_back(n);
}

} // namespace

// ---- Expression -----------------------------------------------------------------------------

Result<Expression> Expression::parse(const QString &text)
{
    Parser p(text);
    auto r = p.run();
    if (!r) return r.status();
    Expression e;
    e.m_text = text;
    // The nodes hold the bindings and running totals, and every holder of this shared root sees
    // the same ones.
    e.m_root = std::shared_ptr<Node>(std::move(r.value()));
    collect(e.m_root.get(), e.m_sums, e.m_fields);
    // Totals start as Integer 0, so a sum of integers stays Integer until a Money value joins it.
    e.resetSums();
    return e;
}

Status Expression::bind(const FieldScope &scope) const
{
    // The first field that can't be resolved stops binding with an error, and the fields before it
    // stay bound.
    for (Node *f : m_fields) {
        f->binding = scope.resolve(f->name);
        if (!f->binding.source)
            return Status::failure(QStringLiteral("нет поля «%1»").arg(f->name), m_text);
        f->type = f->binding.source->fieldType(f->binding.column);
    }
    return {};
}

Value Expression::evaluate(EvalContext &ctx) const
{
    return m_root ? eval(*m_root, ctx) : Value();
}

void Expression::resetSums() const
{
    for (Node *s : m_sums) s->acc = Value::integer(0);
}

void Expression::accumulate(EvalContext &ctx) const
{
    // Each sum evaluates its argument once per call, so a record is counted once per call. Because
    // inner sums come first, an outer sum(sum(x)) adds the inner total after it has taken this
    // record.
    for (Node *s : m_sums) {
        const Value v = eval(*s->a, ctx);
        // Nulls are skipped and numbers add. Text that Money::parse accepts adds as money.
        // Anything else records only the first error and leaves the total unchanged, as for "abc".
        if (v.isNull()) continue;
        if (v.isNumber()) {
            s->acc = add(s->acc, v);
        } else if (const auto m = v.type() == Value::Type::Text ? Money::parse(v.toText()) : std::nullopt) {
            s->acc = add(s->acc, Value::money(*m));
        } else if (ctx.error.isEmpty()) {
            ctx.error = QStringLiteral("sum() складывает только числа, а получено «%1»").arg(v.toText());
        }
    }
}

// ---- Template lines -------------------------------------------------------------------------

Result<TemplateLine> TemplateLine::parse(const QString &line)
{
    TemplateLine t;
    QString text;
    const int n = static_cast<int>(line.size());
    int i = 0;
    while (i < n) {
        if (line[i] != u'{') { text += line[i++]; continue; }
        // Find the closing brace outside quotes.
        int j = i + 1;
        bool quoted = false;
        // A quote toggles the quoted state so a '}' inside a string doesn't end the expression, as
        // in {'a}b'}.
        while (j < n && (quoted || line[j] != u'}')) {
            if (line[j] == u'\'') quoted = !quoted;
            ++j;
        }
        if (j >= n)
            return Status::failure(QStringLiteral("нет закрывающей «}» после знака %1").arg(i + 1), line);
        auto e = Expression::parse(line.mid(i + 1, j - i - 1));
        if (!e) return Status::failure(QStringLiteral("{%1}: %2").arg(line.mid(i + 1, j - i - 1), e.status().message()), line);
        // Literal text before an expression is stored as its own part; a part without a valid
        // expression is plain text.
        if (!text.isEmpty()) t.m_parts.append({std::move(text), {}});
        text.clear();
        t.m_parts.append({QString(), std::move(e.value())});
        i = j + 1;
    }
    // An empty line still gets one empty text part, so every line has at least one part.
    if (!text.isEmpty() || t.m_parts.isEmpty()) t.m_parts.append({std::move(text), {}});
    return t;
}

Status TemplateLine::bind(const FieldScope &scope) const
{
    for (const Part &p : m_parts)
        if (p.expr.isValid())
            if (Status st = p.expr.bind(scope); !st) return st;
    return {};
}

QString TemplateLine::evaluate(EvalContext &ctx) const
{
    QString out;
    for (const Part &p : m_parts) {
        if (!p.expr.isValid()) { out += p.text; continue; }
        const Value v = p.expr.evaluate(ctx);
        // Only Text, Integer, Money and Date print; Null, Time, Bool and Bytes add nothing to the
        // line.
        switch (v.type()) {
        case Value::Type::Text: case Value::Type::Integer: case Value::Type::Money: case Value::Type::Date:
            out += v.toText();
            break;
        default:
            break;
        }
    }
    return out;
}

bool TemplateLine::hasSums() const
{
    for (const Part &p : m_parts)
        if (p.expr.hasSums()) return true;
    return false;
}

void TemplateLine::resetSums() const
{
    for (const Part &p : m_parts) p.expr.resetSums();
}

void TemplateLine::accumulate(EvalContext &ctx) const
{
    // Each expression adds its own sums, so this is called once per record for that record to
    // count in the totals evaluate prints.
    for (const Part &p : m_parts) p.expr.accumulate(ctx);
}

} // namespace mirav::report
