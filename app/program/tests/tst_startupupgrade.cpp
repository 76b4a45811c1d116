// The program started on a database of another schema version: upgraded before the window reads
// it, or refused with the reason.

#include "programfixture.h"
#include "upgrade.h"

#include <QDir>
#include <QTest>

using namespace mirav;

namespace {

const QDate kToday(2024, 3, 20);
// The version the test's steps reach.
const int kVersion = (programSchemaSteps().isEmpty() ? 1 : programSchemaSteps().last().version) + 2;

// A database made by this build started by a program that knows two versions more.
struct Fixture : test::ProgramFixture {
    QVector<SchemaStep> steps;
    QString savedCurrent = QDir::currentPath();

    explicit Fixture(std::function<Status(SchemaChange &)> third = {}) : ProgramFixture({.now = QDateTime(kToday, QTime(10, 0))})
    {
        // The copies of a server database go into the working folder.
        QDir::setCurrent(t.folder());
        firm({{"Резервирование", 1}, {"РезервДней", 10}});
        if (!third) third = [](SchemaChange &c) { return c.addField(QStringLiteral("Фирма"), fieldDef(QStringLiteral("Проба"), FieldType::Integer)); };
        // Two steps of the test's own after the program's.
        steps = programSchemaSteps();
        steps << SchemaStep{kVersion - 1, QStringLiteral("таблица «Проба»"), [](SchemaChange &c) {
                                return c.addTable(QStringLiteral("Проба"), {fieldDef(QStringLiteral("Имя"), FieldType::Text)});
                            }}
              << SchemaStep{kVersion, QStringLiteral("поле «Проба» в «Фирма»"), third};
        setSchemaSteps(&steps);
    }
    ~Fixture() override
    {
        setSchemaSteps(nullptr);
        QDir::setCurrent(savedCurrent);
    }
    // The program as main() starts it, on the database file.
    Result<std::unique_ptr<Program>> start() { return Program::open(t.path(), t.settings()); }
};

} // namespace

class TstStartupUpgrade : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void olderDatabaseIsUpgradedBeforeTheWindow()
    {
        Fixture f;
        auto program = f.start();
        QVERIFY2(program.ok(), qPrintable(program.status().toString()));
        TBaza &baza = program.value()->baza();
        baza.FormActivate();
        baza.waitForBackup();
        QCOMPARE(f.journal(), QStringList({QStringLiteral("Обновление базы данных до версии %1").arg(kVersion), "Запуск программы"}));
        QCOMPARE(readSchemaVersion(f.t.db()).value(), kVersion);

        // The day's copy is the database before the upgrade; the start-up copy does not replace it.
        QCOMPARE(QDir(f.t.folder()).entryList({QStringLiteral("*.bak")}), QStringList{"miravs_20.03.2024.bak"});
        if (!test::onServer()) {
            Database copy;
            QVERIFY(copy.open(QDir(f.t.folder()).filePath("miravs_20.03.2024.bak"), {}, Database::Access::ReadOnly).ok());
            QCOMPARE(readSchemaVersion(copy).value(), kVersion - 2);
        }
    }

    void failedUpgradeEndsTheStart()
    {
        Fixture f([](SchemaChange &c) { return c.exec(QStringLiteral("ALTER TABLE \"Нет такой\" ADD COLUMN \"Проба\" INTEGER")); });
        auto program = f.start();
        QVERIFY(!program.ok());
        QVERIFY2(program.status().message().startsWith(QStringLiteral("Не удалось обновить базу данных до версии %1: Ошибка "
                                                                       "обращения к базе данных: в ней нет нужной таблицы")
                                                            .arg(kVersion)),
                 qPrintable(program.status().toString()));
        QCOMPARE(readSchemaVersion(f.t.db()).value(), kVersion - 2);
        QCOMPARE(f.journal(), QStringList());
    }

    void newerDatabaseIsRefused()
    {
        Fixture f;
        f.t.exec(QStringLiteral("UPDATE \"ВерсияБазы\" SET \"Версия\" = ?"), {kVersion + 1});
        auto program = f.start();
        QVERIFY(!program.ok());
        QCOMPARE(program.status().message(),
                 QStringLiteral("База данных «%1» создана более новой версией программы (версия %2, эта программа знает версии "
                                "до %3). Обновите программу на этом компьютере.")
                     .arg(f.t.db().shownName())
                     .arg(kVersion + 1)
                     .arg(kVersion));
        QCOMPARE(QDir(f.t.folder()).entryList({QStringLiteral("*.bak")}), QStringList());
    }
};

MIRAV_TEST_MAIN(TstStartupUpgrade)
#include "tst_startupupgrade.moc"
