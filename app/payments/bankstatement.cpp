/*
 * Turns the bytes of a client-bank exchange file into a BankStatement in two passes.
 * parseBankStatement checks the first line, finds the header line that names the encoding, and
 * insists that this line is readable in the encoding it names. It then decodes the whole file and
 * hands its lines to Parser. Parser is a three-state machine (header, account section, document
 * section) that fills one BankStatement as it goes and stops at the first line it cannot accept,
 * so a result exists only for a file read through to its КонецФайла. The remaining free functions
 * work on a finished statement or its texts and share no state with the parser.
 */
#include "bankstatement.h"

#include "dates.h"

#include <QRegularExpression>
#include <QStringDecoder>

namespace mirav::payments {

namespace {

const QString kEncodingKey = QStringLiteral("Кодировка=");

struct Codepage {
    const char *codec;     // the decoder's name
    const char *declared;  // how the header names it
};
// Windows is tried before DOS wherever both are tried, so a line that decodes to the key in both
// counts as readable in Windows.
const Codepage kWindows{"windows-1251", "Windows"};
const Codepage kDos{"IBM866", "DOS"};

QString decoded(const QByteArray &bytes, const char *codec)
{
    // A codec name this Qt build does not know gives an empty string, which never starts with the
    // encoding key, so that codepage is simply not recognised for the line.
    QStringDecoder d(codec);
    return d.isValid() ? QString(d(bytes)) : QString();
}

Status refusal(const QString &text) { return Status::failure(text); }

// "Сумма=1500.00": digits, a dot and at most two decimals.
std::optional<Money> statementSum(const QString &text)
{
    // Only plain digits with an optional dot part pass: "1500.00", "1500" and "1500.5" do; "-5",
    // "1 500.00", "1500,00" and ".50" do not. Money::parse therefore only ever sees this form.
    static const QRegularExpression form(QStringLiteral("^\\d{1,15}(\\.\\d{1,2})?$"));
    if (!form.match(text).hasMatch()) return std::nullopt;
    return Money::parse(text);
}

// Holds the state of one reading, and run never resets it, so each file needs a fresh Parser,
// which parseBankStatement makes.
class Parser {
public:
    Result<BankStatement> run(const QStringList &lines);

private:
    Status headerValue(int n, const QString &key, const QString &value);
    Status accountValue(int n, const QString &key, const QString &value);
    Status documentValue(int n, const QString &key, const QString &value);
    Status endDocument();
    Result<QDate> date(int n, const QString &value);
    Result<std::optional<Money>> balance(int n, const QString &value);

    enum class Section { Header, Account, Document };
    // A new section opens only from Header, and each end key returns the parser to Header.
    Section m_section = Section::Header;
    // Line where the open section started, named in the message when that section is left
    // unfinished.
    int m_sectionLine = 0;
    BankStatement m_st;
    BankDocument m_doc;
    // Whether the open document has had a non-empty Номер, Дата and Сумма; endDocument refuses the
    // document without all three.
    bool m_hasNumber = false, m_hasDate = false, m_hasSum = false;
    // Both payer keys are kept until the document ends, since either may come first; endDocument
    // then prefers Плательщик1.
    QString m_payer1, m_payer;
    AccountBalance m_balance;
};

Result<QDate> Parser::date(int n, const QString &value)
{
    if (const auto d = parseDate(value)) return *d;
    return refusal(QStringLiteral("Дата «%1» в строке %2 не читается: нужна дата вида 05.03.2026.").arg(value.left(40)).arg(n));
}

Result<std::optional<Money>> Parser::balance(int n, const QString &value)
{
    // An empty balance value is a key that is present with no amount: the slot becomes an empty
    // optional rather than a refusal.
    if (value.isEmpty()) return std::optional<Money>();
    if (const auto m = statementSum(value)) return std::optional<Money>(*m);
    return refusal(QStringLiteral("Сумма «%1» в строке %2 не читается: нужна сумма вида 1500.00.").arg(value.left(40)).arg(n));
}

Status Parser::headerValue(int n, const QString &key, const QString &value)
{
    // Keys other than these four are ignored in the header.
    if (key == QStringLiteral("ВерсияФормата")) m_st.version = value;
    else if (key == QStringLiteral("РасчСчет")) {
        // Each non-empty РасчСчет is appended, repeats included.
        if (!value.isEmpty()) m_st.accounts << value;
    } else if (key == QStringLiteral("ДатаНачала") || key == QStringLiteral("ДатаКонца")) {
        // An empty date leaves the bound invalid, and run may later fill it from the documents.
        if (value.isEmpty()) return {};
        auto d = date(n, value);
        if (!d) return d.status();
        (key == QStringLiteral("ДатаНачала") ? m_st.from : m_st.to) = *d;
    }
    return {};
}

Status Parser::accountValue(int n, const QString &key, const QString &value)
{
    if (key == QStringLiteral("РасчСчет")) m_balance.account = value;
    else if (key == QStringLiteral("ДатаНачала") || key == QStringLiteral("ДатаКонца")) {
        if (value.isEmpty()) return {};
        auto d = date(n, value);
        if (!d) return d.status();
        (key == QStringLiteral("ДатаНачала") ? m_balance.from : m_balance.to) = *d;
    } else {
        // Picks which of the four balance fields the key fills. Any other key gives no slot and is
        // ignored, and the value is parsed only for a known key.
        std::optional<Money> *slot = key == QStringLiteral("НачальныйОстаток") ? &m_balance.opening
                                     : key == QStringLiteral("ВсегоПоступило") ? &m_balance.incoming
                                     : key == QStringLiteral("ВсегоСписано")   ? &m_balance.outgoing
                                     : key == QStringLiteral("КонечныйОстаток") ? &m_balance.closing
                                                                                : nullptr;
        if (!slot) return {};
        auto m = balance(n, value);
        if (!m) return m.status();
        *slot = *m;
    }
    return {};
}

Status Parser::documentValue(int n, const QString &key, const QString &value)
{
    BankDocument &d = m_doc;
    if (key == QStringLiteral("Номер")) {
        if (value.isEmpty()) return {};
        // The value must be a whole number from 1 to 999999999, so it always fits the int field;
        // "0", "12a", "+5" and "1234567890" are refused.
        bool ok = false;
        const qint64 number = value.toLongLong(&ok);
        // Платёжка keeps the number as a whole number; a letter in it is no number of ours.
        if (!ok || number < 1 || number > 999999999 || value.startsWith(u'+'))
            return refusal(QStringLiteral("Номер документа «%1» в строке %2 не является целым числом.").arg(value.left(40)).arg(n));
        d.number = int(number);
        m_hasNumber = true;
    } else if (key == QStringLiteral("Дата")) {
        // An empty Дата leaves m_hasDate false, so a document with only "Дата=" is refused at its
        // end as having no date.
        if (value.isEmpty()) return {};
        auto v = date(n, value);
        if (!v) return v.status();
        d.date = *v;
        m_hasDate = true;
    } else if (key == QStringLiteral("Сумма")) {
        if (value.isEmpty()) return {};
        const auto m = statementSum(value);
        if (!m) return refusal(QStringLiteral("Сумма «%1» в строке %2 не читается: нужна сумма вида 1500.00.").arg(value.left(40)).arg(n));
        // A sum of "0.00" or "0" passes the form check and is refused here.
        if (m->isZero()) return refusal(QStringLiteral("Сумма документа в строке %1 равна нулю.").arg(n));
        d.sum = *m;
        m_hasSum = true;
    } else if (key == QStringLiteral("ДатаПоступило")) {
        if (value.isEmpty()) return {};
        auto v = date(n, value);
        if (!v) return v.status();
        // ДатаПоступило is optional: an empty value leaves received invalid and sets no flag.
        d.received = *v;
    } else if (key == QStringLiteral("ПлательщикСчет")) d.payerAccount = value;
    else if (key == QStringLiteral("ПлательщикИНН")) d.payerInn = value;
    else if (key == QStringLiteral("Плательщик1")) m_payer1 = value;
    else if (key == QStringLiteral("Плательщик")) m_payer = value;
    else if (key == QStringLiteral("ПолучательСчет")) d.recipientAccount = value;
    else if (key == QStringLiteral("ПолучательИНН")) d.recipientInn = value;
    else if (key == QStringLiteral("НазначениеПлатежа")) d.purpose = value;
    // Keys not listed above are ignored inside a document.
    return {};
}

Status Parser::endDocument()
{
    const int start = m_doc.line;
    auto missing = [start](const char *what) {
        return refusal(QStringLiteral("В документе, начатом в строке %1, нет %2.").arg(start).arg(QString::fromUtf8(what)));
    };
    // The checks run in this order, so a document lacking both its number and its sum is reported
    // as lacking its number.
    if (!m_hasNumber) return missing("номера (Номер=)");
    if (!m_hasDate) return missing("даты (Дата=)");
    if (!m_hasSum) return missing("суммы (Сумма=)");
    // With Плательщик1=A and Плательщик=B the payer is A; with Плательщик1 empty or absent it is
    // B.
    m_doc.payer = m_payer1.isEmpty() ? m_payer : m_payer1;
    m_st.documents << m_doc;
    return {};
}

Result<BankStatement> Parser::run(const QStringList &lines)
{
    // A section left open: `next` is the line that came instead of its end (0: the file ended).
    auto unfinished = [this](int next, const QString &instead) {
        const bool doc = m_section == Section::Document;
        QString text = QStringLiteral("%1, начатый в строке %2, не закончен строкой «%3»")
                           .arg(doc ? QStringLiteral("Документ") : QStringLiteral("Раздел счёта"))
                           .arg(m_sectionLine)
                           .arg(doc ? QStringLiteral("КонецДокумента") : QStringLiteral("КонецРасчСчет"));
        text += next > 0 ? QStringLiteral(": в строке %1 уже «%2».").arg(next).arg(instead)
                         : QStringLiteral(": файл выписки обрезан.");
        return refusal(text);
    };
    // Number of the last non-empty line, used in the message about a file without КонецФайла; it
    // stays 1 when all later lines are blank.
    int last = 1;
    // Index 0 is the line parseBankStatement has already checked; n is the 1-based line number
    // used in every message.
    for (int i = 1; i < lines.size(); ++i) {
        const int n = i + 1;
        const QString line = lines[i].trimmed();
        if (line.isEmpty()) continue;
        last = n;
        // A line without '=' has the whole line as key and an empty value, which is how the bare
        // section keys are read. "Сумма = 1500.00" gives key "Сумма" and value "1500.00";
        // "КонецДокумента" gives that key and an empty value.
        const qsizetype eq = line.indexOf(u'=');
        const QString key = eq < 0 ? line : line.left(eq).trimmed();
        const QString value = eq < 0 ? QString() : line.mid(eq + 1).trimmed();

        if (key == QStringLiteral("КонецФайла")) {
            if (m_section != Section::Header) return unfinished(n, key);
            // When the header lacks either bound, both bounds are widened over the document dates.
            // With only ДатаНачала=01.03.2026 and documents of 28.02.2026 and 05.03.2026, from
            // becomes 28.02.2026 and to becomes 05.03.2026; with no documents both stay as they
            // were.
            if (!m_st.from.isValid() || !m_st.to.isValid())
                for (const BankDocument &d : std::as_const(m_st.documents)) {
                    if (!m_st.from.isValid() || d.date < m_st.from) m_st.from = d.date;
                    if (!m_st.to.isValid() || d.date > m_st.to) m_st.to = d.date;
                }
            return m_st;
        }
        // Sections do not nest: a section start seen inside an open section is refused as leaving
        // the open one unfinished.
        if (key == QStringLiteral("СекцияДокумент") || key == QStringLiteral("СекцияРасчСчет")) {
            if (m_section != Section::Header) return unfinished(n, key);
            m_sectionLine = n;
            if (key == QStringLiteral("СекцияДокумент")) {
                m_section = Section::Document;
                // Everything the previous document left is cleared here, so no field or flag
                // carries over into the next one.
                m_doc = BankDocument();
                m_doc.line = n;
                // The text after the '=' of СекцияДокумент is the document kind, such as
                // "Платежное поручение".
                m_doc.kind = value;
                m_hasNumber = m_hasDate = m_hasSum = false;
                m_payer1.clear();
                m_payer.clear();
            } else {
                m_section = Section::Account;
                m_balance = AccountBalance();
            }
            continue;
        }
        if (key == QStringLiteral("КонецДокумента")) {
            if (m_section != Section::Document)
                return refusal(QStringLiteral("Строка %1: «КонецДокумента» без начала документа.").arg(n));
            // A document is appended only if it has its number, date and sum; otherwise reading
            // stops here.
            if (Status st = endDocument(); !st) return st;
            m_section = Section::Header;
            continue;
        }
        if (key == QStringLiteral("КонецРасчСчет")) {
            if (m_section != Section::Account)
                return refusal(QStringLiteral("Строка %1: «КонецРасчСчет» без начала раздела счёта.").arg(n));
            // Every account section is kept, even one with no fields. Its account joins the list
            // only when it is non-empty and not already there by exact text.
            m_st.balances << m_balance;
            if (!m_balance.account.isEmpty() && !m_st.accounts.contains(m_balance.account)) m_st.accounts << m_balance.account;
            m_section = Section::Header;
            continue;
        }
        // Reached only by lines that are none of the section keys; a bare word in the header or in
        // a section is refused.
        if (eq < 0)
            return refusal(QStringLiteral("Строка %1 не читается: «%2» — не запись вида «Ключ=Значение».").arg(n).arg(line.left(60)));
        Status st;
        // Each section reads its keys through its own method, and an error from any of them stops
        // the whole reading.
        switch (m_section) {
        case Section::Header: st = headerValue(n, key, value); break;
        case Section::Account: st = accountValue(n, key, value); break;
        case Section::Document: st = documentValue(n, key, value); break;
        }
        if (!st) return st;
    }
    // The lines ran out without КонецФайла: an open section is reported first, otherwise the file
    // is called cut.
    if (m_section != Section::Header) return unfinished(0, QString());
    return refusal(QStringLiteral("Файл выписки обрезан: нет строки «КонецФайла» (последняя строка — %1).").arg(last));
}

} // namespace

Result<BankStatement> parseBankStatement(const QByteArray &bytes)
{
    // Split on LF only; the CR of a CRLF line end is removed later when each line is trimmed.
    const QList<QByteArray> raw = bytes.split('\n');
    QByteArray first = raw.value(0).trimmed();
    // A UTF-8 byte-order mark before the signature is tolerated.
    if (first.startsWith("\xEF\xBB\xBF")) first = first.mid(3).trimmed();
    if (first != "1CClientBankExchange")
        return refusal(QStringLiteral("Файл не является выпиской банка: его строка 1 не «1CClientBankExchange»."));

    // The header names its own encoding in a Russian key: the key is read in each encoding the
    // statement may have, and must be readable in the one it names.
    const Codepage *named = nullptr;
    // The loop stops at the first line that carries the encoding key, so any later Кодировка line
    // is never looked at.
    for (int i = 1; i < raw.size() && !named; ++i) {
        const QByteArray line = raw[i].trimmed();
        const Codepage *readable = nullptr;
        QString text;
        for (const Codepage *c : {&kWindows, &kDos}) {
            text = decoded(line, c->codec);
            if (text.startsWith(kEncodingKey)) {
                readable = c;
                break;
            }
        }
        // A key readable only as UTF-8 still has its value checked, but readable stays null, so
        // even a supported name is then refused as not matching.
        if (!readable) {
            text = QString::fromUtf8(line);
            if (!text.startsWith(kEncodingKey)) continue;
        }
        const QString value = text.mid(kEncodingKey.size()).trimmed();
        // The declared name is matched regardless of case, so "windows" and "dos" both count.
        for (const Codepage *c : {&kWindows, &kDos})
            if (value.compare(QString::fromLatin1(c->declared), Qt::CaseInsensitive) == 0) named = c;
        if (!named)
            return refusal(QStringLiteral("Кодировка «%1» в строке %2 не поддерживается: выписка читается в кодировке Windows "
                                          "или DOS.")
                               .arg(value.left(40))
                               .arg(i + 1));
        if (named != readable)
            return refusal(QStringLiteral("Строка %1: текст выписки записан не в кодировке «%2», указанной в ней.")
                               .arg(i + 1)
                               .arg(value));
    }
    if (!named) return refusal(QStringLiteral("В выписке нет строки «Кодировка=»: неизвестно, как читать её текст."));
    // Only now is the whole file decoded, in the codec the header named, and then split into lines
    // for the parser.
    QStringDecoder decoder(named->codec);
    if (!decoder.isValid())
        return refusal(QStringLiteral("Программа собрана без кодировки %1: выписку прочитать нельзя.").arg(QString::fromLatin1(named->codec)));
    const QString text = decoder(bytes);
    Parser p;
    auto st = p.run(text.split(u'\n'));
    if (!st) return st.status();
    BankStatement out = *st;
    // The encoding is reported by its declared name, "Windows" or "DOS", not by the codec name.
    out.encoding = QString::fromLatin1(named->declared);
    return out;
}

QString statementPeriod(const BankStatement &s)
{
    // Both bounds invalid gives an empty string; equal bounds, or only from valid, gives that one
    // date; only to valid gives to; otherwise the result is from, an en dash, then to.
    if (!s.from.isValid() && !s.to.isValid()) return {};
    if (s.from == s.to || !s.to.isValid()) return formatDate(s.from);
    if (!s.from.isValid()) return formatDate(s.to);
    return formatDate(s.from) + QChar(0x2013) + formatDate(s.to);
}

bool sameAccount(const QString &a, const QString &b)
{
    auto bare = [](const QString &s) {
        QString out;
        for (QChar c : s)
            if (!c.isSpace()) out += c;
        return out;
    };
    const QString x = bare(a);
    // Whitespace is dropped from both sides before comparing, so "40702 810" and "40702810" match,
    // while two blank or empty strings never do.
    return !x.isEmpty() && x == bare(b);
}

// "по дог.17" and "договору № 17 от 01.02.2025" each give 17. "договор 01.02.2025" gives nothing,
// because without "от" the date's digits are followed by a dot and a digit, which the lookahead
// rejects.
QList<int> contractNumbersIn(const QString &purpose)
{
    // The word (договор in any case form, or дог), an optional "от <date>", an optional number
    // sign, then the number; a number that runs on into a date or a fraction is no contract.
    static const QRegularExpression form(
        QStringLiteral("(?<!\\p{L})(?:договор\\p{L}*|дог)\\.?"
                       "(?:\\s*от\\s*\\d{1,2}\\.\\d{1,2}\\.\\d{2,4}\\s*(?:г\\.?)?)?"
                       "\\s*(?:№|N(?!\\p{L})|#)?\\s*(\\d{1,9})(?!\\d|[./-]\\d)"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    QList<int> out;
    // Zero is dropped and a repeat keeps its first position: "дог 5, договор 17, дог. №5" gives
    // [5, 17].
    for (auto it = form.globalMatch(purpose); it.hasNext();) {
        const int n = it.next().captured(1).toInt();
        if (n > 0 && !out.contains(n)) out << n;
    }
    return out;
}

} // namespace mirav::payments
