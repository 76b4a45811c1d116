#include "letterform.h"

#include "layoutbuilder.h"
#include "paginator.h"
#include "textmetrics.h"

namespace mirav::documents {

using namespace report;

namespace {
constexpr int kBandWidth = px(681);
const char *const kLetterhead[] = {"FirmName", "Phone", "Address", "Account", "Corr", "Tax", "Rule", "Logo"};
// The two columns of lines under the firm's name, top to bottom, and where they stand.
const char *const kColumns[2][3] = {{"Phone", "Address", "Email"}, {"Account", "Corr", "Tax"}};
constexpr int kLinesTop = px(32);
constexpr int kLineStep = px(16);
constexpr int kRuleTop = px(92);
constexpr double kLinePoints = 7;

// The firm's name sizes itself to its text; a name too long for the page's width is set smaller
// instead of running past its edge.
void fitName(Element &e, const QString &text)
{
    e.setText(text);
    FontSpec f = e.font();
    f.size = 14;
    TextMetrics &tm = TextMetrics::instance();
    while (f.size > 5 && tm.width(tm.face(f), text) > e.box().width) f.size -= 0.5;
    e.setFont(f);
}

// A line too long for its column wraps onto a second line and the lines under it move down.
// Only a column that would then reach the rule is set smaller, all of it alike.
void stackColumn(Layout &l, const char *const (&names)[3])
{
    TextMetrics &tm = TextMetrics::instance();
    for (double points = kLinePoints;; points -= 0.5) {
        int y = kLinesTop;
        int bottom = y;
        for (const char *name : names) {
            Element &e = l.element(QString::fromUtf8(name));
            if (!e.isVisible()) continue;
            e.setFontSize(points);
            e.setTop(y);
            const ElementText set = elementText(e, e.text());
            const int lines = static_cast<int>(set.lines.size());
            const int lineHeight = tm.face(set.font).lineHeight;
            bottom = y + lines * lineHeight;
            y += kLineStep + (lines - 1) * lineHeight;
        }
        if (bottom < kRuleTop || points <= 5) return;
    }
}
} // namespace

QString letterDateLine(const QString &date, const QVariant &number)
{
    return QStringLiteral("от ") + date + QStringLiteral("г.   № ") + (number.isNull() ? QString() : QString::number(number.toLongLong()));
}

QStringList letterBody(const QString &text, bool guarantee, const QString &director, const QString &chiefAccountant)
{
    QString t = text;
    t.remove(u'\r');
    QStringList body = t.isEmpty() ? QStringList() : t.split(u'\n');
    const QString blank = QStringLiteral(" ");
    body << blank;
    if (guarantee) body << QStringLiteral("    Оплату гарантируем. ") << blank;
    body << blank << blank;
    body << QStringLiteral("Директор") + QString(84, u' ') + director;
    body << blank << blank << blank;
    if (guarantee) body << QStringLiteral("Гл. бухгалтер") + QString(78, u' ') + chiefAccountant;
    body << blank;
    body << QString(53, u' ') + QStringLiteral("М.П.");
    return body;
}

Layout buildIshodPismo()
{
    LayoutBuilder b(QStringLiteral("IshodPismo"));
    b.title(QStringLiteral("Исходящее письмо")).margins(mm(15), mm(10), mm(15), mm(15)).reads({QStringLiteral("Rekvesit")})
        .font(QStringLiteral("Verdana"), 7);
    b.band(BandKind::Title, QStringLiteral("QRBand1"), px(624));
    // In stacking order: each later element is drawn over the earlier ones.
    b.text(QStringLiteral("FirmName"), {px(72), 0, kBandWidth - px(72), px(23)}, QString()).size(14);
    b.text(QStringLiteral("Phone"), {px(72), px(32), px(258), px(13)}, QString()).wrap();
    b.text(QStringLiteral("Address"), {px(72), px(48), px(258), px(13)}, QString()).wrap();
    b.text(QStringLiteral("Account"), {px(334), px(32), px(347), px(13)}, QString()).wrap();
    b.text(QStringLiteral("Corr"), {px(334), px(48), px(347), px(13)}, QString()).wrap();
    b.text(QStringLiteral("DateNumber"), {0, px(112), px(681), px(15)}, QStringLiteral("от \"___\" _____________ 200__ г.  № _____"))
        .size(8).bold();
    b.text(QStringLiteral("Tax"), {px(334), px(64), px(347), px(13)}, QString()).wrap();
    b.rect(QStringLiteral("Rule"), {0, px(92), kBandWidth, px(3)}).frame({false, true, false, true});
    b.text(QStringLiteral("Email"), {px(72), px(64), px(258), px(13)}, QString()).wrap();
    b.textBlock(QStringLiteral("Body"), {px(40), px(295), px(601), px(321)}, {}).size(10).wrap();
    b.text(QStringLiteral("Recipient"), {px(456), px(191), px(225), px(81)}, QString()).size(10).wrap();
    b.pictureField(QStringLiteral("Logo"), {0, 0, px(57), px(49)}, QStringLiteral("Rekvesit"), QStringLiteral("Логотип")).stretchImage();
    return b.build();
}

Layout buildLetters(const QString &name, const QString &source)
{
    const Layout letter = buildIshodPismo();
    Layout l(name);
    l.setTitle(letter.title());
    l.page() = letter.page();
    l.setDatasets(letter.datasets());
    l.setDataSource(source);
    for (const Band &b : letter.bands()) {
        Band each(BandKind::Detail, b.name(), b.height());
        each.setForceNewPage(true);
        each.elements() = b.elements();
        l.bands() << each;
    }
    return l;
}

void prepareLetter(Layout &l, Dataset &firm, const Letter &letter)
{
    const auto f = [&firm](const char *name) { return firm.text(QString::fromUtf8(name)); };
    const bool head = firm.value(QStringLiteral("ЗаголовокПисьма")).toBool();
    for (const char *name : kLetterhead) l.element(QString::fromUtf8(name)).setVisible(head);
    const QString email = f("Email");
    l.element(QStringLiteral("Email")).setVisible(head && !email.trimmed().isEmpty());

    fitName(l.element(QStringLiteral("FirmName")), f("Название"));
    l.element(QStringLiteral("Phone")).setText(QStringLiteral("Телефон: ") + f("Телефон"));
    l.element(QStringLiteral("Address")).setText(QStringLiteral("Адрес: ") + f("Адрес"));
    l.element(QStringLiteral("Account")).setText(QStringLiteral("Р/с.: ") + f("РасС") + QStringLiteral(" в ") + f("Банк"));
    l.element(QStringLiteral("Corr")).setText(QStringLiteral("К/с.: ") + f("КорС") + QStringLiteral(", БИК ") + f("Бик"));
    l.element(QStringLiteral("Tax")).setText(QStringLiteral("ИНН ") + f("ИНН") + QStringLiteral(", КПП ") + f("КПП"));
    l.element(QStringLiteral("Email")).setText(QStringLiteral("E-mail: ") + email);
    for (const auto &column : kColumns) stackColumn(l, column);

    l.element(QStringLiteral("DateNumber")).setText(letterDateLine(letter.date, letter.number));
    l.element(QStringLiteral("Recipient")).setText(letter.recipient);
    (void)l.element(QStringLiteral("Body")).setLines(letterBody(letter.text, letter.guarantee, f("Директор"), f("ГлавБух")));
}

} // namespace mirav::documents
