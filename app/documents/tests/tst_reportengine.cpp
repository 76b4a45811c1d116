/*
 * Exercises the report engine through TPechat, which holds layouts, composites and data sources.
 * produce lays a named one out into a Document of pages, whose PageItems carry element, band,
 * rect, wrapped lines and font. Preview, Print and SavePdf pass that result on, or report an empty
 * or failed run. Sample installs the sample layout over in-memory rows and firm data and records
 * output and messages. part builds small layouts to combine in composites, and the helpers read
 * items back by element name. The fixed clock set in initTestCase dates every run 15.03.2024, the
 * date the printed dates are checked against.
 */
#include "amountinwords.h"
#include "clock.h"
#include "dataset.h"
#include "layoutbuilder.h"
#include "pechat.h"
#include "samplereport.h"
#include "testdb.h"
#include "textmetrics.h"

#include <QFontInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace mirav;
using namespace mirav::report;

namespace {

// Records what would have gone to the screen.
class RecordingOutput : public ReportOutput {
public:
    // Keeps every document in the order it arrives; print always answers Done.
    void preview(const Document &doc) override { previews.append(doc); }
    RunResult print(const Document &doc) override { prints.append(doc); return RunResult::Done; }
    QVector<Document> previews;
    QVector<Document> prints;
};

struct Sample {
    // The sources are created first and handed to sample::install; then the output and the
    // messenger are set. Each message's text is collected and its title dropped. rows and firm are
    // declared before pechat, so they are destroyed after it.
    explicit Sample(int rowCount) : rows(sample::rows(rowCount)), firm(sample::firm())
    {
        sample::install(pechat, *rows, *firm);
        pechat.setOutput(&output);
        pechat.setMessenger([this](const QString &, const QString &text) { messages << text; });
    }
    // Any failure stops the whole test run through qFatal with the status text, so callers can use
    // the value directly.
    Document produce(const QString &name = QStringLiteral("Sample"))
    {
        auto doc = pechat.produce(name);
        if (!doc) qFatal("%s", qPrintable(doc.status().toString()));
        return doc.value();
    }
    std::unique_ptr<MemorySource> rows;
    std::unique_ptr<MemorySource> firm;
    TPechat pechat;
    RecordingOutput output;
    QStringList messages;
};

// Returns the item only when the element appears exactly once on the page. It gives null for none
// or for several, so QVERIFY on it checks "once on this page".
const PageItem *single(const Page &page, const QString &element)
{
    const auto items = page.itemsOf(element);
    return items.size() == 1 ? items.first() : nullptr;
}

// Texts of the element across all pages, in page order and then item order.
QStringList textsOf(const Document &doc, const QString &element)
{
    QStringList out;
    for (const Page &p : doc.pages)
        for (const PageItem *i : p.itemsOf(element)) out << i->text();
    return out;
}

// Exclusive bottom edge. QRect::bottom() is one less than y + height; this form compares directly
// with the y of the item below.
int bottomOf(const PageItem &i) { return i.rect.y() + i.rect.height(); }

// Expected sum of the sample amounts, with row i worth 1500000 + 1234 × (i mod 50) ticks. For
// example, the second row is 1501234 ticks, printed as 150,1234. The totals checks compare against
// this.
Money sampleTotal(int rows)
{
    Money total;
    for (int i = 0; i < rows; ++i) total += Money::fromTicks(1500000 + 1234 * (i % 50));
    return total;
}

// A small layout: one band of a kind with a text and a page number in the footer.
Layout part(const QString &name, int titleHeight, bool newPage, const QString &source = {}, bool landscape = false)
{
    LayoutBuilder b(name);
    if (landscape) b.landscape();
    if (!source.isEmpty()) b.dataSource(source);
    b.band(BandKind::Title, name + QStringLiteral("Title"), titleHeight);
    if (newPage) b.forceNewPage();
    b.text(name + QStringLiteral("Head"), {0, 0, mm(100), mm(5)}, QStringLiteral("Раздел ") + name);
    if (!source.isEmpty()) {
        b.band(BandKind::Detail, name + QStringLiteral("Detail"), mm(6));
        b.expression(name + QStringLiteral("Num"), {0, 0, mm(20), mm(6)}, QStringLiteral("sum(1)"));
    }
    b.band(BandKind::PageFooter, name + QStringLiteral("Footer"), mm(6));
    b.pageNumber(name + QStringLiteral("Page"), {0, 0, mm(40), mm(5)}, QStringLiteral("Стр. "));
    return b.build();
}

} // namespace

class TestReportEngine : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void pagesRepeatHeadersAndKeepFooterClear();
    void wrappedTextGrowsItsBand();
    void longWordBreaksIntoFullLines();
    void cellTextBreaksOnlyBetweenWords_data();
    void cellTextBreaksOnlyBetweenWords();
    void totalsAndRunningNumbers();
    void noRowsStillPrintsFixedBands();
    void titleElementsFromOtherDataset();
    void tallBandSplitsBetweenLines();
    void compositeContinuesPagesAndCopies();
    void compositeMembersRefilledEveryRun();
    void forcedNewPageOnlyWhenPageUsed();
    void bandThatFitsExactlyStays();
    void keptBandsMoveTogether_data();
    void keptBandsMoveTogether();
    void emptyCompositeProducesNothing();
    void programComposites_data();
    void programComposites();
    void handlersSetValuesThatStay();
    void errorsNameLayoutAndElement_data();
    void errorsNameLayoutAndElement();
    void layoutRefusedWhenBad();
    void datasetAsSource();
    void pdfCarriesCyrillicText();
    void formFontsAreInstalled_data();
    void formFontsAreInstalled();

private:
    // Fixed time. initTestCase installs it and cleanupTestCase removes it, so printed dates such
    // as 15.03.2024 do not depend on the day of the run.
    FixedClock m_clock{QDateTime(QDate(2024, 3, 15), QTime(10, 0))};
};

void TestReportEngine::initTestCase() { Clock::set(&m_clock); }
void TestReportEngine::cleanupTestCase() { Clock::set(nullptr); }

void TestReportEngine::pagesRepeatHeadersAndKeepFooterClear()
{
    // 150 rows need at least three A4 pages, so repeated headers and footers are checked on
    // several pages.
    const int rows = 150;
    Sample s(rows);
    const Document doc = s.produce();
    QVERIFY(doc.pages.size() >= 3);
    QCOMPARE(doc.title, QStringLiteral("Перечень работ"));

    for (const Page &page : doc.pages) {
        QCOMPARE(page.width, mm(210));
        QCOMPARE(page.height, mm(297));
        // Column header once on every page; from the second page on it is the top of the page.
        const PageItem *header = single(page, QStringLiteral("HName"));
        QVERIFY(header);
        QVERIFY(header->frame == Sides::all());
        if (page.number > 1) QCOMPARE(header->rect.y(), mm(10));
        // The footer sits at the bottom margin and nothing reaches into it.
        const PageItem *number = single(page, QStringLiteral("PageNo"));
        QVERIFY(number);
        QCOMPARE(number->text(), QStringLiteral("Страница %1").arg(page.number));
        int footerTop = page.height;
        for (const PageItem &i : page.items)
            if (i.band == QStringLiteral("FooterBand")) footerTop = std::min(footerTop, i.rect.y());
        // The footer top is the page height less a 10 mm bottom margin and the 8 mm footer band:
        // 297 − 10 − 8 = 279 mm.
        QCOMPARE(footerTop, page.height - mm(10) - mm(8));
        for (const PageItem &i : page.items) {
            if (i.band == QStringLiteral("FooterBand")) continue;
            QVERIFY2(bottomOf(i) <= footerTop, qPrintable(QStringLiteral("%1 on page %2").arg(i.element).arg(page.number)));
        }
        // Rows follow each other down the page.
        int last = -1;
        for (const PageItem *num : page.itemsOf(QStringLiteral("Num"))) {
            // Each row starts at or below the previous row's bottom, and below the column header.
            QVERIFY(num->rect.y() >= last);
            last = bottomOf(*num);
            QVERIFY(num->rect.y() >= bottomOf(*header));
        }
    }
    // Every row once, in order, numbered by the running count.
    QStringList expected;
    for (int i = 1; i <= rows; ++i) expected << QStringLiteral("%1.").arg(i);
    QCOMPARE(textsOf(doc, QStringLiteral("Num")), expected);
    QStringList rowsSeen;
    for (const Page &p : doc.pages)
        for (const PageItem *i : p.itemsOf(QStringLiteral("Num"))) rowsSeen << QStringLiteral("%1.").arg(i->row);
    QCOMPARE(rowsSeen, expected);
    QCOMPARE(textsOf(doc, QStringLiteral("Date")).first(), QStringLiteral("01.01.2024"));
    // Amount of the second row: 1501234 ticks, printed with four decimals as 150,1234.
    QCOMPARE(textsOf(doc, QStringLiteral("Amount")).at(1), QStringLiteral("150,1234"));
    // Title on the first page only, summary on the last only.
    QCOMPARE(textsOf(doc, QStringLiteral("Caption")).size(), 1);
    QVERIFY(single(doc.pages.first(), QStringLiteral("Caption")));
    QVERIFY(single(doc.pages.last(), QStringLiteral("Total")));
    QCOMPARE(textsOf(doc, QStringLiteral("Total")).size(), 1);
}

void TestReportEngine::wrappedTextGrowsItsBand()
{
    Sample s(10);
    const Document doc = s.produce();
    const Page &page = doc.pages.first();
    const auto names = page.itemsOf(QStringLiteral("Name"));
    const auto nums = page.itemsOf(QStringLiteral("Num"));
    QCOMPARE(names.size(), 10);
    const PageItem &longName = *names[6];   // every seventh name is long
    QVERIFY(longName.lines.size() > 1);
    QCOMPARE(longName.text().replace(u'\n', u' '),
             QStringLiteral("Ремонт счётчика банкнот с заменой датчиков, чисткой тракта подачи, регулировкой "
                            "прижимных роликов и проверкой на контрольной пачке купюр разного достоинства"));
    TextMetrics &tm = TextMetrics::instance();
    const auto &face = tm.face(longName.font);
    // Each wrapped line fits the 105 mm cell, and the cell is at least as tall as all its lines.
    for (const TextLine &l : longName.lines) QVERIFY(tm.width(face, l.text) <= mm(105));
    QVERIFY(longName.rect.height() >= longName.lines.size() * face.lineHeight);
    // The whole row grew: the number cell reaches as low as the wrapped text, the next row starts below.
    QCOMPARE(nums[6]->rect.height(), longName.rect.height());
    QCOMPARE(nums[7]->rect.y(), bottomOf(longName));
    // A one-line name keeps the band's own 6 mm height.
    QCOMPARE(names[5]->lines.size(), 1);
    QCOMPARE(names[5]->rect.height(), mm(6));
}

void TestReportEngine::longWordBreaksIntoFullLines()
{
    // A pasted text without blanks: every line but the last is as full as it can be, and the
    // lines give the text back.
    TextMetrics &tm = TextMetrics::instance();
    const auto &face = tm.face(FontSpec{});
    QString word;
    // 3000 characters mixing narrow i and wide щ with no blank, so only a forced break can split
    // them.
    for (int i = 0; i < 3000; ++i) word += QChar(i % 3 ? u'щ' : u'i');
    const int width = mm(60);
    // The last argument lets wrap break inside a word. The first line holds до alone because the
    // long word does not fit after it.
    const QStringList lines = tm.wrap(face, QStringLiteral("до ") + word + QStringLiteral(" после"), width, true);
    QVERIFY(lines.size() > 10);
    QCOMPARE(lines.first(), QStringLiteral("до"));
    QCOMPARE(lines.mid(1).join(QString()), word + QStringLiteral(" после"));
    for (int i = 1; i + 1 < lines.size(); ++i) {
        QVERIFY(tm.width(face, lines[i]) <= width);
        // Fullness check: adding the next line's first character would overflow, so no line was
        // broken earlier than needed.
        QVERIFY(tm.width(face, lines[i] + lines[i + 1].front()) > width);
    }

    // In a cell, only a word too wide even at 6 pt is broken so: at the cell's own size, whole.
    Element cell(ElementKind::Text, QStringLiteral("Cell"), {0, 0, tm.width(face, QStringLiteral("Рев")), mm(4)});
    cell.setWordWrap(true);
    const ElementText set = elementText(cell, QStringLiteral("Революционная"));
    QCOMPARE(set.font, FontSpec{});
    QVERIFY(set.lines.size() > 1);
    QCOMPARE(set.lines.join(QString()), QStringLiteral("Революционная"));
}

void TestReportEngine::cellTextBreaksOnlyBetweenWords_data()
{
    // The cell is as wide as `widthOf` set in Arial at `boxPoints`; its own text is 8 pt.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("widthOf");
    QTest::addColumn<double>("boxPoints");
    QTest::addColumn<bool>("wrap");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<double>("points");
    QTest::newRow("at blanks") << "ул. Баумана, дом 5" << "ул. Баумана," << 8.0 << true
                               << QStringList{"ул. Баумана,", "дом 5"} << 8.0;
    QTest::newRow("a word wider than the cell breaks after its hyphen")
        << "ул. Машиностроителей-Революционная" << "Машиностроителей-Р" << 8.0 << true
        << QStringList{"ул.", "Машиностроителей-", "Революционная"} << 8.0;
    QTest::newRow("a hyphenated word that fits a line stays whole")
        << "до Ростов-на-Дону" << "Ростов-на-Дону" << 8.0 << true << QStringList{"до", "Ростов-на-Дону"} << 8.0;
    QTest::newRow("a word wider than the cell is set smaller")
        << "Революционная" << "Революционная" << 7.0 << true << QStringList{"Революционная"} << 7.0;
    QTest::newRow("smaller for every line of the cell")
        << "ул. Революционная" << "Революционная" << 6.5 << true << QStringList{"ул.", "Революционная"} << 6.5;
    QTest::newRow("a line that does not wrap is set smaller")
        << "Заключение" << "Заключение" << 6.5 << false << QStringList{"Заключение"} << 6.5;
}

void TestReportEngine::cellTextBreaksOnlyBetweenWords()
{
    QFETCH(QString, text);
    QFETCH(QString, widthOf);
    QFETCH(double, boxPoints);
    QFETCH(bool, wrap);
    QFETCH(QStringList, lines);
    QFETCH(double, points);
    TextMetrics &tm = TextMetrics::instance();
    // The box width is widthOf measured at boxPoints. When boxPoints is below 8, the text fits
    // only at that smaller size, which points expects. For example, 7.0 for Революционная makes
    // the cell exactly that word's width at 7 pt.
    const int width = tm.width(tm.face(FontSpec{QStringLiteral("Arial"), boxPoints}), widthOf);
    LayoutBuilder b(QStringLiteral("Cells"));
    b.font(QStringLiteral("Arial"), 8);
    b.band(BandKind::Title, QStringLiteral("Title"), mm(5));
    b.text(QStringLiteral("Cell"), {0, 0, width, mm(4)}, text);
    // wrap lets the cell break into lines; fixed keeps a single line, which can only be shrunk.
    if (wrap) b.wrap(); else b.fixed();
    Layout layout = b.build();
    // paginate is called directly on one layout with no data source, and a resolver that finds
    // none, dated 15 March 2024.
    const auto doc = paginate(Job{QString(), {{&layout, nullptr}}, 1}, [](const QString &) { return nullptr; },
                              QDate(2024, 3, 15));
    QVERIFY(doc.ok());
    const PageItem *cell = single(doc->pages.first(), QStringLiteral("Cell"));
    QVERIFY(cell);
    QStringList got;
    for (const TextLine &l : cell->lines) got << l.text;
    QCOMPARE(got, lines);
    QCOMPARE(cell->font.size, points);
    QVERIFY(!cell->clip);
    // The height grows with the lines but never below the 4 mm box. For example, two lines of a
    // face taller than 2 mm outgrow it. clip being false shows no text is cut off.
    QCOMPARE(cell->rect.height(), std::max(mm(4), int(lines.size()) * tm.face(cell->font).lineHeight));
}

void TestReportEngine::totalsAndRunningNumbers()
{
    // 37 rows: the total is the sum over rows 0 to 36 of 1500000 + 1234 × i ticks.
    Sample s(37);
    const Document doc = s.produce();
    const Money total = sampleTotal(37);
    // Total prints the sum in its short form, and TotalWords prints it in words.
    QCOMPARE(textsOf(doc, QStringLiteral("Total")), QStringList{QStringLiteral("Итого: ") + total.toShort()});
    QCOMPARE(textsOf(doc, QStringLiteral("TotalWords")),
             QStringList{QStringLiteral("Сумма прописью: ") + AmountInWords(total, true, false).value()});
    QVERIFY(textsOf(doc, QStringLiteral("TotalHidden")).isEmpty());   // hidden, but summed
    QCOMPARE(textsOf(doc, QStringLiteral("Num")).last(), QStringLiteral("37."));
    // A second run starts its sums from zero.
    const Document again = s.produce();
    QCOMPARE(textsOf(again, QStringLiteral("Total")), textsOf(doc, QStringLiteral("Total")));
    QCOMPARE(textsOf(again, QStringLiteral("Num")).first(), QStringLiteral("1."));
}

void TestReportEngine::noRowsStillPrintsFixedBands()
{
    // With no rows, the fixed elements still print once on a single page, and both totals come out
    // zero.
    Sample s(0);
    const Document doc = s.produce();
    QCOMPARE(doc.pages.size(), 1);
    const Page &page = doc.pages.first();
    for (const char *name : {"FirmName", "Caption", "HNum", "Total", "PageNo", "Printed"})
        QVERIFY2(single(page, QString::fromLatin1(name)), name);
    QVERIFY(page.itemsOf(QStringLiteral("Num")).isEmpty());
    QCOMPARE(single(page, QStringLiteral("Total"))->text(), QStringLiteral("Итого: 0"));
    QCOMPARE(single(page, QStringLiteral("TotalWords"))->text(), QStringLiteral("Сумма прописью: Ноль рублей 00 копеек"));
}

void TestReportEngine::titleElementsFromOtherDataset()
{
    Sample s(3);
    // The title elements read the firm dataset, while the detail rows read the row source.
    const Page page = s.produce().pages.first();
    QCOMPARE(single(page, QStringLiteral("FirmName"))->text(), QStringLiteral("ООО «Центр технического обслуживания»"));
    QVERIFY(single(page, QStringLiteral("FirmName"))->font.bold);
    QCOMPARE(single(page, QStringLiteral("FirmName"))->font.size, 14.0);
    QCOMPARE(single(page, QStringLiteral("Intro"))->text(),
             QStringLiteral("Исполнитель: ООО «Центр технического обслуживания», ИНН 1655012345."));
    QCOMPARE(single(page, QStringLiteral("Today"))->text(), QStringLiteral("Дата печати: 15.03.2024"));
    QCOMPARE(single(page, QStringLiteral("Notes"))->text(),
             QStringLiteral("Список составлен по данным учёта.\nЦены указаны в рублях."));
    const PageItem *caption = single(page, QStringLiteral("Caption"));
    QVERIFY(caption->font.underline);
    // A zero offset means the automatic-width box shrank to its text. Centring is checked on the
    // 185 mm body starting at the 15 mm left margin, allowing one unit of rounding.
    QCOMPARE(caption->lines.first().x - caption->rect.x(), 0);   // automatic width: box fits the text
    QVERIFY(qAbs(caption->rect.x() + caption->rect.width() / 2 - (mm(15) + mm(185) / 2)) <= 1);   // centred
    const PageItem *amount = page.itemsOf(QStringLiteral("Amount")).first();
    const auto &face = TextMetrics::instance().face(amount->font);
    // Right alignment: the end of the text plus a 0.5 mm inset equals the box's right edge.
    QCOMPARE(amount->lines.first().x + TextMetrics::instance().width(face, amount->text()) + mm(0.5),   // right, off the frame
             amount->rect.x() + amount->rect.width());

    int images = 0;
    for (const PageItem &i : page.items) {
        if (i.kind != PageItem::Kind::Image) continue;
        ++images;
        QVERIFY(!i.image.isNull());
        if (i.element == QStringLiteral("Logo")) QCOMPARE(i.rect, QRect(mm(15) + mm(160), mm(10), mm(25), mm(15)));   // stretched
        if (i.element == QStringLiteral("Emblem")) QCOMPARE(i.rect.width(), i.rect.height());                        // in proportion
    }
    QCOMPARE(images, 2);
    bool rule = false, box = false;
    for (const PageItem &i : page.items) {
        if (i.element == QStringLiteral("TitleRule")) rule = i.kind == PageItem::Kind::Line && i.line.dy() == 0;
        if (i.element == QStringLiteral("TotalBox")) box = i.kind == PageItem::Kind::Rect && i.frame == Sides::all();
    }
    QVERIFY(rule);
    QVERIFY(box);
}

void TestReportEngine::tallBandSplitsBetweenLines()
{
    // One row whose text is far longer than a page.
    MemorySource rows(QStringLiteral("Rows"), QStringList{QStringLiteral("Текст")});
    QStringList lines;
    for (int i = 1; i <= 250; ++i) lines << QStringLiteral("Строка договора номер %1").arg(i);
    rows.addRow({lines.join(u'\n')});

    LayoutBuilder b(QStringLiteral("Long"));
    b.dataSource(QStringLiteral("Rows")).font(QStringLiteral("Times New Roman"), 10);
    b.band(BandKind::ColumnHeader, QStringLiteral("Head"), mm(6));
    b.text(QStringLiteral("HeadText"), {0, 0, mm(50), mm(5)}, QStringLiteral("Шапка"));
    b.band(BandKind::Detail, QStringLiteral("Body"), mm(10));
    // The field sits 2 mm down its 10 mm band, wraps, and is framed on all sides. The vertical
    // line stretches with the band's grown height.
    b.field(QStringLiteral("Text"), {0, mm(2), mm(150), mm(6)}, {}, QStringLiteral("Текст")).wrap().frame(Sides::all());
    b.vline(QStringLiteral("Side"), {mm(160), 0, 0, mm(10)}).stretchToBand();
    b.band(BandKind::PageFooter, QStringLiteral("Foot"), mm(10));
    b.pageNumber(QStringLiteral("Page"), {0, 0, mm(30), mm(5)});

    TPechat p;
    p.setSource(QStringLiteral("Rows"), &rows);
    QVERIFY(p.addLayout(b.build()).ok());
    const auto doc = p.produce(QStringLiteral("Long"));
    QVERIFY2(doc.ok(), qPrintable(doc.status().toString()));
    QVERIFY(doc->pages.size() >= 3);

    QStringList seen;
    for (const Page &page : doc->pages) {
        QVERIFY(single(page, QStringLiteral("HeadText")));
        const PageItem *text = single(page, QStringLiteral("Text"));
        QVERIFY(text);
        const PageItem *footer = single(page, QStringLiteral("Page"));
        QVERIFY(bottomOf(*text) <= footer->rect.y());
        for (const TextLine &l : text->lines) seen << l.text;
        // Frames close only where the text really starts and ends.
        QCOMPARE(text->frame.top, page.number == 1);
        QCOMPARE(text->frame.bottom, page.number == doc->pages.size());
        QVERIFY(text->frame.left && text->frame.right);
    }
    // Every line appears once and in order, so nothing is lost or doubled at the splits.
    QCOMPARE(seen, lines);
}

void TestReportEngine::compositeContinuesPagesAndCopies()
{
    auto rows = sample::rows(80);
    TPechat p;
    p.setSource(QStringLiteral("Rows"), rows.get());
    QVERIFY(p.addLayout(part(QStringLiteral("Cover"), mm(20), true)).ok());
    QVERIFY(p.addLayout(part(QStringLiteral("List"), mm(10), false, QStringLiteral("Rows"))).ok());
    // Two copies. The callback adds the members each time the composite is produced.
    Composite &c = p.addComposite(QStringLiteral("Both"), 2);
    c.setAddReports([](Composite &self) {
        self.add(QStringLiteral("Cover"));
        self.add(QStringLiteral("List"));
    });
    const auto doc = p.produce(QStringLiteral("Both"));
    QVERIFY2(doc.ok(), qPrintable(doc.status().toString()));
    // Both copies have the same length, so half the pages make one copy.
    const int perCopy = static_cast<int>(doc->pages.size()) / 2;
    QVERIFY(perCopy >= 2);
    QCOMPARE(doc->pages.size(), perCopy * 2);

    // The list starts on the cover's page, just below it.
    const Page &first = doc->pages.first();
    QVERIFY(single(first, QStringLiteral("CoverHead")));
    QVERIFY(single(first, QStringLiteral("ListHead")));
    // ListHead sits just below the cover: the 10 mm top margin plus the cover's 20 mm title band.
    QCOMPARE(single(first, QStringLiteral("ListHead"))->rect.y(), mm(10) + mm(20));
    // Page numbers run on across members and start again with the second copy.
    for (int i = 0; i < doc->pages.size(); ++i) {
        const Page &page = doc->pages[i];
        QCOMPARE(page.copy, i / perCopy);
        QCOMPARE(page.number, i % perCopy + 1);
        const auto numbers = page.itemsOf(QStringLiteral("ListPage"));
        QCOMPARE(numbers.size(), 1);   // the page's footer is the one of the member that ends it
        QCOMPARE(numbers.first()->text(), QStringLiteral("Стр. %1").arg(page.number));
        // Each copy repeats the page texts of the first copy exactly.
        QCOMPARE(page.texts(), doc->pages[i % perCopy].texts());
    }
    QStringList expected;
    for (int i = 1; i <= 80; ++i) expected << QString::number(i);
    QCOMPARE(textsOf(*doc, QStringLiteral("ListNum")), expected + expected);
}

void TestReportEngine::compositeMembersRefilledEveryRun()
{
    TPechat p;
    QVERIFY(p.addLayout(part(QStringLiteral("A"), mm(20), false)).ok());
    int runs = 0;
    Composite &c = p.addComposite(QStringLiteral("Twice"), 1);
    // runs counts the callback's calls. members stays at 2 after two runs, so each run replaces
    // the member list rather than adding to it.
    c.setAddReports([&runs](Composite &self) {
        ++runs;
        self.add(QStringLiteral("A"));
        self.add(QStringLiteral("A"));
    });
    for (int i = 0; i < 2; ++i) {
        const auto doc = p.produce(QStringLiteral("Twice"));
        QVERIFY(doc.ok());
        QCOMPARE(textsOf(*doc, QStringLiteral("AHead")).size(), 2);
    }
    QCOMPARE(runs, 2);
    QCOMPARE(c.members().size(), 2);
}

void TestReportEngine::forcedNewPageOnlyWhenPageUsed()
{
    TPechat p;
    QVERIFY(p.addLayout(part(QStringLiteral("A"), mm(20), true)).ok());
    QVERIFY(p.addLayout(part(QStringLiteral("B"), mm(20), false)).ok());
    // The last argument makes Wide a landscape layout.
    QVERIFY(p.addLayout(part(QStringLiteral("Wide"), mm(20), false, {}, true)).ok());
    p.addComposite(QStringLiteral("ABA"), 1).setAddReports([](Composite &c) {
        c.add(QStringLiteral("A"));
        c.add(QStringLiteral("B"));
        c.add(QStringLiteral("A"));
        c.add(QStringLiteral("Wide"));
    });
    const auto doc = p.produce(QStringLiteral("ABA"));
    QVERIFY(doc.ok());
    // A on a fresh page; B below it; A again forces a page; the landscape member needs its own paper.
    QCOMPARE(doc->pages.size(), 3);
    QCOMPARE(doc->pages[0].itemsOf(QStringLiteral("AHead")).size(), 1);
    QCOMPARE(doc->pages[0].itemsOf(QStringLiteral("BHead")).size(), 1);
    QCOMPARE(doc->pages[1].itemsOf(QStringLiteral("AHead")).size(), 1);
    // A's forced page starts at the 10 mm top margin.
    QCOMPARE(doc->pages[1].itemsOf(QStringLiteral("AHead")).first()->rect.y(), mm(10));
    QVERIFY(!doc->pages[1].landscape);
    QVERIFY(doc->pages[2].landscape);
    QCOMPARE(doc->pages[2].width, mm(297));
    // Page numbers continue across members, so Wide's own footer prints Стр. 3.
    QCOMPARE(single(doc->pages[2], QStringLiteral("WidePage"))->text(), QStringLiteral("Стр. 3"));
}

void TestReportEngine::keptBandsMoveTogether_data()
{
    // The page body is 277 mm; two kept title bands of 10 mm, headers 8 mm, rows 6 mm.
    QTest::addColumn<int>("filler");
    QTest::addColumn<bool>("keep");
    QTest::addColumn<int>("keptPage");
    QTest::addColumn<int>("headerPage");
    // 243 + 10 + 10 + 8 + 6 = 277 mm fits page 1 exactly. 244 gives 278 mm. With keep, both title
    // bands move to page 2 along with the header and first row. Without keep, they stay on page 1,
    // and only the header moves with its row, since a header may not end a page alone.
    QTest::newRow("всё входит") << 243 << true << 1 << 1;
    QTest::newRow("первая строка не входит") << 244 << true << 2 << 2;
    QTest::newRow("без удержания") << 244 << false << 1 << 2;
}

void TestReportEngine::keptBandsMoveTogether()
{
    QFETCH(int, filler);
    QFETCH(bool, keep);
    QFETCH(int, keptPage);
    QFETCH(int, headerPage);
    MemorySource rows(QStringLiteral("Rows"), QStringList{QStringLiteral("N")});
    // Three rows. Only the first row after the header decides whether the bands move.
    for (int i = 1; i <= 3; ++i) rows.addRow({i});
    LayoutBuilder b(QStringLiteral("Kept"));
    b.dataSource(QStringLiteral("Rows"));
    b.band(BandKind::Title, QStringLiteral("Filler"), mm(filler));
    for (const char *name : {"Kept1", "Kept2"}) {
        b.band(BandKind::Title, QString::fromUtf8(name), mm(10));
        if (keep) b.keepWithNext();
        b.text(QString::fromUtf8(name) + QStringLiteral("Text"), {0, 0, mm(50), mm(5)}, QStringLiteral("Раздел"));
    }
    b.band(BandKind::ColumnHeader, QStringLiteral("Head"), mm(8));
    b.text(QStringLiteral("HeadText"), {0, 0, mm(50), mm(5)}, QStringLiteral("Номер"));
    b.band(BandKind::Detail, QStringLiteral("Row"), mm(6));
    b.field(QStringLiteral("N"), {0, 0, mm(20), mm(6)}, {}, QStringLiteral("N"));
    TPechat p;
    p.setSource(rows.name(), &rows);
    QVERIFY(p.addLayout(b.build()).ok());
    const auto doc = p.produce(QStringLiteral("Kept"));
    QVERIFY(doc.ok());
    // Number of the first page holding the element, or 0 if none does.
    const auto pageOf = [&](const QString &element) {
        for (const Page &page : doc->pages)
            if (!page.itemsOf(element).isEmpty()) return page.number;
        return 0;
    };
    QCOMPARE(pageOf(QStringLiteral("Kept1Text")), keptPage);
    QCOMPARE(pageOf(QStringLiteral("Kept2Text")), keptPage);
    // Column headers never end a page without a row under them.
    QCOMPARE(pageOf(QStringLiteral("HeadText")), headerPage);
    QCOMPARE(pageOf(QStringLiteral("N")), headerPage);
}

void TestReportEngine::emptyCompositeProducesNothing()
{
    Sample s(5);
    int asked = 0;
    // The callback adds nothing, so the composite has no member.
    s.pechat.addComposite(QStringLiteral("Nothing"), 2).setAddReports([&asked](Composite &) { ++asked; });
    const auto doc = s.pechat.produce(QStringLiteral("Nothing"));
    QVERIFY(doc.ok());
    QVERIFY(doc->isEmpty());
    QCOMPARE(s.pechat.Preview(QStringLiteral("Nothing")), RunResult::Empty);
    QCOMPARE(s.pechat.Print(QStringLiteral("Nothing")), RunResult::Empty);
    // 3: produce, Preview and Print each call the callback once.
    QCOMPARE(asked, 3);
    QVERIFY(s.output.previews.isEmpty());
    QVERIFY(s.output.prints.isEmpty());
    // An empty result shows no message.
    QVERIFY(s.messages.isEmpty());
    // The same container still previews and prints a layout.
    QCOMPARE(s.pechat.Preview(QStringLiteral("Sample")), RunResult::Done);
    QCOMPARE(s.pechat.Print(QStringLiteral("Sample")), RunResult::Done);
    QCOMPARE(s.output.previews.size(), 1);
    QCOMPARE(s.output.prints.size(), 1);
}

void TestReportEngine::programComposites_data()
{
    QTest::addColumn<QString>("composite");
    QTest::addColumn<QStringList>("members");
    QTest::addColumn<int>("copies");
    const auto row = [](const char *name, const char *a, const char *b, int copies) {
        QTest::newRow(name) << QString::fromLatin1(name) << QStringList{QString::fromLatin1(a), QString::fromLatin1(b)} << copies;
    };
    // Composite names TPechat knows without their being added, with their member layouts and
    // copies. For example, QRCompositeReportDog has DogovorReport and DogovorReport1 and prints 2
    // copies.
    row("QRCompositeReportSchet", "Shet", "Shet", 1);
    row("QRCompositeReportAkt", "Akt", "Akt", 1);
    row("QRCompositeReportNakladnaia", "Nakladnaia", "Nakladnaia", 1);
    row("QRCompositeReportDog", "DogovorReport", "DogovorReport1", 2);
    row("QRCompositeReportDogSch", "DogovorSch", "DogovorSch1", 2);
    row("QRCompositeReportDogVesi", "DogovorVesi", "DogovorVesi1", 2);
    row("QRCompositeReportVizov", "Vizovs", "Vizovs", 1);
}

void TestReportEngine::programComposites()
{
    QFETCH(QString, composite);
    QFETCH(QStringList, members);
    QFETCH(int, copies);
    TPechat p;
    // Before the documents' layouts exist the composite says which one is missing.
    const auto missing = p.produce(composite);
    QVERIFY(!missing.ok());
    QVERIFY(missing.status().message().contains(members.first()));

    for (const QString &m : members)
        if (!p.layout(m)) QVERIFY(p.addLayout(part(m, mm(20), true)).ok());
    const auto doc = p.produce(composite);
    QVERIFY2(doc.ok(), qPrintable(doc.status().toString()));
    QCOMPARE(p.composite(composite)->members(), members);
    // For example, two members × two copies give four pages, alternating by layout.
    QCOMPARE(doc->pages.size(), members.size() * copies);
    for (int i = 0; i < doc->pages.size(); ++i)
        QCOMPARE(doc->pages[i].items.first().layout, members[i % members.size()]);
}

void TestReportEngine::handlersSetValuesThatStay()
{
    auto firm = sample::firm();
    auto rows = sample::rows(4);
    LayoutBuilder b(QStringLiteral("Letter"));
    // reads names Firm as a further dataset, which the Formula and FromBand values draw on.
    b.dataSource(QStringLiteral("Rows")).reads({QStringLiteral("Firm")});
    b.band(BandKind::Title, QStringLiteral("Top"), mm(20));
    b.text(QStringLiteral("Greeting"), {0, 0, mm(100), mm(5)}, QStringLiteral("шаблон"));
    b.expression(QStringLiteral("Formula"), {0, mm(6), mm(100), mm(5)}, QStringLiteral("'старое'"));
    b.text(QStringLiteral("FromBand"), {0, mm(12), mm(100), mm(5)}, {});
    b.band(BandKind::Detail, QStringLiteral("Line"), mm(5));
    b.field(QStringLiteral("Amount"), {0, 0, mm(40), mm(5)}, {}, QStringLiteral("Сумма"));
    b.band(BandKind::Summary, QStringLiteral("End"), mm(5));
    b.expression(QStringLiteral("Hidden"), {0, 0, mm(40), mm(5)}, QStringLiteral("sum([Сумма])")).hidden();
    b.text(QStringLiteral("Said"), {mm(50), 0, mm(100), mm(5)}, {});

    TPechat p;
    p.setSource(QStringLiteral("Rows"), rows.get());
    p.setSource(QStringLiteral("Firm"), firm.get());
    QVERIFY(p.addLayout(b.build()).ok());
    int layoutRuns = 0;
    // The layout handler runs once per produce and changes an element's text and expression; the
    // changes stay on the layout.
    QVERIFY(p.setBeforePrint(QStringLiteral("Letter"), [&](Layout &l) {
        ++layoutRuns;
        l.element(QStringLiteral("Greeting")).setText(QStringLiteral("Уважаемый клиент!"));
        QVERIFY(l.element(QStringLiteral("Formula")).setExpression(QStringLiteral("'Фирма: ' + [Firm.Название]")).ok());
    }).ok());
    QVERIFY(p.setBandBeforePrint(QStringLiteral("Letter"), QStringLiteral("Top"), [](BandPrint &bp) {
        bp.element(QStringLiteral("FromBand")).setText(QStringLiteral("ИНН ") + bp.field(QStringLiteral("ИНН")).toText()
                                                       + QStringLiteral(", строка ") + QString::number(bp.row()));
    }).ok());
    QVERIFY(p.setBandBeforePrint(QStringLiteral("Letter"), QStringLiteral("Line"), [](BandPrint &bp) {
        // The printed amounts, 150 and 150,2468, are the first and third rows' values, so detail
        // rows pass the odd test by a count starting at 1.
        bp.setPrintBand(bp.row() % 2 == 1);   // every other row only
    }).ok());
    QVERIFY(p.setBandBeforePrint(QStringLiteral("Letter"), QStringLiteral("End"), [](BandPrint &bp) {
        // Hidden sums all four rows, printed or not, so Said shows sampleTotal(4).
        bp.element(QStringLiteral("Said")).setText(QStringLiteral("Всего ") + bp.value(QStringLiteral("Hidden")).toText());
    }).ok());
    // Handlers for an unknown band or an unknown layout are refused.
    QVERIFY(!p.setBandBeforePrint(QStringLiteral("Letter"), QStringLiteral("NoSuchBand"), {}).ok());
    QVERIFY(!p.setBeforePrint(QStringLiteral("NoSuchLayout"), {}).ok());

    auto doc = p.produce(QStringLiteral("Letter"));
    QVERIFY2(doc.ok(), qPrintable(doc.status().toString()));
    const Page &page = doc->pages.first();
    QCOMPARE(single(page, QStringLiteral("Greeting"))->text(), QStringLiteral("Уважаемый клиент!"));
    QCOMPARE(single(page, QStringLiteral("Formula"))->text(), QStringLiteral("Фирма: ООО «Центр технического обслуживания»"));
    QCOMPARE(single(page, QStringLiteral("FromBand"))->text(), QStringLiteral("ИНН 1655012345, строка 0"));
    QCOMPARE(textsOf(*doc, QStringLiteral("Amount")), (QStringList{QStringLiteral("150"), QStringLiteral("150,2468")}));
    QCOMPARE(single(page, QStringLiteral("Said"))->text(), QStringLiteral("Всего ") + sampleTotal(4).toShort());
    QCOMPARE(layoutRuns, 1);

    // Without its handlers the layout keeps what they set last.
    QVERIFY(p.setBeforePrint(QStringLiteral("Letter"), {}).ok());
    QVERIFY(p.setBandBeforePrint(QStringLiteral("Letter"), QStringLiteral("Top"), {}).ok());
    doc = p.produce(QStringLiteral("Letter"));
    QVERIFY(doc.ok());
    QCOMPARE(single(doc->pages.first(), QStringLiteral("Greeting"))->text(), QStringLiteral("Уважаемый клиент!"));
    QCOMPARE(single(doc->pages.first(), QStringLiteral("Formula"))->text(), QStringLiteral("Фирма: ООО «Центр технического обслуживания»"));
    QCOMPARE(single(doc->pages.first(), QStringLiteral("FromBand"))->text(), QStringLiteral("ИНН 1655012345, строка 0"));
    QCOMPARE(layoutRuns, 1);
}

void TestReportEngine::errorsNameLayoutAndElement_data()
{
    QTest::addColumn<int>("fault");
    QTest::addColumn<QStringList>("named");
    // fault selects the handler's mistake. named lists what the message must contain: the layout,
    // the element, and the offending text.
    QTest::newRow("bad expression set by a handler") << 0 << QStringList{QStringLiteral("Sample"), QStringLiteral("Total"), QStringLiteral(")")};
    QTest::newRow("missing field") << 1 << QStringList{QStringLiteral("Sample"), QStringLiteral("Total"), QStringLiteral("Цена")};
    QTest::newRow("unknown element") << 2 << QStringList{QStringLiteral("Sample"), QStringLiteral("NoSuchLabel")};
    QTest::newRow("field of a missing dataset") << 3 << QStringList{QStringLiteral("Sample"), QStringLiteral("FirmName"), QStringLiteral("Klient")};
    QTest::newRow("template with a bad expression") << 4 << QStringList{QStringLiteral("Sample"), QStringLiteral("Intro"), QStringLiteral("строка 2")};
    QTest::newRow("missing data source") << 5 << QStringList{QStringLiteral("Sample"), QStringLiteral("Nowhere")};
}

void TestReportEngine::errorsNameLayoutAndElement()
{
    QFETCH(int, fault);
    QFETCH(QStringList, named);
    Sample s(3);
    QVERIFY(s.pechat.setBeforePrint(QStringLiteral("Sample"), [fault](Layout &l) {
        switch (fault) {
        // The statuses returned inside the handler are dropped, so the error has to surface from
        // produce.
        case 0: (void)l.element(QStringLiteral("Total")).setExpression(QStringLiteral("sum([Сумма]")); break;
        case 1: (void)l.element(QStringLiteral("Total")).setExpression(QStringLiteral("sum([Цена])")); break;
        case 2: l.element(QStringLiteral("NoSuchLabel")).setText(QStringLiteral("x")); break;
        case 3: l.element(QStringLiteral("FirmName")).setField(QStringLiteral("Klient"), QStringLiteral("Имя")); break;
        case 4: (void)l.element(QStringLiteral("Intro")).setLines({QStringLiteral("хорошо"), QStringLiteral("плохо {[ИНН}")}); break;
        case 5: l.setDataSource(QStringLiteral("Nowhere")); break;
        }
    }).ok());
    const auto doc = s.pechat.produce(QStringLiteral("Sample"));
    QVERIFY(!doc.ok());
    for (const QString &n : named) QVERIFY2(doc.status().message().contains(n), qPrintable(doc.status().message()));
    // The screen gets the same message and nothing else happens.
    QCOMPARE(s.pechat.Preview(QStringLiteral("Sample")), RunResult::Failed);
    // The messenger gets exactly one message, the same text produce returned.
    QCOMPARE(s.messages, QStringList{doc.status().message()});
    QVERIFY(s.output.previews.isEmpty());
}

void TestReportEngine::layoutRefusedWhenBad()
{
    TPechat p;
    LayoutBuilder bad(QStringLiteral("Broken"));
    bad.band(BandKind::Title, QStringLiteral("T"), mm(10));
    // The expression has an unclosed quote. addLayout rejects it, naming the layout and the
    // element, and does not keep the layout.
    bad.expression(QStringLiteral("Nds"), {0, 0, mm(10), mm(5)}, QStringLiteral("[нНДС] + '%"));
    Status st = p.addLayout(bad.build());
    QVERIFY(!st.ok());
    QVERIFY(st.message().contains(QStringLiteral("Broken")) && st.message().contains(QStringLiteral("Nds")));
    QVERIFY(!p.layout(QStringLiteral("Broken")));

    LayoutBuilder twice(QStringLiteral("Twice"));
    twice.band(BandKind::Title, QStringLiteral("T"), mm(10));
    twice.text(QStringLiteral("Label"), {}, QStringLiteral("a"));
    // Element names that differ only in case count as duplicates.
    twice.text(QStringLiteral("label"), {}, QStringLiteral("b"));
    st = p.addLayout(twice.build());
    QVERIFY(!st.ok() && st.message().contains(QStringLiteral("label")));

    QVERIFY(p.addLayout(part(QStringLiteral("Once"), mm(10), false)).ok());
    // Layout names also compare without regard to case, and a layout cannot take a composite's
    // name.
    QVERIFY(!p.addLayout(part(QStringLiteral("once"), mm(10), false)).ok());
    QVERIFY(!p.addLayout(part(QStringLiteral("QRCompositeReportSchet"), mm(10), false)).ok());
    QVERIFY(!p.produce(QStringLiteral("Unknown")).ok());
}

// A 7 mm title and 27 rows of 10 mm fill the 277 mm between the margins exactly: one page.
void TestReportEngine::bandThatFitsExactlyStays()
{
    MemorySource rows(QStringLiteral("Rows"), QStringList{QStringLiteral("N")});
    for (int i = 1; i <= 27; ++i) rows.addRow({i});
    LayoutBuilder b(QStringLiteral("Exact"));
    b.dataSource(QStringLiteral("Rows"));
    b.band(BandKind::Title, QStringLiteral("Head"), mm(7));
    b.text(QStringLiteral("Caption"), {0, 0, mm(100), mm(5)}, QStringLiteral("Список"));
    b.band(BandKind::Detail, QStringLiteral("Row"), mm(10));
    // [N] prints the row's value, so the last item reads 27.
    b.expression(QStringLiteral("Num"), {0, 0, mm(20), mm(6)}, QStringLiteral("[N]"));
    TPechat p;
    p.setSource(QStringLiteral("Rows"), &rows);
    QVERIFY(p.addLayout(b.build()).ok());
    const auto doc = p.produce(QStringLiteral("Exact"));
    QVERIFY2(doc.ok(), qPrintable(doc.status().toString()));
    QCOMPARE(doc->pages.size(), 1);
    QCOMPARE(textsOf(*doc, QStringLiteral("Num")).size(), 27);
    QCOMPARE(textsOf(*doc, QStringLiteral("Num")).last(), QStringLiteral("27"));
}

void TestReportEngine::datasetAsSource()
{
    test::TestDb db(false);   // no delivered price list: the rows below are all there is
    for (const auto &[name, ticks] : {std::pair{"Пуск (фискализация ККМ)", 15000000LL}, {"Поверка весов", 3333333LL},
                                      {"Обучение", 1LL}})
        db.exec(QStringLiteral("INSERT INTO \"Услуги\" (\"Наименование\", \"Цена\", \"Поумолчанию\") VALUES (?, ?, 0)"),
                {QString::fromUtf8(name), ticks});
    // The dataset is named Uslugi, while the layout asks for uslugi and [наименование], so source
    // and field names match regardless of case.
    Dataset uslugi(db.db(), QStringLiteral("Uslugi"), QStringLiteral("Услуги"), Dataset::Writes::Batch);
    QVERIFY(uslugi.open().ok());

    LayoutBuilder b(QStringLiteral("Prices"));
    b.dataSource(QStringLiteral("uslugi"));
    b.band(BandKind::Detail, QStringLiteral("Row"), mm(5));
    b.expression(QStringLiteral("Line"), {0, 0, mm(150), mm(5)}, QStringLiteral("sum(1) + '. ' + [наименование] + ' — ' + [Цена]"));
    b.band(BandKind::Summary, QStringLiteral("Sum"), mm(5));
    b.expression(QStringLiteral("Total"), {0, 0, mm(50), mm(5)}, QStringLiteral("sum([Цена])"));
    TPechat p;
    p.addDataset(uslugi);
    QVERIFY(p.addLayout(b.build()).ok());
    const auto doc = p.produce(QStringLiteral("Prices"));
    QVERIFY2(doc.ok(), qPrintable(doc.status().toString()));
    // Prices are in ticks: 15000000 prints as 1500, 3333333 as 333,3333, and 1 as 0,0001. Their
    // total, 18333334 ticks, prints as 1833,3334.
    QCOMPARE(textsOf(*doc, QStringLiteral("Line")),
             (QStringList{QStringLiteral("1. Пуск (фискализация ККМ) — 1500"), QStringLiteral("2. Поверка весов — 333,3333"),
                          QStringLiteral("3. Обучение — 0,0001")}));
    QCOMPARE(textsOf(*doc, QStringLiteral("Total")), QStringList{QStringLiteral("1833,3334")});
    // The run leaves the dataset positioned at its end.
    QVERIFY(uslugi.eof());
}

void TestReportEngine::pdfCarriesCyrillicText()
{
    const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    if (pdftotext.isEmpty()) QSKIP("pdftotext (poppler-utils) is not installed");
    Sample s(60);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("sample.pdf"));
    const Status st = s.pechat.SavePdf(QStringLiteral("Sample"), path);
    QVERIFY2(st.ok(), qPrintable(st.toString()));

    QProcess proc;
    // -layout keeps the page arrangement, and - sends the text to standard output.
    proc.start(pdftotext, {QStringLiteral("-layout"), path, QStringLiteral("-")});
    QVERIFY(proc.waitForFinished(30000));
    QCOMPARE(proc.exitCode(), 0);
    const QString text = QString::fromUtf8(proc.readAllStandardOutput());
    const Money total = sampleTotal(60);
    for (const QString &expected : {QStringLiteral("ООО «Центр технического обслуживания»"), QStringLiteral("Перечень выполненных работ"),
                                    QStringLiteral("Наименование работ"), QStringLiteral("Освидетельствование ККМ"),
                                    QStringLiteral("Итого: ") + total.toShort(), QStringLiteral("Страница 2"),
                                    QStringLiteral("Напечатано 15.03.2024")})
        QVERIFY2(text.contains(expected), qPrintable(expected));
    // pdftotext ends each page with a form feed, so the count of form feeds must equal the page
    // count of a fresh produce.
    QCOMPARE(text.count(u'\f'), s.produce().pages.size());

    // The empty composite gives nothing to save, so SavePdf fails.
    const Status empty = s.pechat.SavePdf(QStringLiteral("QRCompositeReportSchet"), dir.filePath(QStringLiteral("none.pdf")));
    QVERIFY(!empty.ok());
}

void TestReportEngine::formFontsAreInstalled_data()
{
    QTest::addColumn<QString>("family");
    QTest::addColumn<QString>("twin");
    // Each form family must resolve to the installed twin named in the second column.
    QTest::newRow("Arial") << QStringLiteral("Arial") << QStringLiteral("Liberation Sans");
    QTest::newRow("Times New Roman") << QStringLiteral("Times New Roman") << QStringLiteral("Liberation Serif");
    QTest::newRow("Verdana") << QStringLiteral("Verdana") << QStringLiteral("DejaVu Sans");
}

void TestReportEngine::formFontsAreInstalled()
{
    QFETCH(QString, family);
    QFETCH(QString, twin);
    QCOMPARE(TextMetrics::installedFamily(family), twin);
    FontSpec wanted;
    wanted.family = family;
    // The font the engine measures with is the twin itself, not a fallback.
    QCOMPARE(QFontInfo(TextMetrics::instance().face(wanted).font).family(), twin);
}

QTEST_MAIN(TestReportEngine)
#include "tst_reportengine.moc"
