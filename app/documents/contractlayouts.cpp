// The layouts of the contracts, their appendices and the application to the tax inspectorate.

#include "contractforms.h"
#include "layoutbuilder.h"

#include <QFile>
#include <QPainter>
#include <QPainterPath>

// Q_INIT_RESOURCE registers the compiled "forms" resource so that the ":/forms/..." paths below
// can be opened. Qt does not allow this macro inside a namespace, so the call sits in a file-level
// static function outside mirav::documents. fixedContractText calls it on every read.
static void initFormResources() { Q_INIT_RESOURCE(forms); }

namespace mirav::documents {

using namespace report;

namespace {

// Width of the full-width text boxes on the contract pages. Both device tables' columns add up to
// it: 12+50+28+30+40+25 and 12+55+30+55+33 are each 185 mm.
constexpr int kWidth = mm(185);   // between the margins of the contract pages
// The firm's particulars fill 0 to about 92 mm and the client's fill kRight to kWidth, so each
// client row ends at 95+90 = 185 mm. For example, ClientName starts at R+18 and is 72 wide.
constexpr int kRight = mm(95);    // left edge of the right-hand column of particulars

// Selects the texts, rows and columns that appendix() and fixedContract() produce: cash registers,
// banknote counters or scales.
enum class Variant { KKM, Sch, Vesi };

// The service centre's emblem: a ring with a gear around a cash register.
QImage emblem()
{
    // The image is drawn in a 300-pixel square with the origin moved to its centre, so every
    // coordinate below is relative to the middle of the emblem.
    const int s = 300;
    QImage image(s, s, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor ink(25, 60, 120);
    p.translate(s / 2.0, s / 2.0);
    // Gear: twelve teeth round a ring.
    p.setPen(Qt::NoPen);
    p.setBrush(ink);
    // Each tooth is a 28-wide rounded bar from radius 106 to 146, rotated in steps of 30°. The
    // ring drawn next has radius 118, so 28 pixels of each tooth stand out beyond it.
    for (int i = 0; i < 12; ++i) {
        p.save();
        p.rotate(i * 30.0);
        p.drawRoundedRect(QRectF(-14, -146, 28, 40), 4, 4);
        p.restore();
    }
    p.drawEllipse(QPointF(0, 0), 118, 118);
    p.setBrush(Qt::white);
    // The white disc of radius 98 leaves a 20-pixel ring and clears the centre for the register
    // drawn over it.
    p.drawEllipse(QPointF(0, 0), 98, 98);
    // Cash register: body, display and keys.
    p.setBrush(ink);
    // A trapezoid 96 wide at y = -6 and 124 wide at y = 60 forms the register's body. The display
    // housing sits above it, and a white screen is inset 8 pixels inside that housing.
    QPainterPath body;
    body.moveTo(-62, 60);
    body.lineTo(62, 60);
    body.lineTo(48, -6);
    body.lineTo(-48, -6);
    body.closeSubpath();
    p.drawPath(body);
    p.drawRect(QRectF(-30, -52, 60, 38));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(-22, -44, 44, 20));
    // There are twelve white keys in 3 rows of 4. Each lower row shifts 2 pixels left, so row 0
    // starts at x = -40 and row 2 at x = -44, which follows the slant of the body's left side.
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 4; ++col) p.drawRect(QRectF(-40 + col * 22 - row * 2, 4 + row * 17, 14, 10));
    // The painter is ended before the image is returned, so nothing is still painting on it when
    // it is copied out.
    p.end();
    return image;
}

// Builds the three title bands shared by the full contracts: the number and date heading, the
// executor block, and the client's name. The subject text is fixed, while the memo names the block
// that is filled at run time.
void addHeading(LayoutBuilder &b, const QString &subject, const QString &memo)
{
    b.font(QStringLiteral("Arial"), 10);
    // forceNewPage makes each contract start on a fresh page even when it follows another layout
    // in a composite.
    b.band(BandKind::Title, QStringLiteral("Head"), mm(34)).forceNewPage();
    b.picture(QStringLiteral("Emblem"), {0, 0, mm(24), mm(24)}, emblem());
    b.text(QStringLiteral("DogovorTitle"), {0, mm(4), mm(104), mm(6)}, QStringLiteral("Договор №")).size(12).bold().right();
    // The contract number and date come straight from the Klient record, so each client prints its
    // own. Nothing here formats them.
    b.field(QStringLiteral("DogovorNomer"), {mm(105), mm(4), mm(60), mm(6)}, QStringLiteral("Klient"), QStringLiteral("Договор№"))
        .size(12).bold().underline();
    b.text(QStringLiteral("Predmet"), {mm(26), mm(12), kWidth - mm(26), mm(5)}, subject).wrap().center();
    b.text(QStringLiteral("Gorod"), {0, mm(27), mm(40), mm(5)}, QStringLiteral("г. Казань"));
    b.field(QStringLiteral("DogovorData"), {mm(100), mm(27), mm(85), mm(5)}, QStringLiteral("Klient"), QStringLiteral("ДоговорДата"))
        .bold().right();
    b.band(BandKind::Title, QStringLiteral("Executor"), mm(6));
    // The executor block is created with one empty line under the memo's name. Its text is set
    // later by name, which is why the memo string must match what the fill-in looks for.
    b.textBlock(memo, {0, mm(1), kWidth, mm(5)}, {QString()}).wrap();
    b.band(BandKind::Title, QStringLiteral("Client"), mm(7));
    // A bottom-only frame draws the line under the client's name.
    b.field(QStringLiteral("KlientName"), {0, mm(1), kWidth, mm(5)}, QStringLiteral("Klient"), QStringLiteral("Имя"))
        .bold().center().wrap().frame({false, false, false, true});
}

// Common setup of the full contracts: the title, the margins (15 mm on one side, 10 mm on the
// others) and the two records every contract reads, Klient and Rekvesit.
LayoutBuilder contract(const QString &name)
{
    LayoutBuilder b(name);
    b.title(QStringLiteral("Договор")).margins(mm(15), mm(10), mm(10), mm(10)).reads({QStringLiteral("Klient"), QStringLiteral("Rekvesit")});
    return b;
}

// A boxed text cell of a table.
void cell(LayoutBuilder &b, const QString &name, Box box, const QString &text, Align align = Align::Left)
{
    // Left alignment is the default, so only centre and right need a call. The call goes through b
    // after the add, and callers rely on the same pattern when they call b.bold() right after
    // cell() to make a header cell bold.
    b.text(name, box, text).fixed().frame(Sides::all());
    if (align == Align::Center) b.center();
    else if (align == Align::Right) b.right();
}

void label(LayoutBuilder &b, int x, int width, const QString &text, bool bold = false)
{
    // Labels are unnamed, so the fill-in cannot address them. They sit 0.5 mm down in the 6 mm
    // particulars bands.
    b.text(QString(), {x, mm(0.5), width, mm(4.5)}, text);
    if (bold) b.bold();
}

// A value of the particulars: the client's stand on an underline.
void value(LayoutBuilder &b, const QString &name, int x, int width, const QString &dataset, const QString &field, bool underline)
{
    // Callers pass underline true only for Klient values. The client's particulars therefore print
    // on lines, while the firm's print plain.
    b.field(name, {x, mm(0.5), width, mm(4.5)}, dataset, field).wrap();
    if (underline) b.frame({false, false, false, true});
}

Layout appendix(Variant v)
{
    // The layout name must be one of the three appendix names, since the contract forms look
    // layouts up by these names.
    const QString name = v == Variant::KKM ? QStringLiteral("DogovorReport1")
                        : v == Variant::Sch ? QStringLiteral("DogovorSch1")
                                            : QStringLiteral("DogovorVesi1");
    // Only the banknote-counter and scales appendices carry section numbers. For example, the
    // scales particulars heading reads "10. РЕКВИЗИТЫ СТОРОН", while the cash-register one has no
    // number.
    const auto numbered = [v](const QString &n, const QString &text) { return v == Variant::KKM ? text : n + text; };
    LayoutBuilder b(name);
    // Naming KKM as the data source is what lets the device Detail band below take its fields with
    // an empty dataset name. Klient and Rekvesit are still read for the particulars.
    b.title(QStringLiteral("Договор")).margins(mm(15), mm(10), mm(10), mm(10)).dataSource(QStringLiteral("KKM"))
        .reads({QStringLiteral("Klient"), QStringLiteral("Rekvesit")}).font(QStringLiteral("Arial"), 9);

    // Prices.
    b.band(BandKind::Title, QStringLiteral("PriceTitle"), mm(10)).keepWithNext();
    b.text(QStringLiteral("PriceHead"), {0, mm(3), kWidth, mm(6)}, numbered(QStringLiteral("9. "), QStringLiteral("ПРЕЙСКУРАНТ ЦЕН НА УСЛУГИ ЦТО")))
        .size(11).bold().center();
    struct Row {
        QString text;
        QString price;
    };
    QVector<Row> rows;
    if (v == Variant::KKM) {
        // Each row pairs a printed service name with the name of its price cell. The price cells
        // print no text of their own, so the fill-in must set Tarif, Cena1…Cena5, Tarif1, Tarif2
        // and PoverkaCena by exactly these names.
        rows = {{QStringLiteral("     Ежемесячное техническое обслуживание (за один месяц)"), QStringLiteral("Tarif")},
                {QStringLiteral("     Пуско-наладочные работы ККМ (фискализация, перерегистрация)"), QStringLiteral("Cena1")},
                {QStringLiteral("     Освидетельствование ККМ"), QStringLiteral("Cena2")},
                {QStringLiteral("     Установка СВК \"Сервисное обслуживание\" (голограмма)"), QStringLiteral("Cena3")},
                {QStringLiteral("     Обучение кассира - операциониста эксплуатации ККМ"), QStringLiteral("Cena4")},
                {QStringLiteral("     Оформление ККМ в налоговой"), QStringLiteral("Cena5")}};
    } else if (v == Variant::Sch) {
        rows = {{QStringLiteral("     Ежемесячное техническое обслуживание (за один месяц)"), QStringLiteral("Tarif1")}};
    } else {
        rows = {{QStringLiteral("     Техническое обслуживание (авансовый платёж за один год)"), QStringLiteral("Tarif2")},
                {QStringLiteral("     Поверка весов (с предварительной калибровкой)"), QStringLiteral("PoverkaCena")}};
    }
    const int rowH = mm(5.5);
    // The band is 6 mm of header plus one row height per service. With the six cash-register rows
    // that is 6 + 6 × 5.5 = 39 mm, and with the two scales rows it is 17 mm.
    b.band(BandKind::Title, QStringLiteral("PriceTable"), mm(6) + rowH * static_cast<int>(rows.size()));
    cell(b, QStringLiteral("PriceNumTitle"), {0, 0, mm(12), mm(6)}, QStringLiteral("№"), Align::Center);
    b.bold();
    cell(b, QStringLiteral("PriceNameTitle"), {mm(12), 0, mm(143), mm(6)},
         QStringLiteral("Наименование услуг и тарифов на техническое обслуживание"), Align::Center);
    b.bold();
    cell(b, QStringLiteral("PriceCenaTitle"), {mm(155), 0, mm(30), mm(6)}, QStringLiteral("Цена"), Align::Center);
    b.bold();
    for (int i = 0; i < rows.size(); ++i) {
        const int y = mm(6) + i * rowH;
        // Row numbers are written as literal text ("1.", "2." …) from the loop index, not taken
        // from data.
        cell(b, QStringLiteral("PriceNum%1").arg(i + 1), {0, y, mm(12), rowH}, QStringLiteral("%1.").arg(i + 1), Align::Center);
        cell(b, QStringLiteral("PriceName%1").arg(i + 1), {mm(12), y, mm(143), rowH}, rows[i].text);
        // The price cell is named after the price key, not PriceCenaN, so that the fill-in can
        // reach it by the name in rows[i].price.
        cell(b, rows[i].price, {mm(155), y, mm(30), rowH}, QString(), Align::Right);
    }
    b.band(BandKind::Title, QStringLiteral("Footnote"), mm(6));
    // Each variant has its own empty footnote box, which the fill-in fills by name: StrokaNsP3 for
    // cash registers, StrokaNsP2 for counters and StrokaNsP1 for scales.
    const QString footnote = v == Variant::KKM ? QStringLiteral("StrokaNsP3")
                           : v == Variant::Sch ? QStringLiteral("StrokaNsP2")
                                               : QStringLiteral("StrokaNsP1");
    b.text(footnote, {0, mm(1), kWidth, mm(4)}, QString()).size(8).italic().wrap();

    // Particulars of both parties, kept on one page.
    b.band(BandKind::Title, QStringLiteral("RekvTitle"), mm(11)).keepWithNext();
    b.text(QStringLiteral("RekvHead"), {0, mm(3), kWidth, mm(6)}, numbered(QStringLiteral("10. "), QStringLiteral("РЕКВИЗИТЫ СТОРОН")))
        .size(11).bold().center();
    const QString firm = QStringLiteral("Rekvesit");
    const QString client = QStringLiteral("Klient");
    const int R = kRight;
    // The particulars print at 8 points. The call at the end of this block returns the font to 9
    // points for the device list and the signatures.
    b.font(QStringLiteral("Arial"), 8);
    b.band(BandKind::Title, QStringLiteral("Rekv1"), mm(6)).keepWithNext();
    label(b, 0, mm(22), QStringLiteral("Исполнитель:"), true);
    value(b, QStringLiteral("FirmName"), mm(22), mm(70), firm, QStringLiteral("Название"), false);
    label(b, R, mm(18), QStringLiteral("Заказчик:"), true);
    value(b, QStringLiteral("ClientName"), R + mm(18), mm(72), client, QStringLiteral("Имя"), true);
    b.band(BandKind::Title, QStringLiteral("Rekv2"), mm(6)).keepWithNext();
    label(b, 0, mm(18), QStringLiteral("Реквезиты:"));
    value(b, QStringLiteral("FirmAddress"), mm(18), mm(74), firm, QStringLiteral("Адрес"), false);
    label(b, R, mm(12), QStringLiteral("Тел./ф."));
    value(b, QStringLiteral("ClientContacts"), R + mm(12), mm(78), client, QStringLiteral("Контакты"), true);
    b.band(BandKind::Title, QStringLiteral("Rekv3"), mm(6)).keepWithNext();
    label(b, 0, mm(8), QStringLiteral("ИНН:"));
    value(b, QStringLiteral("FirmInn"), mm(8), mm(37), firm, QStringLiteral("ИНН"), false);
    label(b, mm(46), mm(8), QStringLiteral("КПП:"));
    value(b, QStringLiteral("FirmKpp"), mm(54), mm(38), firm, QStringLiteral("КПП"), false);
    label(b, R, mm(8), QStringLiteral("ИНН:"));
    value(b, QStringLiteral("ClientInn"), R + mm(8), mm(82), client, QStringLiteral("ИНН"), true);
    b.band(BandKind::Title, QStringLiteral("Rekv4"), mm(6)).keepWithNext();
    label(b, 0, mm(8), QStringLiteral("Р/с.:"));
    value(b, QStringLiteral("FirmAccount"), mm(8), mm(37), firm, QStringLiteral("РасС"), false);
    label(b, mm(46), mm(8), QStringLiteral("К/с.:"));
    value(b, QStringLiteral("FirmCorr"), mm(54), mm(38), firm, QStringLiteral("КорС"), false);
    label(b, R, mm(9), QStringLiteral("Р./с.:"));
    value(b, QStringLiteral("ClientAccount"), R + mm(9), mm(36), client, QStringLiteral("РасСчёт"), true);
    label(b, R + mm(46), mm(9), QStringLiteral("К./с.:"));
    value(b, QStringLiteral("ClientCorr"), R + mm(55), mm(35), client, QStringLiteral("КорСчёт"), true);
    b.band(BandKind::Title, QStringLiteral("Rekv5"), mm(6)).keepWithNext();
    label(b, 0, mm(8), QStringLiteral("БИК:"));
    value(b, QStringLiteral("FirmBik"), mm(8), mm(18), firm, QStringLiteral("Бик"), false);
    label(b, mm(27), mm(9), QStringLiteral("Банк:"));
    value(b, QStringLiteral("FirmBank"), mm(36), mm(56), firm, QStringLiteral("Банк"), false);
    label(b, R, mm(9), QStringLiteral("Банк:"));
    value(b, QStringLiteral("ClientBank"), R + mm(9), mm(54), client, QStringLiteral("Банк"), true);
    label(b, R + mm(64), mm(8), QStringLiteral("БИК: "));
    value(b, QStringLiteral("ClientBik"), R + mm(72), mm(18), client, QStringLiteral("Бик"), true);
    b.band(BandKind::Title, QStringLiteral("Rekv6"), mm(6));
    label(b, 0, mm(8), QStringLiteral("тел."));
    value(b, QStringLiteral("FirmPhone"), mm(8), mm(84), firm, QStringLiteral("Телефон"), false);
    // This bold acts on the element added just before it, the firm's phone, not on what follows.
    b.bold();
    b.font(QStringLiteral("Arial"), 9);

    // Devices.
    b.band(BandKind::Title, QStringLiteral("ListTitle"), mm(12)).keepWithNext();
    // Only the counter and scales lists carry "11.", while the signature heading below is "12." in
    // every variant.
    const QString list = v == Variant::KKM ? QStringLiteral("СПИСОК ККМ ПОСТАВЛЕНЫХ НА ТЕХНИЧЕСКОЕ СЕРВИСНОЕ ОБСЛУЖИВАНИЕ")
                       : v == Variant::Sch ? QStringLiteral("11. СПИСОК СИ ПОСТАВЛЕНЫХ НА ТЕХНИЧЕСКОЕ СЕРВИСНОЕ ОБСЛУЖИВАНИЕ")
                                           : QStringLiteral("11. СПИСОК ВЕСОВ ПОСТАВЛЕНЫХ НА ТЕХНИЧЕСКОЕ СЕРВИСНОЕ ОБСЛУЖИВАНИЕ");
    b.text(QStringLiteral("ListHead"), {0, mm(5), kWidth, mm(6)}, list).size(11).bold().center().wrap();

    struct Col {
        int x, w;
        QString title;
    };
    QVector<Col> cols;
    // Cash registers need a sixth column because the version and the registration number each take
    // their own two-line cell.
    if (v == Variant::KKM)
        cols = {{0, mm(12), QStringLiteral("     №    п/п")},
                {mm(12), mm(50), QStringLiteral("Наименование модели и заводской номер")},
                {mm(62), mm(28), QStringLiteral(" Дата  выпуска  и версия")},
                {mm(90), mm(30), QStringLiteral("Дата запуска,  регистрационный  номер")},
                {mm(120), mm(40), QStringLiteral("Адрес места установки ККМ")},
                {mm(160), mm(25), QStringLiteral("Подписи: Заказчика и Исполнителя")}};
    else
        cols = {{0, mm(12), QStringLiteral("     №    п/п")},
                {mm(12), mm(55), QStringLiteral("Наименование модели и заводской номер")},
                {mm(67), mm(30), QStringLiteral("Дата изготовления   и дата ТО")},
                {mm(97), mm(55), QStringLiteral("Адрес места установки")},
                {mm(152), mm(33), QStringLiteral("Подписи: Заказчика и Исполнителя")}};
    b.band(BandKind::ColumnHeader, QStringLiteral("DeviceHeader"), mm(12));
    for (int i = 0; i < cols.size(); ++i)
        b.text(QStringLiteral("DeviceTitle%1").arg(i + 1), {cols[i].x, 0, cols[i].w, mm(12)}, cols[i].title)
            .size(8).bold().center().wrap().frame(Sides::all()).stretchToBand();

    // One ruled row per device, two lines high.
    const int half = mm(4.5);
    // The Detail band repeats for each record of the KKM source. Its fields take an empty dataset
    // name, so they read the current device.
    b.band(BandKind::Detail, QStringLiteral("DeviceRow"), mm(10));
    // The expression adds 1 over the printed rows and appends a dot to number the devices. This
    // differs from the price table, where numbers are literal.
    b.expression(QStringLiteral("DeviceNum"), {cols[0].x, 0, cols[0].w, mm(10)}, QStringLiteral("sum(1) + '.'"))
        .center().wrap().frame(Sides::all()).stretchToBand();
    b.field(QStringLiteral("DeviceModel"), {cols[1].x, 0, cols[1].w, mm(10)}, {}, QStringLiteral("Модель"))
        .wrap().frame(Sides::all()).stretchToBand();
    // A framed rectangle spans the whole cell. Two fixed, unframed fields sit at 0.5 mm and 5 mm
    // inside it, 4.5 mm each, so two values share one ruled cell.
    const auto twoLines = [&](const Col &c, const QString &cellName, const QString &top, const QString &topField,
                              const QString &bottom, const QString &bottomField) {
        b.rect(cellName, {c.x, 0, c.w, mm(10)}).stretchToBand();
        b.field(top, {c.x, mm(0.5), c.w, half}, {}, topField).center().fixed();
        b.field(bottom, {c.x, mm(5), c.w, half}, {}, bottomField).center().fixed();
    };
    // The address column comes after the two-line columns. Cash registers have two of those
    // (indices 2 and 3), so the address is column 4 and the signature column 5. The other variants
    // have one, giving 3 and 4.
    int address = 3;
    if (v == Variant::KKM) {
        twoLines(cols[2], QStringLiteral("VersionCell"), QStringLiteral("DeviceVersion"), QStringLiteral("Версия"),
                 QStringLiteral("DeviceMade"), QStringLiteral("ДатаИзготовления"));
        twoLines(cols[3], QStringLiteral("RegCell"), QStringLiteral("DeviceReg"), QStringLiteral("Рег№"), QStringLiteral("DeviceTO"),
                 QStringLiteral("ДатаТО"));
        address = 4;
    } else {
        twoLines(cols[2], QStringLiteral("DateCell"), QStringLiteral("DeviceMade"), QStringLiteral("ДатаИзготовления"),
                 QStringLiteral("DeviceTO"), QStringLiteral("ДатаТО"));
    }
    b.field(QStringLiteral("DeviceAddress"), {cols[address].x, 0, cols[address].w, mm(10)}, {}, QStringLiteral("Установка"))
        .wrap().frame(Sides::all()).stretchToBand();
    // The signature cell is an empty framed rectangle left for handwriting.
    b.rect(QStringLiteral("DeviceSign"), {cols[address + 1].x, 0, cols[address + 1].w, mm(10)}).stretchToBand();

    // Signatures.
    b.band(BandKind::Summary, QStringLiteral("Signatures"), mm(42));
    b.text(QStringLiteral("SignHead"), {0, mm(5), kWidth, mm(6)}, QStringLiteral("12. ПОДПИСИ СТОРОН")).size(11).bold().center();
    b.text(QStringLiteral("SignExecutor"), {0, mm(15), mm(40), mm(5)}, QStringLiteral("Исполнитель: Директор"));
    b.field(QStringLiteral("SignDirector"), {mm(40), mm(15), mm(50), mm(5)}, firm, QStringLiteral("Директор"));
    b.hline(QStringLiteral("SignExecutorLine"), {0, mm(28), mm(60), 0});
    b.text(QString(), {0, mm(28.5), mm(60), mm(4)}, QStringLiteral("(подпись)")).size(7).center();
    b.text(QStringLiteral("SignExecutorSeal"), {0, mm(35), mm(20), mm(5)}, QStringLiteral("М.П."));
    // The client's side is written as underscores and captions with no data fields, so it is
    // signed by hand.
    b.text(QStringLiteral("SignClient"), {R, mm(15), mm(90), mm(5)}, QStringLiteral("Заказчик: _________________________________"));
    b.text(QString(), {R + mm(17), mm(20), mm(73), mm(4)}, QStringLiteral("(должность ответственного лица)")).size(7).center();
    b.hline(QStringLiteral("SignClientLine"), {R, mm(28), mm(35), 0});
    b.hline(QStringLiteral("SignClientNameLine"), {R + mm(40), mm(28), mm(50), 0});
    b.text(QString(), {R, mm(28.5), mm(35), mm(4)}, QStringLiteral("(подпись)")).size(7).center();
    b.text(QString(), {R + mm(40), mm(28.5), mm(50), mm(4)}, QStringLiteral("(расшифровка)")).size(7).center();
    b.text(QStringLiteral("SignClientSeal"), {R, mm(35), mm(20), mm(5)}, QStringLiteral("М.П."));
    return b.build();
}

Layout fixedContract(Variant v)
{
    const bool scales = v == Variant::Vesi;
    // The layout name depends on the variant: DogovorVesi for scales and DogovorSch for banknote
    // counters. Both share the contract() setup.
    LayoutBuilder b = contract(scales ? QStringLiteral("DogovorVesi") : QStringLiteral("DogovorSch"));
    addHeading(b,
               scales ? QStringLiteral("На комплексное техническое обслуживание средств измерения - электронных весов")
                      : QStringLiteral("На комплексное техническое обслуживание средств измерения - счётчиков купюр"),
               scales ? QStringLiteral("QRMemo8") : QStringLiteral("QRMemo5"));
    // The layout ends with this preamble. The two-column body depends on the text read at run
    // time, so it is not part of the built layout.
    b.band(BandKind::Title, QStringLiteral("Preamble"), mm(7));
    b.text(QStringLiteral("Preamble"), {0, mm(1), kWidth, mm(5)},
           QStringLiteral("именуемый в дальнейшем \"Заказчик\" с другой стороны, заключили настоящий договор о нижеследующем:"))
        .wrap();
    // The two columns of the contract text are added at every run (ContractForms::flowColumns).
    return b.build();
}

// Application: a value on an underline, numbered or indented, and the small caption under it.
void item(LayoutBuilder &b, const QString &band, const QString &number)
{
    // Every application item gets its own 6 mm band. An empty number marks a continuation line,
    // whose value still starts at 7 mm, aligned with numbered lines.
    b.band(BandKind::Title, band, mm(6));
    if (!number.isEmpty()) b.text(QString(), {0, mm(1), mm(7), mm(5)}, number);
}

// This acts on the value just added. It wraps the value and draws an underline only, with no box.
void itemValue(LayoutBuilder &b) { b.wrap().frame({false, false, false, true}); }

void caption(LayoutBuilder &b, const QString &band, const QString &text)
{
    // The caption spans the same 7 mm to 180 mm as the values, so it centres under the line above
    // it.
    b.band(BandKind::Title, band, mm(3.5));
    b.text(QString(), {mm(7), 0, mm(173), mm(3.5)}, text).size(7).center();
}

} // namespace

QStringList fixedContractText(bool scales)
{
    initFormResources();
    QFile f(scales ? QStringLiteral(":/forms/contract_vesi.txt") : QStringLiteral(":/forms/contract_sch.txt"));
    // If the resource cannot be opened, the result is an empty list rather than an error, so
    // callers get no contract text.
    if (!f.open(QIODevice::ReadOnly)) return {};
    QStringList out;
    // The file is read as UTF-8 and split on '\n'. Trimming also removes a trailing '\r' and any
    // indentation, so a line "  # 3. Оплата\r" comes out as "# 3. Оплата", and blank lines are
    // dropped.
    for (const QString &line : QString::fromUtf8(f.readAll()).split(u'\n'))
        if (!line.trimmed().isEmpty()) out << line.trimmed();
    return out;
}

Layout buildDogovorReport()
{
    LayoutBuilder b = contract(QStringLiteral("DogovorReport"));
    addHeading(b, QStringLiteral(" На комплексное техническое обслуживание контрольно-кассовых машин."), QStringLiteral("QRMemo1"));
    b.band(BandKind::Title, QStringLiteral("Basis"), mm(7));
    // The basis line under the client's name is an empty box named Osnovanie. It is filled per
    // client according to legal status and certificate.
    b.text(QStringLiteral("Osnovanie"), {0, mm(1), kWidth, mm(5)}, QString()).wrap();
    b.band(BandKind::Title, QStringLiteral("Body"), mm(7));
    // The cash-register body is a template block filled at run time from TextKKM. Its lines are
    // parsed when the contract is prepared, and a line that does not parse stops the contract.
    b.templateBlock(QStringLiteral("TextKKM"), {0, mm(2), kWidth, mm(5)}, {}).wrap();
    return b.build();
}

// The appendix and fixed-contract builders are shared. Each public builder only fixes the variant,
// and that variant decides the layout name.
Layout buildDogovorReport1() { return appendix(Variant::KKM); }
Layout buildDogovorSch() { return fixedContract(Variant::Sch); }
Layout buildDogovorSch1() { return appendix(Variant::Sch); }
Layout buildDogovorVesi() { return fixedContract(Variant::Vesi); }
Layout buildDogovorVesi1() { return appendix(Variant::Vesi); }

Layout buildZajavlenie()
{
    // Every full-width element of the application uses W. The numbered values take 7 mm + 173 mm
    // of it.
    constexpr int W = mm(180);
    LayoutBuilder b(QStringLiteral("Zajavlenie"));
    // The application reads all three records: the device (KKM), the client, and the firm that
    // services it.
    b.title(QStringLiteral("Заявление")).margins(mm(20), mm(12), mm(10), mm(10))
        .reads({QStringLiteral("KKM"), QStringLiteral("Klient"), QStringLiteral("Rekvesit")}).font(QStringLiteral("Times New Roman"), 11);

    b.band(BandKind::Title, QStringLiteral("Adresat"), mm(24));
    b.text(QStringLiteral("Inspekcia"), {mm(100), 0, mm(80), mm(6)}, QStringLiteral("В инспекцию МНС РОССИИ")).bold();
    // The tax office's name and district boxes start empty. They are set from the inspectorate
    // found by the first four characters of the client's ИНН.
    b.text(QStringLiteral("Nalogovaia"), {mm(100), mm(6), mm(80), mm(6)}, QString()).bold();
    b.text(QStringLiteral("Rajona"), {mm(100), mm(12), mm(80), mm(6)}, QString()).bold();

    b.band(BandKind::Title, QStringLiteral("Zagolovok"), mm(13));
    b.text(QStringLiteral("Zajavl"), {0, mm(2), W, mm(8)}, QStringLiteral("З А Я В Л Е Н И Е")).size(14).bold().center();

    b.band(BandKind::Title, QStringLiteral("Zakon"), mm(18));
    b.text(QStringLiteral("Zakon1"), {0, 0, W, mm(5.5)},
           QStringLiteral("          В соответствии со ст. 2 и 6 Закона РФ от 18 июня 1993 г. № 5215-1 \"О применении"));
    b.text(QStringLiteral("Zakon2"), {0, mm(5.5), W, mm(5.5)}, QStringLiteral("контрольно-кассовых машин (ККМ)")).bold();
    b.text(QStringLiteral("Zakon3"), {0, mm(11), W, mm(5.5)}, QStringLiteral("при осуществлении денежных расчётов с населением\""));

    b.band(BandKind::Title, QStringLiteral("Organizacia"), mm(7));
    b.field(QStringLiteral("KlientName"), {0, mm(1), W, mm(6)}, QStringLiteral("Klient"), QStringLiteral("Имя"))
        .bold().center().wrap().frame({false, false, false, true});
    b.band(BandKind::Title, QStringLiteral("OrganizaciaCaption"), mm(4));
    b.text(QString(), {0, 0, W, mm(4)}, QStringLiteral("(полное наименование организации)")).size(7.5).center();
    b.band(BandKind::Title, QStringLiteral("Prosit"), mm(14));
    b.text(QStringLiteral("Prosit"), {0, mm(2), W, mm(5.5)}, QStringLiteral("просит зарегистрировать ККМ в количестве 1 шт."));
    b.text(QStringLiteral("Soobshaem"), {0, mm(8), W, mm(5.5)},
           QStringLiteral("Для приёма на учёт указанных ККМ сообщаем следующие сведения:"));

    // One box is shared by every item value: 7 mm in, past the number, and 5.5 mm high in a 6 mm
    // band.
    const Box valueBox{mm(7), mm(0.5), mm(173), mm(5.5)};
    item(b, QStringLiteral("Item1"), QStringLiteral("1."));
    b.field(QStringLiteral("Item1Name"), valueBox, QStringLiteral("Klient"), QStringLiteral("Имя"));
    itemValue(b);
    caption(b, QStringLiteral("Item1Caption"), QStringLiteral("(полное наименование организации с указанием её организационой формы,"));
    item(b, QStringLiteral("Item1b"), {});
    b.field(QStringLiteral("Item1Contacts"), valueBox, QStringLiteral("Klient"), QStringLiteral("Контакты"));
    itemValue(b);
    caption(b, QStringLiteral("Item1bCaption"), QStringLiteral("телефон, адрес, факс, дата регистрации организации)"));

    item(b, QStringLiteral("Item2"), QStringLiteral("2."));
    // This item's value is a named empty text box with no data source, so it prints only the
    // underline unless something sets it by name.
    b.text(QStringLiteral("Item2Value"), valueBox, QString());
    itemValue(b);
    caption(b, QStringLiteral("Item2Caption"), QStringLiteral("(фамилия, имя, отчество руководителя организации, телефон)"));

    item(b, QStringLiteral("Item3"), QStringLiteral("3."));
    b.text(QStringLiteral("Item3Value"), valueBox, QString());
    itemValue(b);
    caption(b, QStringLiteral("Item3Caption"), QStringLiteral("(фамилия, имя, отчество главного бухгалтера, телефон)"));

    item(b, QStringLiteral("Item4"), QStringLiteral("4."));
    // The two bank lines are empty named boxes. They take the bank and account lines composed from
    // the client's particulars before printing.
    b.text(QStringLiteral("Banki"), valueBox, QString());
    itemValue(b);
    caption(b, QStringLiteral("Item4Caption"), QStringLiteral("(наименование уреждений банков, номер расчётного, текущего счёта,"));
    item(b, QStringLiteral("Item4b"), {});
    b.text(QStringLiteral("Banki1"), valueBox, QString());
    itemValue(b);
    caption(b, QStringLiteral("Item4bCaption"), QStringLiteral("субсчёта и других счетов, дата открытия)"));

    item(b, QStringLiteral("Item5"), QStringLiteral("5."));
    b.text(QStringLiteral("Item5Value"), valueBox, QString());
    itemValue(b);
    caption(b, QStringLiteral("Item5Caption"), QStringLiteral("наименование филиалов и других структурных подразделений организации,"));
    item(b, QStringLiteral("Item5b"), {});
    b.text(QStringLiteral("Item5bValue"), valueBox, QString());
    itemValue(b);
    caption(b, QStringLiteral("Item5bCaption"), QStringLiteral("их адреса и номера телефонов)"));

    item(b, QStringLiteral("Item6"), QStringLiteral("6."));
    // The model is an expression that yields an empty string. The device item is set before
    // printing rather than bound to a field here.
    b.expression(QStringLiteral("Model"), valueBox, QStringLiteral("''"));
    itemValue(b);
    caption(b, QStringLiteral("Item6Caption"), QStringLiteral("(модель контрольно-кассовой машины, дата выпуска,"));
    item(b, QStringLiteral("Item6b"), {});
    // The installation place is read directly from the KKM record, unlike the model line above it.
    b.field(QStringLiteral("Ustanovka"), valueBox, QStringLiteral("KKM"), QStringLiteral("Установка"));
    itemValue(b);
    caption(b, QStringLiteral("Item6bCaption"), QStringLiteral("место установки, показания счётчиков"));
    item(b, QStringLiteral("Item6c"), {});
    b.text(QStringLiteral("Item6cValue"), valueBox, QString());
    itemValue(b);
    caption(b, QStringLiteral("Item6cCaption"), QStringLiteral("(в организации, в филиале, другом обособленном подразделении"));
    item(b, QStringLiteral("Item6d"), {});
    b.text(QStringLiteral("Item6dValue"), valueBox, QString());
    itemValue(b);
    caption(b, QStringLiteral("Item6dCaption"),
            QStringLiteral("с казанием мест их нахождения, номер технических паспортов аппарата и т.д.)"));
    item(b, QStringLiteral("Item6e"), {});
    // The service centre's name comes from the firm record Rekvesit, not from the client.
    b.field(QStringLiteral("FirmName"), valueBox, QStringLiteral("Rekvesit"), QStringLiteral("Название"));
    itemValue(b);
    caption(b, QStringLiteral("Item6eCaption"),
            QStringLiteral("(в каком Центре технического обслуживания поставлены на обслуживания и ремонт,"));
    item(b, QStringLiteral("Item6f"), {});
    // The contract line is filled before printing, with the contract number and date.
    b.text(QStringLiteral("NameDogovor"), valueBox, QString());
    itemValue(b);
    caption(b, QStringLiteral("Item6fCaption"), QStringLiteral("номер договора, дата составления договора)"));

    // The counts in the attachments are fixed text and do not depend on the number of devices in
    // the data.
    b.band(BandKind::Title, QStringLiteral("Item7"), mm(20));
    b.text(QStringLiteral("Prilozhenia"), {0, mm(2), W, mm(5.5)}, QStringLiteral("7. Приложения:"));
    b.text(QStringLiteral("Prilozhenie1"), {mm(12), mm(8), mm(168), mm(5.5)}, QStringLiteral("техпаспорта, в количестве: 1 единиц."));
    b.text(QStringLiteral("Prilozhenie2"), {mm(12), mm(13.5), mm(168), mm(5.5)},
           QStringLiteral("договор о техническом обслуживании и ремонте ККМ на 1 листе."));

    b.band(BandKind::Title, QStringLiteral("Podpisi"), mm(32));
    b.text(QStringLiteral("Rukovoditel"), {0, mm(3), W, mm(5.5)},
           QStringLiteral("Руководитель организации _____________________ (подпись)"));
    b.text(QStringLiteral("GlavBuh"), {0, mm(10), W, mm(5.5)},
           QStringLiteral("Главный бухгалтер ____________________________ (подпись)"));
    b.text(QStringLiteral("DataPoluchenia"), {0, mm(21), W, mm(5.5)}, QStringLiteral("Дата получения заявления налоговой организацией"));
    b.text(QStringLiteral("PodpisNalog"), {0, mm(27), W, mm(5)},
           QStringLiteral("(подпись должностного лица налогового органа, печать)")).size(8);
    return b.build();
}

} // namespace mirav::documents
