// A bank statement file as a client-bank program exports it, or anything else a user picks in the
// file dialog: refused with a message naming a line, or read into documents whose sums, numbers
// and dates are those its lines write.

#include "bankstatement.h"
#include "dates.h"
#include "fuzzsupport.h"

#include <QRegularExpression>
#include <QStringDecoder>

using namespace mirav;
using namespace mirav::payments;

namespace {

// What a document section writes under a key: the last non-empty value, as the reader keeps it.
QString lastValue(const QStringList &section, const QString &key)
{
    QString out;
    for (const QString &raw : section) {
        const QString line = raw.trimmed();
        const qsizetype eq = line.indexOf(u'=');
        if (eq < 0 || line.left(eq).trimmed() != key) continue;
        const QString value = line.mid(eq + 1).trimmed();
        if (!value.isEmpty()) out = value;
    }
    return out;
}

// "1500.5" as ten-thousandths of a rouble, worked out here digit by digit.
qint64 ticks(const QString &sum)
{
    const QString whole = sum.section(u'.', 0, 0), fraction = (sum.section(u'.', 1) + QStringLiteral("0000")).left(4);
    qint64 t = 0;
    for (QChar c : whole + fraction) t = t * 10 + (c.unicode() - u'0');
    return t;
}

void checkDocuments(const QByteArray &file, const BankStatement &st)
{
    FUZZ_CHECK(st.encoding == u"Windows" || st.encoding == u"DOS", st.encoding);
    QStringDecoder decoder(st.encoding == u"DOS" ? "IBM866" : "windows-1251");
    const QStringList lines = QString(decoder(file)).split(u'\n');
    int previous = 0;
    for (const BankDocument &d : st.documents) {
        FUZZ_CHECK(d.line > previous && d.line <= lines.size(), QString::number(d.line));
        previous = d.line;
        FUZZ_CHECK(lines[d.line - 1].trimmed().startsWith(QStringLiteral("СекцияДокумент")), lines[d.line - 1]);
        QStringList section;
        for (int i = d.line; i < lines.size() && lines[i].section(u'=', 0, 0).trimmed() != u"КонецДокумента"; ++i)
            section << lines[i];

        const QString sum = lastValue(section, QStringLiteral("Сумма"));
        static const QRegularExpression sumForm(QStringLiteral("\\A[0-9]{1,15}(\\.[0-9]{1,2})?\\z"));
        FUZZ_CHECK(sumForm.match(sum).hasMatch(), QStringLiteral("строка %1: Сумма=%2").arg(d.line).arg(sum));
        FUZZ_CHECK(d.sum.ticks() == ticks(sum) && d.sum.ticks() > 0,
                   QStringLiteral("строка %1: Сумма=%2 прочитана как %3").arg(d.line).arg(sum, d.sum.toShort()));
        const QString number = lastValue(section, QStringLiteral("Номер"));
        FUZZ_CHECK(d.number > 0 && QString::number(d.number) == QString::number(number.toLongLong()) && !number.startsWith(u'+'),
                   QStringLiteral("строка %1: Номер=%2 прочитан как %3").arg(d.line).arg(number).arg(d.number));
        const QString date = lastValue(section, QStringLiteral("Дата"));
        FUZZ_CHECK(formatDate(d.date) == date, QStringLiteral("строка %1: Дата=%2 прочитана как %3").arg(d.line).arg(date, formatDate(d.date)));

        // The contract numbers a purpose names are written in it.
        for (int n : contractNumbersIn(d.purpose))
            FUZZ_CHECK(n > 0 && d.purpose.contains(QString::number(n)), QStringLiteral("%1 в «%2»").arg(n).arg(d.purpose));
    }
    if (!st.documents.isEmpty()) FUZZ_CHECK(st.from.isValid() && st.to.isValid(), statementPeriod(st));
    (void)statementPeriod(st);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::startApplication();
    const QByteArray file = fuzz::bytes(data, size);
    const Result<BankStatement> st = parseBankStatement(file);
    if (!st) {
        // Every refusal says where: the line, or the key the file lacks.
        static const QRegularExpression where(QStringLiteral("строк\\w*\\W{1,4}\\d+|нет строки «Кодировка=»"),
                                              QRegularExpression::UseUnicodePropertiesOption |
                                                  QRegularExpression::CaseInsensitiveOption);
        FUZZ_CHECK(where.match(st.status().message()).hasMatch(), st.status().message());
        return 0;
    }
    checkDocuments(file, *st);
    return 0;
}
