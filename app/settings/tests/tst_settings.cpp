// The settings dialog on the assembled program, offscreen, against a temporary database.

#include "accountspage.h"
#include "enterpasvord.h"
#include "fieldbinding.h"
#include "money.h"
#include "optius.h"
#include "passwords.h"
#include "pricegrid.h"
#include "programfixture.h"
#include "settings.h"
#include "txtdogovors.h"

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlQuery>
#include <QStackedWidget>
#include <QTableView>
#include <QApplication>
#include <QTest>
#include <QTreeWidget>

using namespace mirav;

namespace {

using test::loginAs;

// Test harness over the assembled program. Every modal dialog the program raises passes through
// `asker.onDialog`, so a test sets `script`, `editorScript` or `otherDialog` first and then
// triggers a menu item; the dialog runs synchronously inside that call.
struct Fixture : test::ProgramFixture {
    // The program's settings dialog, set in `assembled`. Until then it is null, so `onDialog`
    // cannot mistake another dialog for it.
    TOptius *dlg = nullptr;
    // What the user does while the settings dialog, the contract text editor or another dialog
    // is up.
    std::function<void(TOptius &)> script;
    // Runs while a contract or reminder editor is up. It has to close the editor itself, because
    // `onDialog` returns the editor's result as soon as this returns.
    std::function<void(TtxtDogovors &)> editorScript;
    // Answers every other modal dialog, such as the rights refusal, the login or a message. When
    // it is unset, such dialogs are rejected.
    std::function<int(QDialog *)> otherDialog;
    // Counted only when the rights check lets the dialog through, so the operator test reads 0
    // after a refusal.
    int shown = 0;   // showings of the settings dialog

    // Lowers the password-hashing cost, seeds the firm record with known values and installs the
    // dialog router before `open` builds the program.
    Fixture()
    {
        // Set before any account is made, so every password stored and checked in a test uses the
        // same count.
        Passwords::setIterations(test::kTestIterations);
        // These are the starting values the tests compare against. For example, НДС 18 is checked
        // after stores that should not touch it, and Резервирование 0 leaves the backup controls
        // disabled at first showing.
        firm({{"Резервирование", 0}, {"ЕжемесячнаяОплата", 1}, {"БазаТИП", 0}, {"СообщениеПоверки", 0}, {"НДС", 18}, {"АвтоДоговор", 1}});
        // Routes dialogs in a fixed order: the settings dialog first, then either text editor,
        // then anything else.
        asker.onDialog = [this](QDialog *d) -> int {
            if (d == dlg) {
                ++shown;
                // Shown rather than executed, so the script works on a visible window and its
                // clicks set the result that stands in for `exec`.
                d->show();
                // With no script, the dialog stays open and its unchanged result is returned.
                if (script) script(*dlg);
                // Whatever ОК, Отмена, Esc or closing left in `result()` becomes the value the
                // program's code sees.
                return d->result();
            }
            // Both editors are `TtxtDogovors`, so this one branch serves the contract and the
            // reminder alike.
            if (auto *editor = qobject_cast<TtxtDogovors *>(d)) {
                editor->show();
                if (editorScript) editorScript(*editor);
                return d->result();
            }
            // Rejected is the default answer, so an unexpected question is cancelled rather than
            // accepted.
            return otherDialog ? otherDialog(d) : int(QDialog::Rejected);
        };
    }
    // The settings component's `Optius()` is the dialog it created hidden in its constructor.
    void assembled() override { dlg = program->settings().Optius(); }
    // "Настройки..." (or another of the four items) with the user's actions.
    void settings(std::function<void(TOptius &)> s, const char *item = "Optiusm")
    {
        // Must be set before `trigger`, because `trigger` runs the whole showing, script included,
        // before it returns.
        script = std::move(s);
        // The action is looked up by object name. Besides the default, the tests use "N12", "N14"
        // and "N26", which open the same dialog.
        baza->findChild<QAction *>(QString::fromUtf8(item))->trigger();
    }
    // Adds the two accounts the rights test logs in with, the operator first and the accountant
    // second.
    void accounts()
    {
        account("Орлова Н.В.", "Оператор", "o");
        account("Иванова А.С.", "Бухгалтер", "b");
    }

    // Reads the database row, that is, what was actually written. `held` reads the in-memory
    // record the rest of the program sees. The cancel test tells the two apart.
    QVariant stored(const QString &field) { return t.scalar(QStringLiteral("SELECT \"%1\" FROM \"Фирма\"").arg(field)); }
    // Values here change as soon as a control is edited, before "ОК".
    QVariant held(const QString &field) { return baza->data().Rekvesit.value(field); }
    // A price as an integer count of ticks, compared against `Money::ticks()`.
    qint64 storedPrice(const QString &service)
    {
        return t.scalar("SELECT \"Цена\" FROM \"Услуги\" WHERE \"Наименование\" = ?", {service}).toLongLong();
    }
    // The default services, ordered by "Код" so that two reads can be compared as lists.
    QStringList defaults() { return t.column("SELECT \"Наименование\" FROM \"Услуги\" WHERE \"Поумолчанию\" = 1 ORDER BY \"Код\""); }
    // Journal lines with their user.
    QStringList journal() { return t.column("SELECT \"Действие\" || ' / ' || \"Пользователь\" FROM \"Журнал\" ORDER BY \"_rid\""); }
    // One line is written per showing that passed the rights check, even a cancelled one. Four
    // showings give 4.
    int settingsLines() { return journal().filter(QStringLiteral("Изменение настроек")).size(); }
    // Writes a 24×12 red image in the given format into the temporary folder and returns the path,
    // ready for `asker.fileNames`.
    QString picture(const QString &name, const char *format)
    {
        QImage img(24, 12, QImage::Format_RGB32);
        img.fill(QColor(200, 30, 30));
        const QString path = t.folder() + u'/' + name;
        img.save(path, format);
        return path;
    }
    // Raw file bytes, used to show that the logo is stored exactly as read from disk. If the file
    // cannot be opened, the result is empty.
    static QByteArray bytesOf(const QString &path)
    {
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }
};

// Typing, one key per character; QTest's own typing knows Latin letters only.
void type(QWidget *w, const QString &text)
{
    // `Key_unknown` with the character as event text makes the widget insert that text, so
    // Cyrillic letters arrive as typed.
    for (QChar c : text) QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

// Replaces the whole text of a line edit as a user would. With `leave` false, the box keeps its
// focus and does not hand its text over, so a following Return key is what triggers the check.
void retype(QLineEdit *e, const QString &text, bool leave = true)
{
    // Focus first, so that the key events go to this box.
    e->setFocus();
    // Selected text is overwritten by the first typed character, which is how the old value
    // disappears.
    e->selectAll();
    type(e, text);
    // The user goes on to another control: the box hands its text over.
    if (leave) Q_EMIT e->editingFinished();
}

// The page's texts as the user reads them: titles of group boxes, captions, buttons.
QStringList textsOf(QWidget *page)
{
    // Collects visible captions and button texts from all descendants of the page.
    QStringList out;
    // `isHidden` is true only for widgets hidden explicitly, so pages that are not currently on
    // screen still report their texts.
    for (QLabel *l : page->findChildren<QLabel *>())
        if (!l->isHidden() && !l->text().isEmpty()) out << l->text();
    for (QAbstractButton *b : page->findChildren<QAbstractButton *>())
        if (!b->isHidden() && !b->text().isEmpty()) out << b->text();
    // Sorted, so the comparison does not depend on the order of children.
    out.sort();
    return out;
}

// Titles of all group boxes on the page, empty ones included. The "Загрузка" page expects one
// untitled box.
QStringList groupsOf(QWidget *page)
{
    QStringList out;
    for (QGroupBox *g : page->findChildren<QGroupBox *>()) out << g->title();
    out.sort();
    return out;
}

// The database field a control edits, taken from the `FieldBinding` that is a direct child of it.
// Empty when there is no control or no binding.
QString fieldOf(QWidget *control)
{
    // `FindDirectChildrenOnly` keeps a binding on a nested control from being reported for its
    // container.
    auto *b = control ? control->findChild<FieldBinding *>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
    return b ? b->field() : QString();
}

// Column 0 of the price grid holds the service name. Column 1 holds the price.
QString priceName(TOptius &d, int row)
{
    return d.DBGrid1->model()->index(row, 0).data().toString();
}

// The kinds of edit `okStoresWhatWasChanged` makes and then checks in storage.
enum class Change { Text, Number, CheckBox, StartList, Layout, Logo, Contract, Price, FiscalDrives };

} // namespace

// Needed so that `QTest::addColumn<Change>` and `QFETCH` can carry the enum in a `QVariant`.
Q_DECLARE_METATYPE(Change)

class TstSettings : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // One row per tree entry: its index, its caption, the group box titles, the visible texts, and
    // pairs of "name=field", where the name is either a control's object name or a label caption.
    void pagesShowTheirTextsAndFields_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QStringList>("groups");
        QTest::addColumn<QStringList>("texts");
        // Caption → field of the box it names; check box name → field.
        QTest::addColumn<QStringList>("bound");

        // The monthly-payment check box is bound by object name, while the letterhead box is found
        // through its own name, "FirmBlank".
        QTest::newRow("Система") << 0 << "Система" << QStringList{"Интерфейс", "Документы"}
                                 << QStringList{"Форма с ежемесячной оплатой ", "Без ежемесячной оплаты",
                                                "Расширенный режим с ежемесячной оплатой требует от системы больше "
                                                "ресурсов и работает медленее!",
                                                "Показывать фирменный заголовок письма"}
                                 << QStringList{"FirmBlank=ЗаголовокПисьма", "InterfeisTip=ЕжемесячнаяОплата"};
        // The empty title stands for an untitled group box. "дней" appears twice because two
        // separate labels show it.
        QTest::newRow("Загрузка") << 1 << "Загрузка" << QStringList{"Загрузка", "", "Оплата по умолчанию"}
                                  << QStringList{"Открывать при запуске:", "Уведомлять о истёкшей поверки весов",
                                                 "Предупреждать о сроке ФН за", "дней", "Показывать сообщение при запуске",
                                                 "Делать резервную копию", "Хранить не более:", "дней", "Добавить",
                                                 "Удалить", "Очистить"}
                                  << QStringList{"Хранить не более:=РезервДней", "UvedomPoverki=СообщениеПоверки",
                                                 "Предупреждать о сроке ФН за=ДнейДоКонцаФН", "UvedomFN=СообщениеФН",
                                                 "DBCheckBox1=Резервирование"};
        // "%" and "% " are two different labels, one after each tax box, and both must be present.
        QTest::newRow("Величины") << 2 << "Величины" << QStringList{"Налоги", "", "Текущие номера документов"}
                                  << QStringList{"Величина НДС:", "%", "Величина НсП:", "% ",
                                                 "(при оплате наличностью физичискими лицами)",
                                                 "При нулевых значениях в документах не выделяется", "Авто-номер договора",
                                                 "Номер договора:", "Накладная:", "Акт:", "Счёт-фактура:", "Счёт:",
                                                 "Платёжное требование:"}
                                  << QStringList{"Величина НДС:=НДС", "Величина НсП:=НсП", "Номер договора:=Договор№",
                                                 "Накладная:=Накладная№", "Акт:=Акт№", "Счёт-фактура:=СчётФактура№",
                                                 "Счёт:=Счёт№", "Платёжное требование:=ПлТребование",
                                                 "AvtoNumerator=АвтоДоговор"};
        // The price page has only its group title. Its grids are checked in
        // `gridsAndListsOnTheirPages`.
        QTest::newRow("Цены") << 3 << "Цены" << QStringList{"Цены"} << QStringList{} << QStringList{};
        QTest::newRow("Реквезиты") << 4 << "Реквезиты" << QStringList{"Реквезиты фирмы"}
                                   << QStringList{"Название:", "Адрес:", "Телефон:", "ИНН:", "КПП:", "Рас. счёт:",
                                                  "Кор. счёт:", "Банк:", "БИК:", "E-mail:"}
                                   << QStringList{"Название:=Название", "Адрес:=Адрес", "Телефон:=Телефон", "ИНН:=ИНН",
                                                  "КПП:=КПП", "Рас. счёт:=РасС", "Кор. счёт:=КорС", "Банк:=Банк",
                                                  "БИК:=Бик", "E-mail:=Email"};
        QTest::newRow("Логотип") << 5 << "Логотип" << QStringList{"Логотип"} << QStringList{"Добавить / Изменить"}
                                 << QStringList{};
        QTest::newRow("Сотрудники") << 6 << "Сотрудники" << QStringList{"Ответственные лица"}
                                    << QStringList{"Директор:", "Гл. бухг.:", "Оператор:"}
                                    << QStringList{"Директор:=Директор", "Гл. бухг.:=ГлавБух", "Оператор:=Оператор"};
        QTest::newRow("Учётные записи") << 7 << "Учётные записи" << QStringList{"Пользователи"}
                                        << QStringList{"Добавить", "Удалить",
                                                       "Список пользователей для работы с программой. Для каждого "
                                                       "сотрудника можно установить свой профиль доступа с различными "
                                                       "ограничениями."}
                                        << QStringList{};
        // The font size is bound to "fontSizeKKM", which `textEditorsAreCentredAndKeepTheirTexts`
        // checks in storage too.
        QTest::newRow("Текст договора") << 8 << "Текст договора" << QStringList{"Договор ККМ", "Напоминание о долге"}
                                        << QStringList{"Текст", "Размер шрифта:", "Текст напоминания",
                                                       "Письмо-напоминание должнику (окно «Должники...»). В фигурных скобках — поля: "
                                                       "{[Имя]}, {[Договор№]}, {[ДоговорДата]}, {[Долг]}, {[ДолгПрописью]}, {[МесяцыДолга]}."}
                                        << QStringList{"Размер шрифта:=fontSizeKKM"};
    }
    // Opens the dialog, selects the row's tree entry and checks that the matching page shows the
    // expected groups, texts and field bindings.
    void pagesShowTheirTextsAndFields()
    {
        QFETCH(int, page);
        QFETCH(QString, entry);
        QFETCH(QStringList, groups);
        QFETCH(QStringList, texts);
        QFETCH(QStringList, bound);
        Fixture f;
        f.open();
        f.settings([&](TOptius &d) {
            QCOMPARE(d.windowTitle(), QStringLiteral("Свойства: Мирав"));
            // Nine entries, indexes 0 to 8, the same as the rows of the data table.
            QCOMPARE(d.TreeView1->topLevelItemCount(), 9);
            QTreeWidgetItem *item = d.TreeView1->topLevelItem(page);
            QCOMPARE(item->text(0), entry);
            QVERIFY(!item->icon(0).isNull());
            d.TreeView1->setCurrentItem(item);
            // Selecting a tree item switches the stacked pages to the same index.
            QCOMPARE(d.Notebook1->currentIndex(), page);
            QWidget *w = d.Notebook1->currentWidget();
            // The helpers return sorted lists, so the expected lists are sorted the same way.
            groups.sort();
            texts.sort();
            QCOMPARE(groupsOf(w), groups);
            QCOMPARE(textsOf(w), texts);
            for (const QString &pair : bound) {
                // Splits at the first '=' only, so a field name may itself contain '='.
                const QString name = pair.section(u'=', 0, 0), field = pair.section(u'=', 1);
                QWidget *control = w->findChild<QWidget *>(name);
                // When the name is not an object name, it is a caption, and the control is that
                // label's buddy.
                if (!control)
                    for (QLabel *l : w->findChildren<QLabel *>())
                        if (l->text() == name) control = l->buddy();
                QVERIFY2(control, qPrintable(name));
                QCOMPARE(fieldOf(control), field);
                // The box shows the stored value.
                if (auto *e = qobject_cast<QLineEdit *>(control)) QCOMPARE(e->text(), f.baza->data().Rekvesit.text(field));
                // For a check box, checked must match the stored value read as bool.
                if (auto *c = qobject_cast<QCheckBox *>(control)) QCOMPARE(c->isChecked(), f.stored(field).toBool());
            }
            // Rejecting ends the showing, so `onDialog` returns and `settings` comes back.
            d.reject();
        });
        QCOMPARE(f.shown, 1);
    }

    // Checks the start-up list, the layout radios and both service grids on a firm stored as
    // scales data in the plain layout.
    void gridsAndListsOnTheirPages()
    {
        Fixture f;
        // Written before `open`, so the program loads these values at start.
        f.t.exec("UPDATE \"Фирма\" SET \"БазаТИП\" = 1, \"ЕжемесячнаяОплата\" = 0");
        f.open();
        f.settings([&](TOptius &d) {
            // Index 1 corresponds to the БазаТИП value 1 set above.
            QCOMPARE(d.ComboBox1->currentIndex(), 1);
            QStringList items;
            for (int i = 0; i < d.ComboBox1->count(); ++i) items << d.ComboBox1->itemText(i);
            QCOMPARE(items, (QStringList{"данные ККМ", "данные весов", "данные счётчиков"}));
            QVERIFY(d.RadioPlain->isChecked() && !d.RadioMonthly->isChecked());
            // In the plain layout, the monthly-payment box is both hidden and unchecked.
            QVERIFY(d.InterfeisTip->isHidden() && !d.InterfeisTip->isChecked());

            QAbstractItemModel *prices = d.DBGrid1->model();
            QCOMPARE(prices->columnCount(), 2);
            QCOMPARE(prices->headerData(0, Qt::Horizontal).toString(), QStringLiteral(" Наименование"));
            QCOMPARE(prices->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Цена"));
            QVERIFY(prices->headerData(1, Qt::Horizontal, Qt::TextAlignmentRole).toInt() & Qt::AlignRight);
            // The seeded price list has 20 services, with "ТО ККМ" first.
            QCOMPARE(prices->rowCount(), 20);
            QCOMPARE(priceName(d, 0), QStringLiteral("ТО ККМ"));
            // Prices can be edited in the grid, but the default-services grid is read-only (see
            // below).
            QVERIFY(prices->flags(prices->index(0, 1)) & Qt::ItemIsEditable);

            QAbstractItemModel *defaults = d.DBGrid3->model();
            QCOMPARE(defaults->columnCount(), 1);
            QCOMPARE(defaults->headerData(0, Qt::Horizontal).toString(), QStringLiteral("  Наименование услуги"));
            QVERIFY(!(defaults->flags(defaults->index(0, 0)) & Qt::ItemIsEditable));
            QCOMPARE(defaults->rowCount(), f.defaults().size());
            // The chooser offers only the services not yet marked default: 20 minus the defaults.
            QCOMPARE(d.DBLookupComboBox1->count(), 20 - f.defaults().size());
            QCOMPARE(d.DBLookupComboBox1->currentText(), QStringLiteral("ТО ККМ"));
            // The default button is what makes Enter in a box act as "ОК" in `keyboard`.
            QVERIFY(d.btnOk->isDefault());
            d.reject();
        });
    }

    // Each row makes one kind of edit. `value` selects the start-list index or the layout: 1 for
    // monthly, 0 for plain.
    void okStoresWhatWasChanged_data()
    {
        QTest::addColumn<Change>("change");
        QTest::addColumn<int>("value");
        QTest::newRow("text field") << Change::Text << 0;
        QTest::newRow("number") << Change::Number << 0;
        QTest::newRow("check box") << Change::CheckBox << 0;
        QTest::newRow("данные ККМ") << Change::StartList << 0;
        QTest::newRow("данные весов") << Change::StartList << 1;
        QTest::newRow("данные счётчиков") << Change::StartList << 2;
        QTest::newRow("monthly layout") << Change::Layout << 1;
        QTest::newRow("plain layout") << Change::Layout << 0;
        QTest::newRow("logo") << Change::Logo << 0;
        QTest::newRow("contract text") << Change::Contract << 0;
        QTest::newRow("price") << Change::Price << 0;
        QTest::newRow("fiscal drives") << Change::FiscalDrives << 0;
    }
    // Makes one edit, clicks "ОК", and checks that exactly that edit reached storage while the
    // name and НДС stay as seeded unless they were the edit.
    void okStoresWhatWasChanged()
    {
        QFETCH(Change, change);
        QFETCH(int, value);
        Fixture f;
        // Stores a different start list first, so choosing `value` is a real change. For example,
        // value 2 first stores (2+1)%3 = 0.
        if (change == Change::StartList) f.t.exec("UPDATE \"Фирма\" SET \"БазаТИП\" = ?", {(value + 1) % 3});
        // Stores the opposite layout, so clicking the radio changes it. For example, value 1 first
        // stores 0.
        if (change == Change::Layout) f.t.exec("UPDATE \"Фирма\" SET \"ЕжемесячнаяОплата\" = ?", {1 - value});
        const QString logo = f.picture("logo.png", "PNG");
        // Queued for the file dialog that `btnLogo` opens.
        f.asker.fileNames.push_back(logo);
        // The editor closes itself after the change, keeping the new text in place.
        f.editorScript = [](TtxtDogovors &e) {
            e.Memo1->setPlainText(QStringLiteral("Новый текст договора"));
            e.close();
        };
        f.open();
        f.settings([&](TOptius &d) {
            switch (change) {
            case Change::Text: retype(d.firmEdit("Название"), QStringLiteral("ООО «Весна»")); break;
            case Change::Number: retype(d.NDSstavka, QStringLiteral("20")); break;
            case Change::CheckBox: d.UvedomPoverki->click(); break;
            case Change::StartList: d.ComboBox1->setCurrentIndex(value); break;
            case Change::Layout: (value ? d.RadioMonthly : d.RadioPlain)->click(); break;
            case Change::Logo: d.btnLogo->click(); break;
            case Change::Contract: d.btnText->click(); break;
            // A comma decimal as typed. It is stored as the ticks `Money::parse` gives for the
            // same text.
            case Change::Price: d.DBGrid1->model()->setData(d.DBGrid1->model()->index(0, 1), QStringLiteral("175,5")); break;
            case Change::FiscalDrives:
                // A new database warns 30 days ahead, at start-up.
                QCOMPARE(d.DnejFN->text(), QStringLiteral("30"));
                QVERIFY(d.UvedomFN->isChecked());
                retype(d.DnejFN, QStringLiteral("45"));
                d.UvedomFN->click();
                break;
            }
            d.btnOk->click();
        });
        // "ОК" closed the dialog with an accepted result, and `told` stayed empty.
        QVERIFY(!f.dlg->isVisible());
        QCOMPARE(f.dlg->result(), int(QDialog::Accepted));
        QCOMPARE(f.told(), QStringList());
        switch (change) {
        case Change::Text: QCOMPARE(f.stored("Название").toString(), QStringLiteral("ООО «Весна»")); break;
        case Change::Number: QCOMPARE(f.stored("НДС").toInt(), 20); break;
        case Change::CheckBox: QCOMPARE(f.stored("СообщениеПоверки").toInt(), 1); break;
        case Change::StartList: QCOMPARE(f.stored("БазаТИП").toInt(), value); break;
        case Change::Layout: QCOMPARE(f.stored("ЕжемесячнаяОплата").toInt(), value); break;
        case Change::Logo: QCOMPARE(f.stored("Логотип").toByteArray(), Fixture::bytesOf(logo)); break;
        case Change::Contract: QCOMPARE(f.stored("ДоговорККМ").toString(), QStringLiteral("Новый текст договора")); break;
        case Change::Price: QCOMPARE(f.storedPrice("ТО ККМ"), Money::parse(u"175,5")->ticks()); break;
        case Change::FiscalDrives:
            QCOMPARE(f.stored("ДнейДоКонцаФН").toInt(), 45);
            QCOMPARE(f.stored("СообщениеФН").toInt(), 0);
            break;
        }
        // Nothing else of the firm record moved.
        if (change != Change::Text) QCOMPARE(f.stored("Название").toString(), QStringLiteral("ООО «Техсервис-Казань»"));
        if (change != Change::Number) QCOMPARE(f.stored("НДС").toInt(), 18);
    }

    // The three ways of cancelling: the button, Esc, and closing the window.
    void cancelPutsEverythingBack_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("Отмена") << "button";
        QTest::newRow("Esc") << "escape";
        QTest::newRow("closing the window") << "close";
    }
    // Every change made in the dialog reaches the program at once and is undone by cancelling,
    // both in memory and in every later write of the firm record or price list.
    void cancelPutsEverythingBack()
    {
        QFETCH(QString, how);
        Fixture f;
        f.asker.fileNames.push_back(f.picture("logo.bmp", "BMP"));
        f.editorScript = [](TtxtDogovors &e) {
            e.Memo1->setPlainText(QStringLiteral("черновик"));
            e.close();
        };
        f.open();
        // Captured before the showing, to compare with after cancelling.
        const QString contract = f.stored("ДоговорККМ").toString();
        const qint64 price = f.storedPrice("ТО ККМ");
        f.settings([&](TOptius &d) {
            retype(d.firmEdit("Название"), QStringLiteral("Черновик"));
            retype(d.NDSstavka, QStringLiteral("20"));
            d.FirmBlank->click();
            d.btnLogo->click();
            d.btnText->click();
            d.DBGrid1->model()->setData(d.DBGrid1->model()->index(0, 1), QStringLiteral("999"));
            d.RadioPlain->click();
            // Seen at once by the rest of the program, before "ОК".
            QVERIFY(!f.baza->isMonthly());
            QCOMPARE(f.held("НДС").toInt(), 20);
            QVERIFY(!f.held("Логотип").toByteArray().isEmpty());
            QCOMPARE(f.held("ДоговорККМ").toString(), QStringLiteral("черновик"));
            if (how == "button") d.btnCancel->click();
            else if (how == "escape") {
                // Esc goes to the focused widget, so the window must be active before a focus
                // widget exists to receive it.
                d.activateWindow();
                QVERIFY(QTest::qWaitForWindowActive(&d));
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
            }
            else d.close();
        });
        // After cancelling, the in-memory record, the dialog's controls, the editor's text and the
        // price list are all back to their state before the showing.
        QVERIFY(!f.dlg->isVisible());
        QCOMPARE(f.held("Название").toString(), QStringLiteral("ООО «Техсервис-Казань»"));
        QCOMPARE(f.held("НДС").toInt(), 18);
        QCOMPARE(f.held("ЗаголовокПисьма").toBool(), true);
        QVERIFY(f.held("Логотип").toByteArray().isEmpty());
        QCOMPARE(f.held("ДоговорККМ").toString(), contract);
        QCOMPARE(f.dlg->firmEdit("Название")->text(), QStringLiteral("ООО «Техсервис-Казань»"));
        QVERIFY(f.dlg->FirmBlank->isChecked());
        QVERIFY(f.dlg->DBImage1->pixmap().isNull());
        QCOMPARE(f.program->settings().txtDogovors()->Memo1->toPlainText(), contract);
        QCOMPARE(f.baza->data().ListUslugi.value("Цена").value<Money>().ticks(), price);
        // Cancelling also drops the typed price rather than leaving it pending.
        QVERIFY(!f.baza->data().ListUslugi.hasPendingChanges());
        QVERIFY(f.baza->isMonthly());

        // A later store of the firm record (Ctrl+F5 here) carries none of it.
        f.baza->toggleInterface();
        QCOMPARE(f.stored("Название").toString(), QStringLiteral("ООО «Техсервис-Казань»"));
        QCOMPARE(f.stored("НДС").toInt(), 18);
        QCOMPARE(f.stored("ЗаголовокПисьма").toInt(), 1);
        QVERIFY(f.stored("Логотип").toByteArray().isEmpty());
        QCOMPARE(f.stored("ДоговорККМ").toString(), contract);
        // 0 because the toggle itself switched the stored monthly layout (1) to plain.
        QCOMPARE(f.stored("ЕжемесячнаяОплата").toInt(), 0);
        // With nothing pending, applying updates leaves the stored price as it was.
        f.baza->data().ListUslugi.applyUpdates();
        QCOMPARE(f.storedPrice("ТО ККМ"), price);
        // The single cancelled showing still wrote its journal line.
        QCOMPARE(f.settingsLines(), 1);
    }

    // Each click of a layout radio switches the main window at once. Cancelling restores the
    // layout, while "ОК" stores it for the next start.
    void layoutSwitchesAtOnceAndTheNextStartKeepsIt()
    {
        Fixture f;
        f.open();
        f.settings([&](TOptius &d) {
            QVERIFY(d.RadioMonthly->isChecked());
            d.RadioPlain->click();
            QVERIFY(!f.baza->isMonthly());
            // In the plain layout, the payment panel is hidden within the main window.
            QVERIFY(!f.baza->panelPlata()->isVisibleTo(f.baza));
            d.RadioMonthly->click();
            QVERIFY(f.baza->isMonthly());
            d.RadioPlain->click();
            // The last click chose plain, and cancelling must undo it.
            d.btnCancel->click();
        });
        QVERIFY(f.baza->isMonthly());
        QCOMPARE(f.stored("ЕжемесячнаяОплата").toInt(), 1);

        f.settings([&](TOptius &d) {
            QVERIFY(d.RadioMonthly->isChecked());
            d.RadioPlain->click();
            // Index 2 is stored as БазаТИП 2 and read back after the restart.
            d.ComboBox1->setCurrentIndex(2);
            d.btnOk->click();
        });
        QVERIFY(!f.baza->isMonthly());
        QCOMPARE(f.stored("ЕжемесячнаяОплата").toInt(), 0);
        QCOMPARE(f.stored("БазаТИП").toInt(), 2);

        // Rebuilds the program from the database, so only stored values survive.
        f.restart();
        QVERIFY(!f.baza->isMonthly());
        // БазаТИП 2 makes the register show the meters caption.
        QCOMPARE(f.baza->registerCaption(), QStringLiteral("Счётчики"));
    }

    // Adding and removing default services writes them to the database immediately, and "Отмена"
    // leaves them written.
    void defaultServicesAreWrittenAtOnce()
    {
        Fixture f;
        f.open();
        const QStringList before = f.defaults();
        // Four services are marked default in the seeded data.
        QCOMPARE(before.size(), 4);
        f.settings([&](TOptius &d) {
            // Nothing chosen: the first service of the chooser.
            const QString first = d.DBLookupComboBox1->currentText();
            // With no explicit choice, the chooser's current service, the first of those offered,
            // is added.
            d.btnAddUsluga->click();
            QCOMPARE(f.defaults().size(), 5);
            QVERIFY(f.defaults().contains(first));
            QCOMPARE(d.DBGrid3->model()->rowCount(), 5);
            QCOMPARE(d.DBLookupComboBox1->findText(first), -1);
            // 15 = 20 services minus the 5 defaults now marked.
            QCOMPARE(d.DBLookupComboBox1->count(), 15);

            // A chosen one.
            d.DBLookupComboBox1->setCurrentIndex(d.DBLookupComboBox1->findText("Поверка весов"));
            d.btnAddUsluga->click();
            QVERIFY(f.defaults().contains("Поверка весов"));

            // The selected row of the grid.
            d.DBGrid3->setCurrentIndex(d.DBGrid3->model()->index(1, 0));
            const QString second = d.DBGrid3->model()->index(1, 0).data().toString();
            d.btnDeleteUsluga->click();
            QVERIFY(!f.defaults().contains(second));
            // Back to 5, because one was added and one removed after the earlier 5.
            QCOMPARE(f.defaults().size(), 5);
            // A removed service goes back into the chooser.
            QVERIFY(d.DBLookupComboBox1->findText(second) >= 0);
            d.btnCancel->click();
        });
        // "Отмена" does not take back what was written at once.
        QCOMPARE(f.defaults().size(), 5);
        QVERIFY(f.defaults().contains("Поверка весов"));
        QCOMPARE(f.told(), QStringList());
    }

    // "Очистить" writes the pending prices and clears all defaults. Removing from an empty list
    // and adding from an empty chooser change nothing.
    void clearStoresThePendingPricesAndEmptyListsDoNothing()
    {
        Fixture f;
        f.open();
        const qint64 price = f.storedPrice("Ремонт ККМ");
        f.settings([&](TOptius &d) {
            int row = 0;
            while (priceName(d, row) != "Ремонт ККМ") ++row;
            // The edited price is only pending. Storage is unchanged until something writes it.
            d.DBGrid1->model()->setData(d.DBGrid1->model()->index(row, 1), QStringLiteral("650"));
            QCOMPARE(f.storedPrice("Ремонт ККМ"), price);
            // Writes the pending grid edit and unmarks every default service.
            d.btnClearUslugi->click();
            QCOMPARE(f.defaults(), QStringList());
            QCOMPARE(f.storedPrice("Ремонт ККМ"), Money::fromRoubles(650).ticks());
            QCOMPARE(d.DBGrid3->model()->rowCount(), 0);
            // All 20 services are offered again once none are defaults.
            QCOMPARE(d.DBLookupComboBox1->count(), 20);

            // No default service to remove.
            d.btnDeleteUsluga->click();
            QCOMPARE(f.defaults(), QStringList());
            d.btnCancel->click();
        });
        // Stored by "Очистить", so "Отмена" keeps it.
        QCOMPARE(f.storedPrice("Ремонт ККМ"), Money::fromRoubles(650).ticks());

        // Nothing left to choose from.
        f.t.exec("UPDATE \"Услуги\" SET \"Поумолчанию\" = 1");
        // With every service marked default, the chooser is empty and "Добавить" adds nothing: the
        // count stays 20.
        f.settings([&](TOptius &d) {
            QCOMPARE(d.DBLookupComboBox1->count(), 0);
            d.btnAddUsluga->click();
            QCOMPARE(f.defaults().size(), 20);
            d.btnCancel->click();
        });
        QCOMPARE(f.told(), QStringList());
    }

    // Pressing Down on the last row appends an empty row, which goes away again if left empty. A
    // filled one is stored on "ОК" as a non-default service.
    void priceListTakesANewServiceBelowTheLastRow()
    {
        Fixture f;
        f.open();
        f.settings([&](TOptius &d) {
            QAbstractItemModel *m = d.DBGrid1->model();
            d.DBGrid1->setFocus();
            // Row 19 is the last of the 20 seeded services.
            d.DBGrid1->setCurrentIndex(m->index(19, 0));
            // An appended row left empty goes away again.
            QTest::keyClick(d.DBGrid1, Qt::Key_Down);
            // The new row is 20 and becomes current.
            QCOMPARE(m->rowCount(), 21);
            QCOMPARE(d.DBGrid1->currentIndex().row(), 20);
            // Down on the empty new row appends nothing more.
            QTest::keyClick(d.DBGrid1, Qt::Key_Down);
            QCOMPARE(m->rowCount(), 21);
            // Leaving the empty row upwards removes it.
            QTest::keyClick(d.DBGrid1, Qt::Key_Up);
            QCOMPARE(m->rowCount(), 20);

            QTest::keyClick(d.DBGrid1, Qt::Key_Down);
            m->setData(m->index(20, 0), QStringLiteral("Настройка весов"));
            m->setData(m->index(20, 1), QStringLiteral("275"));
            d.btnOk->click();
        });
        QVERIFY(!f.dlg->isVisible());
        // A service added in the price grid is not marked default.
        QCOMPARE(f.t.scalar("SELECT \"Поумолчанию\" FROM \"Услуги\" WHERE \"Наименование\" = 'Настройка весов'").toInt(), 0);
        QCOMPARE(f.storedPrice("Настройка весов"), Money::fromRoubles(275).ticks());
        // On the next showing, the new service is offered in the default-services chooser.
        f.settings([&](TOptius &d) {
            QVERIFY(d.DBLookupComboBox1->findText("Настройка весов") >= 0);
            d.btnCancel->click();
        });
    }

    // The backup count and its labels follow the backup check box, and the old contract number
    // follows the auto-number box. Both are set again from storage on each showing.
    void dependantsFollowTheirCheckBoxes()
    {
        Fixture f;
        f.open();
        f.settings([&](TOptius &d) {
            // Резервирование 0 from the fixture leaves the count and both labels disabled.
            QVERIFY(!d.CountRezerv->isEnabled() && !d.LabelRezerv->isEnabled() && !d.LabelDnei->isEnabled());
            // With АвтоДоговор 1 from the fixture, the old contract number is enabled.
            QVERIFY(d.OldDogovor->isEnabled() && d.LabelDogovor->isEnabled());
            d.DBCheckBox1->click();
            QVERIFY(d.CountRezerv->isEnabled() && d.LabelRezerv->isEnabled() && d.LabelDnei->isEnabled());
            d.AvtoNumerator->click();
            QVERIFY(!d.OldDogovor->isEnabled() && !d.LabelDogovor->isEnabled());
            d.btnCancel->click();
        });
        // The next showing follows the stored values again.
        f.t.exec("UPDATE \"Фирма\" SET \"Резервирование\" = 1, \"АвтоДоговор\" = 0");
        // Written while no dialog was up, so this showing reads the new values and reverses both
        // states.
        f.settings([&](TOptius &d) {
            QVERIFY(d.CountRezerv->isEnabled() && d.LabelDnei->isEnabled());
            QVERIFY(!d.OldDogovor->isEnabled());
            d.btnCancel->click();
        });
    }

    // The page chosen on one showing is the one shown first on the next, whichever of the menu
    // items opens the dialog.
    void pageIsKeptAcrossShowings()
    {
        Fixture f;
        f.open();
        f.settings([&](TOptius &d) {
            QCOMPARE(d.Notebook1->currentIndex(), 0);
            // Entry 7 is the accounts page, implemented as `TAccountsPage`.
            d.TreeView1->setCurrentItem(d.TreeView1->topLevelItem(7));
            QVERIFY(qobject_cast<TAccountsPage *>(d.Notebook1->currentWidget()));
            d.btnCancel->click();
        });
        // The other three items of the menu open the same dialog.
        for (const char *item : {"N12", "N14", "N26"}) {
            f.settings([&](TOptius &d) {
                QCOMPARE(d.Notebook1->currentIndex(), 7);
                QCOMPARE(d.TreeView1->currentItem()->text(0), QStringLiteral("Учётные записи"));
                d.btnCancel->click();
            }, item);
        }
        // One showing here and three in the loop.
        QCOMPARE(f.shown, 4);
        QCOMPARE(f.settingsLines(), 4);
    }

    // The rights check refuses the operator. Logging in as the accountant from the refusal opens
    // the dialog, and the journal names that user.
    void operatorIsRefusedAndTheAccountantGetsIn()
    {
        Fixture f;
        f.accounts();
        // Answers the login at start-up as the first account.
        f.otherDialog = loginAs(0, "o");
        f.open();
        // The Оператор's refusal, cancelled: no dialog, no journal line.
        f.otherDialog = [](QDialog *d) {
            // Clicking the refusal's push button cancels it.
            d->show();
            d->findChild<QPushButton *>()->click();
            return d->result();
        };
        f.settings([](TOptius &d) { d.btnCancel->click(); });
        // The dialog never appeared, and nothing was journalled.
        QCOMPARE(f.shown, 0);
        QCOMPARE(f.settingsLines(), 0);

        // Refused again, logs in as Бухгалтер in the offered dialog: the dialog opens.
        QString explanation;
        // Reads the refusal's text, then logs in as the second account in the same dialog.
        f.otherDialog = [&](QDialog *d) {
            explanation = static_cast<TePasvord *>(d)->explanation();
            return loginAs(1, "b")(d);
        };
        f.settings([](TOptius &d) { d.btnCancel->click(); });
        QCOMPARE(explanation, Session::refusalText());
        QCOMPARE(f.shown, 1);
        // The journal line names the accountant who logged in, not the operator.
        QCOMPARE(f.journal().filter("Изменение настроек"), QStringList{"Изменение настроек / Иванова А.С."});
    }

    // The write to storage is refused on either the firm table or the price table.
    void refusedStoreKeepsTheDialogOpen_data()
    {
        QTest::addColumn<QString>("table");
        QTest::newRow("firm record") << "Фирма";
        QTest::newRow("price list") << "Услуги";
    }
    // When the write is refused, the dialog stays open with every edit in its controls, and a
    // second "ОК" after the cause is removed stores everything.
    void refusedStoreKeepsTheDialogOpen()
    {
        QFETCH(QString, table);
        Fixture f;
        f.open();
        // Every UPDATE on the chosen table aborts with an error until the trigger is dropped.
        f.t.exec(QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON \"%1\" BEGIN SELECT RAISE(ABORT, 'refused'); END").arg(table));
        const qint64 price = f.storedPrice("ТО ККМ");
        f.settings([&](TOptius &d) {
            retype(d.firmEdit("Название"), QStringLiteral("ООО «Весна»"));
            d.DBGrid1->model()->setData(d.DBGrid1->model()->index(0, 1), QStringLiteral("160"));
            d.btnOk->click();
            QVERIFY(d.isVisible());
            // The refusal is reported to the user in a single message.
            QCOMPARE(f.asker.asked.size(), 1);
            QCOMPARE(f.stored("Название").toString(), QStringLiteral("ООО «Техсервис-Казань»"));
            // The typed name and price are still in the dialog, so the user can try again.
            QCOMPARE(d.firmEdit("Название")->text(), QStringLiteral("ООО «Весна»"));
            QCOMPARE(priceName(d, 0), QStringLiteral("ТО ККМ"));
            QCOMPARE(d.DBGrid1->model()->index(0, 1).data().toString(), QStringLiteral("160"));
            // When the price table refuses, the price also stays at its stored value.
            if (table == "Услуги") QCOMPARE(f.storedPrice("ТО ККМ"), price);

            f.t.exec("DROP TRIGGER refuse");
            // With the trigger gone, the same edits are stored.
            d.btnOk->click();
        });
        QVERIFY(!f.dlg->isVisible());
        QCOMPARE(f.stored("Название").toString(), QStringLiteral("ООО «Весна»"));
        QCOMPARE(f.storedPrice("ТО ККМ"), Money::fromRoubles(160).ticks());
    }

    // A tax rate is whole percent from 0 to 100 or empty; another is refused at "ОК" with the
    // field's message, on its page, selected, and nothing is stored.
    void taxRatesOutsideTheirRangeAreRefused_data()
    {
        // The object name of the tax box.
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("caption");   // empty: taken
        // `caption` is the field name expected in the refusal message.
        QTest::newRow("VAT -18") << "NDSstavka" << "-18" << "Величина НДС";
        QTest::newRow("VAT 101") << "NDSstavka" << "101" << "Величина НДС";
        QTest::newRow("sales tax 250") << "NSPstavka" << "250" << "Величина НсП";
        QTest::newRow("sales tax -1") << "NSPstavka" << "-1" << "Величина НсП";
        // The bounds 0 and 100, and an empty box, are accepted.
        QTest::newRow("VAT 0") << "NDSstavka" << "0" << "";
        QTest::newRow("VAT 100") << "NDSstavka" << "100" << "";
        QTest::newRow("sales tax empty") << "NSPstavka" << "" << "";
    }
    // Checks the range rule for the tax rates at "ОК", with the name changed too, so it is clear
    // that nothing at all is stored on a refusal.
    void taxRatesOutsideTheirRangeAreRefused()
    {
        QFETCH(QString, box);
        QFETCH(QString, typed);
        QFETCH(QString, caption);
        Fixture f;
        f.open();
        // NDSstavka edits "НДС" and NSPstavka edits "НсП".
        const QString field = box == u"NDSstavka" ? QStringLiteral("НДС") : QStringLiteral("НсП");
        const QVariant before = f.stored(field);
        f.settings([&](TOptius &d) {
            auto *e = d.findChild<QLineEdit *>(box);
            retype(d.firmEdit("Название"), QStringLiteral("ООО «Весна»"));
            retype(e, typed);
            // Leaves the taxes page, so the refusal has to bring page 2 back.
            d.TreeView1->setCurrentItem(d.TreeView1->topLevelItem(0));
            d.btnOk->click();
            // For an accepted value, "ОК" closes the dialog and the stored values are checked
            // after the showing.
            if (caption.isEmpty()) {
                QVERIFY(!d.isVisible());
                return;
            }
            QVERIFY(d.isVisible());
            QCOMPARE(f.asker.lastText(), QStringLiteral("Значение «%1» не подходит для поля «%2». Ставка — целое число "
                                                        "процентов от 0 до 100.").arg(typed, caption));
            QCOMPARE(d.Notebook1->currentIndex(), 2);
            // The refused box has the focus and its whole text selected, ready to be retyped.
            QCOMPARE(d.focusWidget(), e);
            QCOMPARE(e->selectedText(), typed);
            QCOMPARE(f.stored(field), before);
            QCOMPARE(f.stored("Название").toString(), QStringLiteral("ООО «Техсервис-Казань»"));
            d.btnCancel->click();
        });
        QVERIFY(!f.dlg->isVisible());
        if (caption.isEmpty()) {
            // An empty box stores 0. For example, "" gives `toInt()` 0.
            QCOMPARE(f.stored(field).toInt(), typed.toInt());   // empty is no rate
            QCOMPARE(f.stored("Название").toString(), QStringLiteral("ООО «Весна»"));
        }
    }

    // A file that does not decode as an image is refused with a message, keeping the previous
    // logo. A cancelled file dialog does nothing.
    void logoThatIsNoPictureIsRefused()
    {
        Fixture f;
        const QString good = f.picture("logo.jpg", "JPEG");
        // Named .bmp but holding plain text, so the extension alone does not make it a picture.
        const QString bad = f.t.folder() + "/logo.bmp";
        {
            QFile b(bad);
            b.open(QIODevice::WriteOnly);
            b.write("это не рисунок");
        }
        // One name per click. The third click finds none left and acts as a cancelled file dialog.
        f.asker.fileNames = {good, bad};
        f.open();
        f.settings([&](TOptius &d) {
            d.btnLogo->click();
            // The logo's bytes go into the record as read, and the image box shows them.
            QCOMPARE(f.held("Логотип").toByteArray(), Fixture::bytesOf(good));
            QVERIFY(!d.DBImage1->pixmap().isNull());
            d.btnLogo->click();
            QCOMPARE(f.asker.asked.size(), 1);
            QVERIFY(f.asker.lastText().contains("не является рисунком"));
            QCOMPARE(f.held("Логотип").toByteArray(), Fixture::bytesOf(good));
            // Cancelled file dialog: nothing.
            d.btnLogo->click();
            // Still one message: cancelling the file dialog says nothing.
            QCOMPARE(f.asker.asked.size(), 1);
            d.btnOk->click();
        });
        QCOMPARE(f.stored("Логотип").toByteArray(), Fixture::bytesOf(good));
    }

    // The contract's text and the reminder's, each in the same editor beside the other.
    void textEditorsAreCentredAndKeepTheirTexts_data()
    {
        // Selects the reminder editor over the contract editor, with the field it edits, its
        // window title and the expected start of the stored text.
        QTest::addColumn<bool>("reminder");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("stored");
        QTest::newRow("contract") << false << "ДоговорККМ" << "Содержимое договора" << "Дополнение. 1. ПРЕДМЕТ ДОГОВОРА";
        QTest::newRow("reminder") << true << "ТекстНапоминания" << "Текст напоминания о долге"
                                  << "Дополнение.     По договору № {[Договор№]} от {[ДоговорДата]}";
    }
    // Each editor shows its own stored text, sits centred over the main window and keeps its
    // typing after Esc. "ОК" then stores that text with the font size.
    void textEditorsAreCentredAndKeepTheirTexts()
    {
        QFETCH(bool, reminder);
        QFETCH(QString, field);
        QFETCH(QString, caption);
        QFETCH(QString, stored);
        Fixture f;
        f.open();
        // Each editor has its own window, so the script can check which one opened.
        TtxtDogovors *editor = reminder ? f.program->settings().txtNapominania() : f.program->settings().txtDogovors();
        f.editorScript = [&](TtxtDogovors &e) {
            QCOMPARE(&e, editor);
            QCOMPARE(e.windowTitle(), caption);
            QCOMPARE(e.Memo1->toPlainText(), f.stored(field).toString());
            QCOMPARE(e.Memo1->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
            QCOMPARE(e.Memo1->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
            // The editor has no buttons; it is closed with Esc or the window frame.
            QVERIFY(e.findChildren<QPushButton *>().isEmpty());
            // Centred horizontally over the main window, within 2 pixels.
            QVERIFY(qAbs(e.frameGeometry().center().x() - f.baza->frameGeometry().center().x()) <= 2);
            e.Memo1->moveCursor(QTextCursor::Start);
            // Typed at the start, so the stored text must begin with this prefix followed by the
            // old text.
            type(e.Memo1, "Дополнение. ");
            // Esc closes the editor without discarding the typed text.
            QTest::keyClick(&e, Qt::Key_Escape);
        };
        f.settings([&](TOptius &d) {
            d.TreeView1->setCurrentItem(d.TreeView1->topLevelItem(8));
            (reminder ? d.btnTextNapom : d.btnText)->click();
            QVERIFY(!editor->isVisible());
            // Held at once in memory, before "ОК".
            QVERIFY(f.held(field).toString().startsWith("Дополнение. "));
            retype(d.SizeFontDog, "11");
            d.btnOk->click();
        });
        // On failure, the first 80 characters of the stored text are printed.
        QVERIFY2(f.stored(field).toString().startsWith(stored), qPrintable(f.stored(field).toString().left(80)));
        QCOMPARE(f.stored("fontSizeKKM").toInt(), 11);
    }

    // Return in a box acts as "ОК" after the box's own check. In an open price cell, Return
    // commits and Esc drops the typing. Esc on the dialog cancels.
    void keyboard()
    {
        Fixture f;
        f.open();
        // Letters in a number box: the binding's refusal, once, and the dialog stays.
        f.settings([&](TOptius &d) {
            // Not left, so the binding sees the letters only when Return makes it check.
            retype(d.NDSstavka, "2а", false);
            QTest::keyClick(d.NDSstavka, Qt::Key_Return);
            QVERIFY(d.isVisible());
            // The binding's check refuses the text once and keeps the dialog and the typed text.
            QCOMPARE(f.asker.asked.size(), 1);
            QCOMPARE(d.NDSstavka->text(), QStringLiteral("2а"));

            // Enter in a price cell commits the cell; Esc drops the typing; neither closes.
            QAbstractItemModel *m = d.DBGrid1->model();
            // Entry 3 is the prices page.
            d.TreeView1->setCurrentItem(d.TreeView1->topLevelItem(3));
            d.DBGrid1->setCurrentIndex(m->index(1, 1));
            d.DBGrid1->edit(m->index(1, 1));
            auto *cell = d.DBGrid1->viewport()->findChild<QLineEdit *>();
            QVERIFY(cell);
            cell->selectAll();
            type(cell, "111");
            QTest::keyClick(cell, Qt::Key_Return);
            // Lets the cell editor close and commit through the event loop before the model is
            // read.
            QTest::qWait(0);
            QVERIFY(d.isVisible());
            QCOMPARE(m->index(1, 1).data().toString(), QStringLiteral("111"));
            d.DBGrid1->edit(m->index(1, 1));
            cell = d.DBGrid1->viewport()->findChild<QLineEdit *>();
            QVERIFY(cell);
            type(cell, "5");
            QTest::keyClick(cell, Qt::Key_Escape);
            QTest::qWait(0);
            QVERIFY(d.isVisible());
            // The "5" typed before Esc was dropped, leaving 111.
            QCOMPARE(m->index(1, 1).data().toString(), QStringLiteral("111"));

            // Esc on the dialog is "Отмена".
            QTest::keyClick(&d, Qt::Key_Escape);
            QVERIFY(!d.isVisible());
        });
        QCOMPARE(f.stored("НДС").toInt(), 18);
        QCOMPARE(f.storedPrice("ТО весов"), Money::fromRoubles(100).ticks());

        // Enter in a box is "ОК".
        f.settings([&](TOptius &d) {
            retype(d.firmEdit("Телефон"), "(843) 200-00-00", false);
            // The keypad Enter key also acts as "ОК" and stores the phone number.
            QTest::keyClick(d.firmEdit("Телефон"), Qt::Key_Enter);
            QVERIFY(!d.isVisible());
        });
        QCOMPARE(f.stored("Телефон").toString(), QStringLiteral("(843) 200-00-00"));

        // And on the price grid with no cell open.
        f.settings([&](TOptius &d) {
            QAbstractItemModel *m = d.DBGrid1->model();
            m->setData(m->index(2, 1), QStringLiteral("140"));
            // With no cell open, Return goes to the dialog's default button.
            QTest::keyClick(d.DBGrid1, Qt::Key_Return);
            QVERIFY(!d.isVisible());
        });
        // The price set on row 2 is stored under "ТО счётчиков".
        QCOMPARE(f.storedPrice("ТО счётчиков"), Money::fromRoubles(140).ticks());
    }
};

// Builds the application object and runs each private slot as a test, feeding each `_data` slot's
// rows to the slot of the same name.
QTEST_MAIN(TstSettings)
#include "tst_settings.moc"
