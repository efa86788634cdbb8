#pragma once

// The plug-in's fixed texts: what the host shows for it, its settings and its files.

namespace crivex::UZELConsts {

// What the host lists in its menus.
inline constexpr char16_t PluginDescription[] = u"Análise";
inline constexpr char16_t PluginCategory[] = u"Força de Vendas";
inline constexpr int PluginIcon = 27;
inline constexpr int CategoryIcon = 7;

// The host's exports that hear of the plug-in window opening and closing.
inline constexpr char HostSetLibOpen[] = "SetLibOpen";
inline constexpr char HostResetLibOpen[] = "ResetLibOpen";

// Keys of the host's ini file, section "General", that the plug-in start reads.
inline constexpr char IniSection[] = "General";
inline constexpr char KeyStoreDefault[] = "StoreDefault";
inline constexpr char DefaultStore[] = "VORMEK";
inline constexpr char KeySupportDatabase[] = "DBSuporte";
// The server of the support database when "DBSuporte" is not set: an installation setting.
inline constexpr char KeySupportServer[] = "DBSuporteServidor";
inline constexpr char DefaultSupportServer[] = "localhost";
// The support database's file on that server, joined to the server's name.
inline constexpr char SupportDatabaseFile[] = ":D:\\ZEL\\Dados\\ZELSUPORTE.FDB";

// The error log beside the host executable.
inline constexpr char ErrorLogFile[] = "ZELError.log";
inline constexpr char16_t AdministratorHint[] =
    u"Para mais informações fale com o Administrador do Sistema";

// The parameter-list lines that carry the credentials of every connection.
inline constexpr char ParamUserName[] = "user_name=";
inline constexpr char ParamPassword[] = "password=";

} // namespace crivex::UZELConsts
