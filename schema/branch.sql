/* Schema of a branch database (also the main database): orders, handheld orders, items,
   products, clients, representatives, receivables and their collection history, loads and
   lots, returns, exchanges, routes and the branch settings.

   isql style: one statement per ";", procedure bodies between SET TERM ^ ; and SET TERM ; ^.
   Create the database with DEFAULT CHARACTER SET UTF8 and run this script on it.

   Conventions: yes/no columns hold 'SIM' or 'NÃO'; codes are INTEGER; money NUMERIC(15,2);
   percentages DOUBLE PRECISION (so that "comissao / 100" keeps its decimals). A client has its
   own code in every branch and is matched across branches by the digits of cpf_cnpj, which is
   stored with or without punctuation. The first 18 characters of coddh group the orders that
   one handheld order produced, possibly in several branches. */

CREATE TABLE configuracoes (
    codigo                      INTEGER NOT NULL,
    nome_filial                 VARCHAR(20),
    razao_social                VARCHAR(60),
    cnpj                        VARCHAR(18),
    cidade                      VARCHAR(30),
    uf                          VARCHAR(2),
    excluir_cancelado_analise   VARCHAR(3) DEFAULT 'NÃO',
    raiz_centro_custo_receber   VARCHAR(20),
    dias_tolerancia_atraso      INTEGER DEFAULT 0,
    limite_credito_padrao       NUMERIC(15,2) DEFAULT 0,
    CONSTRAINT pk_configuracoes PRIMARY KEY (codigo)
);

CREATE TABLE vendedores (
    codigo          INTEGER NOT NULL,
    nome            VARCHAR(40) NOT NULL,
    funcao          VARCHAR(20),
    cod_fornecedor  INTEGER,
    ativo           VARCHAR(3) DEFAULT 'SIM' NOT NULL,
    telefone        VARCHAR(20),
    e_mail          VARCHAR(60),
    CONSTRAINT pk_vendedores PRIMARY KEY (codigo)
);
CREATE INDEX ix_vendedores_ativo ON vendedores (ativo);

CREATE TABLE clientes (
    codigo                  INTEGER NOT NULL,
    cpf_cnpj                VARCHAR(40),       /* a LIKE parameter takes this width: the digit
                                                  pattern of a CNPJ, %1%2...%, needs 29 */
    nome_razao              VARCHAR(50) NOT NULL,
    fantasia                VARCHAR(50),
    nome_popular            VARCHAR(50),
    rg_ie                   VARCHAR(20),
    endereco                VARCHAR(60),
    numero                  VARCHAR(10),
    bairro                  VARCHAR(30),
    cidade                  VARCHAR(30),
    cep                     VARCHAR(9),
    uf                      VARCHAR(2),
    telefone_comercial      VARCHAR(20),
    telefone_residencial    VARCHAR(20),
    celular                 VARCHAR(20),
    e_mail                  VARCHAR(60),
    data_cadastro           DATE,
    cod_vendedor            INTEGER,
    cd                      VARCHAR(20),       /* branch that registered the client */
    flag                    INTEGER DEFAULT 0 NOT NULL, /* > 0: registration must be checked */
    serasa                  VARCHAR(3) DEFAULT 'NÃO' NOT NULL,
    limite_credito          NUMERIC(15,2) DEFAULT 0,
    data_ultima_compra      DATE,
    CONSTRAINT pk_clientes PRIMARY KEY (codigo)
);
CREATE INDEX ix_clientes_cpf_cnpj ON clientes (cpf_cnpj);
CREATE INDEX ix_clientes_nome_razao ON clientes (nome_razao);
CREATE INDEX ix_clientes_cod_vendedor ON clientes (cod_vendedor);

CREATE TABLE produtos (
    codigo              INTEGER NOT NULL,
    codigo_referencia   INTEGER,              /* base product of the family */
    nome                VARCHAR(40) NOT NULL,
    fabricante          VARCHAR(30),
    tipo                VARCHAR(30),
    cor                 VARCHAR(3),
    unidade             VARCHAR(3),
    peso                NUMERIC(15,3) DEFAULT 0,
    cat                 INTEGER,
    preco_venda         NUMERIC(15,2) DEFAULT 0,
    comissao            DOUBLE PRECISION DEFAULT 0,
    estoque_atual       INTEGER DEFAULT 0 NOT NULL,
    CONSTRAINT pk_produtos PRIMARY KEY (codigo)
);
CREATE INDEX ix_produtos_referencia ON produtos (codigo_referencia);

CREATE TABLE pedidos_mestre (
    pedido          INTEGER NOT NULL,
    coddh           VARCHAR(30),              /* empty for orders not captured on a handheld */
    data            DATE NOT NULL,
    cod_cliente     INTEGER NOT NULL,
    cod_vendedor    INTEGER NOT NULL,
    tipo_pedido     VARCHAR(20),
    status          VARCHAR(15) DEFAULT 'ANALISE' NOT NULL,
    autorizacao     BLOB SUB_TYPE TEXT,
    baixado         VARCHAR(3) DEFAULT 'NÃO' NOT NULL,
    data_baixa      DATE,
    total           NUMERIC(15,2),
    comissao        NUMERIC(15,2),
    obs             BLOB SUB_TYPE TEXT,
    CONSTRAINT pk_pedidos_mestre PRIMARY KEY (pedido)
);
CREATE INDEX ix_pedidos_mestre_coddh ON pedidos_mestre (coddh);
CREATE INDEX ix_pedidos_mestre_cliente ON pedidos_mestre (cod_cliente);
CREATE INDEX ix_pedidos_mestre_vendedor ON pedidos_mestre (cod_vendedor);
CREATE INDEX ix_pedidos_mestre_status ON pedidos_mestre (status, baixado);
CREATE INDEX ix_pedidos_mestre_data ON pedidos_mestre (data);

/* The handheld header of an order as the device sent it; one row per order of the branch. */
CREATE TABLE pedidos_palm (
    pedido              INTEGER NOT NULL,
    coddh               VARCHAR(30) NOT NULL,
    data                DATE NOT NULL,
    codigo_cliente      INTEGER NOT NULL,
    codigo_vendedor     INTEGER NOT NULL,
    status              VARCHAR(15) DEFAULT 'ANALISE' NOT NULL,
    lancado             VARCHAR(3) DEFAULT 'NÃO' NOT NULL,
    pgto                VARCHAR(100),
    lote_palm           INTEGER,              /* transmission batch of the device */
    lote_completo       VARCHAR(3) DEFAULT 'SIM' NOT NULL,
    total               NUMERIC(15,2),
    obs                 BLOB SUB_TYPE TEXT,
    CONSTRAINT pk_pedidos_palm PRIMARY KEY (pedido)
);
CREATE INDEX ix_pedidos_palm_coddh ON pedidos_palm (coddh);
CREATE INDEX ix_pedidos_palm_cliente ON pedidos_palm (codigo_cliente);
CREATE INDEX ix_pedidos_palm_vendedor ON pedidos_palm (codigo_vendedor);
CREATE INDEX ix_pedidos_palm_status ON pedidos_palm (status);

/* tipo_pagamento: '1' cash, '2' 30 days, '3' 30/60 days, '4' 30/60/90 days. */
CREATE TABLE pedidos_produtos (
    cod_pedido          INTEGER NOT NULL,
    codigo              INTEGER NOT NULL,
    sequencia           INTEGER NOT NULL,
    tipo_pagamento      VARCHAR(1) NOT NULL,
    codigo_referencia   INTEGER,
    nome                VARCHAR(40),
    quantidade          INTEGER NOT NULL,
    valor_original      NUMERIC(15,2) NOT NULL,   /* list price */
    valor_unitario      NUMERIC(15,2) NOT NULL,   /* price charged */
    cor                 VARCHAR(3),
    tipo                VARCHAR(30),
    peso                NUMERIC(15,3),
    cat                 INTEGER,
    comissao            DOUBLE PRECISION DEFAULT 0,   /* percent of quantity x unit price */
    comissao_adicional  NUMERIC(15,2) DEFAULT 0,      /* per unit sold above the list price */
    pgto                VARCHAR(30),
    CONSTRAINT pk_pedidos_produtos PRIMARY KEY (cod_pedido, codigo, sequencia, tipo_pagamento)
);
CREATE INDEX ix_pedidos_produtos_codigo ON pedidos_produtos (codigo);
CREATE INDEX ix_pedidos_produtos_pagamento ON pedidos_produtos (tipo_pagamento);

/* Orders removed by excluir_pedido, for the record. */
CREATE TABLE pedidos_excluidos (
    pedido          INTEGER NOT NULL,
    data_exclusao   DATE NOT NULL,
    coddh           VARCHAR(30),
    cod_cliente     INTEGER,
    cod_vendedor    INTEGER,
    total           NUMERIC(15,2),
    autorizacao     BLOB SUB_TYPE TEXT,
    CONSTRAINT pk_pedidos_excluidos PRIMARY KEY (pedido)
);

/* Receivables. baixado 'SIM': settled; perdido 'SIM': written off as lost. */
CREATE TABLE contas_receber (
    codigo              INTEGER NOT NULL,
    codigo_cliente      INTEGER NOT NULL,
    nome_cliente        VARCHAR(50),
    documento           VARCHAR(20) NOT NULL,
    tipo_documento      VARCHAR(2),
    historico           VARCHAR(60),
    centro_custo        VARCHAR(20),
    data_emissao        DATE,
    vencimento          DATE NOT NULL,
    valor               NUMERIC(15,2) DEFAULT 0 NOT NULL,
    valor_baixado       NUMERIC(15,2) DEFAULT 0 NOT NULL,
    data_baixa          DATE,
    baixado             VARCHAR(3) DEFAULT 'NÃO' NOT NULL,
    perdido             VARCHAR(3) DEFAULT 'NÃO' NOT NULL,
    cd                  VARCHAR(20),
    prest               INTEGER,               /* lot (lotes_mestre.numero) */
    pedido              INTEGER,
    coddh               VARCHAR(30),
    vendedor            INTEGER,
    nome                VARCHAR(40),           /* representative's name */
    id_doc              VARCHAR(30),
    data_tag1           DATE,                  /* date the document came back */
    cobranca            VARCHAR(3) DEFAULT 'NÃO',
    data_cobranca       DATE,
    comissao_estornada  VARCHAR(3) DEFAULT 'NÃO',
    CONSTRAINT pk_contas_receber PRIMARY KEY (codigo)
);
CREATE INDEX ix_contas_receber_cliente ON contas_receber (codigo_cliente, baixado);
CREATE INDEX ix_contas_receber_documento ON contas_receber (documento);
CREATE INDEX ix_contas_receber_vencimento ON contas_receber (vencimento);

/* Collection history of a receivable: charges, payments, returns of a document. */
CREATE TABLE cobranca_filial (
    codigo          INTEGER NOT NULL,
    cliente         INTEGER NOT NULL,
    documento       VARCHAR(20) NOT NULL,
    dt_cobranca     DATE,
    dt_recebimento  DATE,
    data            DATE,
    historico       VARCHAR(60),
    id_doc          VARCHAR(30),
    vlr_original    NUMERIC(15,2),
    vlr_recebido    NUMERIC(15,2),
    obs             VARCHAR(60),
    tipo            VARCHAR(2),
    movimento       VARCHAR(20),
    usuario         VARCHAR(30),
    CONSTRAINT pk_cobranca_filial PRIMARY KEY (codigo)
);
CREATE INDEX ix_cobranca_filial_documento ON cobranca_filial (cliente, documento);

/* A lot (numero) belongs to a load (carregamento, a truck run); its orders are in lotes_pedidos. */
CREATE TABLE lotes_mestre (
    numero          INTEGER NOT NULL,
    carregamento    INTEGER,
    data            DATE,
    motorista       VARCHAR(40),
    placa           VARCHAR(8),
    CONSTRAINT pk_lotes_mestre PRIMARY KEY (numero)
);
CREATE INDEX ix_lotes_mestre_carregamento ON lotes_mestre (carregamento);

CREATE TABLE lotes_pedidos (
    num_lote    INTEGER NOT NULL,
    pedido      INTEGER NOT NULL,
    CONSTRAINT pk_lotes_pedidos PRIMARY KEY (num_lote, pedido)
);
CREATE INDEX ix_lotes_pedidos_pedido ON lotes_pedidos (pedido);

/* Goods the client gave back when a lot was delivered. */
CREATE TABLE lotes_devolucoes (
    num_lote        INTEGER NOT NULL,
    pedido          INTEGER NOT NULL,
    codigo          INTEGER NOT NULL,
    quantidade      INTEGER NOT NULL,
    valor_unitario  NUMERIC(15,2) NOT NULL,
    voltar_estoque  VARCHAR(3) DEFAULT 'SIM' NOT NULL,
    motivo          VARCHAR(60),
    data            DATE,
    CONSTRAINT pk_lotes_devolucoes PRIMARY KEY (num_lote, pedido, codigo)
);
CREATE INDEX ix_lotes_devolucoes_pedido ON lotes_devolucoes (pedido);
CREATE INDEX ix_lotes_devolucoes_codigo ON lotes_devolucoes (codigo);

/* Exchanges: goods swapped on delivery, linked to the handheld order by a prefix of its code. */
CREATE TABLE trocas (
    id              INTEGER NOT NULL,
    pedido          INTEGER,
    nfe             INTEGER,
    coddh           VARCHAR(30),
    codigo          INTEGER NOT NULL,
    quantidade      INTEGER NOT NULL,
    valor_unitario  NUMERIC(15,2) NOT NULL,
    data            DATE,
    CONSTRAINT pk_trocas PRIMARY KEY (id)
);
CREATE INDEX ix_trocas_coddh ON trocas (coddh);
CREATE INDEX ix_trocas_codigo ON trocas (codigo);

/* The places a representative visits, in visiting order. */
CREATE TABLE rotas_palm (
    cod_vendedor    INTEGER NOT NULL,
    sequencia       INTEGER NOT NULL,
    uf              VARCHAR(2) NOT NULL,
    cidade          VARCHAR(30) NOT NULL,
    dia_semana      INTEGER,
    CONSTRAINT pk_rotas_palm PRIMARY KEY (cod_vendedor, sequencia)
);

SET TERM ^ ;

/* Clients with a phone (home, business or mobile) that matches any of three LIKE patterns,
   with the branch that registered them. A pattern with fewer than eight digits is no phone
   number and matches nothing, so that an empty pattern cannot list every client. */
CREATE PROCEDURE p_cliente_fone (
    fone1 VARCHAR(60),
    fone2 VARCHAR(60),
    fone3 VARCHAR(60))
RETURNS (
    codigo                  INTEGER,
    cpf_cnpj                VARCHAR(40),       /* a LIKE parameter takes this width: the digit
                                                  pattern of a CNPJ, %1%2...%, needs 29 */
    nome_razao              VARCHAR(50),
    cd                      VARCHAR(20),
    cidade                  VARCHAR(30),
    uf                      VARCHAR(2),
    telefone_residencial    VARCHAR(20),
    telefone_comercial      VARCHAR(20),
    celular                 VARCHAR(20))
AS
DECLARE VARIABLE filial VARCHAR(20);
BEGIN
    IF (char_length(replace(coalesce(fone1, ''), '%', '')) < 8) THEN fone1 = NULL;
    IF (char_length(replace(coalesce(fone2, ''), '%', '')) < 8) THEN fone2 = NULL;
    IF (char_length(replace(coalesce(fone3, ''), '%', '')) < 8) THEN fone3 = NULL;
    SELECT FIRST 1 nome_filial FROM configuracoes ORDER BY codigo INTO :filial;
    FOR SELECT c.codigo, c.cpf_cnpj, c.nome_razao, coalesce(nullif(c.cd, ''), :filial),
               c.cidade, c.uf, c.telefone_residencial, c.telefone_comercial, c.celular
        FROM clientes c
        WHERE c.telefone_residencial LIKE :fone1 OR c.telefone_comercial LIKE :fone1
           OR c.celular LIKE :fone1
           OR c.telefone_residencial LIKE :fone2 OR c.telefone_comercial LIKE :fone2
           OR c.celular LIKE :fone2
           OR c.telefone_residencial LIKE :fone3 OR c.telefone_comercial LIKE :fone3
           OR c.celular LIKE :fone3
        INTO :codigo, :cpf_cnpj, :nome_razao, :cd,
             :cidade, :uf, :telefone_residencial, :telefone_comercial, :celular
    DO
        SUSPEND;
END^

/* After an approval: the order's representative becomes the client's representative and the
   order's date the client's last purchase. */
CREATE PROCEDURE p_atualizar_vendedor_cliente (
    pedido INTEGER)
AS
DECLARE VARIABLE cliente INTEGER;
DECLARE VARIABLE vendedor INTEGER;
DECLARE VARIABLE data_pedido DATE;
BEGIN
    SELECT m.cod_cliente, m.cod_vendedor, m.data
        FROM pedidos_mestre m
        WHERE m.pedido = :pedido
        INTO :cliente, :vendedor, :data_pedido;
    IF (cliente IS NOT NULL) THEN
        UPDATE clientes
            SET cod_vendedor = :vendedor,
                data_ultima_compra = maxvalue(coalesce(data_ultima_compra, :data_pedido),
                                              :data_pedido)
            WHERE codigo = :cliente;
END^

/* After a refusal: the order leaves the branch. Its items go back to stock, it leaves its
   lot, and a copy of its header is kept in pedidos_excluidos under the given date. The
   handheld header stays (with the status the caller gave it). */
CREATE PROCEDURE excluir_pedido (
    data_exclusao DATE,
    pedido INTEGER)
AS
DECLARE VARIABLE produto INTEGER;
DECLARE VARIABLE quantidade INTEGER;
DECLARE VARIABLE coddh VARCHAR(30);
DECLARE VARIABLE cliente INTEGER;
DECLARE VARIABLE vendedor INTEGER;
DECLARE VARIABLE total NUMERIC(15,2);
DECLARE VARIABLE autorizacao BLOB SUB_TYPE TEXT;
BEGIN
    IF (NOT EXISTS (SELECT 1 FROM pedidos_mestre m WHERE m.pedido = :pedido)) THEN
        EXIT;
    SELECT m.coddh, m.cod_cliente, m.cod_vendedor, m.total, m.autorizacao
        FROM pedidos_mestre m
        WHERE m.pedido = :pedido
        INTO :coddh, :cliente, :vendedor, :total, :autorizacao;
    FOR SELECT p.codigo, sum(p.quantidade)
        FROM pedidos_produtos p
        WHERE p.cod_pedido = :pedido
        GROUP BY p.codigo
        INTO :produto, :quantidade
    DO
        UPDATE produtos SET estoque_atual = estoque_atual + :quantidade
            WHERE codigo = :produto;
    DELETE FROM pedidos_produtos WHERE cod_pedido = :pedido;
    DELETE FROM lotes_pedidos WHERE pedido = :pedido;
    UPDATE OR INSERT INTO pedidos_excluidos (pedido, data_exclusao, coddh, cod_cliente,
                                              cod_vendedor, total, autorizacao)
        VALUES (:pedido, coalesce(:data_exclusao, current_date), :coddh, :cliente,
                :vendedor, :total, :autorizacao)
        MATCHING (pedido);
    DELETE FROM pedidos_mestre WHERE pedido = :pedido;
END^

SET TERM ; ^

COMMIT;
