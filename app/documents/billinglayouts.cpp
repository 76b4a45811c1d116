// The layouts of the five billing forms. Every line of particulars is a band of its own, so that a
// long name or address wraps without covering the line under it.

#include "billingforms.h"
#include "layoutbuilder.h"

namespace mirav::documents {

using namespace report;

namespace {

QString s(const char16_t *text) { return QString::fromUtf16(text); }

constexpr int kWidth = mm(190);   // between the margins
constexpr int kLine = mm(4.2);    // one line of 8-point text
constexpr int kRow = mm(5);       // a table row

const QString kRekvesit = QStringLiteral("Rekvesit");
const QString kKlient = QStringLiteral("Klient");
const QString kSchet = QStringLiteral("Schet");

LayoutBuilder form(const QString &name, const QString &title)
{
    LayoutBuilder b(name);
    b.title(title)
        .margins(mm(12), mm(10), mm(8), mm(10))
        .dataSource(QStringLiteral("ReportSchet"))
        .reads({kRekvesit, kKlient, kSchet})
        .font(QStringLiteral("Arial"), 8);
    return b;
}

// A band holding one line: a label, and after it a value (added by the caller) that wraps.
void lineBand(LayoutBuilder &b, const QString &band, const QString &label, int labelWidth, int height = mm(4.6))
{
    b.band(BandKind::Title, band, height);
    if (!label.isEmpty()) b.text(QString(), {0, mm(0.3), labelWidth, kLine}, label);
}

// A field of the firm record.
void firmField(LayoutBuilder &b, const QString &name, int x, int width, const QString &field, int y = mm(0.3))
{
    b.field(name, {x, y, width, kLine}, kRekvesit, field).wrap();
}

struct Column {
    const char16_t *name;    // element of the row's cell
    double width;            // mm
    const char16_t *title;
    const char16_t *expr;    // the cell's expression
    Align align;
};

// Column titles boxed and bold on top of every page, then one ruled row per line of the document.
void table(LayoutBuilder &b, const QVector<Column> &columns, double titleHeight)
{
    b.band(BandKind::ColumnHeader, QStringLiteral("Columns"), mm(titleHeight));
    int x = 0;
    for (const Column &c : columns) {
        const int w = mm(c.width);
        b.text(QStringLiteral("t") + QString::fromUtf16(c.name), {x, 0, w, mm(titleHeight)}, QString::fromUtf16(c.title))
            .size(7).bold().wrap().center().frame(Sides::all()).stretchToBand();
        x += w;
    }
    Q_ASSERT(x == kWidth);
    b.band(BandKind::Detail, QStringLiteral("Lines"), kRow);
    x = 0;
    for (const Column &c : columns) {
        const int w = mm(c.width);
        b.expression(QString::fromUtf16(c.name), {x, 0, w, kRow}, QString::fromUtf16(c.expr))
            .frame(Sides::all()).stretchToBand();
        // Names wrap; figures never break, and a figure too wide for its column shows as cut.
        if (c.align == Align::Left) b.wrap();
        else b.fixed();
        if (c.align == Align::Center) b.center();
        else if (c.align == Align::Right) b.right();
        x += w;
    }
}

// "ВСЕГО К ОПЛАТЕ: " and the totals line, which its band's handler writes; the hidden total.
void totalsBand(LayoutBuilder &b, const QString &band, const QString &label, const QString &line, const QString &total,
                int labelWidth = mm(30))
{
    b.band(BandKind::Summary, band, mm(8));
    b.text(QStringLiteral("Vsego"), {0, mm(2), labelWidth, kLine}, label).bold();
    b.text(line, {labelWidth, mm(2), kWidth - labelWidth, kLine}, QString()).bold().underline().wrap();
    b.expression(total, {0, 0, mm(20), kLine}, s(u"sum([Итог])")).hidden();
}

// A signature line with a caption under it.
void signature(LayoutBuilder &b, int x, int y, int width, const QString &caption = QString())
{
    b.hline(QString(), {x, y, width, 0});
    if (!caption.isEmpty()) b.text(QString(), {x, y + mm(0.5), width, mm(3)}, caption).size(6).center();
}

// A boxed cell of a bank form.
void cell(LayoutBuilder &b, const QString &name, Box box, const QString &text)
{
    b.text(name, box, text).wrap().frame(Sides::all());
}

} // namespace

// ---- Invoice ---------------------------------------------------------------------------------

Layout buildShet()
{
    LayoutBuilder b = form(QStringLiteral("Shet"), s(u"Счёт - фактура и Акт"));

    // Each copy on a page of its own.
    b.band(BandKind::Title, QStringLiteral("QRBand1"), mm(19)).forceNewPage();
    b.text(QStringLiteral("nmCshetFactura"), {0, mm(5), mm(104), mm(6)}, QString()).size(12).bold().wrap();
    b.textBlock(QStringLiteral("Prilozhenie"), {mm(106), 0, mm(84), mm(17)},
                {s(u"Приложение №1"),
                 s(u" к Правилам ведения журналов учёта полученных и выставленных счёт-фактур,"),
                 s(u" книг покупок и книг продаж при расчётах по налогу на добавленную стоимость,"),
                 s(u" утверждёнными постановлением Правительства Российской Федерации от 2 декабря 2000 г. № 914"),
                 s(u"(в редакции постановлений Российской Федерации от 15 марта 2001 г. №189 от 27 июля 2002 г. №575))")})
        .size(5.5).wrap();

    lineBand(b, QStringLiteral("Prodavec"), s(u"Продавец:"), mm(22));
    firmField(b, QStringLiteral("FirmName"), mm(22), kWidth - mm(22), s(u"Название"));
    b.bold();
    lineBand(b, QStringLiteral("FirmAdres"), s(u"Адрес:"), mm(22));
    firmField(b, QStringLiteral("FirmAdres"), mm(22), kWidth - mm(22), s(u"Адрес"));
    lineBand(b, QStringLiteral("FirmInn"), s(u"ИНН:"), mm(22));
    firmField(b, QStringLiteral("FirmInn"), mm(22), mm(60), s(u"ИНН"));
    b.text(QString(), {mm(85), mm(0.3), mm(12), kLine}, s(u"КПП:"));
    firmField(b, QStringLiteral("FirmKpp"), mm(97), mm(60), s(u"КПП"));
    lineBand(b, QStringLiteral("FirmScheta"), s(u"Р/с.:"), mm(22));
    firmField(b, QStringLiteral("FirmRasS"), mm(22), mm(60), s(u"РасС"));
    b.text(QString(), {mm(85), mm(0.3), mm(12), kLine}, s(u"К/с.:"));
    firmField(b, QStringLiteral("FirmKorS"), mm(97), kWidth - mm(97), s(u"КорС"));
    lineBand(b, QStringLiteral("FirmBank"), s(u"БИК:"), mm(22));
    firmField(b, QStringLiteral("FirmBik"), mm(22), mm(60), s(u"Бик"));
    b.text(QString(), {mm(85), mm(0.3), mm(12), kLine}, s(u"Банк:"));
    firmField(b, QStringLiteral("FirmBankName"), mm(97), kWidth - mm(97), s(u"Банк"));

    lineBand(b, QStringLiteral("Gruzootpravitel"), s(u"Грузоотправитель и его адрес:"), mm(46), mm(6));
    b.expression(QStringLiteral("Gruzootpravitel"), {mm(46), mm(0.3), kWidth - mm(46), kLine},
                 s(u"[Rekvesit.Название] + '  ' + [Rekvesit.Адрес]"))
        .wrap();
    lineBand(b, QStringLiteral("Gruzopoluchatel"), s(u"Грузополучатель и его адрес:"), mm(46));
    b.expression(QStringLiteral("Gruzopoluchatel"), {mm(46), mm(0.3), kWidth - mm(46), kLine},
                 s(u"[Имя]+'  адрес: '+[Адрес]"))
        .wrap();
    lineBand(b, QStringLiteral("PlatDok"), QString(), 0, mm(6));
    b.text(QStringLiteral("Kplot"), {0, mm(1), kWidth, kLine}, QString()).wrap();

    lineBand(b, QStringLiteral("Pokupatel"), s(u"Покупатель: "), mm(22));
    b.expression(QStringLiteral("Pokupatel"), {mm(22), mm(0.3), kWidth - mm(22), kLine}, s(u"[Имя]"))
        .bold().underline().wrap();
    lineBand(b, QStringLiteral("PokupatelAdres"), QString(), 0);
    b.expression(QStringLiteral("PokupatelAdres"), {0, mm(0.3), kWidth, kLine}, s(u"'Адрес: ' + [Адрес]")).wrap();
    lineBand(b, QStringLiteral("PokupatelInn"), QString(), 0, mm(7));
    b.expression(QStringLiteral("PokupatelInn"), {0, mm(0.3), kWidth, kLine},
                 s(u"'Идентификационный номер покупателя (ИНН): ' + [ИНН]"))
        .wrap();

    table(b,
          {{u"Nomer", 8, u"№", u"sum(1)+'.'", Align::Center},
           {u"Usluga", 50, u"Наименование товара или услуги", u"'  ' + [Услуги]", Align::Left},
           {u"EdIzm", 10, u"Ед. Изм.", u"'шт.'", Align::Center},
           {u"Kolvo", 11, u"Кол-во", u"[Количество]", Align::Center},
           {u"Cena", 18, u"Цена", u"[Стоимость]", Align::Right},
           {u"BezNaloga", 19, u"Сумма без налога", u"[СуммаБезНалога]", Align::Right},
           {u"Nds", 12, u"Налог. ставка", u"[нНДС] + '%'", Align::Center},
           {u"NdsSum", 17, u"Сумма налога", u"[СуммаНалога]", Align::Right},
           {u"SNalogom", 19, u"Сумма с учётом налога", u"[СуммаСНалогом]", Align::Right},
           {u"Strana", 13, u"Страна происх.", u"'россия'", Align::Center},
           {u"Deklaracia", 13, u"Номер груз. таможен. деклар.", u"'-----'", Align::Center}},
          14);

    totalsBand(b, QStringLiteral("QRBand3"), s(u"ВСЕГО К ОПЛАТЕ: "), QStringLiteral("SummaSchet1"), QStringLiteral("ItogSum"));

    b.band(BandKind::Summary, QStringLiteral("Podpisi"), mm(32));
    b.text(QString(), {0, mm(6), mm(40), kLine}, s(u"Руководитель организации"));
    signature(b, mm(40), mm(10), mm(28), s(u"(подпись)"));
    b.expression(QStringLiteral("Direktor"), {mm(69), mm(6), mm(30), kLine}, s(u"'/' + [Rekvesit.Директор] + '/'")).fixed();
    b.text(QString(), {mm(101), mm(6), mm(22), kLine}, s(u"Гл. бухгалтер"));
    signature(b, mm(123), mm(10), mm(28), s(u"(подпись)"));
    b.expression(QStringLiteral("GlavBuh"), {mm(152), mm(6), mm(38), kLine}, s(u"'/' + [Rekvesit.ГлавБух] + '/'")).fixed();
    b.text(QString(), {0, mm(20), mm(12), kLine}, s(u"Выдал"));
    signature(b, mm(12), mm(24), mm(50));
    b.text(QString(), {mm(70), mm(20), mm(12), kLine}, s(u"М.П."));
    signature(b, mm(101), mm(24), mm(50), s(u"(подпись ответственного лица)"));
    return b.build();
}

// ---- Act -------------------------------------------------------------------------------------

Layout buildAkt()
{
    LayoutBuilder b = form(QStringLiteral("Akt"), s(u"Акт проведённых работ"));

    // The second copy follows the first on the same sheet, a little apart.
    lineBand(b, QStringLiteral("Firma"), QString(), 0, mm(9));
    firmField(b, QStringLiteral("FirmName"), 0, mm(120), s(u"Название"), mm(4));
    b.bold().size(9);
    lineBand(b, QStringLiteral("FirmAdres"), QString(), 0, mm(5));
    firmField(b, QStringLiteral("FirmAdres"), 0, mm(120), s(u"Адрес"));
    b.bold();

    b.band(BandKind::Title, QStringLiteral("QRBand1"), mm(19));
    b.text(QStringLiteral("nmAKT"), {0, mm(4), kWidth, mm(6.5)}, QString()).size(13).bold().center().wrap();
    b.text(QStringLiteral("Vipolnennih"), {0, mm(10.5), kWidth, mm(5.5)}, s(u"выполненных работ")).size(11).bold().center();

    lineBand(b, QStringLiteral("Zakazchik"), s(u"Заказчик:"), mm(17), mm(8));
    b.expression(QStringLiteral("Zakazchik"), {mm(17), mm(0.3), kWidth - mm(17), mm(4.6)}, s(u"[Имя]")).size(9).bold().wrap();

    table(b,
          {{u"Nomer", 10, u"№", u"sum(1)", Align::Center},
           {u"Usluga", 95, u"Наименование товара или услуги", u"'  ' + [Услуги]", Align::Left},
           {u"EdIzm", 15, u"Ед. изм.", u"'усл.'", Align::Center},
           {u"Kolvo", 15, u"Кол-во", u"[Количество]", Align::Center},
           {u"Cena", 25, u"Цена", u"[Стоимость]", Align::Right},
           {u"Summa", 30, u"Сумма", u"[СуммаСНалогом]", Align::Right}},
          8);

    totalsBand(b, QStringLiteral("QRBand5"), s(u"ВСЕГО К ОПЛАТЕ: "), QStringLiteral("SummaSchet"), QStringLiteral("Itogi"));

    b.band(BandKind::Summary, QStringLiteral("Dogovor"), mm(7));
    b.expression(QStringLiteral("Dogovor"), {0, mm(2.5), kWidth, kLine},
                 s(u"'Объём работ выполнен Исполнителем в полном объёме и в соответствии с договором: №' + [Договор№] + ' от '+[ДоговорДата] + ' г.'"))
        .wrap();
    b.band(BandKind::Summary, QStringLiteral("Pretenzii"), mm(5));
    b.text(QStringLiteral("Pretenzii"), {0, mm(0.3), kWidth, kLine}, s(u"Заказчик притензий к качеству работ и срокам не имеет."));

    b.band(BandKind::Summary, QStringLiteral("Podpisi"), mm(36));
    for (int side = 0; side < 2; ++side) {
        const int x = side == 0 ? 0 : mm(100);
        b.text(side == 0 ? QStringLiteral("Ispolnitel") : QStringLiteral("ZakazchikPodpis"), {x, mm(5), mm(90), kLine},
               side == 0 ? s(u"Ответственное лицо Исполнителя:") : s(u"Ответственное лицо Заказчика:"))
            .bold();
        signature(b, x, mm(16), mm(70), s(u"(подпись)"));
        b.text(QString(), {x, mm(22), mm(70), kLine}, s(u"\"___\" _______________ 20__ г."));
        b.text(QString(), {x, mm(29), mm(15), kLine}, s(u"М.П."));
    }
    return b.build();
}

// ---- Payment request, bank form 0401061 ------------------------------------------------------

Layout buildTrebovanie()
{
    LayoutBuilder b = form(QStringLiteral("Trebovanie"), s(u"Платёжное требование"));
    const int left = mm(105);    // payer and payee blocks end here
    const int label = mm(120);   // the labels "Сумма", "Сч. №", "БИК" end here
    const int half = mm(52);     // ИНН | КПП

    b.band(BandKind::Title, QStringLiteral("QRBand1"), mm(116));
    b.text(QStringLiteral("Forma"), {mm(165), mm(1), mm(25), mm(6)}, QStringLiteral("0401061")).size(9).center().fixed()
        .frame(Sides::all());
    signature(b, 0, mm(9), mm(40));
    b.text(QString(), {0, mm(9.5), mm(40), mm(3)}, s(u"Поступ. в банк плат.")).size(6).center();
    signature(b, mm(50), mm(9), mm(40));
    b.text(QString(), {mm(50), mm(9.5), mm(40), mm(3)}, s(u"Срок платежа")).size(6).center();

    b.text(QStringLiteral("nmPlatTr"), {0, mm(17), mm(106), mm(5)}, QString()).size(10).bold().fixed();
    b.expression(QStringLiteral("Data"), {mm(110), mm(17), mm(32), mm(5)}, QStringLiteral("DATE")).center().fixed()
        .frame({false, false, false, true});
    b.text(QString(), {mm(110), mm(22.5), mm(32), mm(3)}, s(u"Дата")).size(6).center();
    b.text(QStringLiteral("VidPlatega"), {mm(150), mm(17), mm(40), mm(5)}, QString()).fixed().frame({false, false, false, true});
    b.text(QString(), {mm(150), mm(22.5), mm(40), mm(3)}, s(u"Вид платежа")).size(6).center();

    // Terms and amount.
    int y = mm(28);
    cell(b, QString(), {0, y, mm(22), mm(8)}, s(u"Условие оплаты"));
    cell(b, QStringLiteral("Uslovie"), {mm(22), y, left - mm(22), mm(8)}, s(u"   С акцептом"));
    cell(b, QString(), {left, y, mm(35), mm(8)}, s(u"Срок для акцепта"));
    cell(b, QStringLiteral("SrokAkcepta"), {left + mm(35), y, kWidth - left - mm(35), mm(8)}, s(u"  5          дней"));
    y += mm(8);
    cell(b, QString(), {0, y, mm(22), mm(11)}, s(u"Сумма приписью"));
    cell(b, QStringLiteral("SummaPropis"), {mm(22), y, kWidth - mm(22), mm(11)}, QString());
    y += mm(11);

    // Payer.
    const int payer = y;
    b.text(QStringLiteral("InnPlatLabel"), {0, y, mm(8), kRow}, s(u"ИНН")).fixed().frame({true, true, false, true});
    b.field(QStringLiteral("InnPlat"), {mm(8), y, half - mm(8), kRow}, kKlient, s(u"ИНН")).fixed().frame({false, true, true, true});
    cell(b, QStringLiteral("KppPlat"), {half, y, left - half, kRow}, s(u"КПП"));
    cell(b, QString(), {left, y, label - left, mm(10)}, s(u"  Сумма"));
    cell(b, QStringLiteral("SummaCifroj"), {label, y, kWidth - label, mm(10)}, QString());
    y += kRow;
    b.expression(QStringLiteral("Platelshik"), {0, y, left, mm(15)}, s(u"'Плательщик ' + [Имя]")).wrap().frame(Sides::all());
    y += mm(5);
    cell(b, QString(), {left, y, label - left, mm(10)}, s(u"  Сч. №"));
    b.field(QStringLiteral("RasSchetPlat"), {label, y, kWidth - label, mm(10)}, kKlient, s(u"РасСчёт")).wrap().frame(Sides::all());
    y += mm(10);
    b.expression(QStringLiteral("BankPlat"), {0, y, left, mm(10)}, s(u"'Банк плательщика ' + [Банк]")).wrap().frame(Sides::all());
    cell(b, QString(), {left, y, label - left, kRow}, s(u"  БИК"));
    b.field(QStringLiteral("BikPlat"), {label, y, kWidth - label, kRow}, kKlient, s(u"Бик")).fixed().frame(Sides::all());
    cell(b, QString(), {left, y + kRow, label - left, kRow}, s(u"  Сч. №"));
    b.field(QStringLiteral("KorSchetPlat"), {label, y + kRow, kWidth - label, kRow}, kKlient, s(u"КорСчёт")).fixed()
        .frame(Sides::all());
    y += mm(10);
    Q_UNUSED(payer);

    // Payee.
    b.text(QStringLiteral("BankPoluchLabel"), {0, y, left, mm(10)}, s(u"Банк получателя ")).fixed().frame(Sides::all());
    b.field(QStringLiteral("BankPoluch"), {mm(26), y + mm(0.5), left - mm(27), mm(9)}, kRekvesit, s(u"Банк")).wrap();
    cell(b, QString(), {left, y, label - left, kRow}, s(u"  БИК"));
    b.field(QStringLiteral("BikPoluch"), {label, y, kWidth - label, kRow}, kRekvesit, s(u"Бик")).fixed().frame(Sides::all());
    cell(b, QString(), {left, y + kRow, label - left, kRow}, s(u"  Сч. №"));
    b.field(QStringLiteral("KorSPoluch"), {label, y + kRow, kWidth - label, kRow}, kRekvesit, s(u"КорС")).fixed()
        .frame(Sides::all());
    y += mm(10);
    b.text(QStringLiteral("InnPoluchLabel"), {0, y, mm(8), kRow}, s(u"ИНН")).fixed().frame({true, true, false, true});
    b.field(QStringLiteral("InnPoluch"), {mm(8), y, half - mm(8), kRow}, kRekvesit, s(u"ИНН")).fixed().frame({false, true, true, true});
    cell(b, QStringLiteral("KppPoluch"), {half, y, left - half, kRow}, s(u"КПП"));
    cell(b, QString(), {left, y, label - left, mm(10)}, s(u"  Сч. №"));
    b.field(QStringLiteral("RasSPoluch"), {label, y, kWidth - label, mm(10)}, kRekvesit, s(u"РасС")).wrap().frame(Sides::all());
    y += kRow;
    b.text(QStringLiteral("PoluchatelLabel"), {0, y, left, mm(20)}, s(u"Получатель")).fixed().frame(Sides::all());
    b.field(QStringLiteral("Poluchatel"), {mm(17), y + mm(0.5), left - mm(18), mm(14)}, kRekvesit, s(u"Название")).wrap();
    y += kRow;

    // Codes.
    const int codes[] = {label, label + mm(20), label + mm(40), kWidth};
    const QString labels[3][4] = {{s(u"  Вид оп."), s(u"  02"), s(u"  Срок плат."), QString()},
                                  {s(u"  Наз. пл."), QString(), s(u"  Очер. плат."), s(u"  5")},
                                  {s(u"  Код"), QString(), s(u"  Рез. поле"), QString()}};
    for (int r = 0; r < 3; ++r) {
        cell(b, r == 0 ? QStringLiteral("VidOp") : QString(), {left, y, label - left, kRow}, labels[r][0]);
        for (int c = 0; c < 3; ++c) {
            const QString name = r == 0 && c == 0 ? QStringLiteral("VidOpKod") : r == 1 && c == 2 ? QStringLiteral("Ochered") : QString();
            cell(b, name, {codes[c], y, codes[c + 1] - codes[c], kRow}, labels[r][c + 1]);
        }
        y += kRow;
    }

    // Purpose: a band of its own, as long as its text.
    b.band(BandKind::Title, QStringLiteral("Naznachenie"), mm(14));
    b.text(QString(), {0, mm(1), kWidth, kLine}, s(u"Назначение платежа:"));
    b.text(QStringLiteral("Comentarius"), {0, mm(5), kWidth, mm(8)}, QString()).wrap();
    b.band(BandKind::Title, QStringLiteral("Podpisi"), mm(96));
    b.hline(QString(), {0, 0, kWidth, 0});
    b.expression(QStringLiteral("DataOtsilki"), {0, mm(2), kWidth, kLine},
                 s(u"'Дата отсылки (вручения) плательщику предусмотренных договором документов  ' + Date"))
        .wrap();
    b.text(QString(), {mm(55), mm(10), mm(30), kLine}, s(u" Подписи")).center();
    b.text(QString(), {mm(130), mm(10), mm(60), kLine}, s(u"Отметки банка получателя")).center();
    signature(b, mm(40), mm(20), mm(60));
    b.text(QString(), {mm(10), mm(22), mm(15), kLine}, s(u"М.П."));
    signature(b, mm(40), mm(30), mm(60));

    // Partial payments.
    const int top = mm(40);
    struct Part {
        double width;
        const char16_t *title;
    };
    const Part parts[] = {{14, u"№ ч. плат."},
                          {22, u"№ плат. ордера"},
                          {24, u"       Дата плат.       ордера"},
                          {28, u"Сумма частичного платежа"},
                          {28, u"Сумма остатка платежа"},
                          {20, u"Подпись"}};
    int x = 0;
    for (const Part &p : parts) {
        const int w = mm(p.width);
        b.text(QString(), {x, top, w, mm(11)}, QString::fromUtf16(p.title)).size(7).center().wrap().frame(Sides::all());
        b.text(QString(), {x, top + mm(11), w, mm(7)}, QString()).fixed().frame(Sides::all());
        x += w;
    }
    b.text(QStringLiteral("Kartoteka"), {x + mm(4), top, kWidth - x - mm(4), kLine}, s(u"Дата помещения в картотеку")).wrap();
    signature(b, x + mm(4), top + mm(10), kWidth - x - mm(4));
    b.text(QStringLiteral("OtmetkiPlat"), {x + mm(4), top + mm(22), kWidth - x - mm(4), kLine}, s(u"Отметки банка плательщика"))
        .wrap();
    return b.build();
}

// ---- Invoice for payment ---------------------------------------------------------------------

Layout buildSchet1()
{
    LayoutBuilder b = form(QStringLiteral("Schet1"), s(u"Счёт"));

    lineBand(b, QStringLiteral("Firma"), QString(), 0, mm(8));
    firmField(b, QStringLiteral("FirmName"), 0, kWidth, s(u"Название"), 0);
    b.size(14).bold();

    // The sample payment order.
    const int col = mm(110), val = mm(125);
    b.band(BandKind::Title, QStringLiteral("Obrazec"), mm(36));
    b.text(QStringLiteral("Obrazec"), {0, mm(1), kWidth, mm(5)}, s(u"Образец заполнения платёжного поручения")).size(9).bold().center();
    const int y = mm(7);
    b.rect(QString(), {0, y, mm(55), kRow}).frame(Sides::all());
    b.text(QString(), {0, y + mm(0.4), mm(9), kLine}, s(u" ИНН "));
    firmField(b, QStringLiteral("FirmInn"), mm(9), mm(45), s(u"ИНН"), y + mm(0.4));
    b.fixed();
    b.rect(QString(), {mm(55), y, col - mm(55), kRow}).frame(Sides::all());
    b.text(QString(), {mm(55), y + mm(0.4), mm(9), kLine}, s(u" КПП"));
    firmField(b, QStringLiteral("FirmKpp"), mm(65), mm(44), s(u"КПП"), y + mm(0.4));
    b.fixed();
    b.rect(QString(), {0, y + kRow, col, mm(10)}).frame(Sides::all());
    b.text(QString(), {0, y + kRow + mm(0.4), mm(30), kLine}, s(u" Получатель:"));
    firmField(b, QStringLiteral("FirmPoluchatel"), mm(2), col - mm(3), s(u"Название"), y + kRow + mm(4.8));
    b.fixed();
    b.rect(QString(), {col, y, val - col, mm(15)}).frame(Sides::all());
    b.text(QString(), {col + mm(1), y + mm(0.4), mm(13), kLine}, s(u"Сч.№"));
    b.rect(QString(), {val, y, kWidth - val, mm(15)}).frame(Sides::all());
    firmField(b, QStringLiteral("FirmRasS"), val + mm(1), kWidth - val - mm(2), s(u"РасС"), y + mm(0.4));
    b.rect(QString(), {0, y + mm(15), col, mm(10)}).frame(Sides::all());
    b.text(QString(), {0, y + mm(15.4), mm(30), kLine}, s(u" Банк получателя:"));
    firmField(b, QStringLiteral("FirmBank"), mm(2), col - mm(3), s(u"Банк"), y + mm(19.8));
    b.fixed();
    b.rect(QString(), {col, y + mm(15), val - col, kRow}).frame(Sides::all());
    b.text(QString(), {col + mm(1), y + mm(15.4), mm(13), kLine}, s(u"БИК"));
    b.rect(QString(), {val, y + mm(15), kWidth - val, kRow}).frame(Sides::all());
    firmField(b, QStringLiteral("FirmBik"), val + mm(1), kWidth - val - mm(2), s(u"Бик"), y + mm(15.4));
    b.rect(QString(), {col, y + mm(20), val - col, kRow}).frame(Sides::all());
    b.text(QString(), {col + mm(1), y + mm(20.4), mm(13), kLine}, s(u"Сч.№"));
    b.rect(QString(), {val, y + mm(20), kWidth - val, kRow}).frame(Sides::all());
    firmField(b, QStringLiteral("FirmKorS"), val + mm(1), kWidth - val - mm(2), s(u"КорС"), y + mm(20.4));

    b.band(BandKind::Title, QStringLiteral("QRBand1"), mm(13));
    b.text(QStringLiteral("nmCshet"), {0, mm(3), kWidth, mm(7)}, QString()).size(14).bold().center().wrap();
    lineBand(b, QStringLiteral("Prodavec"), s(u"Продавец:"), mm(16));
    firmField(b, QStringLiteral("Prodavec"), mm(16), kWidth - mm(16), s(u"Название"));
    lineBand(b, QStringLiteral("Pokupatel"), QString(), 0);
    b.expression(QStringLiteral("Pokupatel"), {0, mm(0.3), kWidth, kLine}, s(u"'Покупатель: ' + [Имя]")).wrap();
    lineBand(b, QStringLiteral("Rekvezity"), QString(), 0, mm(7));
    b.expression(QStringLiteral("Rekvezity"), {0, mm(0.3), kWidth, kLine}, s(u"'Реквезиты: ' + [Контакты]")).wrap();

    table(b,
          {{u"Nomer", 8, u"№", u"sum(1)+'.'", Align::Center},
           {u"Usluga", 68, u"Наименование товара или услуги", u"'  ' + [Услуги]", Align::Left},
           {u"EdIzm", 12, u"Ед. Изм.", u"'шт.'", Align::Center},
           {u"Kolvo", 12, u"Кол-во", u"[Количество]", Align::Center},
           {u"Cena", 18, u"Цена", u"[Стоимость]", Align::Right},
           {u"BezNaloga", 20, u"Сумма без налога", u"[СуммаБезНалога]", Align::Right},
           {u"nds1", 14, u"Налог. ставка", u"[нНДС] + '%'", Align::Center},
           {u"Sumnds1", 18, u"Сумма налога", u"[СуммаНалога]", Align::Right},
           {u"SNalogom", 20, u"Сумма с учётом налога", u"[СуммаСНалогом]", Align::Right}},
          10);

    totalsBand(b, QStringLiteral("QRBand18"), s(u"ВСЕГО К ОПЛАТЕ: "), QStringLiteral("SummaSchet2"), QStringLiteral("ItogSumS"));

    b.band(BandKind::Summary, QStringLiteral("Podpisi"), mm(28));
    b.text(QString(), {0, mm(8), mm(40), kLine}, s(u"Руководитель организации"));
    signature(b, mm(40), mm(12), mm(45), s(u"(подпись)"));
    firmField(b, QStringLiteral("Direktor"), mm(87), mm(60), s(u"Директор"), mm(8));
    b.text(QString(), {0, mm(19), mm(40), kLine}, s(u"Главный бухгалтер"));
    signature(b, mm(40), mm(23), mm(45), s(u"(подпись)"));
    firmField(b, QStringLiteral("GlavBuh"), mm(87), mm(60), s(u"ГлавБух"), mm(19));
    b.text(QString(), {mm(160), mm(14), mm(15), kLine}, s(u"М.П."));
    return b.build();
}

// ---- Waybill ---------------------------------------------------------------------------------

Layout buildNakladnaia()
{
    LayoutBuilder b = form(QStringLiteral("Nakladnaia"), s(u"Накладная"));

    // Each copy on a page of its own.
    b.band(BandKind::Title, QStringLiteral("Firma"), mm(6)).forceNewPage();
    firmField(b, QStringLiteral("FirmName"), 0, kWidth, s(u"Название"));
    b.size(10).bold();
    lineBand(b, QStringLiteral("FirmAdres"), s(u"Адрес:"), mm(12));
    firmField(b, QStringLiteral("FirmAdres"), mm(12), kWidth - mm(12), s(u"Адрес"));
    lineBand(b, QStringLiteral("FirmInn"), s(u"ИНН:"), mm(12));
    firmField(b, QStringLiteral("FirmInn"), mm(12), mm(50), s(u"ИНН"));
    b.text(QString(), {mm(65), mm(0.3), mm(10), kLine}, s(u"КПП:"));
    firmField(b, QStringLiteral("FirmKpp"), mm(75), mm(50), s(u"КПП"));

    b.band(BandKind::Title, QStringLiteral("QRBand1"), mm(15));
    b.text(QStringLiteral("nmNakladnaja"), {0, mm(5), kWidth, mm(7)}, QString()).size(14).bold().center().wrap();
    lineBand(b, QStringLiteral("Poluchatel"), QString(), 0);
    b.expression(QStringLiteral("Poluchatel"), {0, mm(0.3), kWidth, kLine}, s(u"'Получатель: ' + 'ИНН ' + [ИНН]+'  '+[Имя]"))
        .wrap();
    lineBand(b, QStringLiteral("Rekvezity"), QString(), 0);
    b.expression(QStringLiteral("Rekvezity"), {0, mm(0.3), kWidth, kLine}, s(u"'Реквезиты: ' + [Контакты]")).wrap();
    lineBand(b, QStringLiteral("Doverennost"), s(u"Довереность:"), mm(20), mm(8));
    b.field(QStringLiteral("DoverennostNomer"), {mm(20), mm(0.3), mm(18), kLine}, kSchet, s(u"Довереность№")).fixed();
    b.text(QString(), {mm(38), mm(0.3), mm(6), kLine}, s(u" от"));
    b.field(QStringLiteral("DoverennostData"), {mm(45), mm(0.3), mm(20), kLine}, kSchet, s(u"ДовереностьДата")).fixed();
    b.text(QString(), {mm(67), mm(0.3), mm(12), kLine}, s(u"выдана:"));
    b.field(QStringLiteral("Vidana"), {mm(79), mm(0.3), kWidth - mm(79), kLine}, kSchet, s(u"Выдана")).wrap();

    table(b,
          {{u"Nomer", 8, u"№", u"sum(1)+'.'", Align::Center},
           {u"Usluga", 50, u"Наименование товара", u"'  ' + [Услуги]", Align::Left},
           {u"EdIzm", 10, u"Ед. Изм.", u"'шт.'", Align::Center},
           {u"Kolvo", 11, u"Кол-во", u"[Количество]", Align::Center},
           {u"Cena", 18, u"Цена", u"[Стоимость]", Align::Right},
           {u"BezNaloga", 19, u"Сумма без налога", u"[СуммаБезНалога]", Align::Right},
           {u"SummBezN", 12, u"Налог. ставка", u"[нНДС] + '%'", Align::Center},
           {u"Summanal", 17, u"Сумма налога", u"[СуммаНалога]", Align::Right},
           {u"SNalogom", 19, u"Сумма с учётом налога", u"[СуммаСНалогом]", Align::Right},
           {u"Strana", 13, u"Страна происх.", u"'россия'", Align::Center},
           {u"Deklaracia", 13, u"Номер тамож. деклар.", u"'----'", Align::Center}},
          11);

    totalsBand(b, QStringLiteral("QRBand35"), s(u"ВСЕГО: "), QStringLiteral("QRLabel398"), QStringLiteral("ItogSumNakl"), mm(14));
    b.band(BandKind::Summary, QStringLiteral("Podpisi"), mm(20));
    b.text(QStringLiteral("Otpustil"), {0, mm(10), mm(18), kLine}, s(u"Отпустил:"));
    signature(b, mm(18), mm(14), mm(60), s(u"(подпись)"));
    b.text(QStringLiteral("Poluchil"), {mm(100), mm(10), mm(18), kLine}, s(u"Получил:"));
    signature(b, mm(118), mm(14), mm(60), s(u"(подпись)"));
    return b.build();
}

} // namespace mirav::documents
