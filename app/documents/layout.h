#pragma once
// The layout model: page setup, bands and elements. Geometry is in hundredths of a millimetre,
// the unit the whole engine works in.

#include "expression.h"

#include <QColor>
#include <QImage>
#include <QString>
#include <QStringList>
#include <QVector>

namespace mirav::report {

constexpr int mm(double millimetres) { return static_cast<int>(millimetres * 100.0 + (millimetres < 0 ? -0.5 : 0.5)); }
// Pixels at 96 per inch, the unit some forms are drawn in.
constexpr int px(double pixels) { return mm(pixels * 25.4 / 96.0); }

struct Box {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    int right() const { return x + width; }
    int bottom() const { return y + height; }
};

struct FontSpec {
    QString family = QStringLiteral("Arial");
    double size = 10;   // points
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool operator==(const FontSpec &) const = default;
};

struct Sides {
    bool left = false;
    bool top = false;
    bool right = false;
    bool bottom = false;
    static constexpr Sides all() { return {true, true, true, true}; }
    static constexpr Sides none() { return {}; }
    bool any() const { return left || top || right || bottom; }
    bool operator==(const Sides &) const = default;
};

enum class Align { Left, Center, Right };

struct PageSetup {
    enum class Orientation { Portrait, Landscape };
    Orientation orientation = Orientation::Portrait;
    int marginLeft = mm(10);
    int marginTop = mm(10);
    int marginRight = mm(10);
    int marginBottom = mm(10);

    // A4.
    int width() const { return orientation == Orientation::Portrait ? mm(210) : mm(297); }
    int height() const { return orientation == Orientation::Portrait ? mm(297) : mm(210); }
    int bodyWidth() const { return width() - marginLeft - marginRight; }
};

enum class ElementKind {
    Text,          // fixed text
    Field,         // a field of a named dataset (or of the layout's data source)
    Expression,    // an expression
    TextBlock,     // fixed lines
    Template,      // lines with {expressions}
    Line,
    Rectangle,
    Picture,       // a fixed image
    PictureField,  // an image stored in a field
    PageNumber,    // its text followed by the page number
};

enum class LineDirection { Horizontal, Vertical };

class Element {
public:
    Element() = default;
    Element(ElementKind kind, QString name, Box box);

    ElementKind kind() const { return m_kind; }
    const QString &name() const { return m_name; }

    const Box &box() const { return m_box; }
    void setBox(Box box) { m_box = box; }
    void setLeft(int x) { m_box.x = x; }
    void setTop(int y) { m_box.y = y; }
    void setWidth(int w) { m_box.width = w; }
    void setHeight(int h) { m_box.height = h; }

    const FontSpec &font() const { return m_font; }
    void setFont(FontSpec font) { m_font = std::move(font); }
    void setFontSize(double points) { m_font.size = points; }
    void setBold(bool on) { m_font.bold = on; }

    Align align() const { return m_align; }
    void setAlign(Align a) { m_align = a; }
    const Sides &frame() const { return m_frame; }
    void setFrame(Sides sides) { m_frame = sides; }
    int frameWidth() const { return m_frameWidth; }
    void setFrameWidth(int width) { m_frameWidth = width; }
    // Automatic width: the element is as wide as its text, anchored by its alignment.
    bool autoSize() const { return m_autoSize; }
    void setAutoSize(bool on) { m_autoSize = on; }
    // Fixed width, lines broken at blanks (and within a word too wide for a line, after its
    // hyphens); the element and its band grow to hold every line.
    bool wordWrap() const { return m_wordWrap; }
    void setWordWrap(bool on) { m_wordWrap = on; if (on) m_autoSize = false; }
    bool isVisible() const { return m_visible; }
    void setVisible(bool on) { m_visible = on; }
    // The element reaches down to the bottom of its band, however tall the band grows.
    bool stretchToBand() const { return m_stretchToBand; }
    void setStretchToBand(bool on) { m_stretchToBand = on; }

    // Fixed text, or the words before a page number.
    const QString &text() const { return m_text; }
    void setText(QString text) { m_text = std::move(text); }

    const QString &expressionText() const { return m_expression.text(); }
    const Expression &expression() const { return m_expression; }
    // A bad expression is kept as an error of the element (see error()) and returned.
    Status setExpression(const QString &text);

    const QStringList &lines() const { return m_lines; }
    const QVector<TemplateLine> &templateLines() const { return m_template; }
    Status setLines(QStringList lines);

    const QString &dataset() const { return m_dataset; }
    const QString &field() const { return m_field; }
    void setField(QString dataset, QString field);

    const QImage &image() const { return m_image; }
    void setImage(QImage image) { m_image = std::move(image); }
    void setImageData(const QByteArray &data) { m_image = QImage::fromData(data); }
    // Pictures fill their box; otherwise they keep their proportions, centred in it.
    bool stretchImage() const { return m_stretchImage; }
    void setStretchImage(bool on) { m_stretchImage = on; }

    LineDirection direction() const { return m_direction; }
    void setDirection(LineDirection d) { m_direction = d; }
    const QColor &fill() const { return m_fill; }
    void setFill(QColor c) { m_fill = std::move(c); }

    // Why the expression or the template cannot be used; empty when it can.
    const QString &error() const { return m_error; }
    bool hasSums() const;
    void resetSums() const;
    void accumulate(EvalContext &ctx) const;

    // Filled by the engine at the start of every run; changed content is bound again.
    struct Bound {
        bool done = false;
        FieldScope::Binding field;
    };
    Bound &bound() const { return m_bound; }

    // The last picture read from a field, so that equal pictures are decoded once.
    struct PictureCache {
        QByteArray data;
        QImage image;
    };
    PictureCache &pictureCache() const { return m_pictureCache; }

private:
    ElementKind m_kind = ElementKind::Text;
    QString m_name;
    Box m_box;
    FontSpec m_font;
    Align m_align = Align::Left;
    Sides m_frame;
    int m_frameWidth = mm(0.26);
    bool m_autoSize = true;
    bool m_wordWrap = false;
    bool m_visible = true;
    bool m_stretchToBand = false;
    QString m_text;
    Expression m_expression;
    QStringList m_lines;
    QVector<TemplateLine> m_template;
    QString m_dataset;
    QString m_field;
    QImage m_image;
    bool m_stretchImage = false;
    LineDirection m_direction = LineDirection::Horizontal;
    QColor m_fill;
    QString m_error;
    mutable Bound m_bound;
    mutable PictureCache m_pictureCache;
};

enum class BandKind {
    Title,          // once, on the first row
    ColumnHeader,   // at the top of every page
    Detail,         // once per row
    Summary,        // once, after the last row
    PageFooter,     // at the bottom of every page
};

class Band {
public:
    Band() = default;
    Band(BandKind kind, QString name, int height) : m_kind(kind), m_name(std::move(name)), m_height(height) {}

    BandKind kind() const { return m_kind; }
    const QString &name() const { return m_name; }
    int height() const { return m_height; }
    void setHeight(int h) { m_height = h; }
    // The band starts a new page unless the page has nothing on it yet.
    bool forceNewPage() const { return m_forceNewPage; }
    void setForceNewPage(bool on) { m_forceNewPage = on; }
    // The band goes to the next page rather than end a page without what follows it (the next
    // band of its kind, or for the last title band the column headers and the first row).
    bool keepWithNext() const { return m_keepWithNext; }
    void setKeepWithNext(bool on) { m_keepWithNext = on; }

    QVector<Element> &elements() { return m_elements; }
    const QVector<Element> &elements() const { return m_elements; }
    Element *find(const QString &name);

private:
    BandKind m_kind = BandKind::Detail;
    QString m_name;
    int m_height = 0;
    bool m_forceNewPage = false;
    bool m_keepWithNext = false;
    QVector<Element> m_elements;
};

class Layout {
public:
    Layout() = default;
    explicit Layout(QString name) : m_name(std::move(name)) {}

    const QString &name() const { return m_name; }
    // The document's name as the preview window shows it; the layout's name when empty.
    const QString &title() const { return m_title; }
    void setTitle(QString t) { m_title = std::move(t); }

    PageSetup &page() { return m_page; }
    const PageSetup &page() const { return m_page; }

    // The dataset walked row by row; empty for a layout without rows.
    const QString &dataSource() const { return m_dataSource; }
    void setDataSource(QString name) { m_dataSource = std::move(name); }
    // Other datasets whose current row [fields] may read, after the data source, in order.
    const QStringList &datasets() const { return m_datasets; }
    void setDatasets(QStringList names) { m_datasets = std::move(names); }

    QVector<Band> &bands() { return m_bands; }
    const QVector<Band> &bands() const { return m_bands; }
    Band *band(const QString &name);

    Element *find(const QString &name);
    // For fill-in handlers. An unknown name gives a detached element and makes the next run fail
    // with a message naming it, instead of crashing.
    Element &element(const QString &name);

    // Expressions that do not parse, duplicate element names, names asked for that do not exist:
    // the first problem, naming the layout and the element.
    // withNames = false leaves out the duplicate-name check, for the check after every handler.
    Status check(bool withNames = true) const;

private:
    QString m_name;
    QString m_title;
    PageSetup m_page;
    QString m_dataSource;
    QStringList m_datasets;
    QVector<Band> m_bands;
    Element m_detached;
    QStringList m_missing;
};

QString bandKindName(BandKind kind);

} // namespace mirav::report
