#include "paginator.h"

#include "textmetrics.h"

#include <algorithm>
#include <cmath>

namespace mirav::report {
namespace {

constexpr int kFramePad = mm(0.5);

struct Content {
    int height = 0;
    QVector<PageItem> items;   // y relative to the top of the band
};

QRect fitted(const Box &box, int dx, const QSize &image, bool stretch)
{
    const QRect r(box.x + dx, box.y, box.width, box.height);
    if (stretch || image.isEmpty() || box.width <= 0 || box.height <= 0) return r;
    const QSize s = image.scaled(box.width, box.height, Qt::KeepAspectRatio);
    return QRect(r.x() + (r.width() - s.width()) / 2, r.y() + (r.height() - s.height()) / 2, s.width(), s.height());
}

void shift(PageItem &item, int dy)
{
    item.rect.translate(0, dy);
    item.line.translate(0, dy);
    for (TextLine &l : item.lines) l.baseline += dy;
}

int itemBottom(const PageItem &item) { return item.rect.y() + item.rect.height(); }

constexpr double kSmallestPoints = 6;

int framePadding(bool a, bool b) { return (a ? kFramePad : 0) + (b ? kFramePad : 0); }

QStringList setLines(const TextMetrics::Face &face, const QStringList &paragraphs, bool wrap, int width, bool breakLetters)
{
    if (!wrap) return paragraphs;
    QStringList lines;
    for (const QString &p : paragraphs) lines += TextMetrics::instance().wrap(face, p, width, breakLetters);
    return lines;
}

int widest(const TextMetrics::Face &face, const QStringList &lines)
{
    int w = 0;
    for (const QString &l : lines) w = std::max(w, TextMetrics::instance().width(face, l));
    return w;
}

} // namespace

ElementText elementText(const Element &e, const QString &text)
{
    TextMetrics &tm = TextMetrics::instance();
    ElementText out;
    out.font = e.font();
    const QStringList paragraphs = text.split(u'\n');
    // Text keeps a little off the frame lines it has.
    const int width = std::max(1, e.box().width - framePadding(e.frame().left, e.frame().right));
    out.lines = setLines(tm.face(out.font), paragraphs, e.wordWrap(), width, false);
    const int wide = e.autoSize() ? 0 : widest(tm.face(out.font), out.lines);
    if (wide > width) {
        // Only a word (or a line that does not wrap) is wider than the box, and its width
        // follows the size: start at the size it would fit at and go down from there.
        const double fits = out.font.size * width / wide;
        bool fitted = false;
        for (FontSpec smaller = out.font; !fitted && fits >= kSmallestPoints - 0.05;) {
            smaller.size = std::min(smaller.size - 0.5, std::floor((fits + 0.05) * 2) / 2);
            if (smaller.size < kSmallestPoints) break;
            const TextMetrics::Face &face = tm.face(smaller);
            QStringList lines = setLines(face, paragraphs, e.wordWrap(), width, false);
            if (widest(face, lines) <= width) {
                out.font = smaller;
                out.lines = std::move(lines);
                fitted = true;
            }
        }
        if (!fitted && e.wordWrap()) out.lines = setLines(tm.face(out.font), paragraphs, true, width, true);
    }
    out.height = e.box().height;
    if (out.lines.size() > 1)
        out.height = std::max(out.height, static_cast<int>(out.lines.size()) * tm.face(out.font).lineHeight +
                                              framePadding(e.frame().top, e.frame().bottom));
    return out;
}

class Run : public FieldScope {
public:
    Run(const Job &job, const SourceLookup &sources, QDate today) : m_job(job), m_sources(sources)
    {
        m_ctx.today = today;
        m_doc.title = job.title;
    }

    Result<Document> run()
    {
        for (const JobMember &m : m_job.members)
            if (!runMember(m)) return m_error;
        if (hasPage()) finishPage();
        if (!m_error.ok()) return m_error;
        const int n = static_cast<int>(m_doc.pages.size());
        for (int c = 1; c < m_job.copies; ++c)
            for (int i = 0; i < n; ++i) {
                Page p = m_doc.pages[i];
                p.copy = c;
                m_doc.pages.append(std::move(p));
            }
        return std::move(m_doc);
    }

    Binding resolve(const QString &name) const override
    {
        if (m_src)
            if (const int c = m_src->fieldIndex(name); c >= 0) return {m_src, c};
        for (const QString &ds : m_layout->datasets())
            if (const ReportSource *s = m_sources(ds))
                if (const int c = s->fieldIndex(name); c >= 0) return {s, c};
        if (const int dot = static_cast<int>(name.indexOf(u'.')); dot > 0)
            if (const ReportSource *s = m_sources(name.left(dot)))
                if (const int c = s->fieldIndex(QStringView(name).mid(dot + 1)); c >= 0) return {s, c};
        return {};
    }

    Value valueOf(const Element &e)
    {
        if (!ensureBound(e)) return {};
        Value v;
        switch (e.kind()) {
        case ElementKind::Text: v = Value::text(e.text()); break;
        case ElementKind::Field:
        case ElementKind::PictureField: {
            const Binding &b = e.bound().field;
            v = Value::fromVariant(b.source->value(b.column), b.source->fieldType(b.column));
            break;
        }
        case ElementKind::Expression: v = e.expression().evaluate(m_ctx); break;
        case ElementKind::TextBlock: v = Value::text(e.lines().join(u'\n')); break;
        case ElementKind::Template: {
            QStringList lines;
            for (const TemplateLine &t : e.templateLines()) lines << t.evaluate(m_ctx);
            v = Value::text(lines.join(u'\n'));
            break;
        }
        case ElementKind::PageNumber: v = Value::text(e.text() + QString::number(m_pageNo)); break;
        default: break;
        }
        takeEvalError(e);
        return v;
    }

    Value fieldValue(const QString &name)
    {
        const Binding b = resolve(name);
        if (!b.source) {
            fail(QStringLiteral("Ошибка в отчёте «%1»: нет поля «%2»").arg(m_layout->name(), name));
            return {};
        }
        return Value::fromVariant(b.source->value(b.column), b.source->fieldType(b.column));
    }

    int pageNumber() const { return m_pageNo; }
    int row() const { return m_row; }

private:
    bool hasPage() const { return m_page >= 0; }
    Page &page() { return m_doc.pages[m_page]; }

    void fail(const QString &message, const QString &detail = {})
    {
        if (m_error.ok()) m_error = Status::failure(message, detail);
    }
    void failElement(const Element &e, const QString &what, const QString &detail = {})
    {
        fail(QStringLiteral("Ошибка в отчёте «%1», элемент «%2»: %3").arg(m_layout->name(), e.name(), what), detail);
    }
    void takeEvalError(const Element &e)
    {
        if (m_ctx.error.isEmpty()) return;
        failElement(e, m_ctx.error);
        m_ctx.error.clear();
    }

    bool ensureBound(const Element &e)
    {
        if (e.bound().done) return true;
        Status st;
        switch (e.kind()) {
        case ElementKind::Expression: st = e.expression().bind(*this); break;
        case ElementKind::Template:
            // Template lines are often typed by users: say which line names the unknown field.
            for (int i = 0; i < e.templateLines().size(); ++i)
                if (st = e.templateLines()[i].bind(*this); !st) {
                    st = Status::failure(QStringLiteral("строка %1: %2").arg(i + 1).arg(st.message()), st.detail());
                    break;
                }
            break;
        case ElementKind::Field:
        case ElementKind::PictureField: {
            const ReportSource *s = e.dataset().isEmpty() ? m_src : m_sources(e.dataset());
            if (!s) {
                st = Status::failure(e.dataset().isEmpty() ? QStringLiteral("у отчёта нет источника данных, а поле «%1» не названо с набором данных").arg(e.field())
                                                           : QStringLiteral("нет набора данных «%1»").arg(e.dataset()));
                break;
            }
            const int c = s->fieldIndex(e.field());
            if (c < 0) {
                st = Status::failure(QStringLiteral("нет поля «%1» в «%2»").arg(e.field(), s->name()));
                break;
            }
            e.bound().field = {s, c};
            break;
        }
        default: break;
        }
        if (!st) {
            failElement(e, st.message(), st.detail());
            return false;
        }
        e.bound().done = true;
        return true;
    }

    bool runMember(const JobMember &m)
    {
        m_layout = m.layout;
        m_handlers = m.handlers;
        m_row = 0;
        m_inBody = false;
        if (m_handlers && m_handlers->beforePrint) m_handlers->beforePrint(*m_layout);
        if (Status st = m_layout->check(); !st) { fail(st.message(), st.detail()); return false; }
        m_src = nullptr;
        if (!m_layout->dataSource().isEmpty()) {
            m_src = m_sources(m_layout->dataSource());
            if (!m_src) {
                fail(QStringLiteral("Ошибка в отчёте «%1»: нет источника данных «%2»").arg(m_layout->name(), m_layout->dataSource()));
                return false;
            }
        }
        for (Band &b : m_layout->bands())
            for (const Element &e : b.elements()) {
                e.bound().done = false;
                if (!ensureBound(e)) return false;
                e.resetSums();
            }

        const PageSetup &ps = m_layout->page();
        if (!hasPage() || ps.orientation != m_setup.orientation) {
            newPage(false);
        } else {
            // Continue on the page the previous member ended on, with this layout's footer.
            m_setup = ps;
            m_bodyBottom = page().height - m_setup.marginBottom - footerHeight();
            if (m_y > m_bodyBottom) newPage(false);
        }

        if (m_src) m_src->first();
        if (!printBands(BandKind::Title)) return false;
        // Column headers never stand alone at the foot of a page.
        if (m_hasBody && m_y + headersAndFirstRow() > m_bodyBottom) newPage(false);
        if (!printHeaders()) return false;
        m_inBody = true;
        if (m_src) {
            while (!m_src->eof()) {
                ++m_row;
                if (!accumulate()) return false;
                if (!printBands(BandKind::Detail)) return false;
                m_src->next();
            }
        }
        return printBands(BandKind::Summary);
    }

    bool accumulate()
    {
        for (Band &b : m_layout->bands())
            for (const Element &e : b.elements()) {
                if (!e.hasSums()) continue;
                if (!ensureBound(e)) return false;
                e.accumulate(m_ctx);
                takeEvalError(e);
            }
        return m_error.ok();
    }

    bool runHandler(Band &band, BandPrint &bp)
    {
        if (!m_handlers) return true;
        const auto it = m_handlers->bands.constFind(band.name().toCaseFolded());
        if (it == m_handlers->bands.cend() || !*it) return true;
        (*it)(bp);
        if (Status st = m_layout->check(false); !st) fail(st.message(), st.detail());
        return m_error.ok();
    }

    // The nominal height of the column headers and of one detail row, when there are rows.
    int headersAndFirstRow() const
    {
        int h = 0;
        for (const Band &b : m_layout->bands())
            if (b.kind() == BandKind::ColumnHeader || (b.kind() == BandKind::Detail && m_src && !m_src->eof())) h += b.height();
        return h;
    }

    bool printBands(BandKind kind)
    {
        auto &bands = m_layout->bands();
        for (int i = 0; i < bands.size(); ++i) {
            if (bands[i].kind() != kind) continue;
            // A run of bands kept with the next one goes to the next page together.
            int next = 0;
            for (int j = i; bands[j].keepWithNext();) {
                int k = j + 1;
                while (k < bands.size() && bands[k].kind() != kind) ++k;
                if (k == bands.size()) {
                    if (kind == BandKind::Title) next += headersAndFirstRow();
                    break;
                }
                next += bands[k].height();
                j = k;
            }
            if (!printBand(bands[i], next)) return false;
        }
        return true;
    }

    // keep: room the band leaves for what must follow it on the same page.
    bool printBand(Band &band, int keep = 0)
    {
        if (band.forceNewPage() && m_hasBody) newPage(m_inBody);
        BandPrint bp(*this, *m_layout, band);
        if (!runHandler(band, bp)) return false;
        if (!bp.printBand()) return true;
        Content c = layoutBand(band);
        if (!m_error.ok()) return false;
        if (m_y + c.height + keep > m_bodyBottom && m_hasBody) {
            newPage(m_inBody);
            c = layoutBand(band);   // page numbers in it are those of the new page
        }
        while (m_y + c.height > m_bodyBottom) {
            const int room = m_bodyBottom - m_y;
            if (room <= 0) break;
            const int before = c.height;
            Content rest = split(c, room);
            if (c.items.isEmpty() && rest.height >= before) {   // nothing fits: leave it whole
                c = std::move(rest);
                break;
            }
            place(c, band);
            m_hasBody = true;
            newPage(m_inBody);
            c = std::move(rest);
        }
        place(c, band);
        m_hasBody = true;
        return m_error.ok();
    }

    bool printHeaders()
    {
        for (Band &b : m_layout->bands()) {
            if (b.kind() != BandKind::ColumnHeader) continue;
            BandPrint bp(*this, *m_layout, b);
            if (!runHandler(b, bp)) return false;
            if (!bp.printBand()) continue;
            place(layoutBand(b), b);
        }
        return m_error.ok();
    }

    int footerHeight()
    {
        int h = 0;
        for (Band &b : m_layout->bands())
            if (b.kind() == BandKind::PageFooter) h += layoutBand(b).height;
        return h;
    }

    void newPage(bool headers)
    {
        if (hasPage()) finishPage();
        m_setup = m_layout->page();
        Page p;
        p.width = m_setup.width();
        p.height = m_setup.height();
        p.landscape = m_setup.orientation == PageSetup::Orientation::Landscape;
        p.number = ++m_pageNo;
        m_doc.pages.append(std::move(p));
        m_page = static_cast<int>(m_doc.pages.size()) - 1;
        m_y = m_setup.marginTop;
        m_bodyBottom = page().height - m_setup.marginBottom - footerHeight();
        m_hasBody = false;
        if (headers) printHeaders();
    }

    void finishPage()
    {
        QVector<std::pair<Band *, Content>> footers;
        int total = 0;
        for (Band &b : m_layout->bands()) {
            if (b.kind() != BandKind::PageFooter) continue;
            BandPrint bp(*this, *m_layout, b);
            if (!runHandler(b, bp)) return;
            if (!bp.printBand()) continue;
            footers.append({&b, layoutBand(b)});
            total += footers.last().second.height;
        }
        // At the bottom of the page, and below whatever the page holds.
        m_y = std::max(m_y, page().height - m_setup.marginBottom - total);
        for (auto &[band, content] : footers) place(content, *band);
    }

    void place(const Content &c, const Band &band)
    {
        const QString bandName = band.name().isEmpty() ? bandKindName(band.kind()) : band.name();
        const int row = band.kind() == BandKind::Detail ? m_row : 0;
        auto &items = page().items;
        for (PageItem item : c.items) {
            shift(item, m_y);
            item.layout = m_layout->name();
            item.band = bandName;
            item.row = row;
            items.append(std::move(item));
        }
        m_y += c.height;
    }

    Content layoutBand(const Band &band)
    {
        TextMetrics &tm = TextMetrics::instance();
        Content c;
        c.height = band.height();
        const int dx = m_setup.marginLeft;
        QVector<int> stretched;
        for (const Element &e : band.elements()) {
            if (!e.isVisible()) continue;
            const Box &box = e.box();
            PageItem item;
            item.element = e.name();
            item.frame = e.frame();
            item.penWidth = e.frameWidth();
            switch (e.kind()) {
            case ElementKind::Line:
                item.kind = PageItem::Kind::Line;
                item.rect = QRect(box.x + dx, box.y, box.width, box.height);
                if (e.direction() == LineDirection::Horizontal)
                    item.line = QLine(box.x + dx, box.y + box.height / 2, box.right() + dx, box.y + box.height / 2);
                else
                    item.line = QLine(box.x + dx + box.width / 2, box.y, box.x + dx + box.width / 2, box.bottom());
                break;
            case ElementKind::Rectangle:
                item.kind = PageItem::Kind::Rect;
                item.rect = QRect(box.x + dx, box.y, box.width, box.height);
                item.fill = e.fill();
                break;
            case ElementKind::Picture:
            case ElementKind::PictureField: {
                QImage image;
                if (e.kind() == ElementKind::Picture) {
                    image = e.image();
                } else {
                    const Value v = valueOf(e);
                    Element::PictureCache &cache = e.pictureCache();
                    if (v.toBytes() != cache.data) {
                        cache.data = v.toBytes();
                        cache.image = cache.data.isEmpty() ? QImage() : QImage::fromData(cache.data);
                    }
                    image = cache.image;
                }
                if (image.isNull()) continue;
                item.kind = PageItem::Kind::Image;
                item.image = image;
                item.rect = fitted(box, dx, image.size(), e.stretchImage());
                break;
            }
            default: {
                QString text = valueOf(e).toText();
                if (!m_error.ok()) return c;
                text.remove(u'\r');
                const ElementText set = elementText(e, text);
                const TextMetrics::Face &face = tm.face(set.font);
                const Sides &f = e.frame();
                const int padL = f.left ? kFramePad : 0, padR = f.right ? kFramePad : 0;
                const int padT = f.top ? kFramePad : 0;
                const QStringList &lines = set.lines;
                QVector<int> widths;
                widths.reserve(lines.size());
                int widest = 0;
                for (const QString &l : lines) {
                    widths.append(tm.width(face, l));
                    widest = std::max(widest, widths.last());
                }
                int x = box.x + dx;
                int w = box.width;
                if (e.autoSize()) {
                    const int needed = widest + padL + padR;
                    if (e.align() == Align::Right) x += box.width - needed;
                    else if (e.align() == Align::Center) x += (box.width - needed) / 2;
                    w = needed;
                }
                const int inner = w - padL - padR;
                const int n = static_cast<int>(lines.size());
                const int h = set.height;
                bool empty = true;
                for (int i = 0; i < n; ++i) {
                    if (lines[i].isEmpty()) continue;
                    empty = false;
                    int lx = x + padL;
                    if (e.align() == Align::Right) lx += inner - widths[i];
                    else if (e.align() == Align::Center) lx += (inner - widths[i]) / 2;
                    if (!e.autoSize() && widths[i] > inner) item.clip = true;
                    item.lines.append({lines[i], lx, box.y + padT + i * face.lineHeight + face.ascent});
                }
                c.height = std::max(c.height, box.y + h);
                if (empty && !item.frame.any() && !e.stretchToBand()) continue;
                item.kind = PageItem::Kind::Text;
                item.font = set.font;
                item.rect = QRect(x, box.y, w, h);
                break;
            }
            }
            c.height = std::max(c.height, itemBottom(item));
            if (e.stretchToBand()) stretched.append(static_cast<int>(c.items.size()));
            c.items.append(std::move(item));
        }
        for (int i : stretched) {
            PageItem &item = c.items[i];
            item.rect.setHeight(std::max(item.rect.height(), c.height - item.rect.y()));
            if (item.kind == PageItem::Kind::Line && item.line.x1() == item.line.x2())
                item.line.setP2(QPoint(item.line.x2(), c.height));
        }
        return c;
    }

    // Keeps in c what fits in the first `room` units; returns the rest, moved to start at 0.
    Content split(Content &c, int room)
    {
        Content rest;
        QVector<PageItem> keep;
        for (PageItem &item : c.items) {
            const int top = item.rect.y();
            const int bottom = itemBottom(item);
            if (bottom <= room) { keep.append(std::move(item)); continue; }
            if (top >= room) { shift(item, -room); rest.items.append(std::move(item)); continue; }
            switch (item.kind) {
            case PageItem::Kind::Text: {
                const TextMetrics::Face &face = TextMetrics::instance().face(item.font);
                const QVector<TextLine> all = std::exchange(item.lines, {});
                PageItem tail = item;
                for (const TextLine &l : all) {
                    if (l.baseline - face.ascent + face.lineHeight <= room) item.lines.append(l);
                    else tail.lines.append(l);
                }
                if (item.lines.isEmpty()) {   // not one line fits: the whole box moves on
                    tail.lines = all;
                    shift(tail, -top);
                    rest.items.append(std::move(tail));
                    break;
                }
                item.rect.setHeight(room - top);
                item.frame.bottom = false;
                keep.append(item);
                const int from = tail.lines.isEmpty() ? room : std::min(room, tail.lines.first().baseline - face.ascent);
                shift(tail, -from);
                tail.rect.setTop(0);
                tail.rect.setHeight(bottom - from);
                tail.frame.top = false;
                rest.items.append(std::move(tail));
                break;
            }
            case PageItem::Kind::Line:
                if (item.line.y1() == item.line.y2()) {
                    if (item.line.y1() < room) keep.append(std::move(item));
                    else { shift(item, -room); rest.items.append(std::move(item)); }
                } else {
                    PageItem tail = item;
                    item.line.setP2(QPoint(item.line.x2(), room));
                    item.rect.setHeight(room - top);
                    keep.append(std::move(item));
                    tail.line = QLine(tail.line.x1(), 0, tail.line.x2(), bottom - room);
                    tail.rect = QRect(tail.rect.x(), 0, tail.rect.width(), bottom - room);
                    rest.items.append(std::move(tail));
                }
                break;
            case PageItem::Kind::Rect: {
                PageItem tail = item;
                item.rect.setHeight(room - top);
                item.frame.bottom = false;
                keep.append(std::move(item));
                tail.rect = QRect(tail.rect.x(), 0, tail.rect.width(), bottom - room);
                tail.frame.top = false;
                rest.items.append(std::move(tail));
                break;
            }
            case PageItem::Kind::Image:
                shift(item, -top);
                rest.items.append(std::move(item));
                break;
            }
        }
        rest.height = c.height - room;
        for (const PageItem &item : rest.items) rest.height = std::max(rest.height, itemBottom(item));
        c.items = std::move(keep);
        c.height = room;
        return rest;
    }

    const Job &m_job;
    const SourceLookup &m_sources;
    EvalContext m_ctx;
    Document m_doc;
    Status m_error;

    int m_page = -1;
    int m_pageNo = 0;
    PageSetup m_setup;
    int m_y = 0;
    int m_bodyBottom = 0;
    bool m_hasBody = false;

    Layout *m_layout = nullptr;
    const LayoutHandlers *m_handlers = nullptr;
    ReportSource *m_src = nullptr;
    int m_row = 0;
    bool m_inBody = false;
};

Value BandPrint::value(const QString &elementName)
{
    Element *e = m_layout.find(elementName);
    if (!e) {
        (void)m_layout.element(elementName);   // reported as a missing element
        return {};
    }
    return m_run.valueOf(*e);
}

Value BandPrint::field(const QString &name) { return m_run.fieldValue(name); }
int BandPrint::pageNumber() const { return m_run.pageNumber(); }
int BandPrint::row() const { return m_run.row(); }

Result<Document> paginate(const Job &job, const SourceLookup &sources, QDate today)
{
    Run run(job, sources, today);
    return run.run();
}

} // namespace mirav::report
