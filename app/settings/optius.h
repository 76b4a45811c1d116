#pragma once
// `Optius`, "Свойства: Мирав": the firm record, the price list, the default services, the user
// accounts and the contract text, on nine pages chosen from a list. "ОК" stores the price list
// and the firm record and closes only when both are stored; "Отмена", Esc and closing put the
// firm record, the price list and the main window's layout back as stored. Default services and
// accounts are written at once.

#include "dataset.h"

#include <QDialog>
#include <QList>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QTableView;
class QTreeWidget;

namespace mirav {

class DataModule;
class FieldBinding;
class TAccountsPage;
class TBaza;
class TtxtDogovors;
class UsersUi;

namespace settings {
class PriceGrid;
}

class TOptius : public QDialog {
    Q_OBJECT
public:
    // Created hidden when the program starts, on the first page.
    TOptius(TBaza &baza, UsersUi &users, TtxtDogovors &editor, TtxtDogovors &reminderEditor);

    // Journal line, start-up list and layout buttons from the firm record, dependants, then the
    // dialog modally (through the asker). The rights check is the caller's.
    void showOptius();

    // The page list and the pages.
    QTreeWidget *TreeView1;
    QStackedWidget *Notebook1;
    // "Система"
    QRadioButton *RadioMonthly;   // "Форма с ежемесячной оплатой "
    QRadioButton *RadioPlain;     // "Без ежемесячной оплаты"
    QCheckBox *InterfeisTip;      // hidden: the stored layout
    QCheckBox *FirmBlank;
    // "Загрузка"
    QComboBox *ComboBox1;
    QCheckBox *UvedomPoverki;
    QLineEdit *DnejFN;            // "Предупреждать о сроке ФН за [30] дней"
    QCheckBox *UvedomFN;          // "Показывать сообщение при запуске" (fiscal drives)
    QCheckBox *DBCheckBox1;
    QLabel *LabelRezerv;          // "Хранить не более:"
    QLineEdit *CountRezerv;
    QLabel *LabelDnei;            // "дней"
    QComboBox *DBLookupComboBox1;
    QTableView *DBGrid3;
    QPushButton *btnAddUsluga, *btnDeleteUsluga, *btnClearUslugi;
    // "Величины"
    QLineEdit *NDSstavka, *NSPstavka;
    QCheckBox *AvtoNumerator;
    QLabel *LabelDogovor;         // "Номер договора:"
    QLineEdit *OldDogovor;
    QLineEdit *nmNaklad, *nmAkt, *nmSchetFaktura, *nmSchet, *nmPlatTr;
    // "Цены"
    settings::PriceGrid *DBGrid1;
    // "Логотип"
    QLabel *DBImage1;
    QPushButton *btnLogo;
    // "Учётные записи"
    TAccountsPage *accountsPage;
    // "Текст договора"
    QPushButton *btnText;
    QLineEdit *SizeFontDog;
    QPushButton *btnTextNapom;    // the text of a reminder of a debt
    QPushButton *btnOk, *btnCancel;

    // The line edit bound to a field of the firm record, by the field's name.
    QLineEdit *firmEdit(const QString &field) const;

    // Buttons.
    void btnAddUslugaClick();     // "Добавить"
    void btnDeleteUslugaClick();  // "Удалить"
    void btnClearUslugiClick();   // "Очистить"
    void btnLogoClick();          // "Добавить / Изменить"
    void btnTextClick();          // "Текст"
    void btnTextNapomClick();     // "Текст напоминания"

public Q_SLOTS:
    void accept() override;   // "ОК"
    void reject() override;   // "Отмена", Esc, closing the window

protected:
    void keyPressEvent(QKeyEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    // Brings the page of a control forward and puts the focus there.
    void showControl(QWidget *control);
    QWidget *buildSystemPage();
    QWidget *buildStartupPage();
    QWidget *buildRatesPage();
    QWidget *buildPricesPage();
    QWidget *buildRequisitesPage();
    QWidget *buildLogoPage();
    QWidget *buildStaffPage();
    QWidget *buildContractPage();
    QLineEdit *boundEdit(const QString &name, const QString &field, int width = 0);
    QCheckBox *boundCheck(const QString &name, const QString &text, const QString &field);
    void updateDependants();
    void refillChooser();
    void layoutClicked();
    void report(const Status &st);

    TBaza &m_baza;
    DataModule &m_data;
    TtxtDogovors &m_editor;
    TtxtDogovors &m_reminderEditor;
    QList<FieldBinding *> m_bindings;
};

} // namespace mirav
