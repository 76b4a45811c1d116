#!/usr/bin/env python3
"""Writes the hand-made seeds of corpus/ (run from this folder; the files are kept in git).

Seeds found by fuzzing and fixtures of the readers' tests are added beside them by hand."""

import datetime
import io
import os
import stat
import struct
import sys
import zipfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '../tools/miravdb/tests/fixtures'))
import jet4gen as J  # noqa: E402


def put(target, name, data):
    os.makedirs(os.path.join('corpus', target), exist_ok=True)
    if isinstance(data, str):
        data = data.encode('utf-8')
    with open(os.path.join('corpus', target, name), 'wb') as f:
        f.write(data)


# Money: one amount per line; the second and third lines feed the arithmetic.
for i, text in enumerate(['150', '150,5', '150.50', ' 1 500,00 ', '-100', '+7', '0,0001', ',5', '5,',
                          '922337203685477,5807', '-922337203685477,5807', '922337203685477,5808',
                          '1.23456', '1,2,3', '12р', '0,12340000', '99999999999999999999',
                          '100\n0,3333\n7', '922337203685477\n922337203685477\n-3']):
    put('money', 'seed%02d' % i, text)

# Dates and month labels.
for i, text in enumerate(['01.12.2006', '29.02.2024', '29.02.2023', '31.02.2006', '1.12.2006', '00.01.2000',
                          '31.12.9999', '01.01.0001', '01.01.0000', 'Январь-25', 'Декабрь-99', 'Май-03',
                          'Нечто-25', 'Январь-3', 'Январь-100', 'Январь--1', 'Январь-2025']):
    put('dates', 'seed%02d' % i, text)

# Filters: the table (0 Аппараты, 1 Вызов, 2 Счёт, 3 Фирма, 4 Оплата), then the text.
filters = [
    (0, "[Модель] = 'Касби-03Ф' and [Архив] = false"),
    (0, "[№Заказчика] = '17' and [Тип] = 0 and [ДатаТО] > #01.04.2003#"),
    (0, "[tM0] <= '150,5' and [tM-1] <> null"),
    (0, "Рег№ < 'Я' AND КвартальноеТО = true"),
    (1, "[Время] >= '9:30'"),
    (1, "[Время] > '09:30:00' and [Дата] = #31.03.2026#"),
    (2, "[нНДС] = 18 and [Выдана] = \"Иванов\"\"\""),
    (2, "[ДовереностьДата] = null"),
    (3, "[ДоговорККМ] <> null and [ЗаголовокПисьма] = true and [fontSizeKKM] < 12"),
    (3, "[Логотип] = null"),
    (4, "[Оплата] = null  and [ДатаМ] > #01.04.2003# and [ДатаМ] <= #01.06.2003#and [Код] = '10'"),
    (4, "[Месяц] = 'x'' OR ''1''=''1'"),
    (4, "[Код] = 1; DROP TABLE \"Оплата\""),
    (4, "[Документ] = ''' OR 1=1 --'"),
    (4, "код = 10 And [Механик] < 3"),
    (4, "[Дата] = #31.02.2003#"),
]
for i, (table, text) in enumerate(filters):
    put('filter', 'seed%02d' % i, bytes([table]) + text.encode('utf-8'))


# Bank statements in both encodings.
def statement(docs, encoding='Windows', codec='cp1251', eol='\r\n', balances=True, end=True):
    lines = ['1CClientBankExchange', 'ВерсияФормата=1.03', 'Кодировка=' + encoding, 'Отправитель=Бухгалтерия',
             'ДатаНачала=01.03.2026', 'ДатаКонца=20.03.2026', 'РасчСчет=40702810762020001234']
    if balances:
        lines += ['СекцияРасчСчет', 'ДатаНачала=01.03.2026', 'ДатаКонца=20.03.2026', 'РасчСчет=40702810762020001234',
                  'НачальныйОстаток=1000.00', 'ВсегоПоступило=600.00', 'ВсегоСписано=0', 'КонечныйОстаток=1600.00',
                  'КонецРасчСчет']
    for number, date, total, inn, purpose in docs:
        lines += ['СекцияДокумент=Платежное поручение', 'Номер=%s' % number, 'Дата=' + date, 'Сумма=' + total,
                  'ПлательщикСчет=40702810100000000017', 'ПлательщикИНН=' + inn, 'Плательщик1=ООО Ромашка',
                  'ПолучательСчет=40702810762020001234', 'ПолучательИНН=1655048712', 'НазначениеПлатежа=' + purpose,
                  'ДатаПоступило=' + date, 'КонецДокумента']
    if end:
        lines.append('КонецФайла')
    return (eol.join(lines) + eol).encode(codec)


docs = [(17, '05.03.2026', '300.00', '1655000017', 'Оплата ТО ККМ по дог. № 17 за январь-февраль'),
        (18, '06.03.2026', '150.5', '1655000018', 'по договору от 01.02.2025г. № 18, НДС не облагается'),
        (19, '07.03.2026', '1', '1655000019', 'Дог.№19; ДОГОВОР N 20')]
put('bankstatement', 'windows', statement(docs))
put('bankstatement', 'dos', statement(docs[:1], 'DOS', 'cp866', '\n'))
put('bankstatement', 'bom', b'\xef\xbb\xbf' + statement(docs[1:2], balances=False))
put('bankstatement', 'smallest', statement([], balances=False))
put('bankstatement', 'cut', statement(docs, end=False)[:-40])
put('bankstatement', 'wrongencoding', statement(docs[:1], 'DOS', 'cp1251'))
put('bankstatement', 'zerosum', statement([(5, '05.03.2026', '0.00', '1', 'x')]))


# Installer archives: the first byte says what the folder holds before (see fuzz_archive.cpp).
def archive(entries):
    buf = io.BytesIO()
    with zipfile.ZipFile(buf, 'w') as z:
        for name, data, mode, method in entries:
            info = zipfile.ZipInfo(name, date_time=(2026, 3, 20, 11, 0, 0))
            info.create_system = 3
            info.external_attr = mode << 16
            info.compress_type = method
            z.writestr(info, data)
    return buf.getvalue()


F, D, L = stat.S_IFREG, stat.S_IFDIR, stat.S_IFLNK
S, Z = zipfile.ZIP_STORED, zipfile.ZIP_DEFLATED
good = archive([('mirav', b'#!/bin/sh\necho mirav\n', F | 0o755, Z), ('readme.txt', 'Прочти меня'.encode(), F | 0o644, S),
                ('docs/', b'', D | 0o755, S), ('docs/manual.txt', b'x' * 3000, F | 0o644, Z),
                ('current', b'docs', L | 0o777, S), ('mirav.ini', b'[database]\n', F | 0o644, S),
                ('miravs.mdb', b'SQLite format 3\x00', F | 0o644, S), ('miravs.mdb-wal', b'wal', F | 0o644, S)])
put('archive', 'good', b'\x00' + good)
put('archive', 'goodoverold', b'\x03' + good)
put('archive', 'climbs', b'\x00' + archive([('ok.txt', b'ok', F | 0o644, S), ('../outside/evil', b'evil', F | 0o644, S)]))
put('archive', 'absolute', b'\x00' + archive([('/tmp/evil', b'evil', F | 0o644, S)]))
put('archive', 'linkout', b'\x00' + archive([('up', b'../outside', L | 0o777, S), ('up/evil', b'evil', F | 0o644, S)]))
put('archive', 'througholdlink', b'\x01' + archive([('lib/evil', b'evil', F | 0o644, S)]))
put('archive', 'twice', b'\x00' + archive([('a.txt', b'1', F | 0o644, S), ('./a.txt', b'2', F | 0o644, S)]))
# A stated size smaller than the data, in the local and the central header alike.
lie = bytearray(archive([('big.txt', b'y' * 500, F | 0o644, S)]))
for sig, at in ((b'PK\x03\x04', 22), (b'PK\x01\x02', 24)):
    pos = lie.find(sig)
    lie[pos + at:pos + at + 4] = struct.pack('<I', 10)
put('archive', 'sizelie', b'\x00' + bytes(lie))
put('archive', 'empty', b'\x02' + archive([]))
put('archive', 'notzip', b'\x00' + b'PK\x03\x04 not an archive at all')
# Lists of entries the target makes a zip of: f file, d folder, l link, x file stated too short.
recipes = {
    'recipe-good': (0, 'f|mirav|#!/bin/sh\nd|docs/|\nf|docs/a.txt|text\nl|current|docs\nf|mirav.ini|[database]\n'
                       'f|miravs.mdb|db\nf|miravs.mdb-wal|wal\nf|old.bak|bak'),
    'recipe-goodoverold': (3, 'f|mirav|x\nf|mirav.ini|new\nf|miravs.mdb|new\nf|miravs.mdb-wal|wal\nf|lib|x'),
    'recipe-linkout': (0, 'l|up|../outside\nf|up/evil|x'),
    'recipe-linkchain': (0, 'l|a|b\nl|b/c|..\nl|d|a/c\nf|d/x|1'),
    'recipe-linkself': (0, 'l|self|.\nf|self/x|1\nl|abs|/tmp'),
    'recipe-sizelie': (0, 'f|small.txt|ok\nx|big.txt|yyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyy'),
    'recipe-names': (0, 'f|a.txt|1\nf|A.txt|2\nf|./b.txt|3\nf|c/../d.txt|4\nf|..\\e.txt|5\nf|C:f.txt|6'),
    'recipe-througholdlink': (1, 'f|lib/evil|x\nd|lib/sub/|'),
    'recipe-fileasfolder': (0, 'f|a|1\nf|a/b|2'),
    'recipe-linkreplaced': (1, 'f|lib|x\nx|big.txt|' + 'y' * 24),
}
for name, (before, recipe) in recipes.items():
    put('archive', name, bytes([before]) + recipe.encode('utf-8'))

# Contract and letter texts with {expressions}.
with open('../app/data/resources/contract_kkm.txt', encoding='utf-8') as f:
    contract = f.read()
put('expression', 'contract', contract[:3000])
for i, text in enumerate(['Заказчик {[Имя]}, тариф {[Тариф]} р., договор № {[Договор№]} от {[ДоговорДата]}',
                          "{[Договор№]}{'-'}{[Договор№] + 1} {sum([Тариф])} {sum(1)} {DATE}",
                          "Скобка '}' в тексте: {'}'} {'it''s'} {([Имя] + ' ') + [Текст]}",
                          'Первая строка\nВторая {[Имя]\nТретья {[Отчество]}',
                          '{sum([Текст])} {sum([Имя])} {[ЮРлицо]} {[Время]} {[Логотип]}',
                          '{1.5 + 2} {922337203685477 + 1} {sum(sum([Договор№]))}', '{}', '{ }', '{date(}']):
    put('expression', 'seed%02d' % i, text)

# Old Jet files: the import tests' fixtures are copied beside these; a small plain one mutates
# fastest. Every column type the old program used, nulls and a long memo.
os.makedirs('corpus/jet', exist_ok=True)
J.write_db('corpus/jet/small.mdb',
           [('Аппараты', [J.Col('№', J.T_LONG), J.Col('№Заказчика', J.T_LONG), J.Col('Тип', J.T_INT),
                          J.Col('Модель', J.T_TEXT, 100, compressed=True), J.Col('ДатаТО', J.T_DATE),
                          J.Col('Архив', J.T_BOOL), J.Col('tM0', J.T_MONEY), J.Col('Коментарии', J.T_MEMO, compressed=True)],
             [[1, 17, 0, 'Касби-03Ф', datetime.datetime(2026, 3, 5), False, 150.5, 'Ёмкость ' * 300],
              [2, 17, 1, None, None, True, None, None]])])
