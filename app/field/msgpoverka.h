#pragma once
// `msgPoverka`: the small borderless notice about scales past their verification. Its shape is
// cut from its picture; it closes on "Отмена", Esc or losing the focus, and fades away by itself.

#include "verification.h"

#include <QWidget>
#include <functional>

class QLabel;
class QTimer;
class QToolButton;

namespace mirav::field {

class TmsgPoverka : public QWidget {
    Q_OBJECT
public:
    // report: what "Отчёт" does (the preview of the list).
    explicit TmsgPoverka(std::function<void()> report, QWidget *parent = nullptr);
    // The same window for another list: its caption in the picture's band and its small picture.
    TmsgPoverka(std::function<void()> report, const QString &caption, const QPixmap &icon, QWidget *parent = nullptr);

    // The message for `scales` rows, and the one-second timer.
    void FormShow(int scales);
    // Any message, and the one-second timer.
    void showMessage(const QString &text);
    void Timer1Timer();
    void Timer2Timer();

    const NoticeFade &fade() const { return m_fade; }
    // Opacity in steps of 255, as the window is drawn.
    int opacity() const { return m_opacity; }

    QLabel *Label1;
    QToolButton *ButtonReport, *ButtonCancel;
    QTimer *Timer1, *Timer2;

Q_SIGNALS:
    // Closed by the user or faded away.
    void closed();

protected:
    void paintEvent(QPaintEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void closeEvent(QCloseEvent *e) override;
    bool event(QEvent *e) override;

private:
    void setOpacity(int opacity);

    std::function<void()> m_report;
    QImage m_picture;
    NoticeFade m_fade;
    int m_opacity = 0;
};

} // namespace mirav::field
