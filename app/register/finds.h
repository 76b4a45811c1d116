#pragma once
// `Finds`, the search pop-up over the bottom of the main window: type the beginning of a
// client's name (or of a device's model) and the main window goes to the first match; "**"
// and "Найти далее" look for a text anywhere in the names. It closes as soon as it loses the
// focus.

#include "searchlogic.h"

#include <QPixmap>
#include <QWidget>

class QAction;
class QComboBox;
class QLabel;
class QMenu;
class QTimer;
class QToolButton;

namespace mirav {

class TBaza;

class TFinds : public QWidget {
    Q_OBJECT
public:
    explicit TFinds(TBaza &baza);

    // "Поиск": shown over the bottom of the main window, the focus in the search text.
    void btFindsClick();

    // Client mode lists `Klient` by `Имя`, device mode `KKM1` by `Модель`.
    bool deviceMode() const { return m_deviceMode; }
    void FindNameClick() { setDeviceMode(false); }
    void FindKKMClick() { setDeviceMode(true); }
    void NamePoleClick() { setDeviceMode(!m_deviceMode); }
    // "Найти..." and "Найти далее".
    void SpeedButton1Click();
    void TimerFindTimer();

    NameColumn &list() const;

    QLabel *Label1, *NamePole;
    QComboBox *FindStr, *findKKMpoNameStr;
    QToolButton *SpeedButton1;
    QMenu *PopupMenu1;
    QAction *FindNext, *FindName, *FindKKM, *Close;
    QTimer *TimerFind;

protected:
    void paintEvent(QPaintEvent *e) override;
    void showEvent(QShowEvent *e) override;
    void hideEvent(QHideEvent *e) override;
    void contextMenuEvent(QContextMenuEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    void setDeviceMode(bool device);
    void textTyped(const QString &text);
    void entryChosen(int index);
    void goTo(int row);
    void showMain();

    TBaza &m_baza;
    NameColumn *m_clients, *m_devices;
    NameListModel *m_model;
    QPixmap m_picture;
    bool m_deviceMode = false;
    QString m_typed;      // the search text as last typed, for type-ahead on growth only
    QString m_keptText;   // the search text over a reading of the list
};

} // namespace mirav
