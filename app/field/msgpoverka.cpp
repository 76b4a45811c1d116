/*
 * A frameless notice window shaped like its picture. The constructor builds the picture, the mask,
 * the text label, two flat buttons and two timers; showMessage sets the text and starts the
 * one-second timer. Each Timer1 tick asks the shared NoticeFade whether fading should begin, and
 * once it says so Timer2 steps the fade every 10 ms. Each step lowers the window opacity, and the
 * window closes when the fade reports done. Cancel, Esc and losing activation close it at once,
 * and closeEvent stops both timers before announcing closed.
 */
#include "msgpoverka.h"

#include "fieldpictures.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QTimer>
#include <QToolButton>

namespace mirav::field {

namespace {

// Every notice button is bold and flat until hovered, and takes no keyboard focus, so keys such as
// Esc stay with the notice window itself.
QToolButton *flatButton(const QString &name, const QString &text, QWidget *parent)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(name);
    b->setText(text);
    b->setAutoRaise(true);
    b->setCursor(Qt::PointingHandCursor);
    b->setFocusPolicy(Qt::NoFocus);
    QFont f = b->font();
    f.setBold(true);
    b->setFont(f);
    return b;
}

} // namespace

// Delegates to the full constructor with the verification caption and the scales picture.
TmsgPoverka::TmsgPoverka(std::function<void()> report, QWidget *parent)
    : TmsgPoverka(std::move(report), QStringLiteral("Поверка весов"), pictures::scales(), parent)
{
}

TmsgPoverka::TmsgPoverka(std::function<void()> report, const QString &caption, const QPixmap &icon, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint), m_report(std::move(report)), m_picture(pictures::notice(caption))
{
    setObjectName(QStringLiteral("msgPoverka"));
    setWindowTitle(caption);
    // The window is exactly the picture's size. The mask is built from the picture with white as
    // the colour to cut, and the tests find the white corners outside it and the panel's middle
    // inside.
    setFixedSize(m_picture.size());
    setMask(regionFromBitmap(m_picture, qRgb(255, 255, 255), 100));
    // The window starts at the fade's initial opacity, so it already appears at that level before
    // any tick.
    setOpacity(m_fade.opacity());
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(11);
    setFont(f);

    auto *image = new QLabel(this);
    image->setObjectName(QStringLiteral("Image2"));
    image->setPixmap(icon);
    image->setGeometry(14, 40, 40, 40);
    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setWordWrap(true);
    Label1->setGeometry(62, 32, 230, 70);
    Label1->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    ButtonReport = flatButton(QStringLiteral("ButtonReport"), QStringLiteral("Отчёт"), this);
    ButtonReport->setGeometry(150, 106, 66, 22);
    ButtonCancel = flatButton(QStringLiteral("ButtonCancel"), QStringLiteral("Отмена"), this);
    ButtonCancel->setGeometry(222, 106, 66, 22);
    // The report callback may be empty; then Отчёт does nothing.
    connect(ButtonReport, &QToolButton::clicked, this, [this]() {
        if (m_report) m_report();
    });
    connect(ButtonCancel, &QToolButton::clicked, this, &QWidget::close);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    // Timer1 counts whole seconds before the fade starts; Timer2 runs only while the fade is in
    // progress.
    Timer1->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, &TmsgPoverka::Timer1Timer);
    Timer2 = new QTimer(this);
    Timer2->setObjectName(QStringLiteral("Timer2"));
    Timer2->setInterval(10);
    connect(Timer2, &QTimer::timeout, this, &TmsgPoverka::Timer2Timer);
}

void TmsgPoverka::setOpacity(int opacity)
{
    m_opacity = opacity;
    // Platforms without window opacity (offscreen) would only warn at every step.
    static const bool supported = QGuiApplication::platformName() != QStringLiteral("offscreen");
    // Example: 230 gives a window opacity of 230 / 255 ≈ 0.90. Only the value given to the window
    // is clamped to 0–255; m_opacity keeps what was passed. The platform check runs once per
    // process.
    if (supported) setWindowOpacity(std::clamp(opacity, 0, 255) / 255.0);
}

void TmsgPoverka::FormShow(int scales) { showMessage(noticeText(scales)); }

void TmsgPoverka::showMessage(const QString &text)
{
    Label1->setText(text);
    Timer1->start();
}

void TmsgPoverka::Timer1Timer()
{
    // secondTick decides, from the fade's own count, when the one-second wait is over; Timer1
    // keeps ticking afterwards until the close stops it.
    if (m_fade.secondTick()) Timer2->start();
}

void TmsgPoverka::Timer2Timer()
{
    // Each 10 ms step advances the fade; done means it has reached its end.
    const bool done = m_fade.fastTick();
    if (done) {
        Timer2->stop();
        // close() goes through closeEvent, which stops Timer1 as well as Timer2. The opacity is
        // still stored afterwards, so opacity() reports the final step.
        close();
    }
    // max keeps the stored opacity from going negative, because the clamp in setOpacity only
    // limits what the window receives.
    setOpacity(std::max(m_fade.opacity(), 0));
}

void TmsgPoverka::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.drawImage(0, 0, m_picture);
}

void TmsgPoverka::keyPressEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(e);
}

bool TmsgPoverka::event(QEvent *e)
{
    // A click anywhere else takes the focus away and closes the notice at once.
    if (e->type() == QEvent::WindowDeactivate && isVisible()) close();
    return QWidget::event(e);
}

void TmsgPoverka::closeEvent(QCloseEvent *e)
{
    // Both timers stop on every close, whatever its cause, so a closed notice never ticks again.
    Timer1->stop();
    Timer2->stop();
    QWidget::closeEvent(e);
    // closed is emitted only for an accepted close, after the base handler had its say.
    if (e->isAccepted()) Q_EMIT closed();
}

} // namespace mirav::field
