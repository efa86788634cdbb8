/* Schema of the support database: the branch register, the cost centres, the settings and
   the supervisors' questionnaire about each client.

   isql style: one statement per ";". Create the database with DEFAULT CHARACTER SET UTF8
   and run this script on it. Yes/no columns hold 'SIM' or 'NÃO'. */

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

/* Cost centres, a tree coded by prefix ("1", "1.01", "1.01.001"). */
CREATE TABLE centro_custos (
    codigo      VARCHAR(20) NOT NULL,
    descricao   VARCHAR(60) NOT NULL,
    tipo        VARCHAR(1),                  /* 'R' receivable, 'P' payable */
    CONSTRAINT pk_centro_custos PRIMARY KEY (codigo)
);

/* The branch register: name and connection string of every branch database. */
CREATE TABLE filiais_pf (
    codigo      INTEGER NOT NULL,
    nome        VARCHAR(20) NOT NULL,
    db          VARCHAR(255) NOT NULL,
    ativo       VARCHAR(3) DEFAULT 'SIM' NOT NULL,
    cidade      VARCHAR(30),
    uf          VARCHAR(2),
    CONSTRAINT pk_filiais_pf PRIMARY KEY (codigo)
);
CREATE UNIQUE INDEX ux_filiais_pf_nome ON filiais_pf (nome);
CREATE INDEX ix_filiais_pf_ativo ON filiais_pf (ativo);

/* The supervisors' questionnaire, one row per client; cpf_cnpj holds the document's digits.
   Phones keep their mask "(99) 9999-9999"; option columns hold the 0-based option, -1 none. */
CREATE TABLE supervisao_clientes (
    CPF_CNPJ                     VARCHAR(18) NOT NULL,
    TELEFONE_VIZ                 VARCHAR(14),
    TELEFONE_OREL                VARCHAR(14),
    TITULAR_EMPRESA              VARCHAR(3),
    NAO_TITULAR_PROPRIETARIO     VARCHAR(60),
    NAO_TITULAR_CPF_CNPJ         VARCHAR(20),
    NAO_TITULAR_NOME_POPULAR     VARCHAR(60),
    NAO_TITULAR_COMPRADOR        VARCHAR(60),
    COMPRA_OUTROS                VARCHAR(3),
    COMPRA_OUTROS_QUAL           VARCHAR(60),
    COMPRA_OUTROS_CPF_CNPJ       VARCHAR(20),
    COMPRA_OUTROS_MOTIVO         VARCHAR(100),
    PREDIO_PROPRIO               VARCHAR(3),
    PORTE                        INTEGER,
    COM_OFICINA                  VARCHAR(3),
    TRABALHA_OUTROS              VARCHAR(3),
    TRABALHA_OUTROS_MERCEARIA    VARCHAR(3),
    TRAB_OUTROS_SUPERMERCADO     VARCHAR(3),
    TRAB_OUTROS_BAR              VARCHAR(3),
    TRAB_OUTROS_POSTO            VARCHAR(3),
    TRAB_OUTROS_MOTOS            VARCHAR(3),
    TRAB_OUTROS_AUTOMOVEIS       VARCHAR(3),
    TRAB_OUTROS_ELETRO           VARCHAR(3),
    TRAB_OUTROS_CONSTRUCAO       VARCHAR(3),
    TRAB_OUTROS_CONFECCOES       VARCHAR(3),
    TRAB_OUTROS_DIVERSOS         VARCHAR(60),
    CLIENTE_SEMPRE_NEGOCIO       VARCHAR(3),
    PAGA_COM_DINHEIRO            VARCHAR(3),
    PAGA_COM_CH_PROPRIO          VARCHAR(3),
    PAGA_COM_CH_TERCEIRO         VARCHAR(3),
    PAGA_COM_DUPLICATA           VARCHAR(3),
    PAGA_COM_PROMISSORIA         VARCHAR(3),
    FORMA_PGTO                   INTEGER,
    PRAZOS_PRATICADOS_VISTA_DN   VARCHAR(3),
    PRAZOS_PRATICADOS_VISTA_CH   VARCHAR(3),
    PRAZOS_PRATICADOS_30_CH      VARCHAR(3),
    PRAZOS_PRATICADOS_3060_CH    VARCHAR(3),
    PRAZOS_PRATICADOS_306090_CH  VARCHAR(3),
    PRAZOS_ENTREGA_VISTA         VARCHAR(3),
    PRAZOS_ENTREGA_VISTA_DN      VARCHAR(3),
    PRAZOS_ENTREGA_VISTA_CH      VARCHAR(3),
    PRAZOS_ENTREGA_VISTA_DP_PR   INTEGER,
    VENDAS_ATIVAS                VARCHAR(3),
    VENDAS_LIMITE                NUMERIC(15,2),
    INFORMACOES_FORNECEDORES     INTEGER,
    TEMPO_COMERCIO               INTEGER,
    TEMPO_COMERCIO_PECAS         INTEGER,
    COMPRA_TARPELO               VARCHAR(3),
    COMPRA_MUNFRA                VARCHAR(3),
    COMPRA_DRAVEL                VARCHAR(3),
    COMPRA_OLTRANE               VARCHAR(3),
    COMPRA_QUESBO                VARCHAR(3),
    COMPRA_VESQUIN               VARCHAR(3),
    COMPRA_LINTOR                VARCHAR(3),
    COMPRA_OUTRO1                VARCHAR(3),
    COMPRA_OUTRO2                VARCHAR(3),
    COMPRA_OUTRO3                VARCHAR(3),
    COMPRA_TARPELO_VALOR         NUMERIC(15,2),
    COMPRA_MUNFRA_VALOR          NUMERIC(15,2),
    COMPRA_DRAVEL_VALOR          NUMERIC(15,2),
    COMPRA_OLTRANE_VALOR         NUMERIC(15,2),
    COMPRA_QUESBO_VALOR          NUMERIC(15,2),
    COMPRA_VESQUIN_VALOR         NUMERIC(15,2),
    COMPRA_LINTOR_VALOR          NUMERIC(15,2),
    COMPRA_OUTRO1_VALOR          NUMERIC(15,2),
    COMPRA_OUTRO2_VALOR          NUMERIC(15,2),
    COMPRA_OUTRO3_VALOR          NUMERIC(15,2),
    COMPRA_INDUSTRIA             VARCHAR(3),
    COMPRA_INUSTRIA_QUAIS        BLOB SUB_TYPE TEXT,
    REC_NAGATIVA                 VARCHAR(3),
    REC_NAGATIVA_PRECO           VARCHAR(3),
    REC_NAGATIVA_MERCADORIA      VARCHAR(3),
    REC_NAGATIVA_VARIEDADE       VARCHAR(3),
    REC_NAGATIVA_ENTREGA         VARCHAR(3),
    REC_NAGATIVA_OUTRAS          BLOB SUB_TYPE TEXT,
    ASSISTIDO                    VARCHAR(3),
    A_NUNCA_VISITADO             VARCHAR(3),
    A_VISITADO_ALGUMA_VEZ        VARCHAR(3),
    A_VISITADO_NAO_CONVENCEU     VARCHAR(3),
    A_VISITADO_NAO_ARTICULISTA   VARCHAR(3),
    A_PROBLEMAS                  VARCHAR(3),
    A_PROBLEMAS_QUAL             VARCHAR(100),
    RELAC_CLIENTE_REP            INTEGER,
    RELAC_CLIENTE_REP_NOTA       INTEGER,
    OBS                          BLOB SUB_TYPE TEXT,
    SUPERVISOR1                  VARCHAR(40),
    SUPERVISOR2                  VARCHAR(40),
    SUPERVISOR1_DATA             DATE,
    SUPERVISOR2_DATA             DATE,
    TELEFONE_FAM                 VARCHAR(14),
    CONSTRAINT pk_supervisao_clientes PRIMARY KEY (CPF_CNPJ)
);

COMMIT;
