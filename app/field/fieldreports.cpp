/*
 * Builds the printable layouts of the field forms: a mechanic's route sheet, a call act, a list of
 * scales by verification date and a list of fiscal drives. Each layout comes from a LayoutBuilder
 * that opens bands top to bottom and adds elements to the band opened last. The texts that depend
 * on the run are set afterwards by the prepare functions. They find elements by the names given
 * here through Layout::element, so a renamed element must be renamed in both places. Column widths
 * are summed left to right in millimetres and converted with mm() for each box.
 */
#include "fieldreports.h"

#include "dates.h"
#include "layoutbuilder.h"
#include "planlogic.h"
#include "textmetrics.h"

namespace mirav::field {

using namespace report;

namespace {

// Arial serves the route sheet and both lists; Times New Roman serves the act and its text
// measurements.
const QString kArial = QStringLiteral("Arial");
const QString kTimes = QStringLiteral("Times New Roman");

// Columns of the route sheet, left to right, in millimetres; the six months sit under one
// common heading.
struct Column {
    // UTF-8 heading; the six month columns leave it empty because the heading loop draws their
    // headings itself.
    const char *heading;
    // Width in millimetres; the entries add up to 161 mm before the months, 84 mm of months and 32
    // mm after, 277 mm in all, the landscape body width.
    double width;
};
// The detail loop indexes `cells` by the same positions, so both arrays must keep the same order
// and length.
const Column kPlanColumns[] = {
    {"№", 7},           {"   Место установки", 22}, {"Заказчик", 23}, {"ИНН и тел.", 29}, {"ККМ", 21},
    {"Р.№/Пар.", 14},   {"Догог.", 20},             {"Тариф", 9},     {"Дата ТО", 16},
    {"", 14}, {"", 14}, {"", 14}, {"", 14}, {"", 14}, {"", 14},
    {"Заключение", 15}, {"День", 6.5},              {"Подпись", 10.5},
};
// Columns 9 to 14 are the months; the loops take kPlanMonths of them from here, so it must match
// the six empty entries of kPlanColumns and the six names in kMonthHeadings.
constexpr int kFirstMonthColumn = 9;
// Element names of the month headings, in the order of planMonthLabels; preparePlan looks each one
// up by this name to set its text.
const char *const kMonthHeadings[] = {"M03", "M02", "M01", "M0", "M1", "M2"};

// Measures the text in the shared TextMetrics face for `font`; callers add the result to mm()
// values, so it is used in the same layout units.
int textWidth(const FontSpec &font, const QString &text)
{
    TextMetrics &m = TextMetrics::instance();
    return m.width(m.face(font), text);
}

} // namespace

// Landscape sheet bound to the source EditMehanik: a title band, a two-row column header, one
// detail line per row and a footer.
Layout planLayout()
{
    LayoutBuilder b(QStringLiteral("Plan"));
    b.title(QStringLiteral("План механика")).landscape().margins(mm(10), mm(10), mm(10), mm(8)).font(kArial, 8);
    b.dataSource(QStringLiteral("EditMehanik"));
    const int body = mm(277);

    b.band(BandKind::Title, QStringLiteral("QRBand12"), mm(14));
    b.text(QStringLiteral("QRLabelPlan"), {0, 0, mm(150), mm(6)}, QStringLiteral("План Механика №")).size(12).bold();
    b.text(QStringLiteral("MansPlan"), {0, mm(7), mm(150), mm(5)}, {}).size(10);
    // The firm label fills what is left of the 277 mm body after 150 mm, that is 127 mm,
    // right-aligned; it starts empty.
    b.text(QStringLiteral("QRLabelFirm"), {mm(150), 0, body - mm(150), mm(6)}, {}).size(10).bold().right();

    // Headings: every column two rows high but the months, which share the top row.
    const int top = mm(4), high = mm(8);
    // Every heading is 8 mm high; only the month headings split that into a 4 mm shared row and a
    // 4 mm row of their own.
    b.band(BandKind::ColumnHeader, QStringLiteral("QRBand13"), high);
    int x = 0;
    for (int i = 0; i < int(std::size(kPlanColumns)); ++i) {
        const int w = mm(kPlanColumns[i].width);
        if (i >= kFirstMonthColumn && i < kFirstMonthColumn + kPlanMonths) {
            if (i == kFirstMonthColumn) {
                // Drawn once, at the first month column (x = 161 mm), and w * kPlanMonths = 14 * 6
                // = 84 mm wide; this relies on all six month columns having the same width.
                b.text(QStringLiteral("QRLabelMonths"), {x, 0, w * kPlanMonths, top}, QStringLiteral("месячные оплаты за ТО"))
                    .fixed().center().size(7).frame(Sides::all());
            }
            // Starts empty; preparePlan writes the month label into it.
            b.text(QString::fromUtf8(kMonthHeadings[i - kFirstMonthColumn]), {x, top, w, high - top}, {})
                .fixed().center().size(6.5).frame(Sides::all());
        } else {
            // Any other heading is named after its column index and spans both rows.
            b.text(QStringLiteral("QRLabelHead%1").arg(i), {x, 0, w, high}, QString::fromUtf8(kPlanColumns[i].heading))
                .fixed().center().size(7).frame(Sides::all());
        }
        x += w;
    }

    // One line per device; cells grow with their text and keep their frames to the band's foot.
    b.band(BandKind::Detail, QStringLiteral("QRBand14"), mm(4.5));
    // One expression per column of kPlanColumns; [...] reads a field of the data source. The two
    // empty entries at the end give blank framed cells under День and Подпись.
    const QString cells[] = {
        QStringLiteral("sum(1) + '.'"),
        QStringLiteral("' ' + [Установка]"),
        QStringLiteral("[Имя]"),
        QStringLiteral("[Телефон]"),
        QStringLiteral("[Модель]"),
        QStringLiteral("[Рег№] + '  ' + [Пароль]"),
        QStringLiteral("'№' + [Договор№] + '    ' + [ДоговорДата]"),
        QStringLiteral("[Тариф]"),
        QStringLiteral("[ДатаТО]"),
        QStringLiteral("[tM-3]"), QStringLiteral("[tM-2]"), QStringLiteral("[tM-1]"),
        QStringLiteral("[tM0]"), QStringLiteral("[tM1]"), QStringLiteral("[tM2]"),
        QStringLiteral("'  ' + [Коментарии]"),
        QString(), QString(),
    };
    x = 0;
    for (int i = 0; i < int(std::size(kPlanColumns)); ++i) {
        const int w = mm(kPlanColumns[i].width);
        // Every cell is as high as the band; stretchToBand keeps the frames down to the band's
        // foot when a neighbouring cell wraps onto more lines.
        const Box box{x, 0, w, mm(4.5)};
        if (cells[i].isEmpty())
            b.text(QStringLiteral("QRDetail%1").arg(i), box, {}).fixed().frame(Sides::all()).stretchToBand();
        else {
            b.expression(QStringLiteral("QRDetail%1").arg(i), box, cells[i]).wrap().frame(Sides::all()).stretchToBand();
            // b.center() acts on the element just added; it centres the number, tariff, inspection
            // date and the six months (indices 0 and 7 to 14). The blank cells are never centred.
            if (i == 0 || (i >= 7 && i < kFirstMonthColumn + kPlanMonths)) b.center();
        }
        x += w;
    }

    // The page number takes the last 60 mm of the body, from 217 to 277 mm.
    b.band(BandKind::PageFooter, QStringLiteral("QRBand15"), mm(6));
    b.text(QStringLiteral("QRLabelMehanik"), {0, mm(1.5), mm(60), mm(4)}, QStringLiteral("Механик №"));
    b.expression(QStringLiteral("QRExprData"), {mm(90), mm(1.5), mm(100), mm(4)}, QStringLiteral("'     Данные от ' + DATE + ' г.'"))
        .center();
    b.pageNumber(QStringLiteral("QRPageNumber"), {body - mm(60), mm(1.5), mm(60), mm(4)}, QStringLiteral("Страница ")).right();
    return b.build();
}

// Sets the run-dependent texts of a layout built by planLayout. For mechanic 3 the title reads
// "План Механика №3" and the footer "Механик №3". planMonthLabels(today) must return at least
// kPlanMonths labels, because labels[j] is read without a bounds check.
void preparePlan(Layout &plan, int mechanic, const QDate &today)
{
    const QString k = QString::number(mechanic);
    plan.element(QStringLiteral("QRLabelPlan")).setText(QStringLiteral("План Механика №") + k);
    plan.element(QStringLiteral("MansPlan")).setText(planMonthTitle(today));
    const QStringList labels = planMonthLabels(today);
    for (int j = 0; j < kPlanMonths; ++j) plan.element(QString::fromUtf8(kMonthHeadings[j])).setText(labels[j]);
    plan.element(QStringLiteral("QRLabelMehanik")).setText(QStringLiteral("Механик №") + k);
}

// ---------------------------------------------------------------------------------------------

namespace {

// A line of the act: plain words and, right after them, a bold value (a field or a text the
// fill-in step sets) that wraps within what is left of the line.
void actLine(LayoutBuilder &b, const QString &name, int y, const QString &words, const QString &dataset = {},
             const QString &field = {})
{
    // Width of the act's text area in millimetres.
    const int body = mm(190);
    const FontSpec plain{kTimes, 9};
    b.text(name + QStringLiteral("Label"), {0, y, mm(150), mm(4)}, words);
    // The value starts 1.5 mm after the measured words but never right of body - 40 mm = 150 mm,
    // so at least 40 mm stay for it. Words 100 mm wide put the value at 101.5 mm, 88.5 mm wide.
    const int x = std::min(textWidth(plain, words) + mm(1.5), body - mm(40));
    // Without a dataset the value is a blank text under `name` that prepareVizovs fills; otherwise
    // it is bound to `field` of `dataset`. The words are always named name + "Label".
    if (dataset.isEmpty())
        b.text(name, {x, y, body - x, mm(4)}, {}).wrap().bold();
    else
        b.field(name, {x, y, body - x, mm(4)}, dataset, field).wrap().bold();
}

} // namespace

// Builds the portrait act. It iterates no rows and only reads Klient and KKM. The 104 mm title
// band carries everything from the heading down to the tax line, and a summary band holds the
// contract line and the signatures.
Layout vizovsLayout()
{
    LayoutBuilder b(QStringLiteral("Vizovs"));
    b.title(QStringLiteral("Акт проведённых работ")).margins(mm(10), mm(8), mm(10), mm(8)).font(kTimes, 9);
    b.reads({QStringLiteral("Klient"), QStringLiteral("KKM")});
    const int body = mm(190);
    // Line pitch in millimetres; y stays in millimetres as a double and is converted by mm() at
    // each box.
    const double step = 4.6;

    b.band(BandKind::Title, QStringLiteral("QRBand30"), mm(104));
    b.text(QStringLiteral("QRLabelAkt"), {0, 0, body, mm(5)}, QStringLiteral("АКТ")).size(11).bold().center();
    b.text(QStringLiteral("QRLabelVizov"), {0, mm(5), body, mm(4)}, QStringLiteral("вызов специалиста")).bold().center();
    double y = 11;
    actLine(b, QStringLiteral("QRDBKlient"), mm(y), QStringLiteral("Мы, нижеподписавшиеся. Ответственное лицо Заказчика:"),
            QStringLiteral("Klient"), QStringLiteral("Имя"));
    y += step;
    // The firm sentence is set by prepareVizovs and may wrap, so two steps are reserved for it:
    // the address line goes from 15.6 mm to 24.8 mm.
    b.text(QStringLiteral("QRLabelFirm"), {0, mm(y), body, mm(4)}, {}).wrap();
    y += 2 * step;
    actLine(b, QStringLiteral("QRDBUstanovka"), mm(y),
            QStringLiteral("1. Исполнитель произвёл выезд по заявке отвественного лица Заказчика, по адресу: "),
            QStringLiteral("KKM"), QStringLiteral("Установка"));
    y += step;
    actLine(b, QStringLiteral("QRLabelUser"), mm(y), QStringLiteral("2. Оператор (ответственное лицо Исполнителя) приявший вызов:"));
    y += step;
    actLine(b, QStringLiteral("QRLabelReason"), mm(y), QStringLiteral("3. Причина вызова:"));
    y += step;
    actLine(b, QStringLiteral("QRLabelMeh"), mm(y), QStringLiteral("4. Номер механика отправленного на вызов:"));
    y += step;
    actLine(b, QStringLiteral("QRDBModel"), mm(y), QStringLiteral("5. Модель и заводской номер аппарата:"), QStringLiteral("KKM"),
            QStringLiteral("Модель"));
    y += step;
    actLine(b, QStringLiteral("QRLabelDate"), mm(y), QStringLiteral("6. Дата и время вызова:"));
    y += step;
    b.text(QStringLiteral("QRLabelArrival"), {0, mm(y), body, mm(4)},
           QStringLiteral("7. Дата и время прибытия специалиста: \"___\" _____________ 20__ г.     __________________"));
    y += step;
    b.text(QStringLiteral("QRLabelWorks"), {0, mm(y), body, mm(4)}, QStringLiteral("8. Проводимые работы:"));
    // After the lines numbered 1 to 8, y reaches 57 mm; the extra 0.5 mm puts the table header at
    // 62.1 mm.
    y += step + 0.5;

    // The works table: the first row is the visit itself, four more for handwriting.
    const struct { const char *heading; double width; } cols[] = {
        {"№", 10}, {"Наименование работ", 110}, {"Кол-во", 20}, {"Цена", 25}, {"Сумма", 25}};
    const double rowHeight = 5;
    double x = 0;
    for (int c = 0; c < 5; ++c) {
        b.text(QStringLiteral("QRLabelTable%1").arg(c), {mm(x), mm(y), mm(cols[c].width), mm(rowHeight)},
               QString::fromUtf8(cols[c].heading))
            .fixed().center().bold().frame(Sides::all());
        x += cols[c].width;
    }
    // Rows 1 to 5 lie 5 mm apart below the header, from 67.1 mm to 87.1 mm. Row 1 is the call-out
    // itself, with a quantity of 1.
    for (int r = 1; r <= 5; ++r) {
        const double ry = y + r * rowHeight;
        x = 0;
        for (int c = 0; c < 5; ++c) {
            QString text;
            if (c == 0) text = QString::number(r) + u'.';
            else if (r == 1 && c == 1) text = QStringLiteral("  Выезд специалиста");
            else if (r == 1 && c == 2) text = QStringLiteral("1");
            const Box box{mm(x), mm(ry), mm(cols[c].width), mm(rowHeight)};
            // Row 1's price and sum cells get fixed names so that prepareVizovs can find them;
            // every other cell is named QRLabelCell<row>_<column>.
            const QString name = r == 1 && c >= 3 ? (c == 3 ? QStringLiteral("QRLabelPrice") : QStringLiteral("QRLabelSum"))
                                                  : QStringLiteral("QRLabelCell%1_%2").arg(r).arg(c);
            b.text(name, box, text).fixed().frame(Sides::all());
            if (c != 1) b.center();
            x += cols[c].width;
        }
    }
    // Skips the header and the five rows (6 × 5 = 30 mm) plus a 2 mm gap.
    y += 6 * rowHeight + 2;
    b.text(QStringLiteral("QRLabelTotal"), {0, mm(y), body, mm(4)},
           QStringLiteral("Всего к оплате: _________ руб. ____ коп.  / _____________________________________________________ /"));
    const FontSpec plain{kTimes, 9};
    // The caption "сумма прописью" starts under the blank that follows "/ ". It is placed by
    // measuring that prefix in the same 9-point Times face the line is printed in, and sits 3.6 mm
    // lower.
    const int words = textWidth(plain, QStringLiteral("Всего к оплате: _________ руб. ____ коп.  / "));
    b.text(QStringLiteral("QRLabelWords"), {words, mm(y + 3.6), mm(90), mm(3)}, QStringLiteral("сумма прописью")).size(7).fixed().center();
    y += step + 2.5;
    b.text(QStringLiteral("QRLabelTax"), {0, mm(y), body, mm(4)},
           QStringLiteral("в том числе НДС: ___________ руб. _____ коп.                     НсП: ___________ руб. ______ коп."));

    // Contract line, claims line, then two signature columns: the contractor's at 0 and the
    // customer's at 100 mm.
    b.band(BandKind::Summary, QStringLiteral("QRBand31"), mm(30));
    b.expression(QStringLiteral("QRExprDogovor"), {0, 0, body, mm(4)},
                 QStringLiteral("'Объём работ выполнен Исполнителем в полном объёме и в соответствии с договором: №' + "
                                "[Договор№] + ' от ' + [ДоговорДата]"))
        .wrap().bold();
    b.text(QStringLiteral("QRLabelClaims"), {0, mm(step + 1), body, mm(4)}, QStringLiteral("Заказчик притензий к качеству работ не имеет."));
    const int half = mm(100);
    // The headings sit at 2 × 4.6 + 4 = 13.2 mm, the signature lines at 18.8 mm and М.П. at 23.4
    // mm.
    double sy = 2 * step + 4;
    b.text(QStringLiteral("QRLabelIsp"), {0, mm(sy), mm(90), mm(4)}, QStringLiteral("Ответственное лицо Исполнителя:"));
    b.text(QStringLiteral("QRLabelZak"), {half, mm(sy), mm(90), mm(4)}, QStringLiteral("Ответственное лицо Заказчика:"));
    sy += step + 1;
    b.text(QStringLiteral("QRLabelIspSign"), {0, mm(sy), mm(90), mm(4)}, QStringLiteral("__________________________"));
    b.text(QStringLiteral("QRLabelZakSign"), {half, mm(sy), mm(90), mm(4)}, QStringLiteral("__________________________"));
    sy += step;
    b.text(QStringLiteral("QRLabelIspMP"), {0, mm(sy), mm(90), mm(4)}, QStringLiteral("М.П."));
    b.text(QStringLiteral("QRLabelZakMP"), {half, mm(sy), mm(90), mm(4)}, QStringLiteral("М.П."));
    return b.build();
}

// Fills the blank elements of a layout built by vizovsLayout. The price goes into both the price
// and the sum cell because row 1's quantity is 1. The date line joins the typed date and time as
// date + "г. / " + time.
void prepareVizovs(Layout &act, const CallAct &call)
{
    act.element(QStringLiteral("QRLabelFirm"))
        .setText(QStringLiteral("с одной стороны и ответсвенное лицо Исполителя: ") + call.firm +
                 QStringLiteral(", с другой стороны, составили акт о нижеследующем:"));
    act.element(QStringLiteral("QRLabelUser")).setText(call.user);
    act.element(QStringLiteral("QRLabelReason")).setText(call.reason);
    act.element(QStringLiteral("QRLabelMeh")).setText(call.mechanic);
    act.element(QStringLiteral("QRLabelDate")).setText(call.date + QStringLiteral("г. / ") + call.time);
    act.element(QStringLiteral("QRLabelPrice")).setText(call.price);
    act.element(QStringLiteral("QRLabelSum")).setText(call.price);
}

// ---------------------------------------------------------------------------------------------

Layout poverkaLayout()
{
    // Bound to PoverkaVesi with no margins set, so the builder's own margins apply; the columns
    // add up to 190 mm.
    LayoutBuilder b(QStringLiteral("ReportPoverka"));
    b.title(QStringLiteral("Весы с истекающей поверкой")).font(kArial, 8);
    b.dataSource(QStringLiteral("PoverkaVesi"));

    b.band(BandKind::Title, QStringLiteral("QRBand20"), mm(10));
    b.text(QStringLiteral("QRLabelTitle"), {0, 0, mm(100), mm(6)}, QStringLiteral("Весы с истекающей поверкой.")).size(12).bold();
    b.expression(QStringLiteral("QRExprToday"), {mm(110), mm(1), mm(80), mm(5)}, QStringLiteral("DATE")).size(10).right();

    const struct { const char *heading; const char *cell; double width; } cols[] = {
        {"№", "sum(1) + '.'", 10},
        {"   Место установки", "' ' + [Установка]", 27},
        {"Заказчик", "[Имя]", 36},
        {"Контакты", "[Контакты]", 38},
        {"ККМ", "[Модель]", 25},
        {"Дата поверки", "[ДатаИзготовления]", 20},
        {"День", nullptr, 10},
        {"Подп. заказчика", nullptr, 24},
    };
    b.band(BandKind::ColumnHeader, QStringLiteral("QRBand21"), mm(5));
    double x = 0;
    for (int i = 0; i < int(std::size(cols)); ++i) {
        b.text(QStringLiteral("QRLabelHead%1").arg(i), {mm(x), 0, mm(cols[i].width), mm(5)}, QString::fromUtf8(cols[i].heading))
            .fixed().center().frame(Sides::all());
        x += cols[i].width;
    }
    b.band(BandKind::Detail, QStringLiteral("QRBand22"), mm(4.5));
    x = 0;
    for (int i = 0; i < int(std::size(cols)); ++i) {
        const Box box{mm(x), 0, mm(cols[i].width), mm(4.5)};
        // A null cell gives a blank framed cell, used for the day and the customer's signature.
        if (cols[i].cell)
            b.expression(QStringLiteral("QRDetail%1").arg(i), box, QString::fromUtf8(cols[i].cell)).wrap().frame(Sides::all()).stretchToBand();
        else
            b.text(QStringLiteral("QRDetail%1").arg(i), box, {}).fixed().frame(Sides::all()).stretchToBand();
        // Centres the number and the verification date; the check sits outside the branch, so it
        // applies whichever element was just added.
        if (i == 0 || i == 5) b.center();
        x += cols[i].width;
    }
    return b.build();
}

// ---------------------------------------------------------------------------------------------

QStringList fnColumns()
{
    // Column order of the in-memory source SpisokFN; fnLayout's [..] expressions read these names,
    // and TFiscal::fillList adds its values in this order.
    return {QStringLiteral("Имя"),     QStringLiteral("Контакты"),  QStringLiteral("Модель"), QStringLiteral("Рег№"),
            QStringLiteral("НомерФН"), QStringLiteral("Окончание"), QStringLiteral("Дней"),   QStringLiteral("Механик")};
}

// Landscape list bound to SpisokFN. Its nine columns add up to 277 mm, every detail cell is an
// expression, and a summary band carries the totals.
Layout fnLayout()
{
    LayoutBuilder b(QStringLiteral("ReportFN"));
    b.title(QStringLiteral("ФН с истекающим сроком")).landscape().margins(mm(10), mm(10), mm(10), mm(8)).font(kArial, 8);
    b.dataSource(QStringLiteral("SpisokFN"));
    const int body = mm(277);

    b.band(BandKind::Title, QStringLiteral("QRBandFN1"), mm(12));
    b.text(QStringLiteral("QRLabelTitle"), {0, 0, mm(150), mm(6)}, QStringLiteral("ФН с истекающим сроком.")).size(12).bold();
    // Starts empty; prepareFn writes "на " and today's date into it.
    b.text(QStringLiteral("QRLabelToday"), {mm(150), mm(1), body - mm(150), mm(5)}, {}).size(10).right();
    b.text(QStringLiteral("QRLabelDays"), {0, mm(6.5), body, mm(4.5)}, {}).size(9);

    const struct { const char *heading; const char *cell; double width; } cols[] = {
        {"№", "sum(1) + '.'", 9},
        {"Заказчик", "[Имя]", 52},
        {"Контакты", "[Контакты]", 66},
        {"Аппарат", "[Модель]", 38},
        {"Рег. №", "[Рег№]", 22},
        {"Номер ФН", "[НомерФН]", 32},
        {"Срок до", "[Окончание]", 20},
        {"Дней", "[Дней]", 14},
        {"Механик", "[Механик]", 24},
    };
    b.band(BandKind::ColumnHeader, QStringLiteral("QRBandFN2"), mm(5));
    double x = 0;
    for (int i = 0; i < int(std::size(cols)); ++i) {
        b.text(QStringLiteral("QRLabelHead%1").arg(i), {mm(x), 0, mm(cols[i].width), mm(5)}, QString::fromUtf8(cols[i].heading))
            .fixed().center().bold().frame(Sides::all());
        x += cols[i].width;
    }
    b.band(BandKind::Detail, QStringLiteral("QRBandFN3"), mm(4.5));
    x = 0;
    for (int i = 0; i < int(std::size(cols)); ++i) {
        const Box box{mm(x), 0, mm(cols[i].width), mm(4.5)};
        b.expression(QStringLiteral("QRDetail%1").arg(i), box, QString::fromUtf8(cols[i].cell)).wrap().frame(Sides::all()).stretchToBand();
        // Centres the number and the last three columns: end date, days and mechanic.
        if (i == 0 || i >= 6) b.center();
        x += cols[i].width;
    }
    b.band(BandKind::Summary, QStringLiteral("QRBandFN4"), mm(8));
    b.text(QStringLiteral("QRLabelTotal"), {0, mm(2), body, mm(5)}, {}).size(9).bold();
    return b.build();
}

// The total is the sum of the three counts: expired 2, expiring 5 and missing 1 print "Всего
// аппаратов: 8" followed by 2, 5 and 1. Each .arg fills the lowest remaining %n.
void prepareFn(Layout &list, const QDate &today, int days, int expired, int expiring, int missing)
{
    list.element(QStringLiteral("QRLabelToday")).setText(QStringLiteral("на ") + formatDate(today));
    list.element(QStringLiteral("QRLabelDays"))
        .setText(QStringLiteral("Аппараты, у которых срок ФН истёк или истекает в ближайшие %1 дней, и аппараты без ФН; "
                                "архивные не входят.")
                     .arg(days));
    list.element(QStringLiteral("QRLabelTotal"))
        .setText(QStringLiteral("Всего аппаратов: %1, из них срок ФН истёк — %2, истекает — %3, ФН не указан — %4.")
                     .arg(expired + expiring + missing)
                     .arg(expired)
                     .arg(expiring)
                     .arg(missing));
}

} // namespace mirav::field
