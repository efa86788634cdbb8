#pragma once

#include <QString>

namespace crivex {

// The system's fixed texts in one place: the host's cache folder and files, the names the
// system reads from them, the host's ini keys and the services it talks to. The plug-in and the
// host stand-in use the same table.
namespace ZELConsts {

// ---- cache folder and files (beside the host executable) ---------------------------------------
inline const QString CacheFolder = QStringLiteral("TempData");
inline const QString CurrentDateFile = QStringLiteral("seg00.data");     // written by the host
inline const QString RepresentativesFile = QStringLiteral("seg04.data"); // written by the system
inline const QString MemoSettingsFile = QStringLiteral("seg05.data");    // written by the host
inline const QString ConfigurationFile = QStringLiteral("seg06.data");   // written by the system
inline const QString BranchesFile = QStringLiteral("seg07.data");        // written by the host

// ---- columns of the cache files --------------------------------------------------------------
inline const QString CurrentDateField = QStringLiteral("CURRENT_DATE");
inline const QString BranchNameField = QStringLiteral("NOME");
inline const QString BranchDbField = QStringLiteral("DB");
inline const QString AnalisarPedido = QStringLiteral("analisar_pedido");
inline const QString ExcluirCanceladoAnalise = QStringLiteral("excluir_cancelado_analise");
inline const QString CaminhoMemo = QStringLiteral("caminho_memo");
inline const QString RepresentativeCodeField = QStringLiteral("CODIGO");
inline const QString RepresentativeNameField = QStringLiteral("NOME");

// ---- the host's ini file, section "General" --------------------------------------------------
inline const QString IniFileName = QStringLiteral("ZEL.ini");
inline const QString IniSection = QStringLiteral("General");
inline const QString StoreDefaultKey = QStringLiteral("StoreDefault");
inline const QString StoreDefaultValue = QStringLiteral("VORMEK");
inline const QString SupportDatabaseKey = QStringLiteral("DBSuporte");
// How many branches a cross-branch load asks at once (8 when absent).
inline const QString ParallelBranchesKey = QStringLiteral("ParallelBranches");
// Minutes a branch load's attachment stays open for the next load (0, the default: none).
inline const QString KeepBranchAttachmentsKey = QStringLiteral("KeepBranchAttachments");
// The server of the support database when "DBSuporte" is not set: an installation setting of
// the ini's section "General".
inline const QString SupportServerKey = QStringLiteral("DBSuporteServidor");
inline const QString SupportServerValue = QStringLiteral("localhost");
// The support database's file on that server, joined to the server's name.
inline const QString SupportDatabaseFile = QStringLiteral(":D:\\ZEL\\Dados\\ZELSUPORTE.FDB");

// ---- files beside the host executable --------------------------------------------------------
inline const QString ErrorLogFile = QStringLiteral("ZELError.log");
inline const QString MemoWorkingFile = QStringLiteral("memo.rtf");

// ---- the memo service ------------------------------------------------------------------------
inline const QString MemoServiceProgram = QStringLiteral("rizividizaravire.exe");
inline const QString GetMemoOperation = QStringLiteral("getmemo");
inline const QString SetMemoOperation = QStringLiteral("setmemo");

// ---- yes / no as the databases and caches hold them --------------------------------------------
inline const QString Yes = QStringLiteral("SIM");
inline const QString No = QStringLiteral("NÃO");

} // namespace ZELConsts

} // namespace crivex
