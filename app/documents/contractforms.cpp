/*
 * Fills the printable contract and application layouts from the firm's requisites and the current
 * client record, then hands them to TPechat. The constructor registers seven layouts and hooks
 * before-print callbacks. prepareContract writes the executor line, the contract body and the
 * prices for one contract kind, and returns the name of the composite report to print.
 * ZajavlenieBeforePrint fills the bank, contract and tax-office fields of the application at print
 * time. flowColumns rebuilds the two-column fixed text of the meter and scales contracts before
 * each print, so every value follows whatever records the datasets in m_data hold at that moment.
 */
#include "contractforms.h"

#include "dates.h"
#include "paginator.h"
#include "pechat.h"
#include "textmetrics.h"

namespace mirav::documents {

using namespace report;

namespace {
// Closes the client party's clause; basisLine uses it alone or after a certificate.
QString clientClause() { return QStringLiteral("именуемый в дальнейшем \"Заказчик\" с другой стороны, заключили настоящий договор о нижеследующем:"); }
// Whitespace-only input counts as blank, so a field holding spaces is treated like an empty one.
bool blank(const QString &s) { return s.trimmed().isEmpty(); }
} // namespace

// A service missing from the list prints the default Money value with two decimals, never an empty
// cell.
QString priceText(std::optional<Money> price) { return price.value_or(Money()).toFixed2() + QStringLiteral(" р."); }

QString executorLine(const QString &firmName, const QString &director)
{
    // Ends with "and" so the client's basis line can follow it in the contract heading.
    return firmName + QStringLiteral(" в лице директора ") + director +
           QStringLiteral(", действующего на основании Устава, именуемый в дальнейшем “Исполнитель”, с одной стороны и");
}

QString footnoteNsp(int nsp)
{
    const QString advance = QStringLiteral("При заключение договора авансовый платёж за техническое обслуживание - три месяца.");
    // A nonzero НсП flag puts the price note in front of the advance-payment sentence; zero leaves
    // only the asterisk and that sentence.
    return nsp != 0 ? QStringLiteral("*Все цены преведены без НсП. ") + advance : u'*' + advance;
}

// With a zero flag this returns a single space rather than an empty string.
QString footnoteScales(int nsp) { return nsp != 0 ? QStringLiteral("*Все цены преведены без НсП.") : QStringLiteral(" "); }

// Four cases: a legal entity without a certificate cites the charter, one with a certificate cites
// that certificate, and a private client cites the certificate word or, with none, gets the bare
// client clause.
QString basisLine(bool legalEntity, const QString &certificate)
{
    // Shared ending for both certificate cases, placed after the certificate text.
    const QString tail = QStringLiteral(" , ") + clientClause();
    if (legalEntity)
        return blank(certificate) ? QStringLiteral("на основание Устава, ") + clientClause()
                                  : QStringLiteral("на основание ") + certificate + tail;
    return blank(certificate) ? clientClause() : QStringLiteral("на основание свидетельства ") + certificate + tail;
}

// Chooses the tax office by the first four characters of the INN and picks the city or republic
// suffix from the matched row.
Inspectorate inspectorate(const QString &inn)
{
    const QString kazan = QStringLiteral("району г. Казани РТ");
    const QString rt = QStringLiteral("району РТ");
    struct Row {
        // Up to two codes per office; nullptr marks an unused slot and is skipped in the lookup.
        const char16_t *codes[2];
        const char16_t *name;
        bool city;
    };
    static const Row rows[] = {
        {{u"1660", nullptr}, u"по СОВЕТСКОМУ", true},
        {{u"1659", nullptr}, u"по ПРИВОЛЖСКОМУ", true},
        {{u"1657", nullptr}, u"по НОВО-САВИНОВСКОМУ", true},
        {{u"1658", nullptr}, u"по МОСКОВСКОМУ", true},
        {{u"1656", nullptr}, u"по КИРОВСКОМУ", true},
        {{u"1654", u"1655"}, u"по ВАХИТОВСКОМУ", true},
        {{u"1661", nullptr}, u"по АВИАСТРОИТЕЛЬНОМУ", true},
        {{u"1616", nullptr}, u"по ВЫСОКОГОРСКОМУ", false},
        {{u"1615", nullptr}, u"по ВЕРХНЕУСЛОНСКОМУ", false},
        {{u"1203", nullptr}, u"по ЗВЕНИГОВСКОМУ", false},
        {{u"1620", u"1648"}, u"по ЗЕЛЕНОДОЛЬСКОМУ", false},
    };
    // An INN shorter than four characters skips the table and gets the blank placeholder.
    if (inn.size() >= 4) {
        const QStringView code = QStringView(inn).left(4);
        for (const Row &r : rows)
            for (const char16_t *c : r.codes)
                if (c && code == QStringView(c)) return {QString::fromUtf16(r.name), r.city ? kazan : rt};
    }
    // Unmatched codes get a line to fill in by hand, with the city suffix.
    return {QStringLiteral("по ________________________"), kazan};
}

QString bankLine(const QString &bank, const QString &bik)
{
    QString s;
    // The BIK is appended even when the bank is blank, which leaves a leading space; both blank
    // gives an empty string.
    if (!blank(bank)) s = QStringLiteral("Банк ") + bank;
    if (!blank(bik)) s += QStringLiteral(" БИК ") + bik;
    return s;
}

QString accountLine(const QString &account, const QString &correspondent)
{
    QString s;
    // Same rule as bankLine: a lone correspondent account keeps its leading spaces.
    if (!blank(account)) s = QStringLiteral("Р/с.: ") + account;
    if (!blank(correspondent)) s += QStringLiteral("  К/с.: ") + correspondent;
    return s;
}

QString contractLine(const QVariant &number, const QDate &date)
{
    // A null contract number leaves nothing between "№" and " от ".
    return QStringLiteral("Договор №") + (number.isNull() ? QString() : number.toString()) + QStringLiteral(" от ") +
           formatDate(date) + QStringLiteral(" г.");
}

// ---- Fill-in --------------------------------------------------------------------------------

ContractForms::ContractForms(DataModule &data, TPechat &pechat) : m_data(data), m_pechat(pechat)
{
    // Seven layouts are registered; a failed registration stops only debug builds, since
    // Q_ASSERT_X does nothing in release. The hooks set after this loop refer to layouts by name,
    // so the layouts must be registered first.
    for (Layout l : {buildDogovorReport(), buildDogovorReport1(), buildDogovorSch(), buildDogovorSch1(), buildDogovorVesi(),
                     buildDogovorVesi1(), buildZajavlenie()}) {
        const Status st = pechat.addLayout(std::move(l));
        Q_ASSERT_X(st.ok(), "ContractForms", qPrintable(st.toString()));
    }
    (void)pechat.setBeforePrint(QStringLiteral("DogovorSch"), [this](Layout &l) { flowColumns(l, false); });
    (void)pechat.setBeforePrint(QStringLiteral("DogovorVesi"), [this](Layout &l) { flowColumns(l, true); });
    (void)pechat.setBeforePrint(zajavlenie(), [this](Layout &l) { ZajavlenieBeforePrint(l); });
}

// Filters the service list by exact name and reads the price of the first matching row. It returns
// nullopt if the filter fails or nothing matches, and Money() for a null price. The filter is
// cleared afterwards in every case, so other readers see the full list.
std::optional<Money> ContractForms::servicePrice(const QString &name)
{
    Dataset &u = m_data.ListUslugi;
    std::optional<Money> price;
    if (u.setFilter(QStringLiteral("Наименование = '") + name + u'\'').ok() && !u.isEmpty()) {
        const QVariant v = u.value(QStringLiteral("Цена"));
        price = v.isNull() ? Money() : v.value<Money>();
    }
    (void)u.setFilter(QString());
    return price;
}

ContractPrices ContractForms::prices()
{
    ContractPrices p;
    // The client's tariff is monthly; tarif and tarif1 show it as is, and tarif2 is the yearly
    // amount, e.g. 500 becomes 6000.
    const Money tariff = m_data.Klient.value(QStringLiteral("Тариф")).value<Money>();
    p.tarif = p.tarif1 = priceText(tariff);
    p.tarif2 = priceText(tariff * 12);
    const char16_t *names[5] = {u"Пуск (фискализация ККМ)", u"Освидетельствование ККМ", u"Установка голограммы (СВК)",
                                u"Обучение кассира-операциониста", u"Оформление ККМ в налоговой"};
    // The order of names fixes which element gets which price: cena[i] goes to element Cena(i+1)
    // in prepareContract.
    for (int i = 0; i < 5; ++i) p.cena[i] = priceText(servicePrice(QString::fromUtf16(names[i])));
    p.poverka = priceText(servicePrice(QStringLiteral("Поверка весов")));
    return p;
}

Result<QString> ContractForms::prepareContract(BaseType kind)
{
    Dataset &firm = m_data.Rekvesit;
    Dataset &client = m_data.Klient;
    const auto firmText = [&firm](const char *f) { return firm.text(QString::fromUtf8(f)); };
    // Nonzero selects the footnote wording that carries the НсП note.
    const int nsp = firm.value(QStringLiteral("НсП")).toInt();

    // The layout pointer is dereferenced unchecked; the constructor registered this name.
    Layout &dog = *m_pechat.layout(QStringLiteral("DogovorReport"));
    Element &body = dog.element(QStringLiteral("TextKKM"));
    const int size = firm.value(QStringLiteral("fontSizeKKM")).toInt();
    // A missing, zero or negative size falls back to 9.
    body.setFontSize(size > 0 ? size : 9);
    QString text = firmText("ДоговорККМ");
    // Removing carriage returns lets CRLF text split on '\n' without a stray '\r' at each line
    // end.
    text.remove(u'\r');
    if (Status st = body.setLines(text.split(u'\n')); !st)
        return Status::failure(QStringLiteral("Ошибка в тексте договора, ") + st.message(), st.detail());

    const QString executor = executorLine(firmText("Название"), firmText("Директор"));
    Element &memo = dog.element(QStringLiteral("QRMemo1"));
    QStringList lines = memo.lines();
    // Only the first line is replaced; an empty memo gets one line so index 0 exists. The same
    // list, with its other lines, is then copied into the memos of the meter and scales contracts.
    if (lines.isEmpty()) lines << QString();
    lines[0] = executor;
    (void)memo.setLines(lines);
    (void)m_pechat.layout(QStringLiteral("DogovorSch"))->element(QStringLiteral("QRMemo5")).setLines(lines);
    (void)m_pechat.layout(QStringLiteral("DogovorVesi"))->element(QStringLiteral("QRMemo8")).setLines(lines);

    // All prices are read for every kind, though each case below uses only some of them.
    const ContractPrices p = prices();
    switch (kind) {
    case BaseType::KKM: {
        Layout &app = *m_pechat.layout(QStringLiteral("DogovorReport1"));
        app.element(QStringLiteral("StrokaNsP3")).setText(footnoteNsp(nsp));
        for (int i = 0; i < 5; ++i) app.element(QStringLiteral("Cena%1").arg(i + 1)).setText(p.cena[i]);
        app.element(QStringLiteral("Tarif")).setText(p.tarif);
        dog.element(QStringLiteral("Osnovanie"))
            .setText(basisLine(client.value(QStringLiteral("ЮРлицо")).toBool(), client.text(QStringLiteral("Свидетельство"))));
        // The returned name is the composite report the caller prints; the other kinds return
        // their own names.
        return QStringLiteral("QRCompositeReportDog");
    }
    case BaseType::Schetchiki: {
        Layout &app = *m_pechat.layout(QStringLiteral("DogovorSch1"));
        app.element(QStringLiteral("StrokaNsP2")).setText(footnoteNsp(nsp));
        app.element(QStringLiteral("Tarif1")).setText(p.tarif1);
        return QStringLiteral("QRCompositeReportDogSch");
    }
    case BaseType::Vesy: {
        Layout &app = *m_pechat.layout(QStringLiteral("DogovorVesi1"));
        app.element(QStringLiteral("StrokaNsP1")).setText(footnoteScales(nsp));
        app.element(QStringLiteral("Tarif2")).setText(p.tarif2);
        app.element(QStringLiteral("PoverkaCena")).setText(p.poverka);
        return QStringLiteral("QRCompositeReportDogVesi");
    }
    }
    // Reached only for a kind value outside the three handled cases.
    return Status::failure(QStringLiteral("Неизвестный вид реестра."));
}

// Runs before each print of the application, so it reads the client record current at that moment.
void ContractForms::ZajavlenieBeforePrint(Layout &l)
{
    Dataset &c = m_data.Klient;
    l.element(QStringLiteral("Banki")).setText(bankLine(c.text(QStringLiteral("Банк")), c.text(QStringLiteral("Бик"))));
    l.element(QStringLiteral("Banki1")).setText(accountLine(c.text(QStringLiteral("РасСчёт")), c.text(QStringLiteral("КорСчёт"))));
    l.element(QStringLiteral("NameDogovor"))
        .setText(contractLine(c.value(QStringLiteral("Договор№")), c.value(QStringLiteral("ДоговорДата")).toDate()));
    // Trimming keeps leading spaces from shifting the four-character prefix used for the lookup.
    const Inspectorate i = inspectorate(c.text(QStringLiteral("ИНН")).trimmed());
    l.element(QStringLiteral("Nalogovaia")).setText(i.nalogovaia);
    l.element(QStringLiteral("Rajona")).setText(i.rajona);
    // Without a device the item stays empty instead of printing its bare captions.
    (void)l.element(QStringLiteral("Model")).setExpression(
        m_data.KKM.isEmpty() ? QStringLiteral("''")
                             : QStringLiteral("'ККМ модели: '+[Модель]+', дата изготовления: '+[ДатаИзготовления]"));
}

// The fixed contract text runs in two columns, page by page. The room on the first page depends
// on how many lines the executor line and the client's name take, so the columns are laid out
// again at every run, after the heading bands are measured.
void ContractForms::flowColumns(Layout &l, bool scales)
{
    // Trailing bands named Columns… come from the previous run and are dropped first, so reruns
    // don't stack copies.
    auto &bands = l.bands();
    while (!bands.isEmpty() && bands.last().name().startsWith(QStringLiteral("Columns"))) bands.removeLast();

    // Fields bound to Имя have no text in the layout, so they are measured with the current
    // client's name.
    const auto clientName = m_data.Klient.text(QStringLiteral("Имя"));
    int heading = 0;
    // Each band counts as its set height, grown to fit any word-wrapped text that runs past it.
    for (Band &b : bands) {
        int h = b.height();
        for (const Element &e : b.elements()) {
            QString text;
            if (e.kind() == ElementKind::TextBlock) text = e.lines().join(u'\n');
            else if (e.kind() == ElementKind::Text) text = e.text();
            else if (e.kind() == ElementKind::Field && e.field() == QStringLiteral("Имя")) text = clientName;
            else continue;
            // Elements without word wrap keep their box and never grow the band.
            if (!e.wordWrap()) continue;
            h = std::max(h, e.box().y + elementText(e, text).height);
        }
        heading += h;
    }

    const PageSetup &page = l.page();
    const int pageRoom = page.height() - page.marginTop - page.marginBottom;
    // A little slack against rounding, so that the first columns never spill to the next page.
    const int firstRoom = pageRoom - heading - mm(1);

    FontSpec bodyFont;
    bodyFont.family = QStringLiteral("Arial");
    bodyFont.size = 8;
    FontSpec headFont = bodyFont;
    headFont.bold = true;
    TextMetrics &tm = TextMetrics::instance();
    const TextMetrics::Face &bodyFace = tm.face(bodyFont);
    const TextMetrics::Face &headFace = tm.face(headFont);
    const int gap = mm(6);
    // Two columns share the body width after a 6 mm gap, e.g. (190 mm - 6 mm) / 2 = 92 mm each.
    const int width = (page.bodyWidth() - gap) / 2;
    const int headGap = mm(1.5);

    struct Paragraph {
        QStringList lines;
        bool head = false;
    };
    QVector<Paragraph> paragraphs;
    for (const QString &p : fixedContractText(scales)) {
        // A leading "# " marks a heading; it is stripped before wrapping and set bold and centred.
        const bool head = p.startsWith(QStringLiteral("# "));
        paragraphs.append({tm.wrap(head ? headFace : bodyFace, head ? p.mid(2) : p, width), head});
    }

    struct Column {
        QVector<Element> items;
        int y = 0;
    };
    // Columns fill left, then right, page by page; lastRoom shortens the columns of page
    // lastPage, so that the last page can be balanced.
    const auto flow = [&](int lastPage, int lastRoom) {
        QVector<Column> columns(1);
        const auto room = [&](int column) {
            // Columns 0 and 1 are page 0, columns 2 and 3 are page 1, and so on.
            const int page = column / 2;
            const int r = page == 0 ? firstRoom : pageRoom;
            // With lastPage set to -1 no page matches, so the pass runs without a limit.
            return page == lastPage ? std::min(r, lastRoom) : r;
        };
        const auto put = [&](const QStringList &lines, bool head, int y) {
            const int index = static_cast<int>(columns.size()) - 1;
            const TextMetrics::Face &face = head ? headFace : bodyFace;
            // Even columns sit at the left margin, odd ones start one column width plus the gap to
            // the right.
            Element e(ElementKind::TextBlock, QString(), {index % 2 == 0 ? 0 : width + gap, y, width,
                                                          static_cast<int>(lines.size()) * face.lineHeight});
            e.setFont(head ? headFont : bodyFont);
            e.setAutoSize(false);
            e.setAlign(head ? Align::Center : Align::Left);
            (void)e.setLines(lines);
            columns.last().items.append(e);
            columns.last().y = y + e.box().height;
        };
        for (const Paragraph &p : paragraphs) {
            const int index = static_cast<int>(columns.size()) - 1;
            if (p.head) {
                // Room for the heading lines, the gap above them and two body lines.
                const int need = headGap + static_cast<int>(p.lines.size()) * headFace.lineHeight + 2 * bodyFace.lineHeight;
                // A heading keeps at least two lines of its section under it.
                if (columns.last().y > 0 && columns.last().y + need > room(index)) columns.append(Column());
                // The gap is added only when the heading does not start the column.
                put(p.lines, true, columns.last().y > 0 ? columns.last().y + headGap : 0);
                continue;
            }
            QStringList lines = p.lines;
            while (!lines.isEmpty()) {
                // Whole lines left in the column, e.g. room 100, y 40 and line height 12 give 5.
                const int fit = (room(static_cast<int>(columns.size()) - 1) - columns.last().y) / bodyFace.lineHeight;
                // A full column opens the next one and the same lines are tried there.
                if (fit <= 0) {
                    columns.append(Column());
                    continue;
                }
                put(lines.mid(0, fit), false, columns.last().y);
                lines = lines.mid(fit);
            }
        }
        return columns;
    };

    // An unlimited pass fixes the page count that the balancing must keep.
    QVector<Column> columns = flow(-1, 0);
    // The last page's two columns end at about the same height: the shortest columns that still
    // hold the rest of the text on that page.
    const int lastPage = (static_cast<int>(columns.size()) - 1) / 2;
    const int pages = lastPage + 1;
    int lo = bodyFace.lineHeight, hi = lastPage == 0 ? firstRoom : pageRoom;
    while (lo < hi) {
        const int mid = (lo + hi) / 2;
        // Binary search for the smallest last-page height that still keeps the text within the
        // same number of pages. It starts at one line height, so a column always has room for at
        // least one line.
        if ((flow(lastPage, mid).size() + 1) / 2 <= pages) hi = mid;
        else lo = mid + 1;
    }
    columns = flow(lastPage, hi);

    // Each page becomes one title band holding both of its columns, as tall as the taller column.
    for (int i = 0; i < columns.size(); i += 2) {
        Band band(BandKind::Title, QStringLiteral("Columns%1").arg(i / 2 + 1), 0);
        int h = 0;
        for (int c = i; c < std::min<int>(i + 2, columns.size()); ++c) {
            band.elements() += columns[c].items;
            h = std::max(h, columns[c].y);
        }
        band.setHeight(h);
        bands.append(band);
    }
}

} // namespace mirav::documents
