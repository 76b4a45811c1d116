#include "datasetmodel.h"
#include "fieldbinding.h"
#include "testdb.h"

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QTest>

using namespace mirav;

class TstFieldBinding : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A locked drop-down keeps its value when an item is chosen from its list, and locking or
    // unlocking it leaves its enabled state to the window.
    void lockedDropDown()
    {
        test::TestDb t;
        t.exec(QStringLiteral("INSERT INTO \"Заказчики\" (\"№\", \"Имя\", \"Тариф\") VALUES (1, 'А', 1500000)"));
        t.exec(QStringLiteral("INSERT INTO \"Аппараты\" (\"№Заказчика\", \"Тип\") VALUES (1, 0)"));
        Dataset klient(t.db(), "Klient", "Klient", Dataset::Writes::Batch);
        QVERIFY(klient.open().ok());
        QComboBox combo;
        combo.setEditable(true);
        combo.addItems({"100", "130", "150"});
        FieldBinding b(&klient, "Тариф", &combo);
        QCOMPARE(combo.currentText(), QStringLiteral("150"));

        b.setReadOnly(true);
        combo.setCurrentIndex(0);
        Q_EMIT combo.textActivated(combo.currentText());
        QVERIFY(!klient.isEditing());
        QCOMPARE(klient.text("Тариф"), QStringLiteral("150"));
        QCOMPARE(combo.currentText(), QStringLiteral("150"));

        combo.setEnabled(false);
        b.setReadOnly(false);
        QVERIFY(!combo.isEnabled());
        combo.setEnabled(true);
        b.setReadOnly(true);
        QVERIFY(combo.isEnabled());

        // Unlocked, a choice goes to the row.
        b.setReadOnly(false);
        combo.setCurrentIndex(1);
        Q_EMIT combo.textActivated(combo.currentText());
        QCOMPARE(klient.text("Тариф"), QStringLiteral("130"));
    }

    // Typing stops at the field's width; a field without one takes any length.
    void editorsTakeTheFieldsWidth()
    {
        test::TestDb t;
        Dataset klient(t.db(), "Klient", "Заказчики", Dataset::Writes::Batch);
        QVERIFY(klient.open().ok());
        QVERIFY(klient.insert().ok());
        QLineEdit address, certificate;
        QComboBox bank;
        bank.setEditable(true);
        FieldBinding a(&klient, "Адрес", &address), c(&klient, "Свидетельство", &certificate), b(&klient, "Бик", &bank);
        QTest::keyClicks(&address, QString(60, u'd'));
        QCOMPARE(address.text().size(), 50);
        QTest::keyClicks(bank.lineEdit(), QString(20, u'1'));
        QCOMPARE(bank.currentText().size(), 12);
        QTest::keyClicks(&certificate, QString(300, u'c'));
        QCOMPARE(certificate.text().size(), 300);
        QVERIFY(klient.setValue("№", 1).ok());
        QVERIFY(klient.post().ok());
        QCOMPARE(klient.text("Адрес"), QString(50, u'd'));
    }

    // A date the field cannot take stops the post with a message that names the label the user
    // sees; the typing stays. Every date field of the window takes the same way.
    void refusedDateStopsThePost_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("label");
        QTest::newRow("ДатаИзготовления") << "ДатаИзготовления" << "Дата зав.";
        QTest::newRow("ДатаТО") << "ДатаТО" << "ДатаТО";
    }
    void refusedDateStopsThePost()
    {
        QFETCH(QString, field);
        QFETCH(QString, label);
        test::TestDb t;
        t.exec(QStringLiteral("INSERT INTO \"Заказчики\" (\"№\", \"Имя\") VALUES (1, 'А')"));
        t.exec(QStringLiteral("INSERT INTO \"Аппараты\" (\"№Заказчика\", \"Тип\", \"ДатаТО\", \"ДатаИзготовления\") "
                              "VALUES (1, 0, '2024-01-31', '2024-01-31')"));
        Dataset kkm(t.db(), "KKM", "KKM", Dataset::Writes::Batch);
        QVERIFY(kkm.open().ok());
        QWidget window;
        auto *caption = new QLabel(label, &window);
        auto *edit = new QLineEdit(&window);
        caption->setBuddy(edit);
        FieldBinding::makeDateEdit(edit);
        FieldBinding b(&kkm, field, edit);
        QCOMPARE(b.caption(), label);
        QCOMPARE(edit->text(), QStringLiteral("31.01.2024"));

        // A day the calendar lacks is named as such; half a date gets the format.
        for (const auto &[typed, why] : {std::pair{"31.02.2024", "Даты 31.02.2024 нет в календаре."},
                                         std::pair{"12.03.20", "Дата пишется как дд.мм.гггг, например 15.03.2024."}}) {
            edit->selectAll();
            edit->del();
            QTest::keyClicks(edit, QString::fromUtf8(typed));
            const Status st = kkm.post();
            QVERIFY(!st.ok());
            QCOMPARE(st.message(), QStringLiteral("Значение «%1» не подходит для поля «%2». %3")
                                       .arg(QString::fromUtf8(typed), label, QString::fromUtf8(why)));
            QVERIFY(kkm.isEditing());
            QCOMPARE(edit->text(), QString::fromUtf8(typed));
            QVERIFY(!kkm.applyUpdates().ok());
            QCOMPARE(t.scalar(QStringLiteral("SELECT \"%1\" FROM \"Аппараты\"").arg(field)).toString(), QStringLiteral("2024-01-31"));
        }
        edit->selectAll();
        edit->del();
        QTest::keyClicks(edit, "01.03.2024");
        QVERIFY(kkm.applyUpdates().ok());
        QCOMPARE(t.scalar(QStringLiteral("SELECT \"%1\" FROM \"Аппараты\"").arg(field)).toString(), QStringLiteral("2024-03-01"));
        // Emptied, the mask leaves only its dots: the date is gone.
        edit->selectAll();
        edit->del();
        QTest::keyClick(edit, Qt::Key_Backspace);
        QVERIFY(kkm.applyUpdates().ok());
        QVERIFY(t.scalar(QStringLiteral("SELECT \"%1\" FROM \"Аппараты\"").arg(field)).isNull());
        // Only digits go into the mask.
        QTest::keyClicks(edit, "ab");
        QCOMPARE(edit->text(), QStringLiteral(".."));
    }

    // Locked controls look locked; unlocked they take the window's own look back.
    void lockedLook()
    {
        test::TestDb t;
        t.exec(QStringLiteral("INSERT INTO \"Заказчики\" (\"№\", \"Имя\") VALUES (1, 'А')"));
        Dataset klient(t.db(), "Zak", "Заказчики", Dataset::Writes::Batch);
        QVERIFY(klient.open().ok());
        QLineEdit edit;
        FieldBinding b(&klient, "Имя", &edit);
        const QColor base = edit.palette().color(QPalette::Base);
        b.setReadOnly(true);
        QVERIFY(edit.isReadOnly());
        QCOMPARE(edit.palette().color(QPalette::Base), edit.palette().color(QPalette::Window));
        QVERIFY(edit.palette().color(QPalette::Base) != base);
        b.setReadOnly(false);
        QCOMPARE(edit.palette().color(QPalette::Base), base);
    }

    // A grid of a window not shown makes its dataset read nothing when the dataset opens or is
    // narrowed; once the rows are read, or the grid is shown, it shows all of them.
    void hiddenGridReadsNothing()
    {
        test::TestDb t;
        for (int i = 0; i < 30; ++i)
            t.exec(QStringLiteral("INSERT INTO \"Журнал\" (\"Дата\", \"Действие\") VALUES (?, ?)"),
                   {i < 10 ? "2024-03-15" : "2024-03-14", QStringLiteral("Запись %1").arg(i)});
        Dataset journal(t.db(), "MonitorZ", "Монитор", Dataset::Writes::Immediate);
        QTableView grid;
        DatasetModel model(&journal);
        model.attach(&grid);
        QVERIFY(journal.open().ok());
        QVERIFY(journal.setFilter("[Дата] = #14.03.2024#").ok());
        QCOMPARE(journal.rowsRead(), 0);

        // Read by somebody else: the grid follows.
        QCOMPARE(journal.recordCount(), 20);
        QCOMPARE(grid.verticalHeader()->count(), 20);
        QVERIFY(journal.setFilter(QString()).ok());
        QCOMPARE(journal.rowsRead(), 20);

        // Shown: the rows are read and the grid's current row is the dataset's.
        grid.show();
        QCOMPARE(grid.verticalHeader()->count(), 30);
        QCOMPARE(grid.currentIndex().row(), 0);
        journal.last();
        QCOMPARE(grid.currentIndex().row(), 29);
    }
};

MIRAV_TEST_MAIN(TstFieldBinding)
#include "tst_fieldbinding.moc"
