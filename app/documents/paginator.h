#pragma once
// Runs layouts over their data sources into a page model: bands in order, page breaks with the
// column headers repeated and the page footer kept clear, bands taller than a page split between
// lines, members of a composite continuing where the last one ended, copies appended.

#include "layout.h"
#include "pagemodel.h"
#include "reportsource.h"
#include "status.h"

#include <QDate>
#include <QHash>
#include <functional>

namespace mirav::report {

class Run;

// What a band's before-print handler works with.
class BandPrint {
public:
    Layout &layout() { return m_layout; }
    Band &band() { return m_band; }
    // An element of the layout, to set its text, expression, lines or look.
    Element &element(const QString &name) { return m_layout.element(name); }
    // The value an element would print now: an expression with its running sums, a field, a text.
    Value value(const QString &elementName);
    // A field as [name] reads it in this layout.
    Value field(const QString &name);
    int pageNumber() const;
    int row() const;   // 1-based row of the data source; 0 before the first
    // A handler may keep the band off the page this time.
    void setPrintBand(bool print) { m_print = print; }
    bool printBand() const { return m_print; }

private:
    friend class Run;
    BandPrint(Run &run, Layout &layout, Band &band) : m_run(run), m_layout(layout), m_band(band) {}
    Run &m_run;
    Layout &m_layout;
    Band &m_band;
    bool m_print = true;
};

using LayoutHandler = std::function<void(Layout &)>;
using BandHandler = std::function<void(BandPrint &)>;

struct LayoutHandlers {
    LayoutHandler beforePrint;
    QHash<QString, BandHandler> bands;   // by case-folded band name
};

struct JobMember {
    Layout *layout = nullptr;
    const LayoutHandlers *handlers = nullptr;
};

struct Job {
    QString title;
    QVector<JobMember> members;
    int copies = 1;
};

// How a run sets the text of an element: the font, its lines (broken to the box when it wraps)
// and the height the element then takes. A fixed box whose text does not fit its width (a word
// wider than a wrapping box, a line wider than one that does not wrap) sets it smaller, half a
// point at a time down to 6 pt; a word too wide even then is broken between letters at the
// element's own size, so that nothing of it is cut off.
struct ElementText {
    FontSpec font;
    QStringList lines;
    int height = 0;
};
ElementText elementText(const Element &e, const QString &text);

using SourceLookup = std::function<ReportSource *(const QString &name)>;

// An empty member list gives a document without pages.
Result<Document> paginate(const Job &job, const SourceLookup &sources, QDate today);

} // namespace mirav::report
