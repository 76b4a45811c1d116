// Outgoing letters: the dialog driven through the assembled program and the letter's pages.

#include "formsfixture.h"
#include "ishod.h"
#include "journaltexts.h"
#include "letterform.h"
#include "textmetrics.h"

#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QToolButton>

using namespace mirav;
using namespace mirav::documents;
using namespace mirav::report;
using test::textOf;

namespace {

// Signature lines as letterBody lays them out: the title, a run of spaces, then the name, so the
// two names line up in one column. The seal mark is indented by 53 spaces. The body and letterhead
// tests compare whole body lines against these.
const QString kDirector = QStringLiteral("Директор") + QString(84, u' ') + QStringLiteral("Сафин Р. М.");
const QString kChief = QStringLiteral("Гл. бухгалтер") + QString(78, u' ') + QStringLiteral("Гарипова Л. Х.");
const QString kSeal = QString(53, u' ') + QStringLiteral("М.П.");
// Element names of the letterhead block. The letterhead test expects each of them on the page only
// when the firm switches the letterhead on, and Email only when an address is also set.
const char *const kLetterhead[] = {"FirmName", "Phone", "Address", "Account", "Corr", "Tax", "Email"};

// Stores one outgoing letter straight in the table, dated 1 March 2024, with the guarantee flag
// written as 1 or 0. Rows are numbered in insertion order as the tests read them: the letterhead
// test sees № 1, and after three calls a new letter gets № 4.
void letter(test::FormsFixture &f, const QString &to, const QString &text, bool guarantee = false)
{
    f.t.exec(QStringLiteral("INSERT INTO \"Исходящие\" (\"Дата\", \"Кому\", \"Текст\", \"ГлавБух\") VALUES ('2024-03-01', ?, ?, ?)"),
             {to, text, guarantee ? 1 : 0});
}

// Encodes a 20 by 20 solid blue image as PNG bytes, so the firm's logo setting holds a real
// picture.
QByteArray png()
{
    QImage image(20, 20, QImage::Format_RGB32);
    image.fill(Qt::blue);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Typing, as the keyboard does it, of text QTest::keyClicks cannot send.
void type(QWidget *w, const QString &text)
{
    // Only a press event carrying the character is sent, one for each character and with key code
    // 0; the tests rely on the line edit and the plain text edit inserting that text.
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &press);
    }
}

// True when any page of doc holds an item made from the named element. It checks presence only,
// not how many times the element occurs.
bool hasItem(const Document &doc, const QString &element)
{
    for (const Page &p : doc.pages)
        for (const PageItem &i : p.items)
            if (i.element == element) return true;
    return false;
}

} // namespace

// Drives the outgoing-letter dialog TIshodMail through a FormsFixture. f.out collects previews and
// prints, f.asker answers questions and dialogs, and f.t reaches the database directly.
class TstLetters : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void body_data();
    void body();
    void letterhead_data();
    void letterhead();
    void newLetterHasItsNumberOnFirstPreview();
    void browseCreateDelete();
    void longLetterContinuesOnNextPage();
    void failedStoreKeepsTheDialog();
};

// The same two-line text with and without the guarantee. Without it: the text, 3 blanks, the
// director, 4 blanks, the seal, 11 lines in all. With it, the guarantee sentence sits between
// blanks, and a chief accountant line comes between director and seal. b, a single space, is the
// form of every blank line.
void TstLetters::body_data()
{
    QTest::addColumn<bool>("guarantee");
    QTest::addColumn<QStringList>("expected");
    const QString b = QStringLiteral(" ");
    QTest::newRow("без гарантии") << false
                                  << QStringList{"Просим оплатить.", "Спасибо.", b, b, b, kDirector, b, b, b, b, kSeal};
    QTest::newRow("оплату гарантируем") << true
                                        << QStringList{"Просим оплатить.", "Спасибо.", b, "    Оплату гарантируем. ", b, b, b,
                                                       kDirector, b, b, b, kChief, b, kSeal};
}

void TstLetters::body()
{
    QFETCH(bool, guarantee);
    QFETCH(QStringList, expected);
    // The text uses CRLF line ends and must still come back as exactly two lines.
    QCOMPARE(letterBody(QStringLiteral("Просим оплатить.\r\nСпасибо."), guarantee, QStringLiteral("Сафин Р. М."),
                        QStringLiteral("Гарипова Л. Х.")),
             expected);
}

void TstLetters::letterhead_data()
{
    QTest::addColumn<bool>("head");
    QTest::addColumn<QString>("email");
    QTest::newRow("бланк") << true << "info@tehservis-kazan.ru";
    QTest::newRow("бланк без почты") << true << "";
    QTest::newRow("без бланка") << false << "info@tehservis-kazan.ru";
}

void TstLetters::letterhead()
{
    QFETCH(bool, head);
    QFETCH(QString, email);
    test::FormsFixture f;
    // The firm's settings decide the letterhead: ЗаголовокПисьма switches it on or off, Email may
    // be empty, and a logo is always stored, so Logo depends only on the switch.
    f.firm(QStringLiteral("ЗаголовокПисьма"), head ? 1 : 0);
    f.firm(QStringLiteral("Email"), email);
    f.firm(QStringLiteral("Логотип"), png());
    letter(f, QStringLiteral("ИФНС по Вахитовскому району"), QStringLiteral("Просим оплатить."), true);
    f.open();
    TIshodMail &mail = *f.docs().ishodMail();
    mail.show();
    // The preview slot is called directly; exactly one preview of one page must result.
    mail.ToolButton38Click();
    QCOMPARE(f.out.previews.size(), 1);
    const Document &doc = f.out.previews.first();
    QCOMPARE(doc.pages.size(), 1);

    QCOMPARE(textOf(doc, QStringLiteral("DateNumber")), QStringLiteral("от 01.03.2024г.   № 1"));
    // Line breaks in a wrapped recipient are folded to spaces, so the check does not depend on
    // where the text wraps.
    QCOMPARE(textOf(doc, QStringLiteral("Recipient")).replace(u'\n', u' '), QStringLiteral("ИФНС по Вахитовскому району"));
    // The names stand on the lines of their words.
    const QStringList body = textOf(doc, QStringLiteral("Body")).split(u'\n');
    QVERIFY(body.contains(kDirector));
    QVERIFY(body.contains(kChief));
    QCOMPARE(body.last(), kSeal);
    QVERIFY(doc.pages.first().itemsOf(QStringLiteral("DateNumber")).value(0)->font.bold);

    QCOMPARE(hasItem(doc, QStringLiteral("Logo")), head);
    QCOMPARE(hasItem(doc, QStringLiteral("Rule")), head);
    for (const char *name : kLetterhead) {
        // For example, with the letterhead on and an empty email, every name but Email must
        // appear; with the letterhead off, none may.
        const bool expected = head && (QByteArray(name) != "Email" || !email.isEmpty());
        QVERIFY2(hasItem(doc, QString::fromUtf8(name)) == expected, name);
    }
    if (head) {
        QCOMPARE(textOf(doc, QStringLiteral("Phone")), QStringLiteral("Телефон: (843) 292-41-17"));
        QCOMPARE(textOf(doc, QStringLiteral("Tax")), QStringLiteral("ИНН 1655048712, КПП 165501001"));
        QCOMPARE(textOf(doc, QStringLiteral("Corr")), QStringLiteral("К/с.: 30101810600000000603, БИК 049205603"));
        // A line too long for the right-hand column keeps its 7 pt and wraps; the lines under it
        // move down, and all stay above the rule and inside the page.
        const Page &page = doc.pages.first();
        // value(0) gives null when the element is missing, so these expect one item for each of
        // the three requisite lines.
        const PageItem *account = page.itemsOf(QStringLiteral("Account")).value(0);
        const PageItem *corr = page.itemsOf(QStringLiteral("Corr")).value(0);
        const PageItem *tax = page.itemsOf(QStringLiteral("Tax")).value(0);
        QCOMPARE(account->lines.size(), 2);
        QCOMPARE(account->text().replace(u'\n', u' '),
                 QStringLiteral("Р/с.: 40702810762020001234 в Отделение «Банк Татарстан» №8610 ПАО Сбербанк г. Казань"));
        QVERIFY(corr->rect.top() >= account->rect.bottom() && tax->rect.top() >= corr->rect.bottom());
        // Top of the Rule item, with the last one found winning. 0 means none was found, which the
        // next check rejects.
        int rule = 0;
        for (const PageItem &i : page.items)
            if (i.element == QStringLiteral("Rule")) rule = i.rect.top();
        QVERIFY(rule > 0);
        TextMetrics &tm = TextMetrics::instance();
        for (const char *name : {"Phone", "Address", "Account", "Corr", "Tax", "Email"}) {
            const PageItem *line = page.itemsOf(QString::fromUtf8(name)).value(0);
            // Email is absent when no address is set, so a missing line is skipped.
            if (!line) continue;
            QVERIFY2(line->font.size == 7, name);
            QVERIFY2(line->lines.last().baseline < rule, name);
            // Each line's right end must stay within 195 mm: the 210 mm page width less a 15 mm
            // margin.
            for (const TextLine &l : line->lines)
                QVERIFY2(l.x + tm.width(tm.face(line->font), l.text) <= mm(210 - 15), name);
        }
    }
    for (const PageItem &i : doc.pages.first().items) QVERIFY(!i.fill.isValid());   // nothing is blanked out
}

void TstLetters::newLetterHasItsNumberOnFirstPreview()
{
    test::FormsFixture f;
    letter(f, QStringLiteral("ООО «Ромашка»"), QStringLiteral("Первое"));
    letter(f, QStringLiteral("ИФНС"), QStringLiteral("Второе"));
    letter(f, QStringLiteral("ООО «Ромашка»"), QStringLiteral("Третье"));
    f.open();
    bool shown = false;
    int recipients = 0;
    QString counter, memo, date;
    bool guaranteed = true;
    // Answers every dialog the program opens. Anything but the letter dialog is rejected. The
    // letter dialog is worked through by hand and its own result returned, so N16Click sees what
    // closing with Escape gives.
    f.asker.onDialog = [&](QDialog *d) {
        if (d->objectName() != QStringLiteral("IshodMail")) return int(QDialog::Rejected);
        auto &mail = static_cast<TIshodMail &>(*d);
        mail.show();
        shown = true;
        // These are read before NewShet, so they describe the dialog as it opens on the last
        // stored letter.
        recipients = mail.DBComboBox1->count();
        counter = mail.CountSchets1->text();
        memo = mail.DBMemo1->toPlainText();
        // A new letter starts unguaranteed and dated by the fixture's clock. Clicking the check
        // box below turns the guarantee on, which the body checks expect.
        mail.NewShet->click();
        date = mail.DBEdit1->text();
        guaranteed = mail.DBCheckBox1->isChecked();
        mail.DBComboBox1->setFocus();
        type(mail.DBComboBox1->lineEdit(), QStringLiteral("ИФНС по Вахитовскому району"));
        mail.DBMemo1->setFocus();
        type(mail.DBMemo1, QStringLiteral("Новое письмо"));
        mail.DBCheckBox1->click();
        // Preview first, then print. Each produces one document carrying the new letter's number
        // 4, after the three stored letters.
        mail.ToolButton38->click();
        mail.ToolButton37->click();
        // Escape closes the dialog, and closing stores the new letter, as the check of row № 4
        // shows.
        QTest::keyClick(&mail, Qt::Key_Escape);
        return mail.result();
    };
    f.docs().N16Click();
    QVERIFY(shown);
    // Recipients of the letters, once each; the last letter shown; a new one dated today.
    QCOMPARE(recipients, 2);
    QCOMPARE(counter, QStringLiteral("3/3"));
    QCOMPARE(memo, QStringLiteral("Третье"));
    QCOMPARE(date, QStringLiteral("15.03.2024"));
    QVERIFY(!guaranteed);
    QCOMPARE(f.journal().last(), journal::lettersOpened());
    const int number = f.t.scalar(QStringLiteral("SELECT max(\"№\") FROM \"Исходящие\"")).toInt();
    QCOMPARE(number, 4);
    QCOMPARE(f.out.previews.size(), 1);
    QCOMPARE(f.out.prints.size(), 1);
    for (const Document &doc : {f.out.previews.first(), f.out.prints.first()}) {
        QCOMPARE(textOf(doc, QStringLiteral("DateNumber")), QStringLiteral("от 15.03.2024г.   № 4"));
        QVERIFY(textOf(doc, QStringLiteral("Body")).startsWith(QStringLiteral("Новое письмо\n \n    Оплату гарантируем.\n \n")));
        QCOMPARE(doc.pages.size(), 1);
    }
    // ГлавБух is stored as 1 because the check box was clicked.
    QCOMPARE(f.t.scalar(QStringLiteral("SELECT \"Кому\" || '|' || \"Текст\" || '|' || \"ГлавБух\" FROM \"Исходящие\" WHERE \"№\" = 4")).toString(),
             QStringLiteral("ИФНС по Вахитовскому району|Новое письмо|1"));
}

void TstLetters::browseCreateDelete()
{
    test::FormsFixture f;
    f.open();
    TIshodMail &mail = *f.docs().ishodMail();
    mail.show();
    QCOMPARE(mail.CountSchets1->text(), QStringLiteral("0/0"));
    QVERIFY(!mail.DeleteSchet->isEnabled());
    // With no letter, preview and print do nothing.
    mail.ToolButton38->click();
    mail.ToolButton37->click();
    QVERIFY(f.out.previews.isEmpty() && f.out.prints.isEmpty());

    for (const QString &text : {QStringLiteral("Первое"), QStringLiteral("Второе")}) {
        mail.NewShet->click();
        mail.DBMemo1->setPlainText(text);
    }
    QCOMPARE(mail.CountSchets1->text(), QStringLiteral("0/0"));   // until the next move
    mail.First->click();
    QCOMPARE(mail.CountSchets1->text(), QStringLiteral("1/2"));
    QCOMPARE(mail.DBMemo1->toPlainText(), QStringLiteral("Первое"));
    QVERIFY(mail.DeleteSchet->isEnabled());
    // Prior on the first letter stays there, and Next on the last likewise, so the counter remains
    // 1/2 and then 2/2.
    mail.Prior->click();
    QCOMPARE(mail.CountSchets1->text(), QStringLiteral("1/2"));
    mail.Last->click();
    mail.Next->click();
    QCOMPARE(mail.CountSchets1->text(), QStringLiteral("2/2"));
    QCOMPARE(mail.DBMemo1->toPlainText(), QStringLiteral("Второе"));

    // The first delete is refused through the asker's No: the letter stays and nothing is
    // journaled. The second is confirmed and removes the current letter, Второе, leaving 1/1.
    f.asker.answers = {Asker::Answer::No};
    mail.DeleteSchet->click();
    QCOMPARE(f.asker.asked.last().title, QStringLiteral("Удаление"));
    QCOMPARE(f.asker.asked.last().text, QStringLiteral("Удалить исходящее письмо?"));
    QCOMPARE(mail.CountSchets1->text(), QStringLiteral("2/2"));
    QVERIFY(!f.journal().contains(journal::letterDeleted()));

    f.asker.answers = {Asker::Answer::Yes};
    mail.DeleteSchet->click();
    QCOMPARE(mail.CountSchets1->text(), QStringLiteral("1/1"));
    QCOMPARE(f.journal().last(), journal::letterDeleted());
    // Nothing reaches the database before the dialog closes.
    QCOMPARE(f.t.scalar(QStringLiteral("SELECT count(*) FROM \"Исходящие\"")).toInt(), 0);
    QTest::keyClick(&mail, Qt::Key_Escape);
    QVERIFY(!mail.isVisible());
    // After Escape closes the dialog, only Первое is stored; the deleted letter never reached the
    // table.
    QCOMPARE(f.t.scalar(QStringLiteral("SELECT group_concat(\"Текст\") FROM \"Исходящие\"")).toString(), QStringLiteral("Первое"));
}

void TstLetters::longLetterContinuesOnNextPage()
{
    test::FormsFixture f;
    QStringList lines;
    // 80 numbered lines, more than one page's body holds, so the Body has to continue on a second
    // page.
    for (int i = 1; i <= 80; ++i) lines << QStringLiteral("Строка %1 письма.").arg(i);
    letter(f, QStringLiteral("ООО «Ромашка»"), lines.join(u'\n'));
    f.open();
    TIshodMail &mail = *f.docs().ishodMail();
    mail.show();
    mail.ToolButton38Click();
    const Document &doc = f.out.previews.value(0);
    QVERIFY(doc.pages.size() >= 2);
    QStringList printed;
    for (const Page &p : doc.pages)
        for (const PageItem *i : p.itemsOf(QStringLiteral("Body"))) {
            printed += i->text().split(u'\n');
            // Every Body piece keeps inside a 10 mm top margin and a 15 mm bottom margin.
            QVERIFY(i->rect.bottom() <= p.height - mm(15));
            QVERIFY(i->rect.top() >= mm(10));
        }
    // The first 80 printed lines are the letter's own lines in order. The signature lines follow,
    // and the seal mark closes the body.
    QCOMPARE(printed.mid(0, 80), lines);
    QCOMPARE(printed.last(), kSeal);
}

void TstLetters::failedStoreKeepsTheDialog()
{
    test::FormsFixture f;
    f.open();
    TIshodMail &mail = *f.docs().ishodMail();
    mail.show();
    mail.NewShet->click();
    mail.DBMemo1->setPlainText(QStringLiteral("Не потерять"));
    // Renaming the table makes every store fail while the dialog is open.
    f.t.exec(QStringLiteral("ALTER TABLE \"Исходящие\" RENAME TO \"Исходящие_\""));
    // Preview stores the letters first. The failed store shows a message starting Письма не
    // сохранены, and no preview is made.
    mail.ToolButton38->click();
    QVERIFY(f.out.previews.isEmpty());
    QVERIFY(f.asker.lastText().startsWith(QStringLiteral("Письма не сохранены")));
    // Escape must not close the dialog while the letter cannot be stored, so the typed text is
    // kept.
    QTest::keyClick(&mail, Qt::Key_Escape);
    QVERIFY(mail.isVisible());
    QCOMPARE(mail.DBMemo1->toPlainText(), QStringLiteral("Не потерять"));
    // Once the database takes it again, closing stores the letter.
    f.t.exec(QStringLiteral("ALTER TABLE \"Исходящие_\" RENAME TO \"Исходящие\""));
    QTest::keyClick(&mail, Qt::Key_Escape);
    QVERIFY(!mail.isVisible());
    QCOMPARE(f.t.scalar(QStringLiteral("SELECT \"Текст\" FROM \"Исходящие\"")).toString(), QStringLiteral("Не потерять"));
}

QTEST_MAIN(TstLetters)
#include "tst_letters.moc"
