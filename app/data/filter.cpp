#include "filter.h"

#include "dates.h"
#include "money.h"

#include <QTime>

namespace mirav {

namespace {

enum class TokenKind { Integer, Text, Date, Null, True, False };
struct Token {
    TokenKind kind;
    QString text;
    QDate date;
};

class Parser {
public:
    Parser(const QString &text, const RowSourceDef &src) : s(text), source(src) {}

    Status run(QVector<Filter::Comparison> &out, QVector<FieldType> &types)
    {
        skip();
        if (atEnd()) return {};
        for (;;) {
            Filter::Comparison c;
            QString name;
            if (Status st = readField(name); !st) return st;
            const int ix = source.indexOf(name);
            if (ix < 0) return fail(QStringLiteral("нет поля «%1» в «%2»").arg(name, source.name));
            const FieldDef &f = source.fields[ix];
            if (f.computed) return fail(QStringLiteral("по вычисляемому полю «%1» отбирать нельзя").arg(f.name));
            c.field = ix;
            skip();
            if (Status st = readOp(c.op); !st) return st;
            skip();
            Token t;
            if (Status st = readValue(t); !st) return st;
            if (Status st = convert(f, t, c.value); !st) return st;
            c.null = t.kind == TokenKind::Null;
            out << c;
            types << f.type;
            skip();
            if (atEnd()) return {};
            if (!readAnd()) return fail(QStringLiteral("ожидалось «and» в позиции %1").arg(pos + 1));
            skip();
            if (atEnd()) return fail(QStringLiteral("после «and» нет условия"));
        }
    }

private:
    const QString &s;
    const RowSourceDef &source;
    int pos = 0;

    bool atEnd() const { return pos >= s.size(); }
    void skip()
    {
        while (!atEnd() && s[pos].isSpace()) ++pos;
    }
    Status fail(const QString &why) const
    {
        return Status::failure(QStringLiteral("Неверный текст отбора «%1»: %2.").arg(s, why));
    }
    static bool isOpChar(QChar c) { return c == u'=' || c == u'<' || c == u'>'; }

    Status readField(QString &name)
    {
        if (s[pos] == u'[') {
            const int close = s.indexOf(u']', pos + 1);
            if (close < 0) return fail(QStringLiteral("нет закрывающей скобки"));
            name = s.mid(pos + 1, close - pos - 1).trimmed();
            pos = close + 1;
        } else {
            const int start = pos;
            while (!atEnd() && !s[pos].isSpace() && !isOpChar(s[pos])) ++pos;
            name = s.mid(start, pos - start);
        }
        if (name.isEmpty()) return fail(QStringLiteral("пропущено имя поля"));
        return {};
    }

    Status readOp(Filter::Op &op)
    {
        if (atEnd()) return fail(QStringLiteral("пропущен знак сравнения"));
        const QChar c = s[pos];
        const QChar n = pos + 1 < s.size() ? s[pos + 1] : QChar();
        if (c == u'<' && n == u'=') { op = Filter::Op::Le; pos += 2; }
        else if (c == u'<' && n == u'>') { op = Filter::Op::Ne; pos += 2; }
        else if (c == u'<') { op = Filter::Op::Lt; ++pos; }
        else if (c == u'>' && n != u'=' && n != u'<') { op = Filter::Op::Gt; ++pos; }
        else if (c == u'=' && !isOpChar(n)) { op = Filter::Op::Eq; ++pos; }
        else return fail(QStringLiteral("неизвестный знак сравнения в позиции %1").arg(pos + 1));
        if (!atEnd() && isOpChar(s[pos])) return fail(QStringLiteral("неизвестный знак сравнения в позиции %1").arg(pos));
        return {};
    }

    Status readValue(Token &t)
    {
        if (atEnd()) return fail(QStringLiteral("пропущено значение"));
        const QChar c = s[pos];
        if (c == u'\'' || c == u'"') {
            QString value(QStringLiteral(""));   // an empty text, not null
            value.reserve(8);
            ++pos;
            for (;;) {
                if (atEnd()) return fail(QStringLiteral("нет закрывающей кавычки"));
                if (s[pos] == c) {
                    if (pos + 1 < s.size() && s[pos + 1] == c) { value += c; pos += 2; continue; }
                    ++pos;
                    break;
                }
                value += s[pos++];
            }
            t = {TokenKind::Text, value, {}};
            return {};
        }
        if (c == u'#') {
            const int close = s.indexOf(u'#', pos + 1);
            if (close < 0) return fail(QStringLiteral("нет закрывающего знака #"));
            const QString body = s.mid(pos + 1, close - pos - 1);
            const auto d = parseDate(body);
            if (!d) return fail(QStringLiteral("«%1» не дата вида дд.мм.гггг").arg(body));
            t = {TokenKind::Date, body, *d};
            pos = close + 1;
            return {};
        }
        if (c.isDigit() || c == u'-') {
            const int start = pos++;
            while (!atEnd() && s[pos].isDigit()) ++pos;
            const QString digits = s.mid(start, pos - start);
            if (digits == QStringLiteral("-")) return fail(QStringLiteral("неверное число"));
            if (!atEnd() && !s[pos].isSpace()) return fail(QStringLiteral("неверное число в позиции %1").arg(start + 1));
            t = {TokenKind::Integer, digits, {}};
            return {};
        }
        const int start = pos;
        while (!atEnd() && s[pos].isLetter()) ++pos;
        const QString word = s.mid(start, pos - start).toLower();
        if (word == QStringLiteral("null")) t = {TokenKind::Null, {}, {}};
        else if (word == QStringLiteral("true")) t = {TokenKind::True, {}, {}};
        else if (word == QStringLiteral("false")) t = {TokenKind::False, {}, {}};
        else return fail(QStringLiteral("неизвестное значение в позиции %1").arg(start + 1));
        return {};
    }

    bool readAnd()
    {
        if (pos + 3 > s.size()) return false;
        if (s.mid(pos, 3).toLower() != QStringLiteral("and")) return false;
        const int after = pos + 3;
        if (after < s.size() && (s[after].isLetterOrNumber() || s[after] == u'_')) return false;
        pos = after;
        return true;
    }

    Status convert(const FieldDef &f, const Token &t, QVariant &out) const
    {
        if (t.kind == TokenKind::Null) { out = QVariant(); return {}; }
        auto bad = [&]() {
            return fail(QStringLiteral("значение «%1» не подходит для поля «%2»")
                            .arg(t.kind == TokenKind::Date ? t.text : t.text.left(40), f.name));
        };
        switch (f.type) {
        case FieldType::Integer: case FieldType::SmallInt: case FieldType::Word: {
            if (t.kind == TokenKind::True || t.kind == TokenKind::False) { out = t.kind == TokenKind::True ? 1 : 0; return {}; }
            if (t.kind != TokenKind::Integer && t.kind != TokenKind::Text) return bad();
            bool ok = false;
            const qint64 n = t.text.trimmed().toLongLong(&ok);
            if (!ok) return bad();
            out = n;
            return {};
        }
        case FieldType::Money: {
            if (t.kind != TokenKind::Integer && t.kind != TokenKind::Text) return bad();
            const auto m = Money::parse(t.text);
            if (!m) return bad();
            out = QVariant::fromValue(*m);
            return {};
        }
        case FieldType::Date: {
            if (t.kind == TokenKind::Date) { out = t.date; return {}; }
            if (t.kind == TokenKind::Text) {
                if (const auto d = parseDate(t.text.trimmed())) { out = *d; return {}; }
            }
            return bad();
        }
        case FieldType::Time: {
            if (t.kind != TokenKind::Text) return bad();
            QTime tm = QTime::fromString(t.text.trimmed(), QStringLiteral("H:mm:ss"));
            if (!tm.isValid()) tm = QTime::fromString(t.text.trimmed(), QStringLiteral("H:mm"));
            if (!tm.isValid()) return bad();
            out = tm;
            return {};
        }
        case FieldType::Boolean: {
            if (t.kind == TokenKind::True) { out = true; return {}; }
            if (t.kind == TokenKind::False) { out = false; return {}; }
            if (t.kind == TokenKind::Integer) { out = t.text.toLongLong() != 0; return {}; }
            if (t.kind == TokenKind::Text) {
                const QString l = t.text.trimmed().toLower();
                if (l == QStringLiteral("true")) { out = true; return {}; }
                if (l == QStringLiteral("false")) { out = false; return {}; }
            }
            return bad();
        }
        case FieldType::Text: case FieldType::Memo: {
            switch (t.kind) {
            case TokenKind::Text: case TokenKind::Integer: out = t.text; return {};
            case TokenKind::Date: out = formatDate(t.date); return {};
            case TokenKind::True: out = QStringLiteral("True"); return {};
            case TokenKind::False: out = QStringLiteral("False"); return {};
            default: return bad();
            }
        }
        case FieldType::Picture: return bad();
        }
        return bad();
    }
};

QString opSql(Filter::Op op)
{
    switch (op) {
    case Filter::Op::Eq: return QStringLiteral("=");
    case Filter::Op::Lt: return QStringLiteral("<");
    case Filter::Op::Gt: return QStringLiteral(">");
    case Filter::Op::Le: return QStringLiteral("<=");
    case Filter::Op::Ne: return QStringLiteral("<>");
    }
    return QStringLiteral("=");
}

} // namespace

int compareValues(FieldType type, const QVariant &a, const QVariant &b)
{
    auto three = [](auto x, auto y) { return x < y ? -1 : (y < x ? 1 : 0); };
    switch (type) {
    case FieldType::Integer: case FieldType::SmallInt: case FieldType::Word:
        return three(a.toLongLong(), b.toLongLong());
    case FieldType::Money: return three(a.value<Money>().ticks(), b.value<Money>().ticks());
    case FieldType::Date: return three(a.toDate(), b.toDate());
    case FieldType::Time: return three(a.toTime(), b.toTime());
    case FieldType::Boolean: return three(int(a.toBool()), int(b.toBool()));
    case FieldType::Picture: return three(a.toByteArray(), b.toByteArray());
    case FieldType::Text: case FieldType::Memo: {
        // Code-point order, as the database compares texts.
        const QString x = a.toString(), y = b.toString();
        if (x == y) return 0;
        const auto ux = x.toUcs4(), uy = y.toUcs4();
        return std::lexicographical_compare(ux.begin(), ux.end(), uy.begin(), uy.end()) ? -1 : 1;
    }
    }
    return 0;
}

Result<Filter> Filter::parse(const QString &text, const RowSourceDef &source)
{
    Filter f;
    f.m_text = text;
    Parser p(text, source);
    if (Status st = p.run(f.m_terms, f.m_types); !st) return st;
    return f;
}

bool Filter::matches(const QVector<QVariant> &row) const
{
    for (int i = 0; i < m_terms.size(); ++i) {
        const Comparison &c = m_terms[i];
        const QVariant &v = row[c.field];
        // A flag is never empty: an empty one counts as false.
        const bool fieldNull = m_types[i] != FieldType::Boolean && (v.isNull() || !v.isValid());
        if (c.null) {
            if (c.op == Op::Eq) { if (!fieldNull) return false; continue; }
            if (c.op == Op::Ne) { if (fieldNull) return false; continue; }
            return false;
        }
        if (fieldNull) return false;
        const int r = compareValues(m_types[i], v, c.value);
        bool ok = false;
        switch (c.op) {
        case Op::Eq: ok = r == 0; break;
        case Op::Lt: ok = r < 0; break;
        case Op::Gt: ok = r > 0; break;
        case Op::Le: ok = r <= 0; break;
        case Op::Ne: ok = r != 0; break;
        }
        if (!ok) return false;
    }
    return true;
}

QString Filter::toSql(const RowSourceDef &source, Engine engine, QVariantList &binds) const
{
    QStringList parts;
    for (int i = 0; i < m_terms.size(); ++i) {
        const Comparison &c = m_terms[i];
        QString col = quoteIdentifier(source.fields[c.field].name);
        // Flags are never empty; an older file may still hold an empty one, which reads as false.
        if (source.fields[c.field].type == FieldType::Boolean) {
            if (c.null) {
                parts << (c.op == Op::Ne ? QStringLiteral("1 = 1") : QStringLiteral("1 = 0"));
                continue;
            }
            col = QStringLiteral("COALESCE(") + col + QStringLiteral(", 0)");
        }
        if (c.null) {
            if (c.op == Op::Eq) parts << col + QStringLiteral(" IS NULL");
            else if (c.op == Op::Ne) parts << col + QStringLiteral(" IS NOT NULL");
            else parts << QStringLiteral("1 = 0");
            continue;
        }
        parts << col + u' ' + opSql(c.op) + QStringLiteral(" ?");
        if (m_types[i] == FieldType::Integer || m_types[i] == FieldType::SmallInt || m_types[i] == FieldType::Word)
            binds << c.value.toLongLong();
        else
            binds << toStorage(m_types[i], c.value, engine);
    }
    return parts.join(QStringLiteral(" AND "));
}

} // namespace mirav
