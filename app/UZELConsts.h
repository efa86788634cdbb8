#pragma once

// The plug-in's fixed texts: the system's shared table (cache folder and files, ini keys, file
// and service names) plus what belongs to the plug-in boundary alone.

#include "data/ZELConsts.h"

namespace crivex::UZELConsts {

using namespace crivex::ZELConsts;

// What the host lists in its menus.
inline constexpr char16_t PluginDescription[] = u"Análise";
inline constexpr char16_t PluginCategory[] = u"Força de Vendas";
inline constexpr int PluginIcon = 27;
inline constexpr int CategoryIcon = 7;

// The host's exports that hear of the plug-in window opening and closing.
inline constexpr char HostSetLibOpen[] = "SetLibOpen";
inline constexpr char HostResetLibOpen[] = "ResetLibOpen";

// The hint below every error the application-wide handler shows.
inline constexpr char16_t AdministratorHint[] =
    u"Para mais informações fale com o Administrador do Sistema";

// The parameter-list lines that carry the credentials of every connection.
inline const QString ParamUserName = QStringLiteral("user_name=");
inline const QString ParamPassword = QStringLiteral("password=");

} // namespace crivex::UZELConsts
