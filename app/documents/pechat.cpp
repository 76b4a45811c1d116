/*
 * Keeps layouts, composites, handlers and data sources in maps keyed by case-folded name, so every
 * lookup ignores letter case. produce resolves a name as a layout first and then as a composite,
 * refills a composite's member list through its add-reports handler, and attaches each member's
 * handlers. It then hands the job to paginate, with a source lookup that calls back into this
 * object. Preview, Print and SavePdf all go through produce. The three on-screen and printer
 * operations report failures through the messenger and return Empty for a document without pages.
 */
#include "pechat.h"

#include "busycursor.h"
#include "clock.h"
#include "dataset.h"
#include "documentpainter.h"

namespace mirav {

using namespace report;

namespace {
// Case folding makes "Shet" and "SHET" the same key in every map.
QString key(const QString &name) { return name.toCaseFolded(); }
const QString kTitle = QStringLiteral("Печать");
} // namespace

// A composite whose two members are the same layout, such as the Schet entry, runs that layout
// twice within one job, and the job as a whole is repeated by its copy count.
TPechat::TPechat()
{
    // Each composite's add-reports handler (QRCompositeReport…AddReports) adds its members in order.
    struct Def {
        const char16_t *name;
        const char16_t *first;
        const char16_t *second;
        int copies;
    };
    static const Def defs[] = {
        {u"QRCompositeReportSchet", u"Shet", u"Shet", 1},
        {u"QRCompositeReportAkt", u"Akt", u"Akt", 1},
        {u"QRCompositeReportNakladnaia", u"Nakladnaia", u"Nakladnaia", 1},
        {u"QRCompositeReportDog", u"DogovorReport", u"DogovorReport1", 2},
        {u"QRCompositeReportDogSch", u"DogovorSch", u"DogovorSch1", 2},
        {u"QRCompositeReportDogVesi", u"DogovorVesi", u"DogovorVesi1", 2},
        {u"QRCompositeReportVizov", u"Vizovs", u"Vizovs", 1},
    };
    for (const Def &d : defs) {
        Composite &c = addComposite(QString::fromUtf16(d.name), d.copies);
        const QString first = QString::fromUtf16(d.first);
        const QString second = QString::fromUtf16(d.second);
        // The strings are captured by value because the handler runs again at every produce, after
        // clear() has emptied the list.
        c.setAddReports([first, second](Composite &self) {
            self.add(first);
            self.add(second);
        });
    }
}

TPechat::~TPechat() = default;

void TPechat::setSource(const QString &name, ReportSource *source)
{
    // A null source removes the entry, so source() returns nullptr for that name afterwards.
    if (source) m_sources.insert(key(name), source);
    else m_sources.remove(key(name));
}

void TPechat::addDataset(Dataset &dataset)
{
    // The owned object stays in the vector even if a later setSource replaces its hash entry.
    m_ownedSources.push_back(std::make_unique<DatasetSource>(dataset));
    setSource(dataset.name(), m_ownedSources.back().get());
}

ReportSource *TPechat::source(const QString &name) const { return m_sources.value(key(name), nullptr); }

Status TPechat::addLayout(Layout layout)
{
    const QString k = key(layout.name());
    if (layout.name().isEmpty()) return Status::failure(QStringLiteral("У отчёта нет имени."));
    // Names are checked against composites too, because produce looks up layouts first and a
    // same-named composite would never be reached.
    if (m_layouts.count(k) || m_composites.count(k))
        return Status::failure(QStringLiteral("Отчёт с именем «%1» уже есть.").arg(layout.name()));
    // On a failed check nothing is stored.
    if (Status st = layout.check(); !st) return st;
    m_layouts[k] = std::make_unique<Layout>(std::move(layout));
    return {};
}

Layout *TPechat::layout(const QString &name)
{
    const auto it = m_layouts.find(key(name));
    return it == m_layouts.end() ? nullptr : it->second.get();
}

QStringList TPechat::layoutNames() const
{
    QStringList out;
    // std::map orders entries by folded key, so the names come out in that order but in their own
    // spelling.
    for (const auto &[k, l] : m_layouts) out << l->name();
    return out;
}

Status TPechat::setBeforePrint(const QString &layoutName, LayoutHandler handler)
{
    if (!layout(layoutName)) return Status::failure(QStringLiteral("Нет отчёта «%1».").arg(layoutName));
    m_handlers[key(layoutName)].beforePrint = std::move(handler);
    return {};
}

Status TPechat::setBandBeforePrint(const QString &layoutName, const QString &band, BandHandler handler)
{
    Layout *l = layout(layoutName);
    if (!l) return Status::failure(QStringLiteral("Нет отчёта «%1».").arg(layoutName));
    // A band handler can only be set for a band that exists.
    if (!l->band(band)) return Status::failure(QStringLiteral("В отчёте «%1» нет полосы «%2».").arg(layoutName, band));
    m_handlers[key(layoutName)].bands.insert(key(band), std::move(handler));
    return {};
}

Composite *TPechat::composite(const QString &name)
{
    const auto it = m_composites.find(key(name));
    return it == m_composites.end() ? nullptr : it->second.get();
}

Composite &TPechat::addComposite(const QString &name, int copies)
{
    auto &slot = m_composites[key(name)];
    // A second composite with the same name replaces the first, along with its handler and
    // members.
    slot = std::make_unique<Composite>(name, copies);
    return *slot;
}

Result<Document> TPechat::produce(const QString &name)
{
    Job job;
    QStringList members;
    if (Layout *l = layout(name)) {
        members << l->name();
        job.title = l->title().isEmpty() ? l->name() : l->title();
    } else if (Composite *c = composite(name)) {
        // With no add-reports handler the member list stays empty, so the job has no members and
        // the document has no pages.
        c->clear();
        if (c->addReports()) c->addReports()(*c);
        members = c->members();
        job.copies = c->copies();
        // The composite name is only a fallback, because the first member's non-empty title
        // overrides it below.
        job.title = c->name();
    } else {
        return Status::failure(QStringLiteral("Нет отчёта «%1».").arg(name));
    }
    for (const QString &m : members) {
        Layout *l = layout(m);
        // One missing member fails the whole production, and the message names both the member and
        // the composite.
        if (!l) return Status::failure(QStringLiteral("Нет отчёта «%1» (состав «%2»).").arg(m, name));
        const auto h = m_handlers.find(key(m));
        // The pointer goes to a std::map node, which keeps its address while other entries are
        // inserted.
        job.members.append({l, h == m_handlers.end() ? nullptr : &h->second});
        if (job.members.size() == 1 && !l->title().isEmpty()) job.title = l->title();
    }
    return paginate(job, [this](const QString &n) { return source(n); }, Clock::today());
}

RunResult TPechat::Preview(const QString &name)
{
    // The busy cursor covers only the production and is gone before the window opens.
    auto doc = [&] {
        BusyCursor busy;
        return produce(name);
    }();
    if (!doc) { tell(doc.status()); return RunResult::Failed; }
    // An empty document is neither shown nor reported.
    if (doc->isEmpty()) return RunResult::Empty;
    output().preview(*doc);
    return RunResult::Done;
}

RunResult TPechat::Preview(const QString &name, const PreviewCommand &command)
{
    auto doc = [&] {
        BusyCursor busy;
        return produce(name);
    }();
    if (!doc) { tell(doc.status()); return RunResult::Failed; }
    if (doc->isEmpty()) return RunResult::Empty;
    return output().previewWith(*doc, command) ? RunResult::Done : RunResult::Cancelled;
}

RunResult TPechat::Print(const QString &name)
{
    auto doc = [&] {
        BusyCursor busy;
        return produce(name);
    }();
    if (!doc) { tell(doc.status()); return RunResult::Failed; }
    if (doc->isEmpty()) return RunResult::Empty;
    return output().print(*doc);
}

Status TPechat::SavePdf(const QString &name, const QString &path)
{
    // No busy cursor or message here: the status goes back to the caller.
    auto doc = produce(name);
    if (!doc) return doc.status();
    return DocumentPainter::writePdf(*doc, path);
}

void TPechat::setMessenger(Messenger messenger)
{
    m_messenger = std::move(messenger);
    // Dropping the screen output makes the next output() call build it with the new messenger.
    m_screen.reset();
}

ReportOutput &TPechat::output()
{
    // An output set through setOutput takes precedence, and the screen output is kept for when it
    // is cleared.
    if (m_output) return *m_output;
    if (!m_screen) m_screen = makeScreenOutput(m_messenger ? m_messenger : messageBoxMessenger());
    return *m_screen;
}

void TPechat::tell(const Status &status) const
{
    const Messenger m = m_messenger ? m_messenger : messageBoxMessenger();
    m(kTitle, status.message());
}

} // namespace mirav
