#pragma once

// The large order table the fetch benchmarks read: 200 000 rows of 15 columns of the kinds an
// order list has, filled on the server side, in an embedded database of its own made once and
// kept in the benchmarks' cache folder (orders-200000), so that a phase measured in a fresh
// process finds it made.

#include "bench/BenchCache.h"
#include "platform/firebird/Firebird.h"
#include "platform/firebird/SqlScript.h"
#include "platform/system/Errors.h"

#include <QDir>
#include <QFile>

#include <cstdio>

#include <string>

namespace crivex::bench {

inline constexpr int orderRowCount = 200000;

// The select list of every column, without its where clause.
inline const std::string orderSelect =
    "select id, codigo, nome, cidade, uf, valor, desconto, peso, data_pedido, criado, hora,"
    " ativo, quantidade, observacao, status from pedidos";

inline const char *const orderSchema = R"(
create table pedidos (
  id integer not null primary key,
  codigo bigint,
  nome varchar(40),
  cidade varchar(30),
  uf char(2),
  valor numeric(15,2),
  desconto numeric(9,4),
  peso double precision,
  data_pedido date,
  criado timestamp,
  hora time,
  ativo boolean,
  quantidade smallint,
  observacao varchar(100),
  status char(10)
);
set term ^ ;
execute block as
  declare i integer = 0;
begin
  while (i < 200000) do
  begin
    insert into pedidos values (:i, :i * 1000003, 'Cliente número ' || :i, 'São José dos Campos',
      'SP', :i * 1.37, mod(:i, 97) / 100.0, :i / 7.0, dateadd(mod(:i, 3650) day to date '2015-01-01'),
      dateadd(:i second to timestamp '2024-01-01 08:00:00'), time '08:30:00',
      mod(:i, 2) = 0, mod(:i, 300), iif(mod(:i, 5) = 0, null, 'Entregar após as 14h, portão ' || mod(:i, 40)),
      iif(mod(:i, 3) = 0, 'ANALISE', 'APTO'));
    i = i + 1;
  end
end^
set term ; ^
)";

// The filled database; a run cut short is made again.
struct OrderDatabase {
    QString folder;
    QString path;

    OrderDatabase() {
        folder = BenchCacheFolder(QStringLiteral("orders-%1").arg(orderRowCount));
        path = QDir(folder).filePath(QStringLiteral("bench.fdb"));
        // No ini file: every connect reads the defaults, that is direct mode.
        qputenv("ZEL_INI", QDir(folder).filePath(QStringLiteral("absent.ini")).toUtf8());
        MakeOnce(folder, QStringLiteral("orders-bench.ready"), [this] {
            QDir().mkpath(folder);
            QFile::remove(path);
            FbAttachment::createDatabase(path, QStringLiteral("SYSDBA"), {}, 16384);
            FbAttachment attachment(path, QStringLiteral("SYSDBA"), QString());
            RunSqlScript(attachment, QString::fromUtf8(orderSchema));
            return QByteArray();
        });
    }
};

} // namespace crivex::bench
