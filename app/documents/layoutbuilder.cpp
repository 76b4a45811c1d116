#include "layoutbuilder.h"

namespace mirav::report {

LayoutBuilder::LayoutBuilder(QString name) : m_layout(std::move(name)) {}

LayoutBuilder &LayoutBuilder::title(QString title) { m_layout.setTitle(std::move(title)); return *this; }

LayoutBuilder &LayoutBuilder::landscape()
{
    m_layout.page().orientation = PageSetup::Orientation::Landscape;
    return *this;
}

LayoutBuilder &LayoutBuilder::margins(int left, int top, int right, int bottom)
{
    PageSetup &p = m_layout.page();
    p.marginLeft = left;
    p.marginTop = top;
    p.marginRight = right;
    p.marginBottom = bottom;
    return *this;
}

LayoutBuilder &LayoutBuilder::dataSource(QString name) { m_layout.setDataSource(std::move(name)); return *this; }
LayoutBuilder &LayoutBuilder::reads(QStringList datasets) { m_layout.setDatasets(std::move(datasets)); return *this; }

LayoutBuilder &LayoutBuilder::font(QString family, double size)
{
    m_font.family = std::move(family);
    m_font.size = size;
    return *this;
}

LayoutBuilder &LayoutBuilder::band(BandKind kind, QString name, int height)
{
    m_layout.bands().append(Band(kind, std::move(name), height));
    return *this;
}

LayoutBuilder &LayoutBuilder::forceNewPage()
{
    Q_ASSERT(!m_layout.bands().isEmpty());
    m_layout.bands().last().setForceNewPage(true);
    return *this;
}

LayoutBuilder &LayoutBuilder::keepWithNext()
{
    Q_ASSERT(!m_layout.bands().isEmpty());
    m_layout.bands().last().setKeepWithNext(true);
    return *this;
}

Element &LayoutBuilder::add(ElementKind kind, QString name, Box box)
{
    Q_ASSERT_X(!m_layout.bands().isEmpty(), "LayoutBuilder", "an element needs a band");
    Element e(kind, std::move(name), box);
    e.setFont(m_font);
    auto &elements = m_layout.bands().last().elements();
    elements.append(std::move(e));
    return elements.last();
}

Element &LayoutBuilder::last()
{
    Q_ASSERT_X(!m_layout.bands().isEmpty() && !m_layout.bands().last().elements().isEmpty(), "LayoutBuilder",
               "a style applies to an element");
    return m_layout.bands().last().elements().last();
}

LayoutBuilder &LayoutBuilder::text(QString name, Box box, QString text)
{
    add(ElementKind::Text, std::move(name), box).setText(std::move(text));
    return *this;
}

LayoutBuilder &LayoutBuilder::field(QString name, Box box, QString dataset, QString field)
{
    add(ElementKind::Field, std::move(name), box).setField(std::move(dataset), std::move(field));
    return *this;
}

LayoutBuilder &LayoutBuilder::expression(QString name, Box box, const QString &expression)
{
    // A bad expression stays an error of the element; adding the layout reports it.
    (void)add(ElementKind::Expression, std::move(name), box).setExpression(expression);
    return *this;
}

LayoutBuilder &LayoutBuilder::textBlock(QString name, Box box, QStringList lines)
{
    (void)add(ElementKind::TextBlock, std::move(name), box).setLines(std::move(lines));
    return *this;
}

LayoutBuilder &LayoutBuilder::templateBlock(QString name, Box box, QStringList lines)
{
    (void)add(ElementKind::Template, std::move(name), box).setLines(std::move(lines));
    return *this;
}

LayoutBuilder &LayoutBuilder::hline(QString name, Box box)
{
    add(ElementKind::Line, std::move(name), box).setDirection(LineDirection::Horizontal);
    return *this;
}

LayoutBuilder &LayoutBuilder::vline(QString name, Box box)
{
    add(ElementKind::Line, std::move(name), box).setDirection(LineDirection::Vertical);
    return *this;
}

LayoutBuilder &LayoutBuilder::rect(QString name, Box box)
{
    add(ElementKind::Rectangle, std::move(name), box);
    return *this;
}

LayoutBuilder &LayoutBuilder::picture(QString name, Box box, QImage image)
{
    add(ElementKind::Picture, std::move(name), box).setImage(std::move(image));
    return *this;
}

LayoutBuilder &LayoutBuilder::pictureField(QString name, Box box, QString dataset, QString field)
{
    add(ElementKind::PictureField, std::move(name), box).setField(std::move(dataset), std::move(field));
    return *this;
}

LayoutBuilder &LayoutBuilder::pageNumber(QString name, Box box, QString before)
{
    add(ElementKind::PageNumber, std::move(name), box).setText(std::move(before));
    return *this;
}

LayoutBuilder &LayoutBuilder::size(double points) { last().setFontSize(points); return *this; }

LayoutBuilder &LayoutBuilder::family(QString family)
{
    FontSpec f = last().font();
    f.family = std::move(family);
    last().setFont(f);
    return *this;
}

LayoutBuilder &LayoutBuilder::bold(bool on) { last().setBold(on); return *this; }

LayoutBuilder &LayoutBuilder::italic(bool on)
{
    FontSpec f = last().font();
    f.italic = on;
    last().setFont(f);
    return *this;
}

LayoutBuilder &LayoutBuilder::underline(bool on)
{
    FontSpec f = last().font();
    f.underline = on;
    last().setFont(f);
    return *this;
}

LayoutBuilder &LayoutBuilder::left() { last().setAlign(Align::Left); return *this; }
LayoutBuilder &LayoutBuilder::center() { last().setAlign(Align::Center); return *this; }
LayoutBuilder &LayoutBuilder::right() { last().setAlign(Align::Right); return *this; }
LayoutBuilder &LayoutBuilder::frame(Sides sides) { last().setFrame(sides); return *this; }
LayoutBuilder &LayoutBuilder::frameWidth(int width) { last().setFrameWidth(width); return *this; }
LayoutBuilder &LayoutBuilder::fixed() { last().setAutoSize(false); last().setWordWrap(false); return *this; }
LayoutBuilder &LayoutBuilder::wrap() { last().setWordWrap(true); return *this; }
LayoutBuilder &LayoutBuilder::hidden() { last().setVisible(false); return *this; }
LayoutBuilder &LayoutBuilder::stretchToBand() { last().setStretchToBand(true); return *this; }
LayoutBuilder &LayoutBuilder::stretchImage() { last().setStretchImage(true); return *this; }
LayoutBuilder &LayoutBuilder::fill(QColor colour) { last().setFill(std::move(colour)); return *this; }

} // namespace mirav::report
